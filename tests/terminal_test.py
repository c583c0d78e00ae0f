#!/usr/bin/env python3
"""Runs series-solver in a real pseudo-terminal, typing as a user would.

Usage: terminal_test.py path/to/series-solver

Checks that each prompt is on the screen before anything is typed, that with one
entry per line the first pause returns at once and the second waits for Enter,
and that "10 1 0 " typed on one line answers everything, both pauses included.
"""
import os
import pty
import select
import sys
import time

PROGRAM = sys.argv[1]
PAUSE = "Press enter to continue"
SERIES = "1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9"
# What the terminal shows for the worked example, typed entries echoed.
WORKED_SCREEN = (
    "This program solves the differential equation y''=-xy\n"
    "using the method of undetermined coefficients.\n"
    "\n"
    "Written by Velmora for the Numerical Analysis course.\n"
    "\n"
    "Please enter how many terms you need in your solution.\n"
    "N=1\n"
    "Please enter a value larger than 1\n"
    "N=10\n"
    "\n"
    "Please enter the boundary values:\n"
    "y(0)=1\n"
    "\n"
    "y'(0)=0\n"
    "\n"
    f"{PAUSE}\n"
    "\n"
    f"{SERIES}\n"
    f"{PAUSE}\n"
)


class Terminal:
    def __init__(self):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(PROGRAM, [PROGRAM])
        self.screen = ""
        self.typed_at = 0  # length of the screen when keys were last typed

    def read_for(self, seconds):
        """Collects what the program writes during `seconds`."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                break
            try:
                data = os.read(self.fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not data:
                break
            self.screen += data.decode().replace("\r\n", "\n")

    def shows(self, text):
        """Whether the screen ends with `text`, written since keys were last typed."""
        return self.screen[self.typed_at :].endswith(text)

    def wait_for(self, text, seconds=5):
        """Reads until the screen ends with `text`, written since keys were last typed."""
        deadline = time.monotonic() + seconds
        while not self.shows(text) and time.monotonic() < deadline:
            self.read_for(0.05)
        if not self.shows(text):
            raise AssertionError(f"screen does not end with {text!r}:\n{self.screen}")

    def type(self, keys):
        self.typed_at = len(self.screen)
        os.write(self.fd, keys.encode())

    def exit_status(self, seconds):
        """The program's exit status, or None while it still runs after `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            self.read_for(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            if time.monotonic() > deadline:
                return None

    def kill(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def one_entry_per_line():
    term = Terminal()
    try:
        for prompt, entry in (("N=", "1"), ("N=", "10"), ("y(0)=", "1"), ("y'(0)=", "0")):
            term.wait_for(prompt)  # visible before anything is typed
            term.type(entry + "\r")
        # The line end of the y'(0) entry answers the first pause; the second waits.
        term.wait_for(SERIES + "\n" + PAUSE)
        assert term.exit_status(0.5) is None, "the second pause did not wait for Enter"
        term.type("\r")
        status = term.exit_status(5)
        assert status == 0, f"exit status {status}"
        assert term.screen == WORKED_SCREEN, f"screen:\n{term.screen}"
    finally:
        term.kill()


def everything_on_one_line():
    term = Terminal()
    try:
        term.wait_for("N=")
        term.type("10 1 0 \r")  # the space answers the first pause, the line end the second
        status = term.exit_status(5)
        assert status == 0, f"exit status {status}; screen:\n{term.screen}"
        assert term.screen.endswith("y(0)=\ny'(0)=\n" + PAUSE + "\n\n" + SERIES + "\n" + PAUSE), term.screen
    finally:
        term.kill()


def main():
    failures = 0
    for test in (one_entry_per_line, everything_on_one_line):
        try:
            test()
            print(f"ok: {test.__name__}")
        except AssertionError as error:
            failures += 1
            print(f"FAIL: {test.__name__}: {error}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
