#!/usr/bin/env python3
"""Mutation check: do the tests notice small faults planted in the program?

Plants one fault at a time in the code under src/, builds the mutant in Debug with
AddressSanitizer, UndefinedBehaviorSanitizer and _GLIBCXX_ASSERTIONS, runs the tests
fastest first up to the first failure and reports it killed, timed out (counted as
killed), survived or not built. The operators work on tokens, not on comments,
literals or preprocessor lines:

  relational  < <= > >= == != exchanged (< to <= and >, == to !=, ...)
  arithmetic  binary + and -, * and / exchanged; += -=, *= /=, ++ -- likewise
  logical     && and || exchanged
  constant    an integer literal moved by one (0 only to 1)
  delete      a statement deleted (not declarations or returns)
  negate      the condition of an if, while, for or ?: negated
  return      a returned value replaced: true and false for a condition,
              value-initialised ({}) for anything else

Harmless survivors are listed with a reason in tools/mutation_survivors.txt; any
other is printed in that list's form and the run exits with status 1.

A mutant's id is a hash of its file, the lines it changes before and after, and
which of the mutants with those lines it is: it stays the same while code
elsewhere changes. --expect ID=VERDICT (killed, timeout, survived or "not built")
runs that mutant and fails the run unless it gets that verdict (killed is met by
a timeout too; a survivor must also be listed), or when no mutant has that id any
more: a fixed set of mutants that proves the same after any edit.
Examples: --list; --sample 20 --seed 1 --jobs 2; --files 'src/console/io.*'; --id ID;
--expect 1b1c9c21=killed --expect a4fbfed7=survived
"""

import argparse
import collections
import concurrent.futures
import dataclasses
import fnmatch
import hashlib
import json
import os
import queue
import random
import re
import resource
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path
from xml.etree import ElementTree

REPO = Path(__file__).resolve().parent.parent
WORKDIR, SURVIVORS = REPO / "build-mutate", REPO / "tools" / "mutation_survivors.txt"
SLOW = 1.0  # seconds: a GoogleTest case this slow runs alone, in time order
TIMEOUT_FACTOR, TIMEOUT_SLACK = 4.0, 5.0  # a stage's limit: its unmutated time times this, plus this
MEMORY_LIMIT_MB = 4096  # for each sanitized process
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hpp")
OPERATORS = ["relational", "arithmetic", "logical", "constant", "delete", "negate", "return"]
BINARY = {"<": "relational <= >", "<=": "relational < >=", ">": "relational >= <", ">=": "relational > <=",
          "==": "relational !=", "!=": "relational ==", "+": "arithmetic -", "-": "arithmetic +",
          "*": "arithmetic /", "/": "arithmetic *", "&&": "logical ||", "||": "logical &&"}  # operator, replacements
COMPOUND = {"+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=", "++": "--", "--": "++"}
KEYWORDS = set("""alignas alignof and and_eq asm auto bool break case catch char char8_t char16_t char32_t class
    co_await co_return co_yield compl concept const consteval constexpr constinit const_cast continue decltype
    default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
    int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template
    this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
    while xor xor_eq""".split())
CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast"}
# Statements that deleting would not compile or that another operator covers.
NOT_DELETED = KEYWORDS - CASTS - {"break", "continue", "this", "delete", "throw", "sizeof", "nullptr", "true", "false"}
NOT_TEMPLATE = KEYWORDS - CASTS - {"template"}  # names that a < after them does not make a template
TOKEN = re.compile(r"""(?P<space>\s+) | (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<string>(?:u8|u|U|L)?R"(?P<delimiter>[^(]*)\(.*?\)(?P=delimiter)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*') | (?P<ident>[^\W\d]\w*)
  | (?P<number>0[xX](?:[pP][+-]|'(?=[^\W_])|[\w.])*|\.?\d(?:[eE][+-]|'(?=[^\W_])|[\w.])*)
  | (?P<punct><=>|<<=|>>=|\.\.\.|->\*|::|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^]=|\.\*|\#\#|.)""", re.X | re.S)
DIRECTIVE = re.compile(r"#(?:\\\n|(?!//|/\*)[^\n])*")  # to the line's end (continued by \) or a comment
Token = collections.namedtuple("Token", "kind text start end")  # kind: ident, number, string, char, punct


def tokenize(text: str) -> tuple[list[Token], list[tuple[int, int]]]:
    """The tokens of a C++ source and the ranges of its comments; preprocessor lines give no tokens."""
    tokens, comments, i, line_start = [], [], 0, True
    while i < len(text):
        m = DIRECTIVE.match(text, i) if line_start and text[i] == "#" else TOKEN.match(text, i)
        if m.lastgroup == "space":
            line_start = line_start or "\n" in m.group()
        elif m.lastgroup == "comment":
            comments.append(m.span())
        elif m.lastgroup:
            tokens.append(Token(m.lastgroup, m.group(), i, m.end()))
            line_start = False
        i = m.end()
    return tokens, comments


@dataclasses.dataclass
class Mutant:
    file: str  # relative to the repository, with forward slashes
    start: int  # the replaced range of the file's text
    end: int
    replacement: str
    operator: str
    line: int = 0
    before: str = ""  # the lines touched, comments dropped and white space collapsed
    after: str = ""
    occurrence: int = 1  # among mutants of this file with the same before and after
    id: str = ""
    status: str = ""  # after a run: killed, timeout, survived or not built
    by: str = ""  # the failing test, or the compiler's error
    build_seconds: float = 0.0
    test_seconds: float = 0.0

    def key(self) -> tuple[str, str, str, int]:
        return (self.file, self.before, self.after, self.occurrence)

    def label(self) -> str:
        return f"{self.file}:{self.line} [{self.id}] {self.operator}"


class Source:
    """One file's text and tokens, and the mutants the operators make of them."""

    def __init__(self, path: str, text: str):
        self.path, self.text, self.found = path, text, []
        self.tokens, comments = tokenize(text)
        ends = [(0, 0)] + comments + [(len(text), len(text))]  # the code, each comment blanked out
        self.code = "".join(text[a[1]:b[0]] + " " * (b[1] - b[0]) for a, b in zip(ends, ends[1:]))
        self.match, stack = {}, []  # a bracket's index <-> its partner's
        for i, t in enumerate(self.tokens):
            if t.kind == "punct" and t.text in "([{":
                stack.append(i)
            elif t.kind == "punct" and t.text in (")", "]", "}"):
                # Unbalanced text (a directive cut a block in two) matches nothing.
                while stack and self.tokens[stack[-1]].text != {")": "(", "]": "[", "}": "{"}[t.text]:
                    stack.pop()
                if stack:
                    j = stack.pop()
                    self.match[i], self.match[j] = j, i
        self.closer = self._template_angles()  # a template's < -> its > (or >>)
        self.angles = set(self.closer) | set(self.closer.values())

    def _template_angles(self) -> dict[int, int]:
        angles, toks = {}, self.tokens
        stops = {";", "{", "}", "&&", "||", "?", "=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "return"}
        after = {"(", "{", "::", ">", ">>", ",", ")", ";", "&", "&&", "*", "[", "]", "...", "=", ":"}
        for i, t in enumerate(toks):
            if t.text != "<" or i == 0 or toks[i - 1].kind != "ident" or toks[i - 1].text in NOT_TEMPLATE:
                continue
            depth, paren, j = 1, 0, i + 1
            while j < len(toks):
                u = toks[j].text
                depth += (u == "<") - (u == ">") - 2 * (u == ">>")
                paren += (u in ("(", "[")) - (u in (")", "]"))
                if depth <= 0 or paren < 0 or u in stops or (u in (".", "->") and paren == 0):
                    break
                j += 1
            if depth == 0 and (j + 1 >= len(toks) or toks[j + 1].kind == "ident" or toks[j + 1].text in after):
                angles[i] = j
        return angles

    def add(self, start: int, end: int, replacement: str, operator: str) -> None:
        """A mutant, with its line and the code of the lines it touches before and after, white space collapsed."""
        m = Mutant(self.path, start, end, replacement, operator, self.text.count("\n", 0, start) + 1)
        first, last = self.text.rfind("\n", 0, start) + 1, self.text.find("\n", end)
        last = len(self.text) if last < 0 else last
        m.before = " ".join(self.code[first:last].split())
        m.after = " ".join((self.code[first:start] + replacement + self.code[end:last]).split())
        self.found.append(m)

    def is_binary(self, i: int) -> bool:
        """A binary operator as this code base writes one: space on both sides and an operand before it."""
        t, prev = self.tokens[i], self.tokens[i - 1]
        if i == 0 or not self.text[t.start - 1:t.start].isspace() or not self.text[t.end:t.end + 1].isspace():
            return False
        if prev.kind == "ident":
            return prev.text not in KEYWORDS or prev.text in {"this", "true", "false", "nullptr"}
        return prev.kind in ("number", "string", "char") or prev.text in (")", "]")

    def mutants(self) -> list[Mutant]:
        for i, t in enumerate(self.tokens):
            if t.kind == "number":
                for new in constant_changes(t.text):
                    self.add(t.start, t.end, new, "constant")
            elif t.kind == "punct" and t.text in BINARY and i not in self.angles and self.is_binary(i):
                operator, *replacements = BINARY[t.text].split()
                for new in replacements:
                    self.add(t.start, t.end, new, operator)
            elif t.kind == "punct" and t.text in COMPOUND:
                self.add(t.start, t.end, COMPOUND[t.text], "arithmetic")
            elif t.kind == "punct" and t.text == "?":
                self._negate_ternary(i)
        self._statements()
        return sorted(self.found, key=lambda m: (m.start, OPERATORS.index(m.operator), m.end, m.replacement))

    def _negate_ternary(self, i: int) -> None:
        toks = self.tokens
        if toks[i - 1].text != ")" or (i - 1) not in self.match:
            return
        j = self.match[i - 1]  # the condition's opening parenthesis
        if j > 0 and toks[j - 1].kind == "ident" and toks[j - 1].text not in KEYWORDS:
            j -= 1  # a call of a free function: negated from the start of its qualified name
            while j >= 2 and toks[j - 1].text == "::" and toks[j - 2].kind == "ident":
                j -= 2
            if j >= 1 and toks[j - 1].text in (".", "->", "::"):
                return
        elif j > 0 and toks[j - 1].text not in ("(", ",", "=", "?", ":", "&&", "||", "{", "[", "return"):
            return
        self.add(toks[j].start, toks[j].start, "!", "negate")

    def _statements(self) -> None:
        """Walks the statements: deletions, negated conditions, replaced returns."""
        # Per open brace (the outermost: none), its token's index and the parentheses open within it.
        toks, blocks = self.tokens, [[None, 0]]
        control_parens = set()  # closing ) of if/while/for/switch headers
        expect_stmt, controlled = True, False
        for i, t in enumerate(toks):  # only an ident's text is a keyword, only a punct's a bracket or ;
            if expect_stmt and blocks[-1][1] == 0 and t.text not in ("{", "}", ";"):
                self._delete(i, controlled)
            expect_stmt = controlled = False
            if t.text in ("if", "while", "for", "switch"):
                k = i + 2 if i + 1 < len(toks) and toks[i + 1].text == "constexpr" else i + 1
                if k < len(toks) and toks[k].text == "(" and k in self.match:
                    control_parens.add(self.match[k])
                    if t.text != "switch":
                        self._negate_condition(t.text, k)
            elif t.text == "return":
                self._replace_return(i, blocks[-1][0])
            elif t.text in ("else", "do"):
                expect_stmt = controlled = True
            elif t.text in ("(", ")"):
                blocks[-1][1] += 1 if t.text == "(" else -1
                expect_stmt = controlled = i in control_parens
            elif t.text in ("{", "}"):
                if t.text == "{":
                    blocks.append([i, 0])
                elif len(blocks) > 1:
                    blocks.pop()
                expect_stmt = True
            elif t.text == ";":
                expect_stmt = blocks[-1][1] == 0

    def _statement_end(self, i: int) -> int | None:
        """Index of the ; ending the statement that starts at token i, or None when a brace comes first."""
        while i < len(self.tokens):
            u = self.tokens[i].text
            if u in ("(", "[") and i in self.match:
                i = self.match[i]
            elif u in ("{", "}", ")", "]"):
                return None
            elif u == ";":
                return i
            i += 1
        return None

    def _delete(self, i: int, controlled: bool) -> None:
        toks, t = self.tokens, self.tokens[i]
        if t.text in NOT_DELETED if t.kind == "ident" else t.text not in ("++", "--", "*", "::"):
            return
        end = self._statement_end(i)
        if end is None or self._is_declaration(i, end) or (i + 1 < len(toks) and toks[i + 1].text == ":"):
            return  # a declaration or a label
        self.add(t.start, toks[end].end, "{}" if controlled else "", "delete")

    def _is_declaration(self, i: int, end: int) -> bool:
        """Whether tokens i..end begin with a type and a declarator: two names in a row (template
        arguments aside), possibly with * or & between."""
        kinds, j = [], i  # "ident" for a name, else the token's text
        while j < end:
            t = self.tokens[j]
            if t.text in ("=", "(", "{", "[", ";") and j not in self.angles:
                break
            kinds.append("ident" if t.kind == "ident" or j in self.closer else t.text)  # <...> as a name
            j = self.closer.get(j, j) + 1  # template arguments skipped
        return any(a == b == "ident" for a, b in zip(kinds, kinds[1:])) or any(
            a == c == "ident" and b in ("*", "&", "&&") for a, b, c in zip(kinds, kinds[1:], kinds[2:]))

    def _negate_condition(self, keyword: str, open_paren: int) -> None:
        toks = self.tokens
        first, last = open_paren + 1, self.match[open_paren]  # the condition is tokens[first:last]
        semis, depth = [], 0
        for j in range(first, last):
            if toks[j].text == ";" and depth == 0:
                semis.append(j)
            depth += (toks[j].text in ("(", "[", "{")) - (toks[j].text in (")", "]", "}"))
        if keyword == "for":
            if len(semis) != 2:
                return  # a range-for has no condition
            first, last = semis[0] + 1, semis[1]
        elif semis:
            first = semis[-1] + 1  # after an if's init-statement
        if first < last:
            start, end = toks[first].start, toks[last - 1].end
            self.add(start, end, "!(" + self.text[start:end] + ")", "negate")

    def _replace_return(self, i: int, brace: int | None) -> None:
        toks, end = self.tokens, self._statement_end(i + 1)
        if end is None or end == i + 1:
            return
        expr = toks[i + 1:end]
        words, start, stop = [t.text for t in expr], expr[0].start, expr[-1].end
        if words in (["true"], ["false"]):
            return self.add(start, stop, "false" if words == ["true"] else "true", "return")
        if (len(expr) == 1 and expr[0].kind in ("number", "char", "string")) or words in (
                ["nullptr"], ["{", "}"], ["std", "::", "nullopt"], ["nullopt"]):
            return  # the constant operator moves literals
        top, j = [], i + 1  # the expression's tokens outside brackets, a comparing < or > as "compared"
        while j < end:
            top.append(toks[j].text if toks[j].text not in ("<", ">") or j in self.angles else "compared")
            j = self.match.get(j, j) + 1 if toks[j].text in ("(", "[", "{") else j + 1
        if "?" not in top and (words[0] == "!" or {"&&", "||", "==", "!=", "<=", ">=", "compared"} & set(top)):
            for value in ("true", "false"):
                self.add(start, stop, value, "return")
        elif not self._deduced_lambda(brace):
            self.add(start, stop, "{}", "return")

    def _deduced_lambda(self, brace: int | None) -> bool:
        """Whether the block opened at `brace` is the body of a lambda without a trailing return type
        (where `return {}` cannot be deduced)."""
        if not brace:
            return False
        toks, j = self.tokens, brace - 1
        while j > 0 and toks[j].text in ("mutable", "constexpr", "noexcept"):
            j -= 1
        if toks[j].text == ")" and j in self.match:
            j = self.match[j] - 1
        return j >= 0 and toks[j].text == "]"


def constant_changes(literal: str) -> list[str]:
    """An integer literal moved by one each way (0 only up), keeping base and suffix."""
    m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9']+)([uUlLzZ]*)", literal)
    if not m:
        return []  # a floating literal
    plain, suffix = m.group(1).replace("'", ""), m.group(2)
    base = {"0x": 16, "0b": 2}.get(plain[:2].lower(), 8 if len(plain) > 1 and plain[0] == "0" else 10)
    value = int(plain[2:] if base in (16, 2) else plain, base)

    def spell(v: int) -> str:
        if base == 16:
            body = format(v, "x").zfill(len(plain) - 2)
            return plain[:2] + (body.upper() if any(c in "ABCDEF" for c in plain) else body) + suffix
        return {2: plain[:2] + format(v, "b"), 8: "0" + format(v, "o"), 10: str(v)}[base] + suffix
    return [spell(v) for v in ([value - 1] if value > 0 else []) + [value + 1]]


def compiled_lines(root: Path, rel: str) -> set[int]:
    """The lines of a file that the preprocessor keeps on this system (code for another platform gets no
    mutants)."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++") or "c++"
    cmd = [compiler, "-E", "-std=c++20", "-D_GLIBCXX_ASSERTIONS", "-I", str(root / "src"), str(root / rel)]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"cannot preprocess {rel}:\n{result.stderr}")
    kept, current, number = set(), "", 0
    for text in result.stdout.splitlines():
        if marker := re.match(r'# (\d+) "(.*)"', text):
            number, current = int(marker.group(1)) - 1, marker.group(2)
        elif current == str(root / rel) and text.strip():
            kept.add(number)
        number += 1
    return kept


def enumerate_mutants(root: Path) -> tuple[list[Mutant], dict[str, str]]:
    """Every mutant of the product code, in a fixed order, with stable ids; and the files' texts."""
    mutants, texts = [], {}
    for path in sorted(p for p in (root / "src").rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES):
        rel = path.relative_to(root).as_posix()
        texts[rel] = text = path.read_text(encoding="utf-8")
        source, live, seen = Source(rel, text), compiled_lines(root, rel), {}
        for m in source.mutants():
            if m.before == m.after or m.line not in live:
                continue  # no change to the code, or compiled only for another platform
            seen[(m.before, m.after)] = m.occurrence = seen.get((m.before, m.after), 0) + 1
            m.id = hashlib.sha1("\0".join(map(str, m.key())).encode()).hexdigest()[:8]
            mutants.append(m)
    return mutants, texts


def read_listed(path: Path) -> dict[tuple, tuple[str, int]]:
    """The survivors list: mutant key -> (verdict, line in the list). Blocks separated by blank lines: the
    file (with " #N" for the Nth mutant with the same lines), "- " the line as written, "+ " the line as
    mutated, and "equivalent: reason" or "performance: reason". Lines starting with # are comments."""
    listed, block = {}, []
    lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
    for number, raw in enumerate(lines + [""], 1):
        if raw.strip() and not raw.startswith("#"):
            block.append((number, raw.strip()))
        elif not raw.strip() and block:
            first, fields, block = block[0][0], [text for _, text in block], []
            verdict, _, reason = fields[-1].partition(":")
            if len(fields) != 4 or not fields[1].startswith("- ") or not (fields[2] + " ").startswith("+ ") \
                    or verdict not in ("equivalent", "performance") or not reason.strip():
                raise SystemExit(f"{path}:{first}: expected a file, a '- ' line, a '+ ' line and"
                                 " 'equivalent: reason' or 'performance: reason'")
            name, _, occurrence = fields[0].partition(" #")
            key = (name.strip(), " ".join(fields[1][2:].split()), " ".join(fields[2][2:].split()), int(occurrence or 1))
            listed[key] = (verdict, first)
    return listed


def shown(text: str) -> str:
    return text or "(line deleted)"


LOCK, STOP, RUNNING = threading.Lock(), threading.Event(), set()  # RUNNING: the process groups started


def run(cmd: list[str], cwd: Path, log: Path, timeout: float, env: dict | None = None) -> tuple[str, float]:
    """Runs cmd, output to `log`, in a process group of its own that is ended after `timeout` seconds:
    passed, failed or timeout, and the seconds taken. A limit of CPU time (every core for the whole
    time) ends a process that left the group too, such as a test's program in a session of its own."""
    start = time.monotonic()
    with LOCK, open(log, "wb") as out:
        if STOP.is_set():
            raise KeyboardInterrupt
        proc = subprocess.Popen(["prlimit", f"--cpu={int(timeout * (os.cpu_count() or 1)) + 1}", "--", *cmd],
                                cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        RUNNING.add(proc.pid)
    try:
        status = "passed" if proc.wait(timeout) == 0 else "failed"
    except subprocess.TimeoutExpired:
        status = "timeout"
    finally:
        stop(proc.pid)  # with whatever the command left behind
        proc.wait()
    if STOP.is_set():
        raise KeyboardInterrupt
    return status, time.monotonic() - start


def stop(*groups: int) -> None:
    """Ends these process groups; with none, every running one, and none starts after."""
    with LOCK:
        if not groups:
            STOP.set()
        for group in groups or list(RUNNING):
            RUNNING.discard(group)
            try:
                os.killpg(group, signal.SIGKILL)
            except ProcessLookupError:
                pass


def tail(path: Path, lines: int = 400) -> str:
    return "\n".join(path.read_bytes()[-65536:].decode(errors="replace").splitlines()[-lines:])


def prepare(tree: Path, names: list[str]) -> None:
    """Copies the checkout afresh (every file newer than its object, which ccache gives back), configures and
    builds it. A copy mirrors the checkout, its build-sanitize/ included: with their common folder as ccache's
    base_dir and no hash of the working directory, ccache finds the same paths in both."""
    print(f"preparing {tree} ...", flush=True)
    for path in tree.glob("*") if tree.exists() else []:
        if path.name != "build-sanitize":
            shutil.rmtree(path) if path.is_dir() else path.unlink()
    for name in names:
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(REPO / name, tree / name)
    # The mutants build whatever they warn: -Wno-error after the caller's flags (CI's -Werror).
    flags = (os.environ.get("CXXFLAGS", "") + " -Wno-error").strip()
    result = subprocess.run(["cmake", "-S", tree, "-B", tree / "build-sanitize", "-DCMAKE_BUILD_TYPE=Debug",
                             "-DSERIES_SOLVER_SANITIZE=ON", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                             f"-DCMAKE_CXX_FLAGS={flags}"], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"configuring {tree} failed:\n{result.stdout}{result.stderr}")
    ok, seconds, _ = build(tree, store="-Werror" not in flags.split())
    if not ok:
        raise SystemExit(f"the unmutated sources do not build:\n{tail(tree.with_suffix('.log'), 60)}")
    print(f"  built in {seconds:.1f} s", flush=True)


def build(tree: Path, store: bool) -> tuple[bool, float, str]:
    """Builds everything. ccache leaves -Wno-error out of its hash, so that the objects are those of the
    checkout's sanitizer build with the same flags, and stores objects only when `store`: never a mutant's,
    nor one built without the -Werror that its key claims."""
    env = dict(os.environ, CCACHE_BASEDIR=os.path.commonpath([REPO, tree]), CCACHE_NOHASHDIR="1",
               CCACHE_IGNOREOPTIONS=(os.environ.get("CCACHE_IGNOREOPTIONS", "") + " -Wno-error").strip(),
               **({} if store else {"CCACHE_READONLY": "1"}))
    status, seconds = run(["cmake", "--build", tree / "build-sanitize"], tree, tree.with_suffix(".log"), 1800, env)
    return status == "passed", seconds, tree.with_suffix(".log").read_text(errors="replace")


# seconds: on the unmutated build; a mutant's run of the stage is ended after its limit.
Stage = collections.namedtuple("Stage", "name cmd cwd seconds limit", defaults=[0.0])


def plan(tree: Path, exclude: str | None, env: dict, junit: Path | None) -> list[Stage]:
    """Orders the unmutated build's tests into stages, fastest first: the quick GoogleTest cases of each
    program in one process, each slower case and each other CTest entry alone. Their times come from running
    them once, or from `junit`, the CTest JUnit file of a passing run of the same tests (the sanitizer build's
    own, in CI)."""
    build_dir, log = tree / "build-sanitize", tree.with_suffix(".log")
    if junit is None:
        junit = tree.with_suffix(".xml")
        if (status := run(["ctest", "--output-junit", junit, "--no-tests=error",
                           *(["-E", exclude] if exclude else [])], build_dir, log, 3600, env)[0]) != "passed":
            raise SystemExit(f"the unmutated build fails its tests ({status}):\n{tail(log, 60)}")
    cases = list(ElementTree.parse(junit).iter("testcase"))
    if failed := [case.get("name") for case in cases if case.get("status") == "fail"]:
        raise SystemExit(f"{junit} is not of a passing run: {', '.join(failed[:5])}")
    times = {case.get("name"): float(case.get("time")) for case in cases
             if not (exclude and re.search(exclude, case.get("name")))}
    tests = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, capture_output=True, text=True).stdout
    stages, quick = [], {}
    for test in json.loads(tests)["tests"]:
        name, cmd = test["name"], test.get("command", [])
        cwd = {p["name"]: p["value"] for p in test.get("properties", [])}.get("WORKING_DIRECTORY", str(build_dir))
        case = [a.split("=", 1)[1] for a in cmd[1:] if a.startswith("--gtest_filter=")]
        if name not in times:
            continue  # disabled or left out
        elif case and times[name] < SLOW:
            quick.setdefault((cmd[0], cwd), []).append(name)
        elif case:
            stages.append(Stage(name, [cmd[0], "--gtest_filter=" + case[0]], cwd, times[name]))
        else:
            pattern = "^" + re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name) + "$"
            stages.append(Stage(name, ["ctest", "-R", pattern, "--output-on-failure"], str(build_dir), times[name]))
    for (program, cwd), cases in quick.items():
        stages.append(Stage(f"{Path(program).name} ({len(cases)} quick cases)", [program, "--gtest_fail_fast",
                            "--gtest_filter=" + ":".join(cases)], cwd, sum(times[c] for c in cases)))
    stages = [s._replace(limit=TIMEOUT_FACTOR * s.seconds + TIMEOUT_SLACK) for s in stages]
    return sorted(stages, key=lambda s: s.seconds)


def run_mutant(tree: Path, m: Mutant, original: str, stages: list[Stage], env: dict) -> Mutant:
    """Builds and tests the mutant in `tree`; its status, by (the failing test or the compiler's error) and
    times are set. A timeout, or the sanitizer's memory limit exhausted, counts as killed."""
    (tree / m.file).write_text(original[:m.start] + m.replacement + original[m.end:], encoding="utf-8")
    try:
        ok, m.build_seconds, output = build(tree, store=False)
        if not ok:
            m.status, m.by = "not built", next((line for line in output.splitlines() if "error" in line), "")[:300]
            return m
        # A build sees the change by the file's time; were that too coarse, this would say so.
        if "Building CXX object" not in output or (m.file.endswith(SOURCE_SUFFIXES[:3]) and f"{m.file}.o" not in output):
            raise SystemExit(f"{m.id}: the build did not recompile {m.file}; is the clock or the file system odd?")
        for stage in stages:  # planned in tree1
            here = [a.replace(str(WORKDIR / "tree1"), str(tree)) for a in (*stage.cmd, stage.cwd)]
            status, seconds = run(here[:-1], Path(here[-1]), tree.with_suffix(".log"), stage.limit, env)
            m.test_seconds += seconds
            if status != "passed":
                text = tail(tree.with_suffix(".log"))
                memory = status == "failed" and "hard rss limit exhausted" in text
                failed = re.findall(r"^\[  FAILED  \] (\S+)", text, re.M)
                crashed = [f"{case} (crashed)" for case in re.findall(r"^\[ RUN      \] (\S+)", text, re.M)]
                m.status = "timeout" if status == "timeout" or memory else "killed"
                m.by = (failed[:1] or crashed[-1:] or [stage.name])[0] + (" (memory)" if memory else "")
                return m
        m.status = "survived"
        return m
    finally:
        (tree / m.file).write_text(original, encoding="utf-8")  # the next build takes its object from ccache


def work(trees: list[Path], chosen: list[Mutant], texts: dict, listed: dict, stages: list, env: dict) -> None:
    """Runs the mutants, as many at once as there are trees, and shows each result."""
    free, done = queue.Queue(), []
    for tree in trees:
        free.put(tree)

    def one(m: Mutant) -> None:
        tree = free.get()
        try:
            run_mutant(tree, m, texts[m.file], stages, env)
        finally:
            free.put(tree)
        with LOCK:
            done.append(m)
            known = " (listed)" if m.status == "survived" and m.key() in listed else ""
            by = f"  <- {m.by}" if m.by and m.status != "not built" else ""
            print(f"[{len(done):4}/{len(chosen)}] {m.status:9} build {m.build_seconds:5.1f} s  tests"
                  f" {m.test_seconds:5.1f} s  {m.label()}{known}{by}", flush=True)

    pool = concurrent.futures.ThreadPoolExecutor(len(trees))
    try:
        list(pool.map(one, chosen))
    finally:
        stop()  # after an error or an interrupt, the other trees' tests end too
        pool.shutdown(cancel_futures=True)


def report(chosen: list[Mutant], listed: dict, mutants: list[Mutant]) -> int:
    count = {s: [m for m in chosen if m.status == s] for s in ("killed", "timeout", "survived", "not built")}
    new = [m for m in count["survived"] if m.key() not in listed]
    print(f"\n{len(chosen)} mutants: {len(count['killed'])} killed, {len(count['timeout'])} timed out (counted as"
          f" killed), {len(count['survived'])} survived ({len(count['survived']) - len(new)} of them listed as"
          f" harmless), {len(count['not built'])} not built")
    for m in count["not built"] + count["timeout"]:
        print(f"  {m.status}: {m.label()}{' in ' + m.by if m.status == 'timeout' else ''}: {shown(m.after)}")
    keys = {m.key() for m in mutants}
    for key, (_, line) in listed.items():
        if key not in keys:
            print(f"{SURVIVORS.name}:{line}: matches no mutant any more (the code changed): {key[0]}: - {key[1]}")
    for m in count["killed"] + count["timeout"]:
        if m.key() in listed:
            print(f"{SURVIVORS.name}:{listed[m.key()][1]}: the tests now catch {m.label()} ({m.by});"
                  " take the entry out")
    print(f"\n{len(new)} new survivors (not in {SURVIVORS}):\n" if new else "\nno new survivors")
    for m in new:
        head = m.file + (f" #{m.occurrence}" if m.occurrence > 1 else "")
        print(f"# {m.label()}\n" + f"{head}\n- {m.before}\n+ {m.after}".rstrip() + "\n")
    return 1 if new else 0


VERDICTS = ("killed", "timeout", "survived", "not built")


def expected_verdict(text: str) -> tuple[str, str]:
    mutant, _, verdict = text.partition("=")
    if not re.fullmatch(r"[0-9a-f]{8}", mutant) or verdict not in VERDICTS:
        raise argparse.ArgumentTypeError(f"expected ID=VERDICT, VERDICT one of {', '.join(VERDICTS)}: {text!r}")
    return mutant, verdict


def check_expected(chosen: list[Mutant], expected: dict[str, str]) -> int:
    """Whether each expected mutant got its verdict; prints those that did not."""
    # A timeout counts as killed, as everywhere here: on a busy machine a mutant that
    # fails a slow test may run out of time first.
    got = {m.id: m.status for m in chosen}
    wrong = [f"{m.label()}: {got[m.id]}, expected {expected[m.id]}" for m in chosen
             if m.id in expected and got[m.id] != expected[m.id]
             and not (expected[m.id] == "killed" and got[m.id] == "timeout")]
    print("\nevery expected verdict" if not wrong else "\nverdicts other than expected:\n  " + "\n  ".join(wrong))
    return 1 if wrong else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], epilog="\n\n".join(__doc__.split("\n\n")[1:]),
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the mutants and stop")
    parser.add_argument("--files", action="append", metavar="GLOB", help="only files matching GLOB; repeatable")
    parser.add_argument("--operator", action="append", choices=OPERATORS, help="only this operator; repeatable")
    parser.add_argument("--id", action="append", metavar="ID", help="only this mutant; repeatable")
    parser.add_argument("--expect", action="append", type=expected_verdict, default=[], metavar="ID=VERDICT",
                        help="run this mutant and fail unless its verdict is VERDICT; repeatable")
    parser.add_argument("--sample", type=int, metavar="K", help="a random sample of K mutants")
    parser.add_argument("--seed", type=int, default=0, help="seed of the sample (default 0)")
    parser.add_argument("--jobs", type=int, default=1, help="mutants built and tested at once (default 1)")
    parser.add_argument("--exclude", metavar="REGEX", help="leave out the tests whose CTest name matches")
    parser.add_argument("--times", type=Path, metavar="JUNIT",
                        help="the tests' times from this CTest JUnit file of a passing run of the sanitizer build,"
                             " rather than from running them once more")
    options = parser.parse_args()

    mutants, texts = enumerate_mutants(REPO)
    listed = read_listed(SURVIVORS)
    expected = dict(options.expect)
    gone = sorted(set(expected) - {m.id for m in mutants})
    if gone:
        raise SystemExit(f"no mutant has the id {', '.join(gone)} any more (the code changed): choose others"
                         " from --list")
    ids = (options.id or []) + list(expected)
    chosen = [m for m in mutants if (not options.files or any(fnmatch.fnmatch(m.file, g) for g in options.files))
              and (not options.operator or m.operator in options.operator) and (not ids or m.id in ids)]
    if left_out := sorted(set(expected) - {m.id for m in chosen}):
        raise SystemExit(f"--files or --operator leaves out the expected {', '.join(left_out)}")
    if options.sample is not None and options.sample < len(chosen):
        picked = set(random.Random(options.seed).sample(range(len(chosen)), options.sample))
        chosen = [m for k, m in enumerate(chosen) if k in picked]
    if options.list or not chosen:
        for m in chosen:
            note = f"  (listed as {listed[m.key()][0]})" if m.key() in listed else ""
            print(f"{m.id}  {m.file + ':' + str(m.line):32} {m.operator:10} {m.before}  =>  {shown(m.after)}{note}")
        counts = ", ".join(f"{op} {n}" for op in OPERATORS if (n := sum(m.operator == op for m in chosen)))
        print(f"{len(chosen)} mutants ({counts})" if chosen else "no mutants chosen")
        return 0
    if not shutil.which("ccache"):
        raise SystemExit("the mutation check needs ccache (Debian: ccache)")
    # Ctrl-C and the TERM of a time limit end the running tests (the copies are made afresh at the next
    # run's start); files are bounded and there are no core dumps.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    resource.setrlimit(resource.RLIMIT_FSIZE, (4 * 2**30, 4 * 2**30))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    env = dict(os.environ, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                               f"hard_rss_limit_mb={MEMORY_LIMIT_MB}"])))
    jobs = max(1, min(options.jobs, len(chosen)))  # each mutant in a copy of its own, built with cores / jobs
    os.environ["CMAKE_BUILD_PARALLEL_LEVEL"] = str(max(1, (os.cpu_count() or 2) // jobs))
    names = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=REPO,
                           check=True, capture_output=True).stdout.decode().split("\0")
    names = [n for n in names if n and (REPO / n).is_file() and not (REPO / n).resolve().is_relative_to(WORKDIR)]
    trees = [WORKDIR / f"tree{k + 1}" for k in range(jobs)]
    try:
        # The copies are prepared side by side, each with its share of the cores.
        with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
            for done in [pool.submit(prepare, tree, names) for tree in trees]:
                done.result()
        print(f"the tests' times from {options.times} ..." if options.times else
              "timing the tests on the unmutated build ...", flush=True)
        stages = plan(trees[0], options.exclude, env, options.times and options.times.resolve())
        order = ", ".join(f"{s.name} ({s.seconds:.2f} s, limit {s.limit:.0f} s)" for s in stages)
        print(f"stages, fastest first: {order}\n{len(chosen)} mutants, {jobs} at a time\n", flush=True)
        work(trees, chosen, texts, listed, stages, env)
    except KeyboardInterrupt:
        print("\ninterrupted", flush=True)
        return 130
    status = report(chosen, listed, mutants)  # 1 for a new survivor, expected or not
    return max(status, check_expected(chosen, expected)) if expected else status


if __name__ == "__main__":
    raise SystemExit(main())
