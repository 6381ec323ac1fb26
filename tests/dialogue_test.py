"""The dialogue through pipes: whole console transcripts, exit status and
the files a run leaves behind."""

import os
import unittest

import harness
from harness import (BANNER, DIALOGUE, E1, E2, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT,
                     P1, P2, P3, P4, P5, report)


class CompleteRun(harness.Workspace):
    def test_worked_example(self):
        result = self.run_zarev(EXAMPLE_ANSWERS)
        self.assert_worked_example(result)
        self.assertEqual((len(EXAMPLE_ZAREVN_OUT), len(EXAMPLE_F01)), (493, 612))

    def test_answers_in_free_form(self):
        # Blanks, a comma after the value, exponent letters, empty lines,
        # CR LF line ends and a last line without line end read alike.
        answers = b"\n  6,\r\n\t1 7\n 1339D-3\n\n1.086\r\n1176-1"
        result = self.run_zarev(answers)
        self.assertEqual(result.stdout, DIALOGUE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)


class RejectedAnswers(harness.Workspace):
    """Out-of-range answers bring the error box and the same prompt again."""

    CASES = [
        # answers, console transcript after the banner
        ("atomic numbers at and beyond the range ends",
         b"0\n95\n-1\n94\n1\n1\n1\n90\n",
         P1 + E1 + P1 + E1 + P1 + E1 + P1 + P2 + P3 + P4 + P5),
        ("a null answer keeps the atomic number: 0 at first",
         b",\n/\n6\n3*\n1\n1\n1\n90\n",
         P1 + E1 + P1 + E1 + P1 + P2 + E1 + P2 + P3 + P4 + P5),
        ("a null answer after a rejected value rejects it again",
         b"95\n,\n6\n1\n1\n1\n90\n",
         P1 + E1 + P1 + E1 + P1 + P2 + P3 + P4 + P5),
        ("angles 0 and 180 are rejected, 179.5 accepted",
         b"6\n1\n1\n1\n0\n180\n-5\n179.5\n",
         P1 + P2 + P3 + P4 + P5 + E2 + P5 + E2 + P5 + E2 + P5),
        ("angle 0.5 accepted; negative and zero distances accepted",
         b"6\n1\n-1\n0\n0.5\n",
         P1 + P2 + P3 + P4 + P5),
    ]

    def test_cases(self):
        for name, answers, transcript in self.CASES:
            with self.subTest(name):
                self.renew()
                result = self.run_zarev(answers)
                self.assertEqual(result.stdout, BANNER + transcript)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(self.content("zarevn.out")), 493)


class FailedAnswers(harness.Workspace):
    """A malformed answer or the end of input ends the run with one report
    line directly after the open prompt; the files stay as they were."""

    CASES = [
        # answers, console transcript after the banner
        (b"abc\n", P1 + report("IO-07 bad character in input field")),
        (b"", P1 + report("IO-09 system file error - end of file")),
        (b"\n\n   \n", P1 + report("IO-09 system file error - end of file")),
        (b"99999999999\n", P1 + report("IO-37 integer overflow converting character data to integer")),
        (b"12345678901x\n", P1 + report("IO-07 bad character in input field")),
        (b"T\n", P1 + report("IO-11 input item does not match the data type of list variable")),
        (b"(1,2)\n", P1 + report("IO-11 input item does not match the data type of list variable")),
        (b"6\n1\n1e400\n",
         P1 + P2 + P3 + report("IO-38 range exceeded converting character data to floating-point")),
        (b"6\n1\n1\n1e-400\n",
         P1 + P2 + P3 + P4 + report("IO-38 range exceeded converting character data to floating-point")),
        (b"6\n1\n1\n1\n", P1 + P2 + P3 + P4 + P5 + report("IO-09 system file error - end of file")),
        (b"6\n1\n1\n1\n,\x1a90\n",
         P1 + P2 + P3 + P4 + P5 + E2 + P5 + report("IO-09 system file error - end of file")),
        (b"6\n1\n1\n1\n\x1a90\n", P1 + P2 + P3 + P4 + P5 + report("IO-09 system file error - end of file")),
    ]

    def test_cases(self):
        for answers, transcript in self.CASES:
            with self.subTest(answers=answers):
                self.renew()
                self.put("zarevn.out", b"old\r\nlonger content\r\n")
                result = self.run_zarev(answers)
                self.assertEqual(result.stdout, BANNER + transcript)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.content("zarevn.out"), b"old\r\nlonger content\r\n")
                self.assertEqual(self.content("f01"), b"")


class ConsoleOutputFile(harness.Workspace):
    def test_redirected_to_a_file(self):
        # The file receives the dialogue with the report right after the
        # open prompt.
        with open(self.path("console.txt"), "wb") as console:
            result = self.run_zarev(b"6\nx\n", stdout=console)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.content("console.txt"),
                         BANNER + P1 + P2 + report("IO-07 bad character in input field"))

    def test_redirected_to_a_file_complete_run(self):
        with open(self.path("console.txt"), "wb") as console:
            result = self.run_zarev(EXAMPLE_ANSWERS, stdout=console)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("console.txt"), DIALOGUE)
        self.assertTrue(self.content("console.txt").endswith(b"B-A-B = ? "))


if __name__ == "__main__":
    harness.main()
