#!/usr/bin/env python3
"""Each report of the check read by a consumer of its format: this program's JSON
and the graders' results.json files against their documented schemas
(python3-jsonschema), the JUnit XML by junitparser, the TAP by tap-parser (the TAP
reader of node-tap, run by Node).

Usage: reports_test.py CHECK PROGRAM SOURCES [--tap NODE TAP_PARSER_FOLDER]

PROGRAM is a gallery program that gets one dialogue right and one wrong (it
prints seven significant digits); SOURCES is tests/check. With --tap only the TAP
report is tested; the exit status is then 77 (skipped) when tap-parser is not
installed (tests/browser: npm ci).
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema
from junitparser import JUnitXml, Failure

CHECK, PROGRAM, SOURCES = sys.argv[1:4]
TAP = sys.argv[4:5] == ["--tap"]

# Two dialogues whose names hold what each format must escape: XML's own
# characters, TAP's directive mark, non-ASCII letters. The first is the same (N = 2
# prints 3 and 4 in any precision), the second not (-1/6 to seven digits).
NAME_SAME = 'N = 2 <two> & "both" values # no directive: ü'
NAME_DIFFERENT = "N = 10, y(0) = 1 & y'(0) = 0 <worked>"
DIALOGUES = [
    {"name": NAME_SAME, "entries": ["2", "3", "4", ""]},
    {"name": NAME_DIFFERENT, "entries": ["10", "1", "0", ""]},
]

failures = 0


def check(name, condition, detail=""):
    global failures
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"))
    if not condition:
        failures += 1


def schema(file_name):
    with open(os.path.join(SOURCES, file_name)) as f:
        document = json.load(f)
    jsonschema.Draft202012Validator.check_schema(document)
    return jsonschema.Draft202012Validator(document)


def valid(validator, instance):
    errors = [f"{list(error.absolute_path)}: {error.message}" for error in validator.iter_errors(instance)]
    return not errors, "; ".join(errors)


with tempfile.TemporaryDirectory() as scratch:
    dialogues_file = os.path.join(scratch, "dialogues.json")
    with open(dialogues_file, "w", encoding="utf-8") as f:
        json.dump(DIALOGUES, f, ensure_ascii=False)
    junit_file = os.path.join(scratch, "check.xml")
    gradescope_file = os.path.join(scratch, "gradescope.json")
    prairielearn_file = os.path.join(scratch, "prairielearn.json")
    base = [CHECK, "--dialogues", dialogues_file]

    if TAP:
        node, tap_parser = sys.argv[5:7]
        if not os.path.isdir(tap_parser):
            print(f"skip: tap-parser is not installed at {tap_parser} (npm ci in tests/browser)")
            sys.exit(77)
        run = subprocess.run([*base, "--tap", "--", PROGRAM], capture_output=True, timeout=120)
        check("--tap: exit status 1, one dialogue not the same", run.returncode == 1, run.returncode)
        read = subprocess.run([node, os.path.join(SOURCES, "tap_read.mjs")], input=run.stdout,
                              capture_output=True, timeout=60, env={**os.environ, "TAP_PARSER_MODULE": tap_parser})
        check("tap-parser reads the report", read.returncode == 0, read.stderr.decode(errors="replace"))
        if read.returncode != 0:
            sys.exit(1)
        results = json.loads(read.stdout)
        check("tap-parser: a plan of 2, one passed and one failed, no parse errors",
              results["plan"] == {"start": 1, "end": 2} and results["count"] == 2 and results["pass"] == 1
              and results["fail"] == 1 and all(f["tapError"] is None for f in results["failures"]), results)
        points = results["points"]
        check("tap-parser: the test points' names are the dialogues' ('#' taken out of the name)",
              [p["name"] for p in points] == [NAME_SAME.replace("#", " "), NAME_DIFFERENT], points)
        check("tap-parser: the second point failed with its class and sentence as YAML diagnostics",
              points[1]["ok"] is False and points[1]["diag"]["class"] == "number-text"
              and "0.1666667" in points[1]["diag"]["message"]
              and points[1]["diag"]["entries"] == ["10", "1", "0", ""], points[1])
        sys.exit(1 if failures else 0)

    run = subprocess.run([*base, "--json", "--junit", junit_file, "--gradescope", gradescope_file,
                          "--prairielearn", prairielearn_file, "--", PROGRAM], capture_output=True, timeout=120)
    check("exit status 1: one dialogue is not the same", run.returncode == 1, run.stderr)

    report = json.loads(run.stdout)
    ok, errors = valid(schema("check_report.schema.json"), report)
    check("--json: valid against its schema", ok, errors)
    dialogues = report["dialogues"]
    check("--json: the dialogues' names, entries and classes",
          [(d["name"], d["entries"], d["class"]) for d in dialogues]
          == [(NAME_SAME, ["2", "3", "4", ""], "same"), (NAME_DIFFERENT, ["10", "1", "0", ""], "number-text")],
          dialogues)
    check("--json: the sentence names both texts of the number",
          "0.1666667" in dialogues[1]["message"] and "0.166667" in dialogues[1]["message"], dialogues[1]["message"])
    check("--json: the summary", report["summary"] == {"dialogues": 2, "same": 1, "different": 1,
                                                       "classes": {"number-text": 1, "same": 1}}, report["summary"])

    xml = JUnitXml.fromfile(junit_file)
    cases = [case for suite in xml for case in suite]
    check("JUnit: two test cases named after the dialogues", [c.name for c in cases] == [NAME_SAME, NAME_DIFFERENT],
          [c.name for c in cases])
    check("JUnit: the first passed", cases[0].is_passed, cases[0].result)
    failure = [r for r in cases[1].result if isinstance(r, Failure)]
    check("JUnit: the second failed with its class as type and its sentence as message",
          len(failure) == 1 and failure[0].type == "number-text" and "0.1666667" in failure[0].message, cases[1].result)
    check("JUnit: the failure's text holds the entries and the commands to run it again",
          failure and '"10", "1", "0", ""' in failure[0].text and "series-solver-check --only" in failure[0].text
          and "printf '%s\\n' 10 1 0 ''" in failure[0].text, failure and failure[0].text)
    check("JUnit: the suite counts 2 tests and 1 failure", xml.tests == 2 and xml.failures == 1,
          (xml.tests, xml.failures))

    with open(gradescope_file) as f:
        gradescope = json.load(f)
    ok, errors = valid(schema("gradescope_results.schema.json"), gradescope)
    check("Gradescope: valid against the documented results format", ok, errors)
    check("Gradescope: one point a dialogue that is the same",
          gradescope["score"] == 1 and [t["status"] for t in gradescope["tests"]] == ["passed", "failed"]
          and [t["max_score"] for t in gradescope["tests"]] == [1, 1], gradescope)

    with open(prairielearn_file) as f:
        prairielearn = json.load(f)
    ok, errors = valid(schema("prairielearn_results.schema.json"), prairielearn)
    check("PrairieLearn: valid against the documented results format", ok, errors)
    check("PrairieLearn: the score is the share of dialogues that are the same",
          prairielearn["gradable"] is True and prairielearn["score"] == 0.5
          and [t["points"] for t in prairielearn["tests"]] == [1, 0], prairielearn)

    # The schemas themselves refuse what the formats do not allow.
    check("the Gradescope schema refuses a status other than passed or failed",
          not valid(schema("gradescope_results.schema.json"),
                    {"score": 0, "tests": [{"name": "x", "status": "error"}]})[0])
    check("the PrairieLearn schema refuses a score above 1",
          not valid(schema("prairielearn_results.schema.json"), {"gradable": True, "score": 2})[0])

    # The text report: colour only on a terminal (here a pipe, so none).
    text = subprocess.run([*base, "--", PROGRAM], capture_output=True, timeout=120)
    check("the text report has no colour in a pipe, and names class, sentence and commands",
          b"\x1b[" not in text.stdout and b"number-text" in text.stdout and b"0.1666667" in text.stdout
          and b"cmd.exe: (echo.10& echo.1& echo.0& echo.) | " in text.stdout, text.stdout.decode(errors="replace"))

    # The sh command gives the program exactly the entries, whatever they hold:
    # cat as the program prints what it was given.
    tricky = ["it's", '$HOME "x"', "back\\slash `id`", "", "  two  spaces"]
    with open(dialogues_file, "w", encoding="utf-8") as f:
        json.dump([{"name": "tricky entries", "entries": tricky}], f)
    run = subprocess.run([CHECK, "--dialogues", dialogues_file, "--json", "--", "cat"], capture_output=True,
                         timeout=60)
    sh = json.loads(run.stdout)["dialogues"][0]["reproduce"]["sh"]
    given = subprocess.run(["sh", "-c", sh], capture_output=True, timeout=30).stdout.decode()
    check("the sh command gives the program the entries as they stand", given == "".join(e + "\n" for e in tricky),
          (sh, given))

    # A teacher's dialogue file: --list's own output is taken back as it stands;
    # faults in one are usage errors that say what is wrong.
    listed = subprocess.run([CHECK, "--list"], capture_output=True, timeout=30, check=True).stdout
    with open(dialogues_file, "wb") as f:
        f.write(listed)
    again = subprocess.run([CHECK, "--dialogues", dialogues_file, "--list"], capture_output=True, timeout=30)
    check("--list's output read back by --dialogues is the same list", again.stdout == listed, again.stderr)
    for fault, text, words in [("not JSON", "[{", "parse error"),
                               ("a line end in an entry", '[{"name": "a", "entries": ["1\\n2"]}]', "line end"),
                               ("an entry that is a number", '[{"name": "a", "entries": [10]}]', "string"),
                               ("an unknown key", '[{"name": "a", "entries": [], "input": []}]', "unknown key")]:
        with open(dialogues_file, "w") as f:
            f.write(text)
        bad = subprocess.run([CHECK, "--dialogues", dialogues_file, "--", "cat"], capture_output=True, timeout=30)
        check(f"a dialogue file with {fault}: exit status 2 and a message", bad.returncode == 2
              and words in bad.stderr.decode(), (bad.returncode, bad.stderr))

sys.exit(1 if failures else 0)
