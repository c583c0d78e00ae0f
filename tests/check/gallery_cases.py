"""The gallery of students' programs, each a few lines off the right one: each
with the dialogue it is run through, the class the check must give it and words
its sentence must hold (what the first difference is, taken from the program's
source and the course's texts, not from the check). gallery_test.py runs them
through the check; gallery_screens.py keeps the screens of those whose class a
text shows, for the page's check.
"""
import os

PYTHON = "/usr/bin/python3"
WORKED = "the worked example: N = 1 refused, then N = 10, y(0) = 1, y'(0) = 0"
REFUSED = "term counts that must be refused: 1, 0 and -3, then 2"
LARGE = "a large N = 100000: the terms end where the coefficients underflow"
BOTH = "N = 10 with y(0) = 1, y'(0) = 1: both series"
PAUSE = "Press enter to continue"

# (program, dialogue, class, words the sentence must hold, extra options)
GALLERY = [
    ("right.c", WORKED, "same", [], []),
    ("right.cpp", WORKED, "same", [], []),
    ("right.py", WORKED, "same", [], []),
    ("percent_f.c", WORKED, "number-text", ["1.000000"], []),
    ("seven_digits.c", WORKED, "number-text", ["0.1666667", "0.166667"], []),
    ("crlf.c", WORKED, "line-ends", ["CR"], []),
    ("no_prompt.c", WORKED, "prompt", ["N="], []),
    # It waits again after the last Enter, at the start of the line after the
    # second pause's (line 19, ended by the Enter typed there).
    ("one_entry_too_many.c", WORKED, "waits", ["line 20"], []),
    ("wrong_recurrence.c", WORKED, "value", ["-0.166667", "-0.0833333"], []),
    # Rounded once in double precision rather than at every step in single, the
    # coefficients part in their sixth digit at x^30 (the recurrence in Python,
    # rounded to single at every step and not).
    ("double.c", LARGE, "value", ["6.42445e-23", "6.42444e-23"], []),
    ("waits_at_first_pause.c", WORKED, "waits", [PAUSE], []),
    ("input_at_first_pause.py", WORKED, "waits", [PAUSE], []),
    ("prompt_after_read.c", WORKED, "prompt", ["N="], []),
    ("never_reads_last_enter.c", WORKED, "unread-entries", [], []),
    ("endless_loop.c", WORKED, "busy", [], ["--timeout", "1"]),
    ("crash_at_zero.c", REFUSED, "crash", [], []),
    ("forks_a_child.c", WORKED, "same", [], []),
    ("letter_case.cpp", WORKED, "letter-case", ["press enter to continue"], []),
    ("spacing.cpp", WORKED, "spacing", ["trailing space"], []),
    ("exit_status.cpp", WORKED, "exit-status", ["1"], []),
    ("last_term_missing.py", WORKED, "missing-output", ["x^9"], []),
    ("extra_output.py", WORKED, "extra-output", ["Goodbye"], []),
    ("output_flood.py", REFUSED, "output-limit", [], ["--output-limit", "65536"]),
]

# The classes only a running program shows: a text of its output cannot.
RUN_ONLY = {"waits", "unread-entries", "busy", "crash", "exit-status", "output-limit"}


def command_for(build, sources, program, marker=None):
    """The command that runs `program` of the gallery, built in `build`, its sources in `sources`."""
    if program.endswith(".py"):
        return [PYTHON, os.path.join(sources, program)]
    base = os.path.join(build, "gallery_" + program.replace(".", "_"))
    return [base] + ([marker] if marker else [])
