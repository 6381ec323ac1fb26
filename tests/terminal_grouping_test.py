"""Typed answers at a terminal, however the terminal groups their bytes
into reads: one key at a time, pieces ended by Ctrl-D, a line, several
lines, a line and a piece of the next, everything at once; in canonical and
non-canonical mode. Every line is an answer, in order: each run leaves the
files and the exit status of the same answers from a pipe.

The answers and the splits are drawn from a seed, printed with any failure
(ZAREV_TEST_SEED=N repeats a run)."""

import os
import random
import termios
import time

import harness
from harness import BANNER, P1, P2, P3, report

SEED = int(os.environ.get("ZAREV_TEST_SEED", random.randrange(2**32)))
CTRL_D = b"\x04"
CTRL_Z = b"\x1a"
END_OF_FILE = report("IO-09 system file error - end of file")

# How a terminal hands the typed bytes over. Ctrl-D hands over a piece only
# in canonical mode; in non-canonical mode it would be a character.
MODES = ("canonical", "canonical with Ctrl-D pieces", "non-canonical")
SPLITS = ("one key at a time", "random pieces", "several lines at once",
          "a line and a piece of the next", "everything at once")


def random_answers(rng):
    """A valid answer set as lines: atomic numbers 2 to 93, distances and an
    angle in free form, now and then a rejected value first (the question
    comes again), an empty line, or a second value on the line."""
    def decorated(text):
        return rng.choice([text, " " + text, text + ",", "\t" + text + " 9", text + " /"])

    def real(low, high):
        value = rng.uniform(low, high)
        if rng.random() < 0.25:
            return "%dD-3" % round(value * 1000)
        return "%.*f" % (rng.randint(1, 4), value)

    lines = []
    for _ in range(2):
        if rng.random() < 0.3:
            lines.append(rng.choice(["0", "95", "-1"]))
        lines.append(decorated(str(rng.randint(2, 93))))
    for _ in range(2):
        if rng.random() < 0.2:
            lines.append("")
        lines.append(decorated(real(0.5, 3.0)))
    if rng.random() < 0.3:
        lines.append(rng.choice(["0", "180", "200.5"]))
    lines.append(decorated(real(1.0, 179.0)))
    return b"".join(line.encode() + b"\n" for line in lines)


def with_ctrl_d_pieces(rng, answers):
    """The answers with Ctrl-D in mid-line: each hands over what was typed
    since the line began or since the last Ctrl-D, never nothing (that
    would end the input)."""
    typed = b""
    for line in answers.split(b"\n")[:-1]:
        cuts = sorted(set(rng.sample(range(1, len(line) + 1), min(len(line), rng.randint(0, 3)))))
        start = 0
        for cut in cuts:
            typed += line[start:cut] + CTRL_D
            start = cut
        typed += line[start:] + b"\n"
    return typed


def split(rng, typed, how):
    """The typed bytes as the writes of the test's keyboard."""
    if how == "one key at a time":
        return [typed[i:i + 1] for i in range(len(typed))]
    if how == "everything at once":
        return [typed]
    if how == "several lines at once":
        lines = typed.split(b"\n")[:-1]
        writes = []
        while lines:
            count = rng.randint(1, 3)
            writes.append(b"".join(line + b"\n" for line in lines[:count]))
            lines = lines[count:]
        return writes
    low, high = (1, 8) if how == "random pieces" else (5, 40)
    writes = []
    while typed:
        size = rng.randint(low, high)
        writes.append(typed[:size])
        typed = typed[size:]
    return writes


NO_TERMINAL = "a pseudo-terminal is no console to a Windows program (wine_console_test types ahead there)"


class AnswersHoweverGrouped(harness.Workspace):
    def setUp(self):
        if harness.WINDOWS:
            self.skipTest(NO_TERMINAL)
        super().setUp()

    def piped(self, answers):
        """Status and files of the answers from a pipe, in a fresh directory."""
        self.renew()
        result = self.run_zarev(answers)
        return result.returncode, self.content("zarevn.out"), self.content("f01")

    def typed(self, writes, canonical, paced):
        """Status and files of the writes typed at a terminal, in a fresh
        directory. Paced: each write is read by the program before the next
        is typed, so that it is a read of its own (or, in canonical mode,
        as many as it holds lines and pieces)."""
        self.renew()
        term = harness.Terminal(self.dir, canonical=canonical)
        term.read_until(BANNER + P1)
        self.assertEqual(term.unread_input(), 0)  # finds the terminal while the program runs
        for chunk in writes:
            term.type(chunk)
            if paced:
                deadline = time.monotonic() + 10
                while term.unread_input() > 0:
                    term.read_some(0.002)
                    self.assertLess(time.monotonic(), deadline, "the program does not read %r" % chunk)
        status = term.finish(timeout=20)
        self.assertNotIn(b"*ERR*", term.screen)
        return status, self.content("zarevn.out"), self.content("f01")

    def check(self, answers, writes, canonical, paced):
        expected = self.piped(answers)
        self.assertEqual(expected[0], 0)
        self.assertEqual(self.typed(writes, canonical, paced), expected)

    def test_the_issue_examples(self):
        # Non-canonical: the second answer in two writes, the first holding
        # the end of the first answer too (B is 15, not 5); all five
        # answers pasted at once.
        rows = [
            (b"6\n15\n1.339\n1.086\n117.6\n", [b"6\n1", b"5\n", b"1.339\n1.086\n117.6\n"]),
            (harness.EXAMPLE_ANSWERS, [harness.EXAMPLE_ANSWERS]),
        ]
        for answers, writes in rows:
            with self.subTest(writes=writes):
                self.check(answers, writes, canonical=False, paced=True)
                if answers.startswith(b"6\n15\n"):
                    self.assertIn(b"   15    2   0.00000   0.92893   1.23208", self.content("f01"))

    def test_every_grouping_gives_the_answers_of_a_pipe(self):
        rng = random.Random(SEED)
        sets = [harness.EXAMPLE_ANSWERS] + [random_answers(rng) for _ in range(3)]
        cases = []
        for mode in MODES:  # the worked example in every mode and split
            for how in SPLITS:
                cases.append((sets[0], mode, how, rng.random() < 0.5))
        for answers in sets[1:]:
            for _ in range(5):
                cases.append((answers, rng.choice(MODES), rng.choice(SPLITS), rng.random() < 0.5))
        for answers, mode, how, paced in cases:
            typed = with_ctrl_d_pieces(rng, answers) if mode.endswith("pieces") else answers
            writes = split(rng, typed, how)
            with self.subTest(seed=SEED, answers=answers, mode=mode, split=how, paced=paced,
                              writes=writes):
                self.check(answers, writes, canonical=mode != "non-canonical", paced=paced)


class TerminalWithoutSuspend(harness.Terminal):
    """A terminal whose Ctrl-Z is a key like any other (stty susp undef),
    so that it reaches the program instead of stopping it."""

    def prepare_terminal(self):
        super().prepare_terminal()
        attrs = termios.tcgetattr(0)
        attrs[6][termios.VSUSP] = b"\0"
        termios.tcsetattr(0, termios.TCSANOW, attrs)


class CtrlZWithoutLineEnd(harness.Workspace):
    """A Ctrl-Z ends the input wherever it comes in a line, also when the
    terminal hands it over without a line end (before Ctrl-D, or as a key of
    its own in non-canonical mode): the run ends with the end of file and
    the characters before it are no answer."""

    def setUp(self):
        if harness.WINDOWS:
            self.skipTest(NO_TERMINAL)
        super().setUp()

    def test_at_the_distance_question(self):
        rows = [
            # typed at the A-A question, canonical
            ([CTRL_Z + CTRL_D], True),
            ([b"1.3" + CTRL_Z + CTRL_D], True),
            ([b"1.3", CTRL_Z, CTRL_D], True),
            ([CTRL_Z], False),
            ([b"1.3" + CTRL_Z], False),
            ([b"1", b".3", CTRL_Z], False),
        ]
        for writes, canonical in rows:
            with self.subTest(writes=writes, canonical=canonical):
                self.renew()
                self.put("f01", b"kept\r\n")
                term = TerminalWithoutSuspend(self.dir, canonical=canonical)
                screen = BANNER + P1
                for answer, prompt in ((b"6\n", P2), (b"1\n", P3)):
                    term.read_until(screen)
                    term.type(answer)
                    screen += answer + prompt
                term.read_until(screen)
                for chunk in writes:
                    term.type(chunk)
                self.assertEqual(term.finish(timeout=10), 1)
                # Ctrl-Z is echoed as it is; Ctrl-D has no echo.
                echo = b"".join(writes).replace(CTRL_D, b"")
                self.assertEqual(term.screen, screen + echo + END_OF_FILE)
                self.assertEqual(self.content("zarevn.out"), b"")
                self.assertEqual(self.content("f01"), b"kept\r\n")


if __name__ == "__main__":
    harness.main()
