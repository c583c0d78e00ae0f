#!/usr/bin/env python3
"""Mutation check: do the tests notice small faults planted in the program?

Makes simple mutants of the product code under src/ (tests are left alone), builds
each one with AddressSanitizer, UndefinedBehaviorSanitizer and
-D_GLIBCXX_ASSERTIONS in a Debug build, runs the tests on it and reports it as
killed (a test failed), timed out (counted as killed, shown apart), survived
(every test passed) or not built (the mutant does not compile).

The mutation operators are textual and work on a token stream that skips
comments, string and character literals and preprocessor lines:

  relational  < <= > >= == != exchanged (< to <= and >, == to !=, ...)
  arithmetic  binary + and -, * and / exchanged; += -=, *= /=, ++ -- likewise
  logical     && and || exchanged
  constant    an integer literal moved by one (0 only to 1)
  delete      a statement deleted (not declarations or returns)
  negate      the condition of an if, while, for or ?: negated
  return      a returned value replaced: true and false for a condition,
              value-initialised ({}) for anything else

Mutants are built in a private copy of the source tree with a build directory
of its own (build-mutate/ by default, kept for the next run), so the checked-out
files are never touched and an interrupted run leaves them as they were. Per
mutant only the changed file is compiled; putting the original back costs no
compile, as a compiler launcher keeps the objects of the unmutated sources.

The tests are found with `ctest --show-only=json-v1` (none is named here) and
timed once on the unmutated build. They run fastest first and stop at the first
failure: the quick GoogleTest cases together in one process with
--gtest_fail_fast, each other CTest entry alone, each GoogleTest case slower
than --slow seconds alone. So a mutant that is caught costs a build and a
second or so of tests, and only a survivor runs the slow sweeps.

Survivors that cannot be told apart by any output, status or wait (equivalent),
or that only take a fast path less often (performance), are listed with a reason
in tools/mutation_survivors.txt; a run shows the others as new survivors and
then exits with status 1.

Examples:
  tools/mutate.py --list
  tools/mutate.py --sample 20 --seed 1 --jobs 2
  tools/mutate.py --files 'src/console/io.*'
  tools/mutate.py --id 638554ca --id 9b88e6d6
"""

from __future__ import annotations

import argparse
import bisect
import dataclasses
import fnmatch
import hashlib
import json
import os
import random
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hpp")

# --------------------------------------------------------------------------
# Tokens
# --------------------------------------------------------------------------

PUNCTUATORS = sorted(
    "<=> <<= >>= ... ->* :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ##".split(),
    key=len,
    reverse=True,
)
STRING_PREFIXES = {"R", "u8R", "uR", "UR", "LR", "u8", "u", "U", "L"}
KEYWORDS = set(
    """alignas alignof and and_eq asm auto bool break case catch char char8_t char16_t char32_t
    class co_await co_return co_yield compl concept const consteval constexpr constinit const_cast
    continue decltype default delete do double dynamic_cast else enum explicit export extern false
    float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
    operator or or_eq private protected public register reinterpret_cast requires return short
    signed sizeof static static_assert static_cast struct switch template this thread_local throw
    true try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
    xor_eq""".split()
)


@dataclasses.dataclass
class Token:
    kind: str  # ident, number, string, char, punct
    text: str
    start: int
    end: int


def tokenize(text: str) -> tuple[list[Token], list[tuple[int, int]]]:
    """The tokens of a C++ source and the ranges of its comments. Preprocessor
    lines (#include, #ifdef, ...) give no tokens."""
    tokens: list[Token] = []
    comments: list[tuple[int, int]] = []
    i, n = 0, len(text)
    line_start = True  # only white space since the last line end
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c.isspace():
            i += 1
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            comments.append((i, j))
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            comments.append((i, j))
            i = j
            continue
        if c == "#" and line_start:
            # A directive runs to the end of the line, continued by a backslash.
            while i < n and text[i] != "\n":
                if text.startswith("//", i) or text.startswith("/*", i):
                    break
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 2
                else:
                    i += 1
            continue
        line_start = False
        if c.isalpha() or c == "_":
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            if j < n and text[j] in "\"'" and word in STRING_PREFIXES:
                end = _literal_end(text, j, raw=word.endswith("R") and text[j] == '"')
                tokens.append(Token("string" if text[j] == '"' else "char", text[i:end], i, end))
                i = end
                continue
            tokens.append(Token("ident", word, i, j))
            i = j
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            j = i + 1
            while j < n:
                d = text[j]
                hexadecimal = text[i:j].lower().startswith("0x")
                if d in "+-" and text[j - 1] in ("pP" if hexadecimal else "eE"):
                    j += 1
                elif d.isalnum() or d in "_.":
                    j += 1
                elif d == "'" and j + 1 < n and text[j + 1].isalnum():
                    j += 1
                else:
                    break
            tokens.append(Token("number", text[i:j], i, j))
            i = j
            continue
        if c in "\"'":
            end = _literal_end(text, i, raw=False)
            tokens.append(Token("string" if c == '"' else "char", text[i:end], i, end))
            i = end
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token("punct", p, i, i + len(p)))
                i += len(p)
                break
        else:
            tokens.append(Token("punct", c, i, i + 1))
            i += 1
    return tokens, comments


def _literal_end(text: str, i: int, raw: bool) -> int:
    """End of the string or character literal whose quote is at i."""
    quote = text[i]
    if raw:
        paren = text.index("(", i)
        closing = ")" + text[i + 1 : paren] + '"'
        return text.index(closing, paren) + len(closing)
    j = i + 1
    while j < len(text) and text[j] != quote and text[j] != "\n":
        j += 2 if text[j] == "\\" else 1
    return j + 1


# --------------------------------------------------------------------------
# Mutants
# --------------------------------------------------------------------------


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

    def key(self) -> tuple[str, str, str, int]:
        return (self.file, self.before, self.after, self.occurrence)

    def location(self) -> str:
        return f"{self.file}:{self.line}"


RELATIONAL = {"<": ["<=", ">"], "<=": ["<", ">="], ">": [">=", "<"], ">=": [">", "<="], "==": ["!="], "!=": ["=="]}
ARITHMETIC = {"+": "-", "-": "+", "*": "/", "/": "*"}
COMPOUND = {"+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=", "++": "--", "--": "++"}
LOGICAL = {"&&": "||", "||": "&&"}
OPERATORS = ["relational", "arithmetic", "logical", "constant", "delete", "negate", "return"]
# Statements that deleting would not compile or that another operator covers.
NOT_DELETED = KEYWORDS - {"break", "continue", "this", "delete", "throw", "sizeof", "static_cast",
                          "reinterpret_cast", "const_cast", "dynamic_cast", "nullptr", "true", "false"}


class Source:
    """One file's text, tokens and the structure the operators need."""

    def __init__(self, path: str, text: str):
        self.path = path
        self.text = text
        self.tokens, self.comments = tokenize(text)
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        self.match = self._match_brackets()
        self.template_angles = self._template_angles()

    def line_of(self, offset: int) -> int:
        return bisect.bisect_right(self.line_starts, offset)

    def _match_brackets(self) -> dict[int, int]:
        match: dict[int, int] = {}
        stack: list[int] = []
        pairs = {")": "(", "]": "[", "}": "{"}
        for i, t in enumerate(self.tokens):
            if t.kind != "punct":
                continue
            if t.text in "([{":
                stack.append(i)
            elif t.text in pairs:
                # Unbalanced text (a directive cut a block in two) matches nothing.
                while stack and self.tokens[stack[-1]].text != pairs[t.text]:
                    stack.pop()
                if stack:
                    j = stack.pop()
                    match[i], match[j] = j, i
        return match

    def _template_angles(self) -> set[int]:
        """Indices of the < and > (or >>) tokens that bracket template arguments."""
        angles: set[int] = set()
        toks = self.tokens
        stops = {";", "{", "}", "&&", "||", "?", "=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "return"}
        after = {"(", "{", "::", ">", ">>", ",", ")", ";", "&", "&&", "*", "[", "]", "...", "=", ":"}
        for i, t in enumerate(toks):
            if t.text != "<" or i == 0 or toks[i - 1].kind != "ident":
                continue
            if toks[i - 1].text in KEYWORDS - {"template", "static_cast", "reinterpret_cast", "const_cast",
                                                "dynamic_cast"}:
                continue
            depth, paren, j = 1, 0, i + 1
            closers: list[int] = []
            while j < len(toks):
                u = toks[j].text
                if u == "<":
                    depth += 1
                elif u in (">", ">>"):
                    depth -= len(u)
                    closers.append(j)
                    if depth <= 0:
                        break
                elif u in ("(", "["):
                    paren += 1
                elif u in (")", "]"):
                    paren -= 1
                    if paren < 0:
                        break
                elif u in stops or (u in (".", "->") and paren == 0):
                    break
                j += 1
            if depth != 0:
                continue
            nxt = toks[j + 1] if j + 1 < len(toks) else None
            if nxt is None or nxt.kind == "ident" or nxt.text in after:
                angles.add(i)
                angles.add(j)
        return angles

    def is_binary(self, i: int) -> bool:
        """A binary operator as this code base writes one: space on both sides and an
        operand before it."""
        t = self.tokens[i]
        if i == 0 or t.start == 0 or t.end >= len(self.text):
            return False
        if not (self.text[t.start - 1].isspace() and self.text[t.end].isspace()):
            return False
        prev = self.tokens[i - 1]
        if prev.kind == "ident":
            return prev.text not in KEYWORDS or prev.text in {"this", "true", "false", "nullptr"}
        return prev.kind in ("number", "string", "char") or prev.text in (")", "]")

    def mutants(self) -> list[Mutant]:
        found: list[Mutant] = []
        self._operator_mutants(found)
        self._statement_mutants(found)
        found.sort(key=lambda m: (m.start, OPERATORS.index(m.operator), m.end, m.replacement))
        return found

    def _operator_mutants(self, found: list[Mutant]) -> None:
        for i, t in enumerate(self.tokens):
            if t.kind == "number":
                for new in constant_changes(t.text):
                    found.append(Mutant(self.path, t.start, t.end, new, "constant"))
                continue
            if t.kind != "punct":
                continue
            if t.text in RELATIONAL and i not in self.template_angles and self.is_binary(i):
                for new in RELATIONAL[t.text]:
                    found.append(Mutant(self.path, t.start, t.end, new, "relational"))
            elif t.text in ARITHMETIC and self.is_binary(i):
                found.append(Mutant(self.path, t.start, t.end, ARITHMETIC[t.text], "arithmetic"))
            elif t.text in COMPOUND:
                found.append(Mutant(self.path, t.start, t.end, COMPOUND[t.text], "arithmetic"))
            elif t.text in LOGICAL and self.is_binary(i):
                found.append(Mutant(self.path, t.start, t.end, LOGICAL[t.text], "logical"))
            elif t.text == "?":
                self._negate_ternary(i, found)

    def _negate_ternary(self, i: int, found: list[Mutant]) -> None:
        toks = self.tokens
        if toks[i - 1].text != ")" or (i - 1) not in self.match:
            return
        j = self.match[i - 1]  # the condition's opening parenthesis
        if j > 0 and toks[j - 1].kind == "ident" and toks[j - 1].text not in KEYWORDS:
            # A call of a free function: negate from the start of its qualified name.
            j -= 1
            while j >= 2 and toks[j - 1].text == "::" and toks[j - 2].kind == "ident":
                j -= 2
            if j >= 1 and toks[j - 1].text in (".", "->", "::"):
                return
        elif j > 0 and not (toks[j - 1].text in ("(", ",", "=", "?", ":", "&&", "||", "{", "[", "return")):
            return
        found.append(Mutant(self.path, toks[j].start, toks[j].start, "!", "negate"))

    def _statement_mutants(self, found: list[Mutant]) -> None:
        toks = self.tokens
        # One frame per open brace: its paren depth and whether a statement may start.
        frames = [[0, True]]
        braces: list[int] = []
        control_parens: set[int] = set()  # closing ) of if/while/for/switch headers
        expect_stmt, controlled = True, False
        for i, t in enumerate(toks):
            frame = frames[-1]
            if expect_stmt and frame[0] == 0 and t.text not in ("{", "}", ";"):
                self._maybe_delete(i, controlled, found)
            expect_stmt = False
            controlled = False
            if t.kind == "ident" and t.text in ("if", "while", "for", "switch"):
                k = i + 1
                if k < len(toks) and toks[k].text == "constexpr":
                    k += 1
                if k < len(toks) and toks[k].text == "(" and k in self.match:
                    control_parens.add(self.match[k])
                    if t.text != "switch":
                        self._negate_condition(t.text, k, found)
            elif t.kind == "ident" and t.text == "return":
                self._replace_return(i, braces[-1] if braces else None, found)
            elif t.kind == "ident" and t.text in ("else", "do"):
                expect_stmt, controlled = True, True
            if t.kind != "punct":
                continue
            if t.text == "(":
                frame[0] += 1
            elif t.text == ")":
                frame[0] -= 1
                if i in control_parens:
                    expect_stmt, controlled = True, True
            elif t.text == "{":
                frames.append([0, True])
                braces.append(i)
                expect_stmt = True
            elif t.text == "}":
                if len(frames) > 1:
                    frames.pop()
                if braces:
                    braces.pop()
                expect_stmt = True
            elif t.text == ";" and frame[0] == 0:
                expect_stmt = True

    def _statement_end(self, i: int) -> int | None:
        """Index of the ; ending the statement that starts at token i, or None when a
        brace comes first."""
        j = i
        while j < len(self.tokens):
            u = self.tokens[j].text
            if u in ("(", "[") and j in self.match:
                j = self.match[j]
            elif u in ("{", "}", ")", "]"):
                return None
            elif u == ";":
                return j
            j += 1
        return None

    def _maybe_delete(self, i: int, controlled: bool, found: list[Mutant]) -> None:
        toks = self.tokens
        t = toks[i]
        if t.kind == "ident" and t.text in NOT_DELETED:
            return
        if not (t.kind == "ident" or t.text in ("++", "--", "*", "::")):
            return
        end = self._statement_end(i)
        if end is None or self._is_declaration(i, end):
            return
        if i + 1 < len(toks) and toks[i + 1].text == ":":  # a label
            return
        found.append(Mutant(self.path, t.start, toks[end].end, "{}" if controlled else "", "delete"))

    def _is_declaration(self, i: int, end: int) -> bool:
        """Whether tokens i..end begin with a type and a declarator: two names in a row
        (template arguments aside), possibly with * or & between."""
        names: list[Token] = []
        j = i
        while j < end:
            t = self.tokens[j]
            if t.text in ("=", "(", "{", "[", ";") and j not in self.template_angles:
                break
            if j in self.template_angles and t.text == "<":
                # Skip to the matching closer.
                depth = 1
                j += 1
                while j < end and depth > 0:
                    if j in self.template_angles:
                        depth += 1 if self.tokens[j].text == "<" else -len(self.tokens[j].text)
                    j += 1
                names.append(Token("ident", "<>", t.start, t.start))
                continue
            names.append(t)
            j += 1
        for a, b in zip(names, names[1:]):
            if a.kind == "ident" and b.kind == "ident":
                return True
        for a, b, c in zip(names, names[1:], names[2:]):
            if a.kind == "ident" and b.text in ("*", "&", "&&") and c.kind == "ident":
                return True
        return False

    def _negate_condition(self, keyword: str, open_paren: int, found: list[Mutant]) -> None:
        toks = self.tokens
        close = self.match[open_paren]
        first, last = open_paren + 1, close  # the condition is tokens[first:last]
        semis = [j for j in range(open_paren + 1, close)
                 if toks[j].text == ";" and self._depth_between(open_paren, j) == 0]
        if keyword == "for":
            if len(semis) != 2:
                return  # a range-for has no condition
            first, last = semis[0] + 1, semis[1]
        elif semis:
            first = semis[-1] + 1  # after an if's init-statement
        if first >= last:
            return
        start, end = toks[first].start, toks[last - 1].end
        found.append(Mutant(self.path, start, end, "!(" + self.text[start:end] + ")", "negate"))

    def _depth_between(self, open_paren: int, j: int) -> int:
        depth = 0
        for k in range(open_paren + 1, j):
            u = self.tokens[k].text
            if u in ("(", "[", "{"):
                depth += 1
            elif u in (")", "]", "}"):
                depth -= 1
        return depth

    def _replace_return(self, i: int, brace: int | None, found: list[Mutant]) -> None:
        toks = self.tokens
        end = self._statement_end(i + 1)
        if end is None or end == i + 1:
            return
        expr = toks[i + 1 : end]
        words = [t.text for t in expr]
        start, stop = expr[0].start, expr[-1].end
        if words in (["true"], ["false"]):
            found.append(Mutant(self.path, start, stop, "false" if words == ["true"] else "true", "return"))
            return
        if len(expr) == 1 and expr[0].kind in ("number", "char", "string"):
            return  # the constant operator moves literals
        if words in (["nullptr"], ["{", "}"], ["std", "::", "nullopt"], ["nullopt"]):
            return
        top = self._top_level(i + 1, end)
        boolean = "?" not in top and (
            words[0] == "!" or any(t in ("&&", "||", "==", "!=", "<=", ">=") for t in top)
            or any(t in ("<", ">") and k not in self.template_angles for t, k in self._top_level_indexed(i + 1, end))
        )
        if boolean:
            for value in ("true", "false"):
                found.append(Mutant(self.path, start, stop, value, "return"))
        elif not self._in_deduced_lambda(brace):
            found.append(Mutant(self.path, start, stop, "{}", "return"))

    def _top_level_indexed(self, first: int, end: int) -> list[tuple[str, int]]:
        out = []
        j = first
        while j < end:
            u = self.tokens[j].text
            out.append((u, j))
            if u in ("(", "[", "{") and j in self.match:
                j = self.match[j]
            j += 1
        return out

    def _top_level(self, first: int, end: int) -> list[str]:
        return [u for u, _ in self._top_level_indexed(first, end)]

    def _in_deduced_lambda(self, brace: int | None) -> bool:
        """Whether the block opened at `brace` is the body of a lambda without a
        trailing return type (where `return {}` cannot be deduced)."""
        if brace is None or brace == 0:
            return False
        toks = self.tokens
        j = brace - 1
        while j > 0 and toks[j].text in ("mutable", "constexpr", "noexcept"):
            j -= 1
        if toks[j].text == "]":
            return True
        if toks[j].text == ")" and j in self.match:
            k = self.match[j]
            return k > 0 and toks[k - 1].text == "]"
        return False

    # The normalised text of the lines a mutant touches, before and after.
    def describe(self, m: Mutant) -> None:
        line_start = self.line_starts[self.line_of(m.start) - 1]
        last = self.text.find("\n", m.end)
        line_end = len(self.text) if last < 0 else last
        m.line = self.line_of(m.start)
        m.before = normalise(self._code(line_start, line_end))
        m.after = normalise(self._code(line_start, m.start) + m.replacement + self._code(m.end, line_end))

    def _code(self, a: int, b: int) -> str:
        """text[a:b] with comments replaced by a space."""
        out, pos = [], a
        for c0, c1 in self.comments:
            if c1 <= a or c0 >= b:
                continue
            out.append(self.text[pos:max(c0, a)])
            out.append(" ")
            pos = min(c1, b)
        out.append(self.text[pos:b])
        return "".join(out)


def normalise(code: str) -> str:
    return " ".join(code.split())


def constant_changes(literal: str) -> list[str]:
    """An integer literal moved by one each way (0 only up), keeping base and suffix."""
    m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9']+)([uUlLzZ]*)", literal)
    if not m:
        return []  # a floating literal
    digits, suffix = m.groups()
    plain = digits.replace("'", "")
    if plain[:2] in ("0x", "0X"):
        value, base = int(plain[2:], 16), "x"
    elif plain[:2] in ("0b", "0B"):
        value, base = int(plain[2:], 2), "b"
    elif len(plain) > 1 and plain.startswith("0"):
        value, base = int(plain, 8), "o"
    else:
        value, base = int(plain), "d"

    def spell(v: int) -> str:
        if base == "x":
            body = format(v, "x").zfill(len(plain) - 2)
            if any(ch in "ABCDEF" for ch in plain):
                body = body.upper()
            return plain[:2] + body + suffix
        if base == "b":
            return plain[:2] + format(v, "b") + suffix
        if base == "o":
            return "0" + format(v, "o") + suffix
        return str(v) + suffix

    return [spell(v) for v in ([value - 1] if value > 0 else []) + [value + 1]]


def product_files(root: Path) -> list[str]:
    files = []
    for path in sorted((root / "src").rglob("*")):
        if path.is_file() and path.suffix in SOURCE_SUFFIXES:
            files.append(path.relative_to(root).as_posix())
    return files


def compiled_lines(root: Path, files: list[str]) -> dict[str, set[int] | None]:
    """For each file, the lines the preprocessor keeps on this system (so that code
    for another platform gets no mutants), or None when that cannot be told."""
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++") or "c++"
    running = {}
    for rel in files:
        cmd = [compiler, "-E", "-std=c++20", "-D_GLIBCXX_ASSERTIONS", "-I", str(root / "src"), str(root / rel)]
        try:
            running[rel] = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        except OSError:
            running[rel] = None
    lines: dict[str, set[int] | None] = {}
    for rel, proc in running.items():
        output = proc.communicate()[0] if proc else ""
        if not proc or proc.returncode != 0:
            print(f"warning: cannot preprocess {rel}; mutating all of its lines", file=sys.stderr)
            lines[rel] = None
            continue
        own = str(root / rel)
        kept: set[int] = set()
        current, number = "", 0
        for text in output.splitlines():
            marker = re.match(r'# (\d+) "(.*)"', text)
            if marker:
                number, current = int(marker.group(1)), marker.group(2)
                continue
            if current == own and text.strip():
                kept.add(number)
            number += 1
        lines[rel] = kept
    return lines


def enumerate_mutants(root: Path) -> tuple[list[Mutant], dict[str, str]]:
    """Every mutant of the product code, in a fixed order, with stable ids."""
    mutants: list[Mutant] = []
    texts: dict[str, str] = {}
    files = product_files(root)
    live = compiled_lines(root, files)
    for rel in files:
        text = (root / rel).read_text(encoding="utf-8")
        texts[rel] = text
        source = Source(rel, text)
        seen: dict[tuple[str, str], int] = {}
        for m in source.mutants():
            source.describe(m)
            if m.before == m.after:
                continue
            if live[rel] is not None and m.line not in live[rel]:
                continue  # compiled only for another platform
            seen[(m.before, m.after)] = m.occurrence = seen.get((m.before, m.after), 0) + 1
            m.id = hashlib.sha1("\0".join(map(str, m.key())).encode()).hexdigest()[:8]
            mutants.append(m)
    return mutants, texts


def mutated_text(text: str, m: Mutant) -> str:
    return text[: m.start] + m.replacement + text[m.end :]


# --------------------------------------------------------------------------
# The list of accepted survivors
# --------------------------------------------------------------------------


@dataclasses.dataclass
class Accepted:
    file: str
    occurrence: int
    before: str
    after: str
    verdict: str  # equivalent or performance
    reason: str
    line: int  # in the list file

    def key(self) -> tuple[str, str, str, int]:
        return (self.file, self.before, self.after, self.occurrence)


def read_accepted(path: Path) -> list[Accepted]:
    """Blocks separated by blank lines: the file (with "#N" for the Nth mutant
    with the same lines), "- " the line as written, "+ " the line as mutated, and
    "equivalent: reason" or "performance: reason". Lines starting with # are
    comments."""
    if not path.exists():
        return []
    entries: list[Accepted] = []
    block: list[tuple[int, str]] = []

    def flush() -> None:
        if not block:
            return
        first = block[0][0]
        fields = [text for _, text in block]
        if len(fields) != 4 or not fields[1].startswith("- ") or not (fields[2] + " ").startswith("+ "):
            raise SystemExit(f"{path}:{first}: expected a file, '- ' line, '+ ' line and a verdict")
        verdict, _, reason = fields[3].partition(":")
        if verdict not in ("equivalent", "performance") or not reason.strip():
            raise SystemExit(f"{path}:{first}: the verdict is 'equivalent: reason' or 'performance: reason'")
        name, _, occurrence = fields[0].partition(" #")
        entries.append(Accepted(name.strip(), int(occurrence or 1), normalise(fields[1][2:]),
                                normalise(fields[2][2:]), verdict, reason.strip(), first))
        block.clear()

    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if raw.startswith("#"):
            continue
        if not raw.strip():
            flush()
        else:
            block.append((number, raw.strip()))
    flush()
    return entries


def format_entry(m: Mutant) -> str:
    head = m.file + (f" #{m.occurrence}" if m.occurrence > 1 else "")
    return f"{head}\n- {m.before}\n+ {m.after}".rstrip() + "\n"


# --------------------------------------------------------------------------
# Running commands with a time and memory allowance
# --------------------------------------------------------------------------


class Interrupted(Exception):
    pass


STOP = threading.Event()
PAGE = os.sysconf("SC_PAGE_SIZE")


def _process_table() -> dict[int, tuple[int, int, int]]:
    """pid -> (parent, process group, resident bytes) for every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2 :].split()
        table[int(entry)] = (int(fields[1]), int(fields[2]), int(fields[21]) * PAGE)
    return table


def _family(root: int, table: dict[int, tuple[int, int, int]]) -> list[int]:
    """The processes started from `root`: its group and its descendants (some set up
    a session of their own, a pseudo-terminal's child for one)."""
    members = {pid for pid, (_, group, _) in table.items() if group == root}
    members.add(root)
    children: dict[int, list[int]] = {}
    for pid, (parent, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    todo = [root]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in members:
                members.add(child)
                todo.append(child)
    return [pid for pid in members if pid in table]


@dataclasses.dataclass
class Outcome:
    status: str  # passed, failed, timeout, memory
    seconds: float
    peak_bytes: int
    returncode: int | None


def run_limited(cmd: list[str], cwd: Path, log: Path, timeout: float, memory_limit: int,
                env: dict[str, str] | None = None) -> Outcome:
    """Runs cmd with its output in `log`; stops it and everything it started when it
    overruns `timeout` seconds or `memory_limit` resident bytes in all."""
    start = time.monotonic()
    peak = 0
    with open(log, "wb") as out:
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                env=env, start_new_session=True)
        status = None
        next_check = start
        while True:
            try:
                rc = proc.wait(timeout=0.05)
                break
            except subprocess.TimeoutExpired:
                pass
            now = time.monotonic()
            if STOP.is_set():
                status = "interrupted"
            elif now - start > timeout:
                status = "timeout"
            elif now >= next_check:
                next_check = now + 0.25
                table = _process_table()
                used = sum(table[p][2] for p in _family(proc.pid, table))
                peak = max(peak, used)
                if used > memory_limit:
                    status = "memory"
            if status:
                _kill_family(proc.pid)
                proc.wait()
                rc = proc.returncode
                break
    # Anything that outlived the command (a daemonised child) goes too.
    _kill_family(proc.pid, quiet=True)
    if status == "interrupted":
        raise Interrupted()
    seconds = time.monotonic() - start
    return Outcome(status or ("passed" if rc == 0 else "failed"), seconds, peak, rc)


def _kill_family(root: int, quiet: bool = False) -> None:
    table = _process_table()
    for pid in _family(root, table):
        if pid == os.getpid():
            continue
        try:
            os.kill(pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    try:
        os.killpg(root, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def tail(path: Path, lines: int = 60) -> str:
    try:
        data = path.read_bytes()[-16384:].decode(errors="replace")
    except OSError:
        return ""
    return "\n".join(data.splitlines()[-lines:])


# --------------------------------------------------------------------------
# Build trees and tests
# --------------------------------------------------------------------------

# The compiler launcher of the mutants' builds: a cache of the objects compiled
# from unmutated sources, keyed by the compiler, the command, the source and every
# header of the copied tree. After a mutant its file is restored with a new time,
# so the next build compiles it again; this gives the object back at once.
COMPILE_CACHE = r'''
import hashlib, json, os, shutil, subprocess, sys

args = sys.argv[1:]
cache = os.environ.get("MUTATE_COMPILE_CACHE")
if not cache or "-o" not in args or "-c" not in args:
    os.execvp(args[0], args)
output = args[args.index("-o") + 1]
depfile = args[args.index("-MF") + 1] if "-MF" in args else None
source = os.path.realpath(args[-1])
tree = os.environ["MUTATE_SOURCE_TREE"]
mutated = os.environ.get("MUTATE_MUTATED_FILE", "")
digest = hashlib.sha256()
compiler = shutil.which(args[0]) or args[0]
stat = os.stat(compiler)
digest.update(json.dumps([compiler, stat.st_size, stat.st_mtime_ns, os.getcwd(), args]).encode())
with open(source, "rb") as f:
    digest.update(f.read())
for folder, dirs, files in sorted(os.walk(tree)):
    dirs.sort()
    for name in sorted(files):
        if name.endswith((".h", ".hh", ".hpp", ".inc", ".ipp", ".def")):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                digest.update(path.encode() + b"\0" + f.read())
entry = os.path.join(cache, digest.hexdigest())
if os.path.exists(entry + ".o"):
    shutil.copyfile(entry + ".o", output)
    if depfile:
        shutil.copyfile(entry + ".d", depfile)
    sys.exit(0)
status = subprocess.call(args)
# Only objects of unmutated sources are kept: nothing while a header is mutated.
if status == 0 and mutated != source and not mutated.endswith((".h", ".hh", ".hpp", ".inc", ".ipp", ".def")):
    os.makedirs(cache, exist_ok=True)
    for suffix, path in ((".o", output), (".d", depfile)):
        if path:
            shutil.copyfile(path, entry + suffix + ".tmp")
            os.replace(entry + suffix + ".tmp", entry + suffix)
sys.exit(status)
'''


def source_list(repo: Path, workdir: Path) -> list[str]:
    """The files of the checked-out tree: tracked ones and new ones not ignored."""
    try:
        out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             cwd=repo, check=True, capture_output=True).stdout
        names = [n for n in out.decode().split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = [p.relative_to(repo).as_posix() for p in repo.rglob("*")
                 if p.is_file() and not p.relative_to(repo).parts[0].startswith((".git", "build"))]
    inside = []
    for name in names:
        path = repo / name
        if path.is_file() and not path.resolve().is_relative_to(workdir.resolve()):
            inside.append(name)
    return sorted(inside)


def write_fresh(path: Path, data: bytes) -> None:
    """Writes data with a new modification time, later than the file's last one, so
    the build sees the change."""
    old = path.stat().st_mtime_ns if path.exists() else 0
    path.write_bytes(data)
    now = path.stat().st_mtime_ns
    if now <= old:
        os.utime(path, ns=(old + 1_000_000, old + 1_000_000))


@dataclasses.dataclass
class Stage:
    name: str  # what a failure is reported as
    kind: str  # gtest (one process running `cases`) or ctest (one CTest entry)
    executable: str = ""
    cwd: str = ""
    cases: list[str] = dataclasses.field(default_factory=list)
    test: str = ""
    seconds: float = 0.0  # on the unmutated build
    timeout: float = 0.0


class Tree:
    """A private copy of the sources and its build directory."""

    def __init__(self, root: Path, options: argparse.Namespace):
        self.root = root
        self.src = root / "src"
        self.build = root / "build"
        self.logs = root / "logs"
        self.options = options
        self.phase_a_targets: list[str] = []

    def sync(self, repo: Path, names: list[str]) -> None:
        self.src.mkdir(parents=True, exist_ok=True)
        self.logs.mkdir(parents=True, exist_ok=True)
        wanted = set(names)
        for name in names:
            source, copy = repo / name, self.src / name
            data = source.read_bytes()
            if not copy.exists() or copy.read_bytes() != data:
                copy.parent.mkdir(parents=True, exist_ok=True)
                write_fresh(copy, data)
            mode = source.stat().st_mode & 0o777
            if copy.stat().st_mode & 0o777 != mode:
                copy.chmod(mode)
        for path in sorted(self.src.rglob("*"), reverse=True):
            rel = path.relative_to(self.src).as_posix()
            if path.is_file() and rel not in wanted:
                path.unlink()
            elif path.is_dir() and not any(path.iterdir()):
                path.rmdir()

    def configure(self) -> None:
        launcher = self.root.parent / "compile_cache.py"
        if not launcher.exists() or launcher.read_text() != COMPILE_CACHE:
            launcher.write_text(COMPILE_CACHE)
        args = ["cmake", "-S", str(self.src), "-B", str(self.build),
                f"-DCMAKE_CXX_COMPILER_LAUNCHER={sys.executable};{launcher}"] + self.options.cmake_args
        generator = ["-G", self.options.generator] if self.options.generator else []
        stamp = self.root / "configured-with"
        wanted = json.dumps(generator + args)
        if not (stamp.exists() and stamp.read_text() == wanted and (self.build / "CMakeCache.txt").exists()):
            shutil.rmtree(self.build, ignore_errors=True)
            env = {k: v for k, v in os.environ.items() if k not in ("CXXFLAGS", "CFLAGS", "LDFLAGS")}
            result = subprocess.run(["cmake", *generator, *args[1:]], capture_output=True, text=True, env=env)
            if result.returncode != 0:
                raise SystemExit(f"configuring {self.build} failed:\n{result.stdout}{result.stderr}")
            stamp.write_text(wanted)

    def build_targets(self, targets: list[str] | None, log: Path, mutated: str = "") -> tuple[bool, float, str]:
        cmd = ["cmake", "--build", str(self.build), "-j", str(self.options.build_jobs)]
        if targets:
            cmd += ["--target", *targets]
        env = dict(os.environ, MUTATE_COMPILE_CACHE=str(self.root / "compile-cache"),
                   MUTATE_SOURCE_TREE=str(self.src.resolve()),
                   MUTATE_MUTATED_FILE=str((self.src / mutated).resolve()) if mutated else "")
        outcome = run_limited(cmd, self.root, log, timeout=1800, memory_limit=self.options.memory_limit, env=env)
        return outcome.status == "passed", outcome.seconds, log.read_text(errors="replace")

    def discover(self) -> list[dict]:
        result = subprocess.run(["ctest", "--show-only=json-v1"], cwd=self.build, capture_output=True, text=True)
        if result.returncode != 0:
            raise SystemExit(f"ctest --show-only failed:\n{result.stderr}")
        tests = []
        for test in json.loads(result.stdout).get("tests", []):
            props = {p["name"]: p["value"] for p in test.get("properties", [])}
            if props.get("DISABLED") or "command" not in test:
                continue
            test["props"] = props
            tests.append(test)
        return tests

    def run_stage(self, stage: Stage, log: Path, timeout: float) -> tuple[Outcome, str]:
        """Runs one stage; returns how it went and what to call a failure."""
        if stage.kind == "gtest":
            cmd = [stage.executable, "--gtest_filter=" + ":".join(stage.cases), "--gtest_fail_fast"]
            outcome = run_limited(cmd, Path(stage.cwd), log, timeout, self.options.memory_limit)
            return outcome, failed_case(log) or stage.name
        cmd = ["ctest", "-R", "^" + ctest_escape(stage.test) + "$", "--no-tests=error", "--output-on-failure"]
        outcome = run_limited(cmd, self.build, log, timeout, self.options.memory_limit)
        return outcome, stage.name


def ctest_escape(name: str) -> str:
    return re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name)


def failed_case(log: Path) -> str:
    text = tail(log, 400)
    failed = re.findall(r"^\[  FAILED  \] (\S+)", text, re.M)
    if failed:
        return failed[0]
    running = re.findall(r"^\[ RUN      \] (\S+)", text, re.M)
    return running[-1] + " (crashed)" if running else ""


def plan_stages(tree: Tree, options: argparse.Namespace) -> list[Stage]:
    """Runs the unmutated build's tests once and orders them into stages, fastest
    first. Stops the run when a test fails there."""
    tests = tree.discover()
    if not tests:
        raise SystemExit("ctest lists no tests")
    exclude = re.compile(options.exclude) if options.exclude else None
    gtest: dict[tuple[str, str], list[str]] = {}
    stages: list[Stage] = []
    for test in tests:
        name = test["name"]
        if exclude and exclude.search(name):
            continue
        cmd = test["command"]
        cwd = test["props"].get("WORKING_DIRECTORY", str(tree.build))
        filters = [a for a in cmd[1:] if a.startswith("--gtest_filter=")]
        if filters:
            gtest.setdefault((cmd[0], cwd), []).append(filters[0].split("=", 1)[1])
        else:
            stages.append(Stage(name=name, kind="ctest", test=name))
    log = tree.logs / "baseline.log"
    for (executable, cwd), cases in gtest.items():
        report = tree.logs / "baseline-gtest.json"
        report.unlink(missing_ok=True)
        cmd = [executable, "--gtest_filter=" + ":".join(cases), f"--gtest_output=json:{report}"]
        outcome = run_limited(cmd, Path(cwd), log, 3600, options.memory_limit)
        if outcome.status != "passed":
            raise SystemExit(f"the unmutated build fails its tests ({executable}, {outcome.status}):\n{tail(log)}")
        times = {}
        for suite in json.loads(report.read_text())["testsuites"]:
            for case in suite["testsuite"]:
                times[f"{suite['name']}.{case['name']}"] = float(case["time"].rstrip("s"))
        quick = [c for c in cases if times.get(c, 0.0) < options.slow]
        slow = sorted((c for c in cases if times.get(c, 0.0) >= options.slow), key=lambda c: times[c])
        name = Path(executable).name
        if quick:
            stages.append(Stage(name=f"{name} ({len(quick)} quick cases)", kind="gtest", executable=executable,
                                cwd=cwd, cases=quick))
        for case in slow:
            # Timed from the run above (plus a start-up) rather than run again.
            stages.append(Stage(name=case, kind="gtest", executable=executable, cwd=cwd, cases=[case],
                                seconds=times[case] + 0.5))
        tree.phase_a_targets.append(name)
    for stage in stages:
        peak = ""
        if not stage.seconds:
            outcome, _ = tree.run_stage(stage, log, 3600)
            if outcome.status != "passed":
                raise SystemExit(f"the unmutated build fails {stage.name} ({outcome.status}):\n{tail(log)}")
            stage.seconds = outcome.seconds
            peak = f", peak {outcome.peak_bytes / 2**20:.0f} MiB"
        stage.timeout = options.timeout_factor * stage.seconds + options.timeout_slack
        print(f"  {stage.name}: {stage.seconds:.2f} s{peak}, limit {stage.timeout:.0f} s", flush=True)
    stages.sort(key=lambda s: s.seconds)
    return stages


# --------------------------------------------------------------------------
# Running the mutants
# --------------------------------------------------------------------------


@dataclasses.dataclass
class Result:
    mutant: Mutant
    status: str  # killed, timeout, survived, not built
    by: str = ""
    build_seconds: float = 0.0
    test_seconds: float = 0.0
    detail: str = ""


def run_mutant(tree: Tree, m: Mutant, original: str, stages: list[Stage]) -> Result:
    path = tree.src / m.file
    log = tree.root / "stage.log"
    result = Result(m, "survived")
    write_fresh(path, mutated_text(original, m).encode("utf-8"))
    try:
        compiled = False
        built = None  # "gtest": the GoogleTest programs; "all": everything
        for stage in stages:
            # First only what the GoogleTest stages need, then everything.
            wanted = "gtest" if stage.kind == "gtest" and tree.phase_a_targets else "all"
            if built != "all" and built != wanted:
                ok, seconds, output = tree.build_targets(tree.phase_a_targets if wanted == "gtest" else None, log,
                                                         mutated=m.file)
                result.build_seconds += seconds
                compiled = compiled or rebuilt(output, m.file)
                if not ok:
                    result.status, result.detail = "not built", build_error(output)
                    return result
                built = wanted
            outcome, name = tree.run_stage(stage, log, stage.timeout)
            result.test_seconds += outcome.seconds
            if outcome.status != "passed":
                result.status = "timeout" if outcome.status in ("timeout", "memory") else "killed"
                result.by = name + (" (memory)" if outcome.status == "memory" else "")
                result.detail = tail(log, 30)
                break
        if result.status == "survived" and not compiled:
            raise SystemExit(f"{m.id}: the build did not recompile {m.file}; is the clock or the file system odd?")
        return result
    finally:
        # The next build compiles the original again, from the compile cache.
        write_fresh(path, original.encode("utf-8"))


def rebuilt(output: str, file: str) -> bool:
    if file.endswith(SOURCE_SUFFIXES[:3]):
        return f"{file}.o" in output.replace("\\", "/")
    return "Building CXX object" in output


def build_error(output: str) -> str:
    errors = [line for line in output.splitlines() if "error" in line]
    return (errors[0] if errors else output.strip().splitlines()[-1] if output.strip() else "")[:300]


def human(m: Mutant) -> str:
    return f"{m.location()} [{m.id}] {m.operator}"


def shown(text: str) -> str:
    return text or "(line deleted)"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog="\n\n".join(__doc__.split("\n\n")[1:]))
    parser.add_argument("--list", action="store_true", help="print the mutants and stop")
    parser.add_argument("--files", action="append", metavar="GLOB",
                        help="only files matching GLOB (relative to the repository, e.g. 'src/console/io.*'); repeatable")
    parser.add_argument("--operator", action="append", choices=OPERATORS, help="only this operator; repeatable")
    parser.add_argument("--id", action="append", metavar="ID", help="only this mutant; repeatable")
    parser.add_argument("--sample", type=int, metavar="K", help="a random sample of K mutants")
    parser.add_argument("--seed", type=int, default=0, help="seed of the sample (default 0)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="mutants built and tested at once, each in its own tree (default 1)")
    parser.add_argument("--workdir", type=Path, default=REPO / "build-mutate",
                        help="the private copies and builds (default build-mutate/; kept for the next run)")
    parser.add_argument("--accepted", type=Path, default=REPO / "tools" / "mutation_survivors.txt",
                        help="survivors judged equivalent or performance-only")
    parser.add_argument("--exclude", metavar="REGEX", help="leave out the tests whose CTest name matches")
    parser.add_argument("--slow", type=float, default=1.0,
                        help="a GoogleTest case taking this many seconds or more runs alone, in time order (default 1)")
    parser.add_argument("--timeout-factor", type=float, default=4.0,
                        help="a stage's time limit: this times its unmutated time ... (default 4)")
    parser.add_argument("--timeout-slack", type=float, default=5.0, help="... plus this many seconds (default 5)")
    parser.add_argument("--memory-limit", type=int, default=4096,
                        help="MiB of resident memory a stage may use in all (default 4096)")
    parser.add_argument("--json", type=Path, help="write every result to this file")
    parser.add_argument("--cmake-arg", action="append", default=[], help="one more argument for cmake; repeatable")
    parser.add_argument("--generator", default="Ninja" if shutil.which("ninja") else None,
                        help="CMake generator of the mutants' builds (default Ninja when installed, else CMake's own)")
    options = parser.parse_args()
    options.memory_limit *= 2**20

    mutants, texts = enumerate_mutants(REPO)
    accepted = read_accepted(options.accepted)
    accepted_keys = {a.key(): a for a in accepted}
    stale = [a for a in accepted if a.key() not in {m.key() for m in mutants}]

    chosen = mutants
    if options.files:
        chosen = [m for m in chosen if any(fnmatch.fnmatch(m.file, g) for g in options.files)]
    if options.operator:
        chosen = [m for m in chosen if m.operator in options.operator]
    if options.id:
        chosen = [m for m in chosen if m.id in options.id]
    if options.sample is not None and options.sample < len(chosen):
        picked = set(random.Random(options.seed).sample(range(len(chosen)), options.sample))
        chosen = [m for k, m in enumerate(chosen) if k in picked]

    if options.list:
        for m in chosen:
            note = "  (listed as " + accepted_keys[m.key()].verdict + ")" if m.key() in accepted_keys else ""
            print(f"{m.id}  {m.location():32} {m.operator:10} {m.before}  =>  {shown(m.after)}{note}")
        by_operator = {op: sum(1 for m in chosen if m.operator == op) for op in OPERATORS}
        print(f"{len(chosen)} mutants (" + ", ".join(f"{op} {n}" for op, n in by_operator.items() if n) + ")")
        return 0
    if not chosen:
        print("no mutants chosen")
        return 0

    # Ctrl-C, and the TERM of a time limit, stop the run in order: the running
    # tests are ended and each copy's file is put back.
    def stop(signum: int, frame: object) -> None:
        raise KeyboardInterrupt()

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    # Bounded files and no core dumps: a runaway mutant must not fill the disk.
    resource.setrlimit(resource.RLIMIT_FSIZE, (4 * 2**30, 4 * 2**30))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    options.cmake_args = ["-DCMAKE_BUILD_TYPE=Debug", "-DSERIES_SOLVER_SANITIZE=ON",
                          "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS"] + options.cmake_arg
    jobs = max(1, min(options.jobs, len(chosen)))
    options.build_jobs = max(1, (os.cpu_count() or 2) // jobs)
    options.workdir.mkdir(parents=True, exist_ok=True)
    names = source_list(REPO, options.workdir)
    trees = [Tree(options.workdir / f"tree{k + 1}", options) for k in range(jobs)]
    started = time.monotonic()
    for tree in trees:
        print(f"preparing {tree.root} ...", flush=True)
        tree.sync(REPO, names)
        tree.configure()
        ok, seconds, output = tree.build_targets(None, tree.logs / "build.log")
        if not ok:
            raise SystemExit(f"the unmutated sources do not build:\n{tail(tree.logs / 'build.log')}")
        print(f"  built in {seconds:.1f} s", flush=True)
    print("timing the tests on the unmutated build:", flush=True)
    stages = plan_stages(trees[0], options)
    for tree in trees[1:]:
        tree.phase_a_targets = list(trees[0].phase_a_targets)
    tree_stages = {tree.root: [dataclasses.replace(s, executable=s.executable.replace(
        str(trees[0].build), str(tree.build)), cwd=s.cwd.replace(str(trees[0].build), str(tree.build)))
        for s in stages] for tree in trees}
    # A check that the phase-A targets exist: with an unknown target the first
    # build would fail as if the mutant did not compile.
    for tree in trees:
        if tree.phase_a_targets:
            ok, _, _ = tree.build_targets(tree.phase_a_targets, tree.logs / "build.log")
            if not ok:
                tree.phase_a_targets = []
    setup_seconds = time.monotonic() - started
    print("order: " + ", ".join(s.name for s in stages), flush=True)
    print(f"{len(chosen)} mutants, {jobs} at a time\n", flush=True)

    queue = list(chosen)
    results: list[Result] = []
    lock = threading.Lock()
    failure: list[BaseException] = []

    def work(tree: Tree, done: threading.Event) -> None:
        try:
            work_on(tree)
        finally:
            done.set()

    def work_on(tree: Tree) -> None:
        while not STOP.is_set():
            with lock:
                if not queue:
                    return
                m = queue.pop(0)
            try:
                result = run_mutant(tree, m, texts[m.file], tree_stages[tree.root])
            except Interrupted:
                return
            except BaseException as error:  # noqa: BLE001 - reported by the main thread
                with lock:
                    failure.append(error)
                STOP.set()
                return
            with lock:
                results.append(result)
                listed = " (listed)" if result.status == "survived" and m.key() in accepted_keys else ""
                by = f"  <- {result.by}" if result.by else ""
                print(f"[{len(results):4}/{len(chosen)}] {result.status:9} build {result.build_seconds:5.1f} s"
                      f"  tests {result.test_seconds:5.1f} s  {human(m)}{listed}{by}", flush=True)
                if result.status == "survived" and not listed:
                    print(f"        - {m.before}\n        + {shown(m.after)}", flush=True)
                (tree.logs / f"{m.id}.log").write_text(result.detail)

    # Waits on events rather than Thread.join: an interrupted join can take a
    # running thread for finished (Python 3.11), and the run would end before the
    # workers have put their files back.
    done = [threading.Event() for _ in trees]
    for tree, event in zip(trees, done):
        threading.Thread(target=work, args=(tree, event), daemon=True).start()
    try:
        while not all(event.is_set() for event in done):
            time.sleep(0.2)
    except KeyboardInterrupt:
        STOP.set()
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        print("\ninterrupted; stopping the running tests", flush=True)
        for event in done:
            event.wait()
        return 130
    if failure:
        raise failure[0]

    return report(results, chosen, accepted_keys, stale, time.monotonic() - started, setup_seconds, options)


def report(results: list[Result], chosen: list[Mutant], accepted_keys: dict, stale: list[Accepted],
           total: float, setup: float, options: argparse.Namespace) -> int:
    order = {m.id: k for k, m in enumerate(chosen)}
    results.sort(key=lambda r: order[r.mutant.id])
    count = {s: sum(1 for r in results if r.status == s) for s in ("killed", "timeout", "survived", "not built")}
    new = [r for r in results if r.status == "survived" and r.mutant.key() not in accepted_keys]
    listed = [r for r in results if r.status == "survived" and r.mutant.key() in accepted_keys]
    print()
    print(f"{len(results)} mutants: {count['killed']} killed, {count['timeout']} timed out (counted as killed),"
          f" {count['survived']} survived ({len(listed)} of them listed as harmless), {count['not built']} not built")
    caught = count["killed"] + count["timeout"]
    judged = caught + count["survived"] - len(listed)
    if judged:
        print(f"score: {caught}/{judged} = {100 * caught / judged:.1f} % of the mutants that build and are not listed")
    if count["not built"]:
        print("not built:")
        for r in results:
            if r.status == "not built":
                print(f"  {human(r.mutant)}: {shown(r.mutant.after)}")
    if count["timeout"]:
        print("timed out:")
        for r in results:
            if r.status == "timeout":
                print(f"  {human(r.mutant)} in {r.by}: {shown(r.mutant.after)}")
    print("\ntime per mutant (build + tests):")
    for status in ("killed", "timeout", "survived", "not built"):
        group = [r for r in results if r.status == status]
        if group:
            b = [r.build_seconds for r in group]
            t = [r.test_seconds for r in group]
            print(f"  {status:9} {len(group):4}: build mean {statistics.mean(b):5.1f} s (max {max(b):5.1f}),"
                  f" tests mean {statistics.mean(t):5.1f} s (max {max(t):5.1f})")
    print(f"  wall time {total / 60:.1f} min, of it {setup:.0f} s preparing the builds and timing the tests")
    if stale:
        print(f"\n{options.accepted.name} has entries that match no mutant any more (the code changed):")
        for a in stale:
            print(f"  line {a.line}: {a.file}: - {a.before}")
    caught_listed = [r for r in results if r.status in ("killed", "timeout") and r.mutant.key() in accepted_keys]
    if caught_listed:
        print(f"\n{options.accepted.name} lists mutants that the tests now catch; take their entries out:")
        for r in caught_listed:
            a = accepted_keys[r.mutant.key()]
            print(f"  line {a.line}: {human(r.mutant)} caught by {r.by}: {shown(r.mutant.after)}")
    if options.json:
        options.json.write_text(json.dumps([{
            "id": r.mutant.id, "file": r.mutant.file, "line": r.mutant.line, "operator": r.mutant.operator,
            "before": r.mutant.before, "after": r.mutant.after, "status": r.status, "by": r.by,
            "listed": r.mutant.key() in accepted_keys, "build_seconds": round(r.build_seconds, 2),
            "test_seconds": round(r.test_seconds, 2)} for r in results], indent=1) + "\n")
    if new:
        print(f"\n{len(new)} new survivors (not in {options.accepted}):\n")
        for r in new:
            print(f"# {human(r.mutant)}")
            print(format_entry(r.mutant))
        return 1
    print("\nno new survivors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
