#!/usr/bin/python3
"""What a screen reader speaks of the page: Orca, in Firefox ESR or Chromium, as a
blind student hears the worked example.

Usage: orca_test.py --browser firefox|chromium [--log DIR] PAGE.html

Starts, each in a scratch folder and on a display of its own: Xvfb and openbox; a
session bus and the accessibility bus (at-spi-bus-launcher); speech-dispatcher
with espeak-ng on a socket of its own, its sound written to a file through an ALSA
`type file` device (there is no sound card); Orca with its own settings folder,
its debug file line-buffered (its lines "SPEECH OUTPUT: '...'" are what it
speaks), no speech event lost to its speech client; the browser with the page from
disk. Keys are real X key events (xdotool), each answer typed once its prompt has
been spoken. Then checks what was spoken, in order: the banner once, each prompt,
the series with "minus" before each negative coefficient, "exit status 0" once,
the plot's summary after it, then the table of coefficients', and that no
utterance says again what an earlier one said. Then, Tab by Tab from the Download
button, the plot read at a point by the keys: Tab reaches the plot's picture, a
slider, and End and the left arrow each have the reading at their x said once, in
words ("minus" for each negative number), and nothing else but Orca's echo of the
key. Then, Tab by Tab on from the slider, that the summary of the section "The
method" is said with the recurrence that describes it, its signs and its fraction
in words. Last, Tab by Tab on to the section that checks a program's output: with a
line typed there that ends in a space, Check has its verdict said once, the space
named in words, and none of the marks that draw it for the eye. One session of Orca and the browser for all of it: their start is much
of a run's time.

Debian packages: orca at-spi2-core dbus-x11 speech-dispatcher
speech-dispatcher-espeak-ng espeak-ng xvfb xdotool openbox python3-pyatspi, and
firefox-esr or chromium. Where one is missing the test is skipped (status 77), or
fails with SERIES_SOLVER_REQUIRE_BROWSER=1. --log DIR keeps Orca's debug file
and the list of utterances there.
"""
import argparse
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77

# Each wait's limit, in seconds: far above what it takes here (Orca speaks a prompt
# within about a second of the output), so that only a fault reaches it.
START_LIMIT = 40
STEP_LIMIT = 20
# After the last expected utterance, how long to listen for anything said again.
QUIET = 3
# The whole run's limit, within CTest's (150 s): a run takes 40 to 70 s here.
RUN_LIMIT = 130
deadline = time.monotonic() + RUN_LIMIT

PROGRAMS = {
    "Xvfb": "xvfb", "openbox": "openbox", "dbus-daemon": "dbus", "xdotool": "xdotool",
    "speech-dispatcher": "speech-dispatcher", "orca": "orca",
}
BROWSERS = {"firefox": "firefox-esr", "chromium": "chromium"}


class Failure(Exception):
    pass


def cannot_run(why):
    if os.environ.get("SERIES_SOLVER_REQUIRE_BROWSER") == "1":
        print(f"FAIL: {why}")
        sys.exit(1)
    print(f"skip: {why}")
    sys.exit(SKIP)


def missing_parts(browser):
    missing = [package for program, package in PROGRAMS.items() if shutil.which(program) is None]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    if not os.path.exists("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"):
        missing.append("speech-dispatcher-espeak-ng")
    if shutil.which(BROWSERS[browser]) is None:
        missing.append(BROWSERS[browser])
    try:
        subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], check=True, capture_output=True)
    except subprocess.CalledProcessError:
        missing.append("python3-pyatspi")
    return missing


class Desktop:
    """The processes of one run, each in a process group of its own, ended in the
    reverse order of their start."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.processes = []
        self.env = dict(os.environ)
        home = scratch / "home"
        runtime = scratch / "run"
        for folder in (home, runtime, scratch / "config", scratch / "cache", scratch / "data"):
            folder.mkdir(mode=0o700)
        self.env.update({
            "HOME": str(home), "XDG_RUNTIME_DIR": str(runtime), "XDG_CONFIG_HOME": str(scratch / "config"),
            "XDG_CACHE_HOME": str(scratch / "cache"), "XDG_DATA_HOME": str(scratch / "data"),
            # Settings in memory: nothing is read from or written to the machine's.
            "GSETTINGS_BACKEND": "memory", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
        })
        # Nothing of the machine's own session, and accessibility not turned off.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "SPEECHD_ADDRESS", "SESSION_MANAGER", "NO_AT_BRIDGE"):
            self.env.pop(name, None)

    def start(self, name, command, **options):
        log = open(self.scratch / f"{name}.log", "wb")
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True, **options)
        log.close()
        self.processes.append((name, process))
        return process

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(5)
            # What the process started in its group and left behind.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.processes = []


def wait_until(condition, seconds, what):
    until = min(time.monotonic() + seconds, deadline)
    while not condition():
        if time.monotonic() > until:
            raise Failure(f"{what}: not within {seconds} s" if until < deadline else
                          f"{what}: not within the run's {RUN_LIMIT} s")
        time.sleep(0.05)


def start_display(desktop):
    read, write = os.pipe()
    desktop.start("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                  pass_fds=(write,))
    os.close(write)
    number = b""
    until = time.monotonic() + START_LIMIT
    with os.fdopen(read, "rb") as pipe:
        while not number.endswith(b"\n"):
            if time.monotonic() > until:
                raise Failure("Xvfb gives no display number")
            byte = pipe.read(1)
            if byte == b"":
                raise Failure("Xvfb ended at once")
            number += byte
    desktop.env["DISPLAY"] = f":{int(number)}"


def start_buses(desktop):
    bus = desktop.scratch / "bus"
    desktop.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={bus}"])
    wait_until(bus.exists, START_LIMIT, "the session bus")
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
    desktop.start("openbox", ["openbox", "--sm-disable"])
    desktop.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

    def accessibility_bus():
        answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress"], env=desktop.env, capture_output=True, text=True)
        return answer.returncode == 0 and "unix:" in answer.stdout
    wait_until(accessibility_bus, START_LIMIT, "the accessibility bus")


def start_speech(desktop):
    scratch = desktop.scratch
    # Sound to a file: the default ALSA device of this HOME.
    (pathlib.Path(desktop.env["HOME"]) / ".asoundrc").write_text(
        'pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % (scratch / "speech.raw"))
    config = scratch / "speechd"
    shutil.copytree("/etc/speech-dispatcher", config)
    with open(config / "speechd.conf", "a") as conf:
        conf.write('\nAudioOutputMethod "alsa"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                   'DefaultModule espeak-ng\n')
    socket = scratch / "speechd.sock"
    desktop.start("speechd", ["speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method",
                              "unix_socket", "--socket-path", str(socket), "--config-dir", str(config),
                              "--log-dir", str(scratch)])
    wait_until(socket.exists, START_LIMIT, "speech-dispatcher's socket")
    desktop.env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"


# Orca as /usr/bin/orca starts it, but with its debug file line-buffered, so that
# every line is there as soon as it is spoken, and with a race in
# speech-dispatcher's Python client mended. That client learns a message's id
# from the server's answer to SPEAK and only then registers the message's
# callback; the events that come before are dropped. Here speech is written to a
# file, with no sound card to wait for, so a short message is often spoken, with
# all its events sent, before the callback is there. Orca's reading of a page
# (SayAll) waits for each line's end event, and waits for ever for a lost one;
# then it is still reading when keys come, and keeps the page out of focus mode.
# So events for a message with no callback yet are held, and handed to the
# callback, in order and before any later event, as it is registered.
ORCA = """
import builtins, runpy, sys, threading
import speechd.client

debug_file = sys.argv[1]
plain_open = builtins.open
def line_buffered(file, mode="r", *rest, **options):
    if file == debug_file and "w" in mode:
        return plain_open(file, mode, buffering=1, encoding="utf-8", errors="replace")
    return plain_open(file, mode, *rest, **options)
builtins.open = line_buffered

Handler = speechd.client._CallbackHandler
plain_init, plain_call, plain_add = Handler.__init__, Handler.__call__, Handler.add_callback
def with_held(self, client_id):
    plain_init(self, client_id)
    # Reentrant, so that the client's own delivery runs under the lock held here.
    self._lock = threading.RLock()
    self.held = []
def hold_early(self, msg_id, client_id, type, **kwargs):
    with self._lock:
        if msg_id in self._callbacks:
            plain_call(self, msg_id, client_id, type, **kwargs)
        else:
            self.held.append((msg_id, client_id, type, kwargs))
def add_and_replay(self, msg_id, callback, event_types):
    with self._lock:
        plain_add(self, msg_id, callback, event_types)
        for held_id, client_id, type, kwargs in self.held:
            if held_id == msg_id:
                plain_call(self, msg_id, client_id, type, **kwargs)
        # Ids grow: a held event for an earlier message has no callback to come.
        self.held = [event for event in self.held if event[0] > msg_id]
Handler.__init__ = with_held
Handler.__call__ = hold_early
Handler.add_callback = add_and_replay

sys.argv = ["orca", "-u", sys.argv[2], "--debug-file", debug_file]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class Speech:
    """What Orca speaks, from its debug file: a list of utterances, in order."""

    # The text (its lines, if it has several), then what Orca adds: the voice's
    # name and its settings.
    START = "SPEECH OUTPUT: '"
    LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? *(?:\{.*\})?$", re.DOTALL)
    # Orca has read a page through to its end (the reading it starts when a page
    # has loaded with nothing in it focused).
    READ_THROUGH = "WEB: textLines complete"

    def __init__(self, path):
        self.path = path
        self.utterances = []
        self.read_through = 0
        self.lock = threading.Lock()
        self.stopped = False
        self.thread = threading.Thread(target=self.follow, daemon=True)
        self.thread.start()

    def follow(self):
        while not self.path.exists() and not self.stopped:
            time.sleep(0.05)
        with open(self.path, encoding="utf-8", errors="replace") as log:
            rest = ""
            entry = None  # an utterance's lines so far
            while not self.stopped:
                chunk = log.read()
                if chunk == "":
                    time.sleep(0.05)
                    continue
                rest += chunk
                *lines, rest = rest.split("\n")
                for line in lines:
                    if self.READ_THROUGH in line:
                        with self.lock:
                            self.read_through += 1
                    if self.START in line:
                        entry = line
                    elif entry is None:
                        continue
                    else:
                        entry += "\n" + line.lstrip()  # Orca indents an entry's further lines
                    found = self.LINE.search(entry)
                    if found:
                        with self.lock:
                            self.utterances.append(found.group(1))
                        entry = None

    def said(self):
        with self.lock:
            return list(self.utterances)

    def pages_read_through(self):
        with self.lock:
            return self.read_through

    def wait_for(self, pattern, after, what, start=0):
        """Waits for an utterance from index `after` on that matches `pattern` (in
        utterance `after` from character `start` on); gives its index."""
        found = []

        def heard():
            for index, text in enumerate(self.said()[after:], after):
                if re.search(pattern, text[start:] if index == after else text):
                    found.append(index)
                    return True
            return False
        try:
            wait_until(heard, STEP_LIMIT if after > 0 else START_LIMIT, f"Orca did not say {what}")
        except Failure as failure:
            raise Failure(f"{failure}; it said: {self.said()[after:]}") from None
        return found[0]

    def stop(self):
        self.stopped = True
        self.thread.join(5)


def start_browser(desktop, browser, page):
    url = desktop.scratch / "start.html"
    # Nothing on it to read: Orca reads a page through as it loads, and a reading
    # still under way when the next page comes keeps that one out of focus mode.
    url.write_text('<!DOCTYPE html><html lang="en"><title>start</title><script>'
                   f'addEventListener("keydown", (event) => {{ if (event.key === "Enter") location.href = "{page.as_uri()}"; }});'
                   '</script>')
    url = url.as_uri()
    if browser == "firefox":
        profile = desktop.scratch / "firefox"
        profile.mkdir()
        # Accessibility on whatever Firefox makes of the desktop; no first-run pages,
        # notices or updates in the way.
        prefs = {
            "accessibility.force_disabled": -1, "browser.shell.checkDefaultBrowser": False,
            "browser.startup.homepage_override.mstone": "ignore", "startup.homepage_welcome_url": "",
            "browser.aboutwelcome.enabled": False, "datareporting.policy.dataSubmissionEnabled": False,
            "datareporting.policy.dataSubmissionPolicyBypassNotification": True, "app.update.enabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False, "browser.sessionstore.resume_from_crash": False,
            "browser.newtab.preload": False, "browser.newtabpage.enabled": False,
            "browser.startup.homepage": "about:blank",
        }
        with open(profile / "user.js", "w") as user:
            for name, value in prefs.items():
                value = "true" if value is True else "false" if value is False else \
                    str(value) if isinstance(value, int) else f'"{value}"'
                user.write(f'user_pref("{name}", {value});\n')
        command = ["firefox-esr", "--no-remote", "--profile", str(profile), url]
    else:
        command = ["chromium", f"--user-data-dir={desktop.scratch / 'chromium'}", "--force-renderer-accessibility",
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--window-size=1000,800", url]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
    desktop.start("browser", command)


def open_page(desktop, speech, page):
    """Opens the page as from a link: the browser starts on an empty page where
    Enter opens it, pressed once Orca has said that the start page is there. (A
    page that the browser opens as it starts can be there before the browser's
    accessibility is, with no event for what it says first; the address bar, typed
    into as the browser starts, was now and then emptied again by Firefox.) Enter
    waits until Orca has read the start page through, as it does when a page has
    loaded with nothing focused: Enter during that reading cut it short, and Orca
    then went on as if still reading, and kept the page opened out of focus mode
    (keys typed were its commands, "1" the next heading)."""
    speech.wait_for(r"Finished loading start", 0, "the start page")
    wait_until(lambda: speech.pages_read_through() > 0, START_LIMIT, "Orca did not read the start page through")
    heard(desktop)
    press(desktop, "Return")


def press(desktop, *keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], env=desktop.env, check=True, timeout=10)


def type_line(desktop, text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], env=desktop.env, check=True, timeout=10)
    press(desktop, "Return")


def run(browser, page, scratch):
    desktop = Desktop(scratch)
    speech = None
    try:
        start_display(desktop)
        start_buses(desktop)
        start_speech(desktop)
        debug_file = scratch / "orca-debug.txt"
        (scratch / "orca").mkdir()
        desktop.start("orca", ["/usr/bin/python3", "-c", ORCA, str(debug_file), str(scratch / "orca")])
        speech = Speech(debug_file)
        try:
            speech.wait_for(r"Screen reader on", 0, "that it started")
        except Failure as failure:
            # Orca will not start beside another Orca of the same user, for one.
            raise Failure(f"{failure}: {(scratch / 'orca.log').read_text(errors='replace')[-500:]}") from None
        start_browser(desktop, browser, page)
        open_page(desktop, speech, page)
        said = drive(desktop, speech)
        # Speech was made, not only sent: the waits for it to end meant something.
        sound = scratch / "speech.raw"
        if not sound.exists() or sound.stat().st_size == 0:
            raise Failure("no sound was made: speech-dispatcher or espeak-ng did not speak")
        return said
    finally:
        if speech is not None:
            speech.stop()
        desktop.stop()


# The worked example's dialogue: the prompt heard, then the entry typed. The first
# pause takes the rest of y'(0)'s line; Enter answers the second.
ANSWERS = [("N equals", "1"), ("N equals", "10"), ("y of 0 equals", "1"), ("y prime of 0 equals", "0")]

# What the page has Orca say, from the banner on, in order, each once: the lines of
# tests/worked_example.txt in the words that web/spoken.js documents, each worked
# out by hand; the run's end; the plot's summary and then the table's (their
# starts: their numbers are the views' business).
EXPECTED = [
    "This program solves the differential equation y double prime equals minus xy",
    "using the method of undetermined coefficients.",
    "Written by Velmora for the Numerical Analysis course.",
    "Please enter how many terms you need in your solution.",
    "N equals",
    "Please enter a value larger than 1",
    "N equals",
    "Please enter the boundary values:",
    "y of 0 equals",
    "y prime of 0 equals",
    "Press enter to continue",
    "1 times x to the power 0 plus minus 0.166667 times x to the power 3 plus 0.00555556 times x to the power 6"
    " plus minus 7.71605 times 10 to the power minus 5 times x to the power 9",
    "Press enter to continue",
    "exit status 0",
]
SUMMARY = "The exact solution and 1 printed series for "
# The table of coefficients' summary, after the plot's (its start, likewise).
TABLE_SUMMARY = "N equals 10, y of 0 equals 1, y prime of 0 equals 0: the coefficients for k equals 0 to 9"
SERIES = EXPECTED[11]
# The recurrence, which describes the summary of the section "The method": what
# Orca is to say as Tab reaches that summary, worked out by hand from the words
# that web/method.js documents (signs as "minus", a fraction as "over").
RECURRENCE = "a sub k equals minus a sub k minus 3, over, open bracket k minus 1 close bracket times k"
# Tab presses from the plot's slider to that summary, at most: one a control.
TABS = 40
# The summary of the section that checks a program's output, and the text typed
# into its field (the worked example's first line with a space at its end); then
# the words the verdict names that space with (src/check/compare.cpp's, which the
# page's check speaks as they stand).
CHECK_TITLE = "Check your program's output"
CHECKED = "This program solves the differential equation y''=-xy "
VERDICT_NAMES = "a trailing space"
# Each key pressed on the plot's slider and the reading then said:
# plot_math.js's readoutText of the worked example's plot (0 ≤ x ≤ 4.5, 801
# samples) at x = 4.5 and at the sample before it, 4.494375 (its x to three
# places, the first finer than the samples' spacing, 0.005625), in
# web/spoken.js's words, as the page test's plot_readout checks the slider's
# aria-valuetext against them.
READOUT = [
    ("End", "At x equals 4.5: exact 0.617875; N equals 10: series minus 26.4413, error minus 27, relative error 27."),
    ("Left", "At x equals 4.494: exact 0.616589; N equals 10: series minus 26.0758, error minus 27,"
             " relative error 27."),
]
# Orca's echo of those keys.
KEY_ECHO = re.compile(r"^(?:end|left) ?$")
# Orca's echo of the keys typed: each character, and Enter as "return".
ECHO = re.compile(r"^(?:[0-9]|return) ?$")
# Orca's own words as the page gets the focus: where it is, the field and the mode.
# They come before the banner when Orca has handled the page's load by then, and
# after the first prompt on a busy machine, where the page's first paragraph
# reaches Orca first (seen in CI: "... N equals main content Type the program's
# input here entry. Focus mode Please enter a value ..."): not the page's output,
# so not in its order.
FOCUS_ANNOUNCEMENT = re.compile(r"^(?:(?:main content|Type the program's input here entry\.?|Focus mode)\s*)+$")


def heard(desktop):
    """Waits until what was sent to speech has been spoken: until the sound file
    stops growing (espeak-ng writes it faster than it would be heard)."""
    sound = desktop.scratch / "speech.raw"
    size = -1
    quiet_since = time.monotonic()
    until = quiet_since + STEP_LIMIT
    while time.monotonic() - quiet_since < 0.4:
        if time.monotonic() > until:
            raise Failure("speech does not end")
        now = sound.stat().st_size if sound.exists() else 0
        if now != size:
            size = now
            quiet_since = time.monotonic()
        time.sleep(0.05)


def drive(desktop, speech):
    """Types the worked example as its prompts are spoken; gives the utterances
    from the banner's on, those after Shift+Tab, those after each key of READOUT
    (a list of lists), and those as Tab goes on from the slider to the method."""
    banner = speech.wait_for(r"This program solves", 0, "the banner")
    after = banner
    for prompt, entry in ANSWERS:
        after = speech.wait_for(rf"(^|\s){re.escape(prompt)}$", after, prompt) + 1
        heard(desktop)
        type_line(desktop, entry)
    series = speech.wait_for(re.escape(SERIES), after, "the series")
    after = speech.wait_for(r"Press enter to continue$", series, "the second pause",
                            start=speech.said()[series].index(SERIES) + len(SERIES)) + 1
    heard(desktop)
    press(desktop, "Return")
    end = speech.wait_for(r"(^|\s)exit status 0(\s|$)", after, "exit status 0")
    summary = speech.wait_for(re.escape(SUMMARY), end, "the plot's summary")
    speech.wait_for(re.escape(TABLE_SUMMARY), summary, "the table's summary")
    time.sleep(QUIET)
    said = speech.said()[banner:]
    # One Tab stop a control: Shift+Tab from the field typed into reaches the last
    # button, not the console's scrolling area first.
    heard(desktop)
    press(desktop, "shift+Tab")
    speech.wait_for(r"Download", banner + len(said), "the Download button after Shift+Tab")
    time.sleep(0.5)
    tabbed = speech.said()[banner + len(said):]
    # Tab on to the plot's picture, a slider (through the console and the plot's
    # controls); then each key, and what is said until all is quiet.
    heard(desktop)
    start = len(speech.said())
    for _ in range(20):
        tab(desktop, speech)
        if any("slider" in text for text in speech.said()[start:]):
            break
    else:
        raise Failure(f"Tab does not reach the plot's slider: {speech.said()[start:]}")
    time.sleep(1)
    heard(desktop)
    readings = []
    for key, want in READOUT:
        start = len(speech.said())
        press(desktop, key)
        speech.wait_for(re.escape(want), start, f"the reading after {key}")
        time.sleep(1)
        heard(desktop)
        readings.append(speech.said()[start:])
    # Tab on from the slider, a control at a time, until Orca says the recurrence.
    tabs, _ = tab_until(desktop, speech, lambda said: RECURRENCE in " ".join(" ".join(text.split()) for text in said),
                        TABS)
    return said, tabbed, readings, tabs, check_verdict(desktop, speech)


def tab_until(desktop, speech, found, most):
    """Presses Tab, a control at a time, at most `most` times, until `found` holds
    of what has been said since the first: gives that, and whether it held."""
    start = len(speech.said())
    for _ in range(most):
        heard(desktop)
        tab(desktop, speech)
        if found(speech.said()[start:]):
            return speech.said()[start:], True
    return speech.said()[start:], False


def tab(desktop, speech):
    """Presses Tab and waits until Orca has said where it went (something besides
    its echo of the key), and then until the speech ends. Each Tab waits for Orca:
    with the browser slow to answer Orca's questions about the control reached (two
    engines' tests beside it), Tabs pressed after a fixed time ran ahead of Orca,
    which said nothing of any of them within the test's time."""
    start = len(speech.said())
    press(desktop, "Tab")
    try:
        wait_until(lambda: any(text.strip() != "tab" for text in speech.said()[start:]), STEP_LIMIT,
                   "Orca said nothing of where Tab went")
    except Failure as failure:
        said = speech.said()[start:]
        raise Failure(f"{failure}; it {'echoed the key' if said else 'did not even echo the key'}; "
                      f"before the Tab it said: {speech.said()[max(0, start - 4):start]}") from None
    heard(desktop)


def check_verdict(desktop, speech):
    """Tab on to the section that checks a program's output, open it, type
    CHECKED into the field for what the program printed, Tab on to Check and press
    it: gives what is said from then until all is quiet."""
    said, found = tab_until(desktop, speech, lambda said: any(CHECK_TITLE in text for text in said), TABS)
    if not found:
        raise Failure(f"Tab does not reach the summary {CHECK_TITLE!r}: {said[-6:]}")
    # Open it; Tab to the entries (the worked example's, from the run), then to the field.
    press(desktop, "Return")
    for _ in range(2):
        heard(desktop)
        press(desktop, "Tab")
    heard(desktop)
    subprocess.run(["xdotool", "type", "--delay", "40", CHECKED], env=desktop.env, check=True, timeout=20)
    said, found = tab_until(desktop, speech, lambda said: any(text.startswith("Check push button") for text in said), 6)
    if not found:
        raise Failure(f"Tab does not reach the Check button: {said}")
    heard(desktop)
    start = len(speech.said())
    press(desktop, "Return")
    speech.wait_for(re.escape(VERDICT_NAMES), start, "the check's verdict")
    time.sleep(QUIET)
    heard(desktop)
    return speech.said()[start:]


def check_said_verdict(said):
    """What is wrong with what was said after Check: a list of messages."""
    verdicts = [text for text in said if VERDICT_NAMES in text]
    problems = [] if len(verdicts) == 1 else [f"the verdict is not said once: {said}"]
    marks = [text for text in said if re.search(r"[·→␍⍽⌀]|middle dot|right arrow|symbol for", text)]
    if marks:
        problems.append(f"the transcript's marks were said: {marks}")
    return problems


def check(said):
    """What is wrong with the utterances `said`, from the banner's on: a list of
    messages."""
    problems = []
    spoken = [text for text in said if not ECHO.match(text) and not FOCUS_ANNOUNCEMENT.match(" ".join(text.split()))]
    # Orca may say several lines as one utterance: compared as one text.
    got = " ".join(" ".join(text.split()) for text in spoken)
    want = " ".join(EXPECTED)
    if not got.startswith(want + " " + SUMMARY):
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        problems.append(f"the page's speech differs at character {at}: "
                        f"got {got[max(0, at - 60):at + 60]!r}, expected {want[max(0, at - 60):at + 60]!r}")
    elif (not spoken[-1].endswith(".") or got.count(SUMMARY) != 1 or got.count(TABLE_SUMMARY) != 1
          or got.index(TABLE_SUMMARY) < got.index(SUMMARY)):
        problems.append(f"the plot's summary and then the table's are not each said once, at the end: {spoken[-3:]}")
    # Nothing said again: no line of the page's utterances is an earlier one again,
    # but for the prompt and the pause that the program writes twice.
    lines = [line.strip() for text in spoken for line in text.split("\n") if line.strip()]
    twice = {"N equals", "Press enter to continue"}
    for index, line in enumerate(lines):
        if line not in twice and line in lines[:index]:
            problems.append(f"said again: {line!r}")
    return problems


def check_readout(readings):
    """What is wrong with what was said after each key of READOUT."""
    problems = []
    for (key, want), said in zip(READOUT, readings):
        others = [text for text in said if " ".join(text.split()) != want and not KEY_ECHO.match(text)]
        if [" ".join(text.split()) for text in said].count(want) != 1 or others:
            problems.append(f"after {key}, not the reading once and nothing else: {said}")
    return problems


def stopped(signal_number, frame):
    raise Failure(f"stopped by signal {signal_number}")


def main():
    # A run stopped from outside (CTest's time limit) still ends what it started.
    signal.signal(signal.SIGTERM, stopped)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--browser", choices=sorted(BROWSERS), required=True)
    parser.add_argument("--log", type=pathlib.Path)
    parser.add_argument("page", type=pathlib.Path)
    args = parser.parse_args()
    missing = missing_parts(args.browser)
    if missing:
        cannot_run(f"Orca in {args.browser}: not installed: {' '.join(missing)}")
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="series-solver-orca-"))
    started = time.monotonic()
    try:
        said, tabbed, readings, tabs, verdict = run(args.browser, args.page.resolve(), scratch)
        print(f"Orca in {args.browser} said, from the banner on:")
        print("\n".join(f"  {text}" for text in said))
        problems = check(said)
        print("and after Shift+Tab:")
        print("\n".join(f"  {text}" for text in tabbed))
        # Orca says the key, the landmark entered ("navigation") and the button.
        button = next(i for i, text in enumerate(tabbed) if "Download" in text)
        if not tabbed[button].startswith("Download push button") or \
                any(re.search(r"clickable|^main content", text) for text in tabbed[:button]):
            problems.append(f"Shift+Tab from the field does not reach the Download button first: {tabbed}")
        for (key, _), heard_then in zip(READOUT, readings):
            print(f"and after {key} on the plot's slider:")
            print("\n".join(f"  {text}" for text in heard_then))
        problems += check_readout(readings)
        print("and as Tab reaches the method's summary:")
        print("\n".join(f"  {text}" for text in tabs[-3:]))
        if RECURRENCE not in " ".join(" ".join(text.split()) for text in tabs):
            problems.append(f"Orca did not say the recurrence ({RECURRENCE!r}) within {TABS} Tab presses from the slider:"
                            f" {tabs[-6:]}")
        print("and after Check, with a line typed for the program's output:")
        print("\n".join(f"  {text}" for text in verdict))
        problems += check_said_verdict(verdict)
        if problems:
            raise Failure("; ".join(problems))
        print(f"ok: {args.browser}")
    except Failure as failure:
        print(f"FAIL: {args.browser}: {failure}")
        return 1
    finally:
        if args.log is not None:
            args.log.mkdir(parents=True, exist_ok=True)
            for name in ("orca-debug.txt", "speechd.log", "orca.log", "browser.log"):
                if (scratch / name).exists():
                    shutil.copy(scratch / name, args.log / name)
        shutil.rmtree(scratch, ignore_errors=True)
        print(f"{time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
