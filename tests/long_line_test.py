"""Lines longer than a record (1024 characters): no value is taken from, or
skipped past, the cut. From a pipe the rest of the line is gone; at a
terminal it is the next record, which answers the next question."""

import unittest

import harness
from harness import BANNER, CRLF, DIALOGUE, P1, P2, P3, report

BAD_CHARACTER = report("IO-07 bad character in input field")
REFUSED = None  # the run ends with IO-07 at the A-A question


def blanks(count, text):
    return b" " * count + text


# Each case answers the A-A question. Expected: REFUSED, or the z coordinate
# of the first A atom in f01 (half the A-A distance), F10.5.
CASES = [
    # name, the lines typed at the A-A question, from a pipe, at a terminal
    ("a real cut apart", blanks(1020, b"1.339\n"), REFUSED, REFUSED),
    ("a value wholly in the cut-off part", blanks(1030, b"9\n7\n"), REFUSED, b"   4.50000"),
    ("zeros running past the limit", b"0" * 1100 + b"7\n", REFUSED, REFUSED),
    ("a repeat count whose value is cut off", blanks(1022, b"3*1.5\n"), REFUSED, REFUSED),
    ("a repeat count and a blank at the limit: a null value", blanks(1021, b"3* 1.5\n"),
     b"   0.00000", b"   0.00000"),
    ("a token that ends at the limit, a blank cut off", blanks(1021, b"123 45\n"),
     b"  61.50000", b"  61.50000"),
    ("a cut-off part of blanks only", blanks(1100, b"\n7\n"), b"   3.50000", b"   3.50000"),
]
# A CR inside a line is a character from a pipe; a terminal turns it into a
# line end.
PIPE_ONLY_CASES = [("a CR cut off after a token", blanks(1023, b"5\r6\n"), REFUSED)]

ANSWERS_BEFORE = b"6\n1\n"
ANSWERS_AFTER = b"1.086\n117.6\n"


def first_atom(z):
    return b"    6    1   0.00000   0.00000" + z + CRLF


class LongLines(harness.Workspace):
    def test_from_a_pipe(self):
        cases = [(name, typed, piped) for name, typed, piped, _ in CASES] + PIPE_ONLY_CASES
        for name, typed, expected in cases:
            with self.subTest(name):
                self.renew()
                result = self.run_zarev(ANSWERS_BEFORE + typed + ANSWERS_AFTER)
                if expected is REFUSED:
                    self.assertEqual(result.stdout, BANNER + P1 + P2 + P3 + BAD_CHARACTER)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(self.content("f01"), b"")
                else:
                    self.assertEqual(result.stdout, DIALOGUE)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.content("f01").split(CRLF)[1] + CRLF, first_atom(expected))

    @harness.native_only("a pseudo-terminal is no console to a program under a launcher")
    def test_at_a_terminal(self):
        for name, typed, _, expected in CASES:
            with self.subTest(name):
                self.renew()
                term = harness.Terminal(self.dir)
                term.read_until(BANNER + P1, timeout=5)
                term.type(ANSWERS_BEFORE + typed + ANSWERS_AFTER)
                status = term.finish(timeout=5)
                if expected is REFUSED:
                    self.assertTrue(term.screen.endswith(BAD_CHARACTER), term.screen[-200:])
                    self.assertEqual(status, 1)
                    self.assertEqual(self.content("f01"), b"")
                else:
                    self.assertNotIn(b"*ERR*", term.screen)
                    self.assertEqual(status, 0)
                    self.assertEqual(self.content("f01").split(CRLF)[1] + CRLF, first_atom(expected))


if __name__ == "__main__":
    harness.main()
