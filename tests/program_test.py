#!/usr/bin/env python3
"""Runs the real series-solver executable and checks what it does.

Usage: program_test.py [--only NAME[,NAME...]] PROGRAM

Each test is a function below, run in turn (or only those named) with one line
printed for it: "ok", "FAIL" with the reason, or "skip" with the reason. The exit
status is 0 when every selected test passed, 1 otherwise.

A PROGRAM ending in ".exe" is the Windows build: it runs under Wine (the `wine`
on PATH, or the loader the WINE environment variable names) with WINEDEBUG=-all,
and its "\\r\\n" line ends are read as "\\n". Tests that cannot apply to it
(a Linux pseudo-terminal, memory limits, /dev/full, signals, non-blocking
descriptors) are skipped for it.

A PROGRAM ending in ".wasm" is the WebAssembly build: it runs under Node's WASI
(tests/run_wasi.mjs, with the `node` on PATH or the one the NODE environment
variable names). A memory limit is a limit on the module's memory there, checked
by the runner. The one test that cannot apply to it (a closed standard output:
Node opens /dev/null in its place before the module starts) is skipped for it.

SERIES_SOLVER_SANITIZED=1 (the sanitizer build) leaves out the memory limits and
the peak-memory check: the sanitizers reserve far more address space.

Every run of the program, and every wait for it, ends within 30 seconds.
"""
import argparse
import array
import contextlib
import fcntl
import math
import os
import pty
import re
import resource
import select
import signal
import socket
import struct
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_WAIT = 30.0  # no single run or wait takes longer

PROGRAM = ""
WINDOWS = False
WASM = False
SANITIZED = bool(os.environ.get("SERIES_SOLVER_SANITIZED"))
# Wine's start (and its server's, when none is running) comes on top of any time
# limit for the program itself.
SLACK = 0.0
# The address space a run may take where the memory must not depend on N.
MEMORY_LIMIT = 256 << 20


def command():
    if WINDOWS:
        return [os.environ.get("WINE", "wine"), PROGRAM]
    if WASM:
        return [os.environ.get("NODE", "node"), os.path.join(HERE, "run_wasi.mjs"), PROGRAM]
    return [PROGRAM]


def program_environment(memory_limit=None):
    env = dict(os.environ)
    if WINDOWS:
        env["WINEDEBUG"] = "-all"  # Wine's own diagnostics would mix with the program's
    env.pop("SERIES_SOLVER_MEMORY_LIMIT", None)
    if WASM and memory_limit is not None:
        env["SERIES_SOLVER_MEMORY_LIMIT"] = str(memory_limit)
    return env


# ---------------------------------------------------------------------------
# What the program should print.

PAUSE = "Press enter to continue"


def read_text(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


# The worked example as a terminal shows it, typed entries echoed.
WORKED_SCREEN = read_text(os.path.join(HERE, "worked_example.txt"))
WORKED_INPUT = b"1\n10\n1\n0\n\n"


def piped_form(screen):
    """The standard output for the worked example's entries piped in: each echoed
    entry goes with its line end, and the Enter at the last pause with it."""
    text = screen
    for echoed, prompt in (("N=1\n", "N="), ("N=10\n", "N="), ("y(0)=1\n", "y(0)="), ("y'(0)=0\n", "y'(0)=")):
        if echoed not in text:
            raise ValueError(f"worked_example.txt does not show {echoed!r}")
        text = text.replace(echoed, prompt, 1)
    if not text.endswith(PAUSE + "\n"):
        raise ValueError("worked_example.txt does not end with the pause and its Enter")
    return text[:-1]


WORKED_PIPED = piped_form(WORKED_SCREEN)
# The series line of the worked example, the one after the first pause.
WORKED_SERIES = WORKED_SCREEN.split(PAUSE + "\n\n", 1)[1].split("\n", 1)[0]
REFUSAL = "N=Please enter a value larger than 1\n"


def f32(x):
    """x rounded to the nearest float, ties to even. struct raises OverflowError for
    a finite value that rounds beyond the float range; that is an infinity."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def real_text(value):
    if math.isinf(value):
        return "Infinity" if value > 0 else "-Infinity"
    return "%.6g" % value


# Past this index every chain of coefficients (k = 0, 1, 2 mod 3) has died out to
# zero or overflowed to infinity. A finite chain is zero by index 85 at the latest
# (from the largest float: y(0) = y'(0) = 3e38 writes terms up to x^82; from 1, up
# to x^51).
SETTLED_BY = 100


def coefficients(n, y0, dy0):
    """a_0 .. a_{n-1}: a_k = f32(-a_{k-3} / ((k-1)k)) in double arithmetic, as
    written; beyond SETTLED_BY, where each value is zero or infinite, that is
    exactly a_k = -a_{k-3}, so only non-zero chains have to be spelled out. Returns
    (k, a_k) pairs of the non-zero entries."""
    a = [f32(y0), f32(dy0), 0.0][:n]
    for k in range(3, min(n, SETTLED_BY)):
        a.append(f32(-a[k - 3] / ((k - 1) * k)))
    terms = [(k, v) for k, v in enumerate(a) if v != 0.0]
    if n > SETTLED_BY:
        last = a[-3:]
        if not all(v == 0.0 or math.isinf(v) for v in last):
            raise ValueError("the coefficients have not settled")
        if any(v != 0.0 for v in last):
            if n > 10**7:
                raise ValueError("too long a series line to spell out")
            for k in range(SETTLED_BY, n):
                steps = (k - SETTLED_BY) // 3 + 1
                v = last[(k - SETTLED_BY) % 3] * (-1) ** steps
                if v != 0.0:
                    terms.append((k, v))
    return terms


def series_line(n, y0, dy0):
    terms = coefficients(n, y0, dy0)
    if not terms:
        return "0x^0"
    (z, first), rest = terms[0], terms[1:]
    return f"{real_text(first)}x^{z}" + "".join(f"+({real_text(v)})x^{k}" for k, v in rest)



def piped_output(series, refused=False):
    """The whole standard output for piped entries (no echo) with this series
    line; `refused` when a count of 1 was refused first, as in the worked example."""
    text = WORKED_PIPED.replace(WORKED_SERIES, series, 1)
    return text if refused else text.replace(REFUSAL, "", 1)


def up_to_prompt(prompt, occurrence=1, refused=False):
    """The piped standard output of a run that gave up at the `occurrence`th
    `prompt`: everything up to it, and the line end that closes it."""
    text = piped_output(WORKED_SERIES, refused)
    at = -1
    for _ in range(occurrence):
        at = text.index(prompt, at + 1)
    return text[: at + len(prompt)] + "\n"


def no_number(name):
    return f"series-solver: no number for {name}\n"


def cannot_write(reason):
    return f"series-solver: cannot write to standard output: {reason}\n"


# ---------------------------------------------------------------------------
# Running the program.


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def shorten(text, at, width=120):
    start = max(0, at - width // 2)
    return ("..." if start else "") + repr(text[start : start + width])[1:-1] + ("..." if start + width < len(text) else "")


def each_case(cases, check):
    """Runs check(case) for every case, and fails with what each failed case says."""
    failed = []
    for case in cases:
        try:
            check(case)
        except Failure as failure:
            failed.append(str(failure))
    expect(not failed, "; ".join(failed))


def expect_equal(got, want, what):
    if got == want:
        return
    at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
    raise Failure(
        f"{what} differs at character {at} (length {len(got)}, expected {len(want)}): "
        f"got '{shorten(got, at)}', expected '{shorten(want, at)}'"
    )


class Result:
    def __init__(self, status, stdout, stderr, seconds):
        self.status = status  # the exit status; -SIGNAL when a signal ended it; None when it was stopped
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds

    def describe(self):
        if self.status is None:
            return f"still running after {self.seconds:.1f} s, stopped"
        if self.status < 0:
            return f"ended by signal {-self.status}"
        return f"status {self.status}"

    def expect(self, status, stdout=None, stderr=None):
        """Checks the status, and the standard output and error where given."""
        expect(self.status == status, f"{self.describe()}, expected status {status}; stderr {self.stderr[-300:]!r}")
        if stderr is not None:
            expect_equal(self.stderr, stderr, "standard error")
        if stdout is not None:
            expect_equal(self.stdout, stdout, "standard output")


CLOSED = "closed"  # run(stdout=CLOSED): no standard output descriptor at all


def start(stdin, stdout, wrapper=(), memory_limit=None):
    """Starts the program in its own process group, standard error piped."""
    if memory_limit is not None and (WINDOWS or SANITIZED):
        memory_limit = None

    def prepare():
        if stdout == CLOSED:
            os.close(1)
        if memory_limit is not None and not WASM:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

    return subprocess.Popen(
        list(wrapper) + command(),
        stdin=stdin,
        stdout=None if stdout == CLOSED else stdout,
        stderr=subprocess.PIPE,
        env=program_environment(memory_limit),
        start_new_session=True,
        preexec_fn=prepare,
    )


def start_writing_to(write_end, input, memory_limit=None):
    """Starts the program with its standard output into `write_end`, a pipe's write
    end that is then closed here, so that only the program holds it; gives it
    `input` and closes its standard input. Returns the process and when it began."""
    try:
        proc = start(subprocess.PIPE, write_end, memory_limit=memory_limit)
    finally:
        os.close(write_end)
    began = time.monotonic()
    proc.stdin.write(input)
    proc.stdin.close()
    proc.stdin = None
    return proc, began


def start_on_empty_nonblocking_stdin():
    """Starts the program with its standard input the read end of an empty pipe,
    left non-blocking, and its standard output a pipe. Returns the process and the
    pipe's write end, which the caller writes the input to and closes."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    try:
        return start(read_end, subprocess.PIPE), write_end
    finally:
        os.close(read_end)


def read_until_first_prompt(fd, deadline):
    """What the program writes on `fd` up to its first prompt, "N=", which must come
    by `deadline`: the program then waits for its first answer."""
    shown = b""
    while not shown.endswith(b"N=") and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.05)[0]:
            shown += os.read(fd, 1 << 16)
    expect(shown.endswith(b"N="), f"no first prompt: {shown[-200:]!r}")
    return shown


def read_pipe(read_end, deadline, limit=None):
    """What arrives at `read_end` until end of file, `deadline` or `limit` bytes."""
    taken = bytearray()
    while (limit is None or len(taken) < limit) and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.05)
        if ready:
            data = os.read(read_end, (1 << 16) if limit is None else limit - len(taken))
            if not data:
                break
            taken += data
    return bytes(taken)


def stop(proc):
    """Kills the program and whatever it runs under (/usr/bin/time), but not Wine's
    server, which other runs of Wine share."""
    try:
        if WINDOWS:
            proc.kill()
        else:
            os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


@contextlib.contextmanager
def stopped_on_failure(proc):
    """Stops the program when the block fails, so that a failing test leaves no
    program running behind it."""
    try:
        yield
    except BaseException:
        stop(proc)
        raise


def text_of(data):
    text = data.decode("utf-8", errors="backslashreplace")
    return text.replace("\r\n", "\n") if WINDOWS else text


def finish(proc, input=b"", timeout=10.0, began=None):
    """Feeds `input` to the piped standard input, collects whatever comes through
    the pipes, and waits for the program to end, stopping it after `timeout`
    seconds. It does not wait for end of file on the pipes: Wine's server, started
    by the program, may keep them open after the program has ended, so once it has,
    what is in the pipes is all there is."""
    if timeout > MAX_WAIT:
        raise ValueError(f"a run may take at most {MAX_WAIT} s")
    began = time.monotonic() if began is None else began
    deadline = began + timeout
    chunks = {}
    readers = [f for f in (proc.stdout, proc.stderr) if f is not None]
    for f in readers:
        os.set_blocking(f.fileno(), False)
        chunks[f] = []
    writer = proc.stdin
    if writer is not None:
        os.set_blocking(writer.fileno(), False)
    pending = memoryview(input)

    def drain(f):
        """Reads what is waiting; False at end of file."""
        while True:
            try:
                data = os.read(f.fileno(), 1 << 16)
            except BlockingIOError:
                return True
            if not data:
                return False
            chunks[f].append(data)

    status = None
    while True:
        if writer is not None and not pending:
            writer.close()
            writer = None
        if proc.poll() is not None:
            status = proc.returncode
            for f in readers:
                drain(f)
            break
        left = deadline - time.monotonic()
        if left <= 0:
            stop(proc)
            break
        ready_r, ready_w, _ = select.select(readers, [writer] if writer else [], [], min(left, 0.02))
        for f in ready_r:
            if not drain(f):
                readers.remove(f)
        if ready_w:
            try:
                pending = pending[os.write(writer.fileno(), pending[: 1 << 16]) :]
            except BrokenPipeError:  # the program has stopped reading
                pending = pending[:0]
    if writer is not None:
        writer.close()
    for f in (proc.stdout, proc.stderr):
        if f is not None:
            f.close()
    out = b"".join(chunks.get(proc.stdout, [])) if proc.stdout else b""
    err = b"".join(chunks[proc.stderr])
    return Result(status, text_of(out), text_of(err), time.monotonic() - began)


def run(input=b"", stdout=subprocess.PIPE, timeout=10.0, stdin=None, wrapper=(), memory_limit=None):
    """Runs the program with `input` piped to it (or `stdin`, a descriptor), its
    standard output piped back (or sent to `stdout`, a descriptor, or CLOSED),
    within `timeout` seconds (Wine's start comes on top)."""
    proc = start(subprocess.PIPE if stdin is None else stdin, stdout, wrapper, memory_limit)
    return finish(proc, input if stdin is None else b"", timeout + SLACK)


# ---------------------------------------------------------------------------
# A pseudo-terminal.

ESCAPE = re.compile(
    r"\x1b\[[0-?]*[ -/]*[@-~]"  # control sequences: cursor, colours, modes
    r"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"  # operating system commands (a window title)
    r"|\x1b[()][0-9A-Za-z]"  # character set choices
    r"|\x1b[=>78]"  # keypad modes, cursor save and restore
)


class Terminal:
    """The program in a pseudo-terminal, in canonical mode with echo, Ctrl-D (0x04)
    as end of file: what a person at a Linux terminal has. `screen` is what it
    shows, line ends as "\\n" and, for Wine's console, its escape sequences left
    out."""

    def __init__(self, argv):
        env = program_environment()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                attributes = termios.tcgetattr(0)
                attributes[3] |= termios.ICANON | termios.ECHO
                attributes[6][termios.VEOF] = b"\x04"
                termios.tcsetattr(0, termios.TCSANOW, attributes)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.raw = b""
        self.typed_at = 0  # length of the screen when keys were last typed
        self.status = None

    @property
    def screen(self):
        text = self.raw.decode("utf-8", errors="backslashreplace")
        if WINDOWS:
            # Wine's console hides and shows the cursor around each write, and ends
            # its lines with "\r\n", which the terminal's own output processing
            # turns into "\r\r\n". It draws the blanks at the end of an echoed
            # line by erasing to the end of the line, so they are left out.
            text = ESCAPE.sub("", text).replace("\r\r\n", "\n").replace("\r\n", "\n")
            return re.sub(" +\n", "\n", text)
        return text.replace("\r\n", "\n")

    def read_for(self, seconds):
        """Collects what the program writes during `seconds`."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                break
            try:
                data = os.read(self.fd, 4096)
            except OSError:  # every process has closed the terminal
                break
            if not data:
                break
            self.raw += data

    def shows(self, text):
        """Whether the screen ends with `text`, written since keys were last typed."""
        return self.screen[self.typed_at :].endswith(text)

    def wait_for(self, text, seconds=5.0):
        """Reads until the screen ends with `text`, written since keys were last typed."""
        deadline = time.monotonic() + min(seconds, MAX_WAIT)
        while not self.shows(text) and time.monotonic() < deadline:
            self.read_for(0.05)
        expect(self.shows(text), f"the screen does not end with {text!r}: {self.screen[-400:]!r}")

    def type(self, keys):
        if WINDOWS:
            # Wine's console reads keys itself once it has taken the terminal out of
            # canonical mode, which it does only when the program first reads, a
            # moment after the prompt is out. Keys typed before that would be
            # echoed and edited by the terminal, as no person could type them.
            deadline = time.monotonic() + MAX_WAIT
            while termios.tcgetattr(self.fd)[3] & termios.ICANON and time.monotonic() < deadline:
                self.read_for(0.02)
        self.typed_at = len(self.screen)
        os.write(self.fd, keys.encode())

    def exit_status(self, seconds):
        """The program's exit status, or None while it still runs after `seconds`."""
        deadline = time.monotonic() + min(seconds, MAX_WAIT)
        while self.status is None:
            self.read_for(0.02)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
            elif time.monotonic() > deadline:
                break
        return self.status

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)  # hangs up on anything else still using the terminal

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---------------------------------------------------------------------------
# The tests.

TESTS = []


def test(function):
    TESTS.append(function)
    return function


def unix_only(why):
    """Marks a test that cannot apply to the Windows build."""

    def mark(function):
        function.windows_skip = why
        return function

    return mark


def native_only(why):
    """Marks a test that cannot apply to the WebAssembly build under Node."""

    def mark(function):
        function.wasm_skip = why
        return function

    return mark


def windows_only(function):
    function.unix_skip = "only for the Windows build"
    return function


def readme_block():
    readme = read_text(os.path.join(HERE, "..", "README.md"))
    match = re.search(r"^## A session\n.*?^```\n(.*?)^```$", readme, re.S | re.M)
    expect(match is not None, "README.md has no session block under '## A session'")
    return match.group(1)


@test
def readme_session():
    """The README's session is the worked example's transcript."""
    expect_equal(readme_block(), WORKED_SCREEN, "the README's session block")


@test
def reference():
    """The independent series line agrees with the documented texts."""
    expect_equal(series_line(10, 1.0, 0.0), WORKED_SERIES, "the reference for N=10, y(0)=1, y'(0)=0")
    expect_equal(series_line(10, 0.0, 0.0), "0x^0", "the reference for zero boundary values")
    expect_equal(
        series_line(10, 1e39, 1e39),
        "Infinityx^0+(Infinity)x^1+(-Infinity)x^3+(-Infinity)x^4+(Infinity)x^6+(Infinity)x^7+(-Infinity)x^9",
        "the reference for infinite boundary values",
    )
    # 1/12 and 1/504, worked by hand.
    expect_equal(series_line(8, 0.0, 1.0), "1x^1+(-0.0833333)x^4+(0.00198413)x^7", "the reference for y'(0)=1")


@test
def worked_example():
    """The README's session with its entries piped in: nothing is echoed."""
    run(WORKED_INPUT).expect(0, WORKED_PIPED, "")


@test
def one_line():
    """Entries may share a line; CR LF line ends read as line ends."""
    def check(input):
        try:
            run(input).expect(0, WORKED_PIPED, "")
        except Failure as failure:
            raise Failure(f"input {input!r}: {failure}")

    each_case((b"1 10 1 0\n\n", b"1\r\n10\r\n1\r\n0\r\n\r\n"), check)


@test
def unreadable_values():
    """An entry that cannot be read closes the prompt line, names the value on
    standard error, and ends the run with status 1."""
    cases = (
        (b"", "N", up_to_prompt("N=")),
        (b"x", "N", up_to_prompt("N=")),
        (b"1\n", "N", up_to_prompt("N=", 2, refused=True)),
        (b"10\n", "y(0)", up_to_prompt("y(0)=")),
        (b"10 -\n", "y(0)", up_to_prompt("y(0)=")),
        (b"10 1\n", "y'(0)", up_to_prompt("y'(0)=")),
        (b"10 1 e5\n", "y'(0)", up_to_prompt("y'(0)=")),
    )

    def check(case):
        input, name, stdout = case
        try:
            run(input).expect(1, stdout, no_number(name))
        except Failure as failure:
            raise Failure(f"input {input!r}: {failure}")

    each_case(cases, check)


@test
@unix_only("/dev/full is Linux's")
def full_device():
    with open("/dev/full", "wb") as full:
        run(b"10 1 0\n\n", stdout=full.fileno()).expect(1, stderr=cannot_write("No space left on device"))


@test
@native_only("Node opens /dev/null in place of a closed standard output")
def closed_stdout():
    run(b"10 1 0\n\n", stdout=CLOSED).expect(1, stderr=cannot_write("Bad file descriptor"))


@test
def input_cut_at_every_byte():
    """End of input anywhere: a complete run (status 0) once y'(0) has been read,
    even with nothing after it, status 1 before that; each run ends at once."""
    def check(case):
        input, want = case
        result = run(input, timeout=2)
        expect(result.status == want, f"input {input!r}: {result.describe()}, expected status {want}")
        expect(want == 1 or result.stderr == "", f"input {input!r}: stderr {result.stderr!r}")

    cases = [(text[:length], 0 if length >= complete_from else 1)
             for text, complete_from in ((WORKED_INPUT, 8), (b"10 1 0", 6))
             for length in range(len(text) + 1)]
    each_case(cases, check)


@test
def binary_junk():
    run(b"\x00\x01\x7f\x80\xfe\xff\x1b[2J", timeout=2).expect(1, up_to_prompt("N="), no_number("N"))


@test
def nul_bytes():
    """NUL bytes are not numbers; the pauses take them like any other byte."""
    run(b"\0\0\0", timeout=2).expect(1, up_to_prompt("N="), no_number("N"))
    run(b"10 1 0\0\0\0", timeout=2).expect(0, piped_output(WORKED_SERIES), "")


@test
def million_digit_tokens():
    """A token of a million digits: leading zeros for N, nines for y(0), which
    reads what it can hold and leaves the rest to y'(0) and the pauses. It ends
    promptly, with little memory."""
    run(b"0" * 999998 + b"10 1 0\n\n", timeout=5).expect(0, piped_output(WORKED_SERIES), "")
    long_real = b"10 " + b"9" * 1000000 + b"\n\n"
    run(long_real, timeout=5).expect(0, piped_output(series_line(10, math.inf, math.inf)), "")
    if WINDOWS or SANITIZED:
        return
    if WASM:
        # The module's own memory (Node's resident set is mostly Node's).
        run(long_real, stdout=subprocess.DEVNULL, timeout=5, memory_limit=16 << 20).expect(0, stderr="")
        return
    result = run(long_real, stdout=subprocess.DEVNULL, timeout=5, wrapper=("/usr/bin/time", "-f", "%M"))
    result.expect(0)
    kib = int(result.stderr.split()[-1])
    expect(kib < 16384, f"peak memory {kib} KiB")


@test
def spaces_before_n():
    run(b" " * 100000 + b"10\n1\n0\n\n", timeout=5).expect(0, piped_output(WORKED_SERIES), "")


def terminal():
    return Terminal(command())


def type_worked_example(term, first_prompt_seconds=5.0):
    """Types the worked example's entries, each after its prompt is on the screen;
    the line end of the y'(0) entry answers the first pause, the second waits."""
    for i, (prompt, entry) in enumerate((("N=", "1"), ("N=", "10"), ("y(0)=", "1"), ("y'(0)=", "0"))):
        term.wait_for(prompt, first_prompt_seconds if i == 0 else 5.0)
        term.type(entry + "\r")
    term.wait_for(WORKED_SERIES + "\n" + PAUSE)
    expect(term.exit_status(1.0) is None, "the second pause did not wait for Enter")
    term.type("\r")


@test
@unix_only("a Linux pseudo-terminal")
def terminal_worked_example():
    """At a terminal, typed one entry per line, as the README shows."""
    with terminal() as term:
        type_worked_example(term)
        status = term.exit_status(5)
        expect(status == 0, f"exit status {status}")
        expect_equal(term.screen, WORKED_SCREEN, "the screen")


@test
@unix_only("a Linux pseudo-terminal")
def terminal_one_line():
    """ "10 1 0 " and Enter answer everything: the space answers the first pause,
    the line end the second."""
    with terminal() as term:
        term.wait_for("N=")
        term.type("10 1 0 \r")
        status = term.exit_status(5)
        expect(status == 0, f"exit status {status}; screen {term.screen[-300:]!r}")
        expect(term.screen.endswith("y(0)=\ny'(0)=\n" + PAUSE + "\n\n" + WORKED_SERIES + "\n" + PAUSE), term.screen)


@test
@unix_only("a Linux pseudo-terminal")
def terminal_end_of_input():
    """End of input typed once at a terminal (Ctrl-D at the start of a line, or
    twice after text, the first sending the text) is enough: nothing more is read."""
    eof = "\x04"
    series = series_line(10, 1.0, 25.0)
    cases = (
        # (what is typed at each prompt, status, how the screen ends)
        ((("N=", "10\r"), ("y(0)=", "1\r"), ("y'(0)=", "25" + eof + eof)), 0,
         "y'(0)=25\n" + PAUSE + "\n\n" + series + "\n" + PAUSE),
        ((("N=", "10" + eof + eof),), 1, "N=10\nPlease enter the boundary values:\ny(0)=\n" + no_number("y(0)")),
        ((("N=", "10\r"), ("y(0)=", "-" + eof + eof)), 1, "y(0)=-\n" + no_number("y(0)")),
        ((("N=", "10\r"), ("y(0)=", "1\r"), ("y'(0)=", "0\r"), (WORKED_SERIES + "\n" + PAUSE, eof)), 0,
         WORKED_SERIES + "\n" + PAUSE),
    )

    def check(case):
        typing, want_status, ending = case
        what = " then ".join(repr(keys) for _, keys in typing)
        with terminal() as term:
            for prompt, keys in typing:
                term.wait_for(prompt)
                for key in re.findall("\x04|[^\x04]+", keys):  # keys, then each Ctrl-D a moment later
                    term.type(key)
                    time.sleep(0.05)
            status = term.exit_status(3)
            expect(status is not None, f"typing {what}: still waiting for input after end of input")
            expect(status == want_status, f"typing {what}: exit status {status}, expected {want_status}")
            expect(term.screen.endswith(ending), f"typing {what}: the screen ends {term.screen[-200:]!r}, "
                                                 f"expected {ending[-200:]!r}")

    each_case(cases, check)


@test
@unix_only("non-blocking descriptors")
def nonblocking_stdin():
    """A non-blocking standard input with nothing in it yet is waited on, not
    taken for end of input."""
    # With the entries and both pauses' line ends, and with the entries alone, so
    # that end of input, read after a wait, answers both pauses.
    for entries in (b"10 1 0\n\n", b"10 1 0"):
        proc, write_end = start_on_empty_nonblocking_stdin()
        began = time.monotonic()
        try:
            time.sleep(0.3)
            os.write(write_end, entries)
        except BrokenPipeError:
            pass
        finally:
            os.close(write_end)
        finish(proc, timeout=10, began=began).expect(0, piped_output(WORKED_SERIES), "")


def process_stat(pid):
    """The fields of /proc/PID/stat after the command's name (which may hold
    spaces and brackets): the state first, user and system time 12th and 13th."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def cpu_seconds(pid):
    """The processor time, user and system, that process `pid` has taken so far."""
    fields = process_stat(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_state(pid):
    """The process's state letter: S sleeping in a system call, T stopped, ..."""
    return process_stat(pid)[0]


def wait_for_state(pid, states, seconds=5.0):
    deadline = time.monotonic() + seconds
    while (state := process_state(pid)) not in states and time.monotonic() < deadline:
        time.sleep(0.01)
    expect(state in states, f"the program's state is {state}, expected one of {states!r}")


# A second of waiting takes a blocked program next to no processor time (none of
# the clock's 10 ms ticks, as a rule), and a program that polls in a loop a second's
# worth of one core, half of it still on a busy machine of two cores; the limit
# lies between, far from both.
WAIT_SECONDS, IDLE_CPU_SECONDS = 1.0, 0.1
F_GETPIPE_SZ = 1032  # Linux's fcntl for a pipe's capacity


def expect_idle_wait(proc, what):
    used = cpu_seconds(proc.pid)
    time.sleep(WAIT_SECONDS)
    used = cpu_seconds(proc.pid) - used
    expect(used < IDLE_CPU_SECONDS, f"{what}: the program took {used:.2f} s of processor time in "
                                    f"{WAIT_SECONDS:.0f} s of waiting")


@test
@unix_only("non-blocking descriptors")
def waits_without_spinning():
    """Waiting on a non-blocking standard input with nothing in it, or on a
    non-blocking standard output whose pipe is full, takes no processor time."""
    proc, write_end = start_on_empty_nonblocking_stdin()
    began = time.monotonic()
    try:
        with stopped_on_failure(proc):
            shown = read_until_first_prompt(proc.stdout.fileno(), began + 10 + SLACK)
            expect_idle_wait(proc, "an empty non-blocking standard input")
            os.write(write_end, b"10 1 0\n\n")
    finally:
        os.close(write_end)
    result = finish(proc, timeout=10, began=began)
    result.stdout = text_of(shown) + result.stdout
    result.expect(0, piped_output(WORKED_SERIES), "")

    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    capacity = fcntl.fcntl(write_end, F_GETPIPE_SZ)
    proc, began = start_writing_to(write_end, b"200000 1e39 0\n\n")
    try:
        with stopped_on_failure(proc):
            # A line of megabytes fills the pipe (all but the part of a page that
            # its next write does not fit in); once the pipe is full and stays so,
            # the program's start (Node's, for the module) is over and it waits.
            held, before = array.array("i", [0]), -1
            while time.monotonic() < began + 10 + SLACK:
                time.sleep(0.1)
                fcntl.ioctl(read_end, termios.FIONREAD, held)
                if held[0] > capacity // 2 and held[0] == before:
                    break
                before = held[0]
            expect(held[0] > capacity // 2 and held[0] == before, f"the pipe holds {held[0]} bytes of {capacity}")
            expect_idle_wait(proc, "a full non-blocking standard output")
        taken = read_pipe(read_end, began + 20)
    finally:
        os.close(read_end)
    result = finish(proc, timeout=25, began=began)
    result.stdout = text_of(taken)
    result.expect(0, piped_output(series_line(200000, 1e39, 0.0)), "")


@test
@unix_only("sockets and stop signals")
@native_only("the retries are the native program's; under Node a read or a write is Node's")
def interrupted_read_and_write():
    """A read or a write that fails with EINTR is tried again. A socket with a time
    limit fails a blocked read or write with EINTR when the process is stopped and
    continued (Linux's signal(7)), though the program installs no signal handler."""
    def stop_and_continue(proc):
        """Stops the program blocked in its read or write and continues it; False
        when it has ended instead (its status then says why)."""
        wait_for_state(proc.pid, "SZ")
        if process_state(proc.pid) == "Z":
            return False
        os.kill(proc.pid, signal.SIGSTOP)
        wait_for_state(proc.pid, "Tt")
        os.kill(proc.pid, signal.SIGCONT)
        time.sleep(0.1)
        return True

    limit = struct.pack("ll", 20, 0)  # a struct timeval of 20 s, longer than the test waits
    # Standard input and output one socket: the prompt shows that the program reads.
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    theirs.setsockopt(socket.SOL_SOCKET, socket.SO_RCVTIMEO, limit)
    try:
        proc = start(theirs.fileno(), theirs.fileno())
    finally:
        theirs.close()
    began = time.monotonic()
    try:
        with stopped_on_failure(proc):
            shown = read_until_first_prompt(ours.fileno(), began + 10)
            if stop_and_continue(proc):
                try:
                    ours.sendall(b"10 1 0\n\n")
                except BrokenPipeError:  # the program has ended; its status says why
                    pass
                shown += read_pipe(ours.fileno(), began + 10)
    finally:
        ours.close()
    result = finish(proc, timeout=10, began=began)
    result.stdout = text_of(shown)
    result.expect(0, piped_output(WORKED_SERIES), "")

    # Standard output a socket that the program fills: each stop and continue
    # interrupts a write (the first may only cut one short).
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, limit)
    proc, began = start_writing_to(os.dup(theirs.fileno()), b"200000 1e39 0\n\n")
    theirs.close()
    try:
        with stopped_on_failure(proc):
            for _ in range(3):
                if not stop_and_continue(proc):
                    break
            taken = read_pipe(ours.fileno(), began + 20)
    finally:
        ours.close()
    result = finish(proc, timeout=25, began=began)
    result.stdout = text_of(taken)
    result.expect(0, piped_output(series_line(200000, 1e39, 0.0)), "")


@test
def stdin_directory():
    """A read error on standard input (a directory) ends the input like end of file."""
    fd = os.open(HERE, os.O_RDONLY | os.O_DIRECTORY)
    try:
        result = run(stdin=fd)
    finally:
        os.close(fd)
    result.expect(1, up_to_prompt("N="), no_number("N"))


@test
@unix_only("sockets")
def stdin_error_midway():
    """A read error after some input ends the input there: standard input and output
    are one socket whose peer sends N and then goes away with the prompts unread,
    so the next read fails with ECONNRESET."""
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        proc = start(theirs.fileno(), theirs.fileno())
    finally:
        theirs.close()
    began = time.monotonic()
    ours.sendall(b"10\n")
    time.sleep(0.3)
    ours.close()
    finish(proc, timeout=10, began=began).expect(1, stderr=no_number("y(0)") + cannot_write("Broken pipe"))


@test
@unix_only("signals")
def reader_gone():
    """A standard output whose reader has gone: a message and status 1, not death by
    SIGPIPE."""
    read_end, write_end = os.pipe()
    os.close(read_end)  # before the program starts: every write fails
    try:
        result = run(WORKED_INPUT, stdout=write_end)
    finally:
        os.close(write_end)
    result.expect(1, stderr=cannot_write("Broken pipe"))


@test
@unix_only("signals")
def reader_gone_huge_line():
    """A reader that takes 1000 bytes of a line of gigabytes and goes: the program
    stops promptly, without formatting the rest, with a message and status 1."""
    read_end, write_end = os.pipe()
    proc, began = start_writing_to(write_end, b"2147483647 1e39 -1e39\n\n", memory_limit=MEMORY_LIMIT)
    taken = read_pipe(read_end, began + 5 + SLACK, limit=1000)
    os.close(read_end)
    result = finish(proc, timeout=5 + SLACK, began=began)
    result.expect(1, stderr=cannot_write("Broken pipe"))
    series = series_line(1000, math.inf, -math.inf)
    start_of_series = piped_output(series).split(series)[0]
    expect_equal(text_of(taken), (start_of_series + series)[:1000], "the first 1000 bytes")


@test
@unix_only("non-blocking descriptors")
def nonblocking_slow_stdout():
    """A non-blocking standard output read slowly: a line far longer than the pipe
    holds arrives whole."""
    n, y0, dy0 = 200000, 1e39, 0.0
    want = piped_output(series_line(n, y0, dy0))
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    proc, began = start_writing_to(write_end, b"200000 1e39 0\n\n")
    time.sleep(0.3)
    taken = read_pipe(read_end, began + 20)
    os.close(read_end)
    result = finish(proc, timeout=25, began=began)
    result.stdout = text_of(taken)
    result.expect(0, want, "")


@test
def every_n():
    """The largest N works, and takes no memory in proportion to it: natively,
    under the 4 MiB the README states at its peak, with a finite line and with an
    infinite one of 1.5 GB."""
    run(b"2147483647 1 0\n\n", timeout=30 - SLACK, memory_limit=MEMORY_LIMIT).expect(
        0, piped_output(series_line(2147483647, 1.0, 0.0)), ""
    )
    if WINDOWS or SANITIZED or WASM:
        return
    for entries in (b"2147483647 1 0\n\n", b"100000000 1e39 -1e39\n\n"):
        result = run(entries, stdout=subprocess.DEVNULL, timeout=10, wrapper=("/usr/bin/time", "-f", "%M"))
        result.expect(0)
        kib = int(result.stderr.split()[-1])
        expect(kib < 4096, f"peak memory {kib} KiB for {entries.split()[:3]}")


@test
@windows_only
def windows_console():
    """The Windows build in Wine's console, driven through a pseudo-terminal as a
    person types: Enter arrives as "\\r", which the console's text mode gives the
    program as "\\n"."""
    argv = command()
    with Terminal(argv) as term:
        type_worked_example(term, first_prompt_seconds=MAX_WAIT)
        status = term.exit_status(10)
        expect(status == 0, f"exit status {status}")
        expect_equal(term.screen, WORKED_SCREEN, "the screen")
    with Terminal(argv) as term:
        term.wait_for("N=", MAX_WAIT)
        term.type("10 1 0 \r")
        status = term.exit_status(10)
        expect(status == 0, f"exit status {status}; screen {term.screen[-300:]!r}")
        # The typed line's last blank is not on the screen (see Terminal.screen).
        ending = "N=10 1 0\n\nPlease enter the boundary values:\ny(0)=\ny'(0)=\n" + PAUSE + "\n\n" + WORKED_SERIES + "\n" + PAUSE
        expect(term.screen.endswith(ending), f"the screen ends {term.screen[-300:]!r}")


def main():
    global PROGRAM, WINDOWS, WASM, SLACK
    parser = argparse.ArgumentParser(description="Runs the real series-solver executable and checks what it does.")
    parser.add_argument("--only", action="append", default=[], metavar="NAME[,NAME...]", help="run only these tests")
    parser.add_argument("program")
    args = parser.parse_args()
    PROGRAM = os.path.abspath(args.program)
    WINDOWS = PROGRAM.endswith(".exe")
    WASM = PROGRAM.endswith(".wasm")
    SLACK = 10.0 if WINDOWS else 0.0

    names = [name for group in args.only for name in group.split(",") if name]
    known = {t.__name__: t for t in TESTS}
    unknown = [name for name in names if name not in known]
    if unknown:
        parser.error(f"no test named {', '.join(unknown)}; the tests: {', '.join(known)}")
    selected = [known[name] for name in names] if names else TESTS

    failures = 0
    for function in selected:
        name = function.__name__
        why = getattr(function, "windows_skip" if WINDOWS else "unix_skip", None)
        if WASM:
            why = getattr(function, "wasm_skip", why)
        if why:
            print(f"skip: {name}: {why}", flush=True)
            continue
        began = time.monotonic()
        try:
            function()
            print(f"ok: {name} ({time.monotonic() - began:.1f} s)", flush=True)
        except Failure as failure:
            failures += 1
            print(f"FAIL: {name}: {failure}", flush=True)
        except Exception as error:  # a fault of the test itself, still one line
            failures += 1
            print(f"FAIL: {name}: the test failed: {error!r}", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
