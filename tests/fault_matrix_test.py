"""The fault matrix: every way a run can be cut short, with the exact
report lines, the exit status and every file byte for byte."""

import os
import stat
import subprocess
import unittest

import harness
from harness import (BANNER, DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1, P2, P3,
                     P4, P5, report)
from files_test import as_unprivileged

END_OF_FILE = report("IO-09 system file error - end of file")
BAD_CHARACTER = report("IO-07 bad character in input field")
OLD = b"old content that is longer than anything the run writes\r\n" * 20


class EndOfInput(harness.Workspace):
    def test_at_each_prompt(self):
        answers = [b"6\n", b"1\n", b"1.339\n", b"1.086\n"]
        prompts = [P1, P2, P3, P4, P5]
        for stop in range(5):
            with self.subTest(prompt=stop + 1):
                self.renew()
                self.put("f01", OLD)
                result = self.run_zarev(b"".join(answers[:stop]))
                self.assertEqual(result.stdout, BANNER + b"".join(prompts[:stop + 1]) + END_OF_FILE)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.content("f01"), OLD)
                self.assertEqual(self.content("zarevn.out"), b"")


class HostileInput(harness.Workspace):
    CASES = [
        # name, standard input, console transcript after the banner
        ("binary garbage", bytes(range(256)) * 4, P1 + BAD_CHARACTER),
        ("NUL bytes", b"\0\0\0\n6\n", P1 + BAD_CHARACTER),
        ("NUL after a number", b"6\0\n", P1 + BAD_CHARACTER),
        ("a 100000-character line is cut to its first 1024",
         b" " * 1022 + b"6 " + b"x" * 98976 + b"\n1\n1.339\n1.086\n117.6\n", DIALOGUE[len(BANNER):]),
        ("a value cut apart by the limit of a 100000-character line is refused",
         b" " * 1023 + b"6" + b"x" * 98976 + b"\n1\n1.339\n1.086\n117.6\n", P1 + BAD_CHARACTER),
        ("a 100000-character line of digits is a number cut apart, not an overflow",
         b"9" * 100000 + b"\n", P1 + BAD_CHARACTER),
        ("a number of 1000 digits, whole within the limit, overflows",
         b"9" * 1000 + b"\n", P1 + report("IO-37 integer overflow converting character data to integer")),
        ("a stream of empty lines, then the end", b"\n" * 100000 + b"\r\n" * 1000, P1 + END_OF_FILE),
        ("empty lines between the answers", b"\n" * 5000 + b"6\n" + b"\n" * 5000 + b"1\n1.339\n1.086\n117.6\n",
         DIALOGUE[len(BANNER):]),
    ]

    def test_cases(self):
        for name, answers, transcript in self.CASES:
            with self.subTest(name):
                self.renew()
                result = self.run_zarev(answers)
                self.assertEqual(result.stdout, BANNER + transcript)
                self.assertEqual(result.stderr, b"")
                complete = transcript.endswith(P5)
                self.assertEqual(result.returncode, 0 if complete else 1)
                self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT if complete else b"")


class OutputFileStates(harness.Workspace):
    """Each output file in each state, the other one missing. The run is made
    by an unprivileged user, for whom a read-only file is read-only and an
    unreadable one cannot be opened at all."""

    PERMISSION_DENIED = report("IO-09 system file error - Permission denied")
    NO_SPACE = report("IO-09 system file error - No space left on device")
    READ_ONLY = report("IO-30 i/o operation not consistent with file attributes")
    ABSENT = "absent"
    DIRECTORY = "a directory"

    def prepare(self, name, state):
        """Puts file name into state; returns the environment for the run."""
        if state == "present and longer":
            self.put(name, OLD)
            os.chmod(self.path(name), 0o666)
        elif state == "read-only":
            self.put(name, OLD)
            os.chmod(self.path(name), 0o444)
        elif state == "unreadable":
            self.put(name, OLD)
            os.chmod(self.path(name), 0o000)
        elif state == "a directory":
            os.mkdir(self.path(name))
        elif state == "on a full device":
            return {name.upper(): "/dev/full"}
        return {}

    def test_zarevn_out(self):
        cases = [
            # state, console, zarevn.out afterwards, f01 afterwards
            ("missing", DIALOGUE, EXAMPLE_ZAREVN_OUT, EXAMPLE_F01),
            ("present and longer", DIALOGUE, EXAMPLE_ZAREVN_OUT, EXAMPLE_F01),
            ("read-only", DIALOGUE + self.READ_ONLY, OLD, b""),
            ("unreadable", self.PERMISSION_DENIED, OLD, self.ABSENT),
            ("a directory", self.PERMISSION_DENIED, self.DIRECTORY, self.ABSENT),
            ("on a full device", DIALOGUE + self.NO_SPACE, self.ABSENT, b""),
        ]
        self.run_matrix("zarevn.out", cases)

    def test_f01(self):
        cases = [
            ("missing", DIALOGUE, EXAMPLE_ZAREVN_OUT, EXAMPLE_F01),
            ("present and longer", DIALOGUE, EXAMPLE_ZAREVN_OUT, EXAMPLE_F01),
            ("read-only", DIALOGUE + self.READ_ONLY, EXAMPLE_ZAREVN_OUT, OLD),
            ("unreadable", self.PERMISSION_DENIED, b"", OLD),
            ("a directory", self.PERMISSION_DENIED, b"", self.DIRECTORY),
            ("on a full device", DIALOGUE + self.NO_SPACE, EXAMPLE_ZAREVN_OUT, self.ABSENT),
        ]
        self.run_matrix("f01", cases)

    def check_file(self, name, expected):
        if expected == self.ABSENT:
            self.assertNotIn(name, self.files())
        elif expected == self.DIRECTORY:
            self.assertEqual(os.listdir(self.path(name)), [])
        else:
            self.assertEqual(self.content(name), expected)

    def run_matrix(self, name, cases):
        for state, console, zarevn_out, f01 in cases:
            with self.subTest(file=name, state=state):
                if state == "unreadable" and (harness.WINDOWS or harness.NODE or
                                              os.geteuid() == 0 and not as_unprivileged()):
                    self.skipTest("the program's user can read any file here (root, Wine, Node)")
                self.renew()
                os.chmod(self.dir, 0o777)
                env = self.prepare(name, state)
                result = self.run_zarev(EXAMPLE_ANSWERS, env=env, prefix=as_unprivileged())
                self.assertEqual(result.stdout, console)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0 if console == DIALOGUE else 1)
                if state == "unreadable":
                    # Left as it was, mode and all; then readable again to
                    # its owner, who may be the program's user too.
                    self.assertEqual(stat.S_IMODE(os.lstat(self.path(name)).st_mode), 0)
                    os.chmod(self.path(name), 0o600)
                self.check_file("zarevn.out", zarevn_out)
                self.check_file("f01", f01)


if __name__ == "__main__":
    harness.main()
