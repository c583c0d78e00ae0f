#!/usr/bin/env python3
"""The check on programs whose faults are known: the course program itself, and a
gallery of students' programs each a few lines off the right one.

Usage: gallery_test.py CHECK COURSE_PROGRAM GALLERY_BUILD GALLERY_SOURCES

CHECK is series-solver-check, COURSE_PROGRAM series-solver, GALLERY_BUILD the
folder with the gallery's compiled C and C++ programs, GALLERY_SOURCES the folder
with its sources (the Python ones run from there).

Each case of gallery_cases.py names a program, the dialogue it is run through, the class it
must get and words its sentence must hold (what the first difference is, taken
from the program's source and the course's texts, not from the check). One line
is printed a test: "ok" or "FAIL" with the reason; the exit status is 0 when all
passed.
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import time

from gallery_cases import GALLERY, WORKED
from gallery_cases import command_for as gallery_command

CHECK, COURSE, BUILD, SOURCES = sys.argv[1:5]

failures = 0


def report(name, problem):
    global failures
    if problem:
        failures += 1
        print(f"FAIL {name}: {problem}")
    else:
        print(f"ok   {name}")


def command_for(program, marker=None):
    return gallery_command(BUILD, SOURCES, program, marker)


def run_check(options, program_command, limit=60):
    started = time.monotonic()
    done = subprocess.run([CHECK, "--json", *options, "--", *program_command],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=limit)
    return done, time.monotonic() - started


def processes_with(marker):
    """The processes whose command line holds `marker`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if marker.encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def gallery_case(program, dialogue, expected_class, words, options):
    marker = f"gallery-marker-{os.getpid()}-{program}" if program.endswith(".c") else None
    done, elapsed = run_check(["--only", dialogue, *options], command_for(program, marker))
    if done.returncode not in (0, 1):
        return f"exit status {done.returncode}: {done.stderr.decode(errors='replace')}"
    result = json.loads(done.stdout)["dialogues"][0]
    got_class, message = result["class"], result["message"]
    if got_class != expected_class:
        return f"class {got_class}, not {expected_class}: {message}"
    if done.returncode != (0 if expected_class == "same" else 1):
        return f"exit status {done.returncode} for class {got_class}"
    if expected_class != "same" and not message.strip():
        return "no sentence"
    missing = [word for word in words if word.lower() not in message.lower()]
    if missing:
        return f"the sentence does not name {missing}: {message}"
    if marker and processes_with(marker):
        return f"processes left behind: {processes_with(marker)}"
    if expected_class == "busy" and elapsed > 1 + 5:
        return f"a busy program with a 1 s limit took {elapsed:.1f} s"
    if expected_class in ("waits", "prompt") and elapsed > 10:
        return f"a waiting program took {elapsed:.1f} s, its limit being 10 s"
    return None


# Four checks at a time: each mostly waits (for its sandbox, its program, a limit).
with concurrent.futures.ThreadPoolExecutor(4) as pool:
    outcomes = list(pool.map(lambda case: gallery_case(*case), GALLERY))
for case, outcome in zip(GALLERY, outcomes):
    report(f"{case[0]} on \"{case[1]}\" is {case[2]}", outcome)


def course_case(options):
    done, _ = run_check(options, [COURSE])
    if done.returncode != 0:
        return f"exit status {done.returncode}: {done.stdout.decode(errors='replace')[:3000]}" \
               f"{done.stderr.decode(errors='replace')}"
    results = json.loads(done.stdout)
    listed = json.loads(subprocess.run([CHECK, "--list"], capture_output=True, check=True).stdout)
    if [d["name"] for d in results["dialogues"]] != [d["name"] for d in listed]:
        return "not every built-in dialogue was run"
    others = [(d["name"], d["class"]) for d in results["dialogues"] if d["class"] != "same"]
    if others or results["summary"]["same"] != len(listed):
        return f"not same: {others}"
    return None


course_checks = [("the course program is the same on every built-in dialogue, sandboxed", []),
                 ("the same two at a time", ["-j", "2"]),
                 ("the same without the sandbox", ["--sandbox", "off"])]
with concurrent.futures.ThreadPoolExecutor(3) as pool:
    outcomes = list(pool.map(lambda check: course_case(check[1]), course_checks))
for (name, _), outcome in zip(course_checks, outcomes):
    report(name, outcome)

# A program that waits forever (one entry too many) is ended as soon as it waits,
# with the prompt it waits at named, however long its limit.
done, elapsed = run_check(["--only", WORKED, "--timeout", "30"], command_for("one_entry_too_many.c"))
report("a waiting program ends at once, not at its limit",
       None if elapsed < 10 else f"it took {elapsed:.1f} s with a 30 s limit")

# A Windows program's transcript has CR LF line ends. Under something named wine
# (here a stand-in that runs its arguments), a program that writes CR LF is the
# same and the right one differs in its line ends; under Wine a program is given
# pipes, so the Python ones serve, which flush each prompt as the course program
# does. --line-ends crlf holds a program in a terminal to them too.
with tempfile.TemporaryDirectory() as folder:
    wine = os.path.join(folder, "wine")
    with open(wine, "w") as f:
        f.write('#!/bin/sh\nexec "$@"\n')
    os.chmod(wine, 0o755)
    for name, options, program, expected in [
            ("a CR LF program under wine", [], [wine] + command_for("windows.py"), "same"),
            ("an LF program under wine", [], [wine] + command_for("right.py"), "line-ends"),
            ("a CR LF program with --line-ends crlf", ["--line-ends", "crlf"], command_for("crlf.c"), "same")]:
        done, _ = run_check(["--only", WORKED, *options], program)
        result = json.loads(done.stdout) if done.stdout else {}
        dialogue = result.get("dialogues", [{}])[0]
        report(f"{name} is {expected}", None if dialogue.get("class") == expected and result.get("lineEnds") == "crlf"
               else f"class {dialogue.get('class')}, line ends {result.get('lineEnds')}: {dialogue.get('message')}"
                    f"{done.stderr.decode(errors='replace')}")

# Usage errors and a program that cannot start: status 2.
for name, arguments in [("no PROGRAM", []), ("an unknown option", ["--frobnicate", "--", COURSE]),
                        ("an unknown dialogue", ["--only", "no such dialogue", "--", COURSE]),
                        ("a program that does not exist", ["--", os.path.join(BUILD, "no-such-program")])]:
    status = subprocess.run([CHECK, *arguments], capture_output=True).returncode
    report(f"{name}: exit status 2", None if status == 2 else f"exit status {status}")

sys.exit(1 if failures else 0)
