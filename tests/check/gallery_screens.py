#!/usr/bin/env python3
"""The gallery's screens for the page's check: for each program of the gallery
whose class a text of its output can show, what a console window shows of its run
(made by check_screen, as the check runs it) and the class and sentence that
series-solver-check gives it on the terminal. The page's test pastes each screen
into the page and expects those same words.

Usage: gallery_screens.py CHECK CHECK_SCREEN GALLERY_BUILD GALLERY_SOURCES SCREENS [--write]

Compares what the programs give now with SCREENS (tests/check/gallery_screens.json)
and fails, naming the first case that differs, when they part; --write writes
SCREENS afresh instead (after a change of the gallery, the check's words or the
course program's texts).
"""
import json
import subprocess
import sys

from gallery_cases import GALLERY, RUN_ONLY, command_for

CHECK, SCREEN, BUILD, SOURCES, SCREENS = sys.argv[1:6]
write = sys.argv[6:] == ["--write"]

dialogues = {d["name"]: d["entries"] for d in json.loads(
    subprocess.run([CHECK, "--list"], capture_output=True, check=True).stdout)}

cases = []
for program, dialogue, expected_class, _, options in GALLERY:
    if expected_class in RUN_ONLY:
        continue
    command = command_for(BUILD, SOURCES, program)
    entries = dialogues[dialogue]
    screen = subprocess.run([SCREEN, *entries, "--", *command], stdin=subprocess.DEVNULL,
                            capture_output=True, check=True, timeout=60).stdout
    done = subprocess.run([CHECK, "--json", "--only", dialogue, *options, "--", *command],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    result = json.loads(done.stdout)["dialogues"][0]
    if result["class"] != expected_class:
        sys.exit(f"{program}: class {result['class']}, not {expected_class}: {result['message']}")
    cases.append({"program": program, "entries": entries, "screen": screen.decode("utf-8"),
                  "class": result["class"], "message": result["message"]})

made = json.dumps(cases, indent=1, ensure_ascii=False) + "\n"
if write:
    with open(SCREENS, "w", encoding="utf-8") as f:
        f.write(made)
    print(f"wrote {len(cases)} screens to {SCREENS}")
    sys.exit(0)
with open(SCREENS, encoding="utf-8") as f:
    kept = json.load(f)
for now, then in zip(cases, kept):
    if now != then:
        sys.exit(f"{now['program']}: its screen or its verdict has changed; if that is meant, run\n"
                 f"  {' '.join(sys.argv[:6])} --write\n"
                 f"now:  {json.dumps(now, ensure_ascii=False)}\nkept: {json.dumps(then, ensure_ascii=False)}")
if len(cases) != len(kept):
    sys.exit(f"{len(cases)} screens now, {len(kept)} kept: run with --write")
print(f"ok: the {len(cases)} screens and verdicts are those kept in {SCREENS}")
