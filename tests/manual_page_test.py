#!/usr/bin/env python3
"""Checks that the manual page's example session is the worked example.

Usage: manual_page_test.py MANUAL_PAGE WORKED_EXAMPLE

The first example display (.EX ... .EE) under the EXAMPLES heading, with its roff
escapes turned back into the characters they stand for, must be the transcript in
WORKED_EXAMPLE line for line. Exit status 0 when it is, 1 otherwise.
"""
import re
import sys

# The escapes the page's example uses, and the characters they print.
ESCAPES = {r"\(aq": "'", r"\(ha": "^", r"\-": "-", r"\fB": "", r"\fI": "", r"\fP": "", r"\fR": ""}


def example_session(page_lines):
    """The lines of the first .EX display after .SH EXAMPLES, as printed."""
    examples = page_lines.index(".SH EXAMPLES")
    start = page_lines.index(".EX", examples) + 1
    end = page_lines.index(".EE", start)
    session = []
    for line in page_lines[start:end]:
        text = re.sub("|".join(re.escape(escape) for escape in ESCAPES), lambda m: ESCAPES[m.group(0)], line)
        if "\\" in text:
            raise ValueError(f"an escape this check does not know in: {line}")
        session.append(text)
    return session


def main():
    page_path, transcript_path = sys.argv[1:3]
    with open(page_path, encoding="utf-8") as page:
        session = example_session(page.read().splitlines())
    with open(transcript_path, encoding="utf-8") as transcript:
        expected = transcript.read().splitlines()
    if session == expected:
        print("ok: the manual page's example is the worked example")
        return 0
    print("FAIL: the manual page's example differs from the worked example")
    for number, (got, want) in enumerate(zip(session, expected), 1):
        if got != want:
            print(f"line {number}: page {got!r}, transcript {want!r}")
            break
    else:
        print(f"the page has {len(session)} lines, the transcript {len(expected)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
