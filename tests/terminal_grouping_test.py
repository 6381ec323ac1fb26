"""Typed answers at a terminal, however the terminal groups their bytes
into reads: one key at a time, pieces ended by Ctrl-D, a line, several
lines, a line and a piece of the next, everything at once; in canonical and
non-canonical mode; with the line ends of the terminal's settings (Enter
sending CR with stty -icrnl eol ^M, the characters of stty eol and eol2).
Every line is an answer, in order: each run leaves the files and the exit
status of the same answers from a pipe.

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

# The terminal's line ends in canonical mode: (the settings, ICRNL cleared,
# EOL, EOL2, the line ends a user types there). With ICRNL cleared the Enter
# key hands over CR, which ends a line only as the EOL character.
AS_SET = ("as set", False, None, None, (b"\n",))
LINE_END_SETTINGS = (
    AS_SET,
    ("stty -icrnl eol ^M", True, b"\r", None, (b"\r",)),
    ("stty eol x", False, b"x", None, (b"\n", b"x")),
    ("stty eol x eol2 ;", False, b"x", b";", (b"\n", b"x", b";")),
)
NO_TERMINAL_SETTINGS_UNDER_NODE = "Node does not tell the program how its terminal is set"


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


def with_line_ends(rng, answers, ends):
    """The answers' lines, each ended by one of the line ends typed at the
    terminal."""
    return [line + rng.choice(ends) for line in answers.split(b"\n")[:-1]]


def with_ctrl_d_pieces(rng, lines):
    """The lines with Ctrl-D in mid-line: each hands over what was typed
    since the line began or since the last Ctrl-D, never nothing (that
    would end the input)."""
    typed = []
    for line in lines:
        text, end = line[:-1], line[-1:]
        cuts = sorted(set(rng.sample(range(1, len(text) + 1), min(len(text), rng.randint(0, 3)))))
        start = 0
        pieces = b""
        for cut in cuts:
            pieces += text[start:cut] + CTRL_D
            start = cut
        typed.append(pieces + text[start:] + end)
    return typed


def split(rng, lines, how):
    """The typed lines as the writes of the test's keyboard."""
    typed = b"".join(lines)
    if how == "one key at a time":
        return [typed[i:i + 1] for i in range(len(typed))]
    if how == "everything at once":
        return [typed]
    if how == "several lines at once":
        writes = []
        while lines:
            count = rng.randint(1, 3)
            writes.append(b"".join(lines[:count]))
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


class TerminalWithLineEnds(harness.Terminal):
    """A terminal whose line ends are set as in LINE_END_SETTINGS."""

    def __init__(self, cwd, settings, **options):
        self.settings = settings
        super().__init__(cwd, **options)

    def prepare_terminal(self):
        super().prepare_terminal()
        _, no_icrnl, eol, eol2, _ = self.settings
        attrs = termios.tcgetattr(0)
        if no_icrnl:
            attrs[0] &= ~termios.ICRNL
        attrs[6][termios.VEOL] = eol or b"\0"
        attrs[6][termios.VEOL2] = eol2 or b"\0"
        termios.tcsetattr(0, termios.TCSANOW, attrs)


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

    def typed(self, writes, canonical, paced, settings=AS_SET):
        """Status and files of the writes typed at a terminal, in a fresh
        directory. Paced: each write is read by the program before the next
        is typed, so that it is a read of its own (or, in canonical mode,
        as many as it holds lines and pieces)."""
        self.renew()
        term = TerminalWithLineEnds(self.dir, settings, canonical=canonical)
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

    def check(self, answers, writes, canonical, paced, settings=AS_SET):
        expected = self.piped(answers)
        self.assertEqual(expected[0], 0)
        self.assertEqual(self.typed(writes, canonical, paced, settings), expected)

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

    @harness.not_under_node(NO_TERMINAL_SETTINGS_UNDER_NODE)
    def test_the_terminal_ends_a_line_where_its_settings_say(self):
        # Enter sending CR at a terminal whose EOL is CR; "1.3x", then "39"
        # and Enter at a terminal whose EOL is x: two answers.
        rows = [
            (LINE_END_SETTINGS[1], harness.EXAMPLE_ANSWERS,
             [harness.EXAMPLE_ANSWERS.replace(b"\n", b"\r")]),
            (LINE_END_SETTINGS[2], b"6\n1\n1.3\n39\n117.6\n", [b"6\n1\n", b"1.3x", b"39\n117.6\n"]),
            (LINE_END_SETTINGS[3], harness.EXAMPLE_ANSWERS, [b"6;1x1.339\n1.086;117.6x"]),
        ]
        for settings, answers, writes in rows:
            with self.subTest(settings=settings[0], writes=writes):
                self.check(answers, writes, canonical=True, paced=True, settings=settings)

    def test_every_grouping_gives_the_answers_of_a_pipe(self):
        rng = random.Random(SEED)
        sets = [harness.EXAMPLE_ANSWERS] + [random_answers(rng) for _ in range(3)]
        # The terminal's own line ends: Node cannot tell them to the program.
        all_settings = (AS_SET,) if harness.NODE else LINE_END_SETTINGS
        cases = []
        for mode in MODES:  # the worked example in every mode and split
            for how in SPLITS:
                cases.append((sets[0], mode, how, rng.random() < 0.5, AS_SET))
        for settings in all_settings[1:]:  # and at every terminal setting
            for mode in MODES[:2]:
                cases.append((sets[0], mode, rng.choice(SPLITS), rng.random() < 0.5, settings))
        for answers in sets[1:]:
            for _ in range(5):
                mode = rng.choice(MODES)
                settings = AS_SET if mode == "non-canonical" else rng.choice(all_settings)
                cases.append((answers, mode, rng.choice(SPLITS), rng.random() < 0.5, settings))
        for answers, mode, how, paced, settings in cases:
            lines = with_line_ends(rng, answers, settings[4])
            typed = with_ctrl_d_pieces(rng, lines) if mode.endswith("pieces") else lines
            writes = split(rng, typed, how)
            with self.subTest(seed=SEED, answers=answers, mode=mode, split=how, paced=paced,
                              settings=settings[0], writes=writes):
                self.check(answers, writes, canonical=mode != "non-canonical", paced=paced,
                           settings=settings)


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
