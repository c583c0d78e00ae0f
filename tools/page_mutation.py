#!/usr/bin/python3
"""The mutation check of the page's modules that need no browser: Stryker (npm,
in tests/browser's lockfile) plants small faults in a module of web/ and runs the
tests that load it (tools/stryker.config.mjs names them); a mutant they do not
catch is a survivor, and every survivor must be listed, with the reason it
changes nothing a reader can see, in tools/page_mutation_survivors.txt.

Stryker runs on one module at a time (its mutants two at a time). Each part
named is a module, or one of its functions (MODULE:NAME, a `function NAME(` or
`const NAME =` at the start of a line, up to the first "}" or "};" line), so that a named part keeps meaning the same code while lines
elsewhere in the module move.

Usage (from anywhere; needs `npm ci --prefix tests/browser` and the native
program built):
    /usr/bin/python3 tools/page_mutation.py --program build/series-solver web/run_log.js web/method.js:brokenEquation
    /usr/bin/python3 tools/page_mutation.py --program build/series-solver --ci   # the fixed set CI runs

Exits 1 when a survivor is not in the list (each printed as the list's entries
are written), 0 otherwise; prints the entries of the list that match no
mutant of the modules checked in whole.
"""
import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SURVIVORS = ROOT / "tools" / "page_mutation_survivors.txt"
STRYKER = ROOT / "tests" / "browser" / "node_modules" / ".bin" / "stryker"

# The fixed set CI runs, within about two minutes on two cores: the brackets of the
# two series and the lines they are broken over (the method's MathML read back),
# what the table's summary states (the worst error, the closest approach to the
# bound, where underflow sets in), where a series leaves the solution, and the
# history's runs left out.
CI_SET = ["web/method.js:brokenEquation", "web/exact_coefficients.js:analyse", "web/run_log.js:linkRuns"]


def lines_of(module, name):
    """The first and last line (from 1) of the function NAME in MODULE."""
    lines = (ROOT / module).read_text(encoding="utf-8").splitlines()
    start = re.compile(rf"^(?:export )?(?:function {re.escape(name)}\(|const {re.escape(name)} = )")
    first = next((i for i, line in enumerate(lines) if start.match(line)), None)
    if first is None:
        sys.exit(f"{module} has no function {name}")
    last = next((i for i in range(first + 1, len(lines)) if lines[i] in ("}", "};")), None)
    if last is None:
        sys.exit(f"{module}: the function {name} is not closed at the start of a line")
    return first + 1, last + 1


def collapse(text):
    return " ".join(text.split())


def entries_of(report):
    """Each survivor (or mutant without coverage) as the list writes it:
    (module, "- line", "+ line as mutated")."""
    found = []
    for module, data in report["files"].items():
        source = data["source"].splitlines()
        for mutant in data["mutants"]:
            if mutant["status"] not in ("Survived", "NoCoverage"):
                continue
            start, end = mutant["location"]["start"], mutant["location"]["end"]
            first = source[start["line"] - 1]
            last = source[end["line"] - 1]
            before = "\n".join(source[start["line"] - 1:end["line"]])
            after = first[:start["column"] - 1] + mutant["replacement"] + last[end["column"] - 1:]
            found.append((Path(module).as_posix(), "- " + collapse(before), "+ " + collapse(after)))
    return found


def read_list():
    """The list's entries: (module, "- line", "+ line") -> the reason."""
    listed = {}
    text = SURVIVORS.read_text(encoding="utf-8")
    blocks = [b for b in re.split(r"\n\s*\n", text) if b.strip() and not b.lstrip().startswith("#")]
    for block in blocks:
        lines = [line for line in block.splitlines() if not line.startswith("#")]
        if len(lines) != 4 or not lines[1].startswith("- ") or not lines[2].startswith("+ ") or \
                not lines[3].startswith("equivalent: "):
            sys.exit(f"{SURVIVORS.name}: an entry that is not a module, - line, + line, equivalent: reason:\n{block}")
        listed[(lines[0], collapse(lines[1]), collapse(lines[2]))] = lines[3]
    return listed


def run(part, program, node):
    module, _, name = part.partition(":")
    env = dict(os.environ, PAGE_MUTATION_MODULE=module, PAGE_MUTATION_PROGRAM=str(Path(program).resolve()),
               PAGE_MUTATION_NODE=node, PAGE_MUTATION_REPORT=str(ROOT / "build" / "page-mutation.json"),
               PAGE_MUTATION_PART=part)
    if name:
        first, last = lines_of(module, name)
        env["PAGE_MUTATION_MUTATE"] = f"{module}:{first}-{last}"
    done = subprocess.run([str(STRYKER), "run", "tools/stryker.config.mjs", "--logLevel", "warn"], cwd=ROOT, env=env,
                          check=False)
    if done.returncode != 0:
        sys.exit(f"Stryker failed on {part}")
    report = json.loads((ROOT / "build" / "page-mutation.json").read_text(encoding="utf-8"))
    counts = {}
    for data in report["files"].values():
        for mutant in data["mutants"]:
            counts[mutant["status"]] = counts.get(mutant["status"], 0) + 1
    print(f"{part}: {', '.join(f'{n} {s.lower()}' for s, n in sorted(counts.items()))}", flush=True)
    return entries_of(report), (module if not name else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the native series-solver, for the page texts' test")
    parser.add_argument("--node", default="node")
    parser.add_argument("--ci", action="store_true", help="the fixed set: " + ", ".join(CI_SET))
    parser.add_argument("parts", nargs="*", help="web/NAME.js or web/NAME.js:FUNCTION")
    args = parser.parse_args()
    parts = (CI_SET if args.ci else []) + args.parts
    if not parts:
        parser.error("name the parts to check, or --ci")
    listed = read_list()
    unlisted, whole = [], set()
    matched = set()
    for part in parts:
        found, module = run(part, args.program, args.node)
        if module:
            whole.add(module)
        for entry in found:
            if entry in listed:
                matched.add(entry)
            else:
                unlisted.append(entry)
    for entry in listed:
        if entry[0] in whole and entry not in matched:
            print(f"listed, but no such survivor now: {' / '.join(entry)}")
    if unlisted:
        print(f"\n{len(unlisted)} survivors not in {SURVIVORS.relative_to(ROOT)} (each a gap in the tests, or an "
              "equivalent to list with its reason):\n")
        for entry in unlisted:
            print("\n".join(entry) + "\nequivalent: ?\n")
        return 1
    print("every survivor is listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
