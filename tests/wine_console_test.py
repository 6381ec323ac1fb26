"""The Windows program at a console under Wine. Wine turns a pseudo-terminal
into a Windows console: the program finds a character device, reads typed
lines in console line mode (CR LF line ends) and gets Ctrl-C as a console
control event. Wine draws the console with terminal control sequences, so
the screen is compared as the text it shows."""

import os
import re
import termios
import time
import tty

import harness
from harness import EXAMPLE_F01, EXAMPLE_ZAREVN_OUT

CONTROL_SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")
PROMPT_ENDS = [b"of Central Atom A, Z = ? ", b"of Terminal Atom B, Z = ? ", b"A - A = ? ", b"A - B = ? ",
               b"B-A-B = ? "]
ENTER = b"\r"
CTRL_C = b"\x03"


class WineConsole(harness.Terminal):
    """The program under the launcher at a pseudo-terminal."""

    def __init__(self, cwd, program=None):
        environment = harness.program_environment(os.environ.get("PATH", "/usr/bin:/bin"))
        super().__init__(cwd, harness.LAUNCHER + (program or [harness.ZAREV]), environment)

    def prepare_terminal(self):
        # Raw from the start, as Wine's console sets the terminal: it edits
        # and echoes the lines itself, and keys typed before it takes the
        # terminal must reach it unchanged. Ctrl-C stays a signal, which
        # Wine turns into the console control event.
        tty.setraw(0)
        attributes = termios.tcgetattr(0)
        attributes[3] |= termios.ISIG
        termios.tcsetattr(0, termios.TCSANOW, attributes)

    def read_until(self, tail, timeout=30):
        """Wine's console can take many seconds to take its first keys on a
        loaded machine; the program's own terminal tests wait 10 s."""
        super().read_until(tail, timeout)

    def shown(self):
        """The screen as text: a move of the cursor to the right as blanks,
        other control sequences and CRs left out."""
        def blanks(match):
            if match.group(2) != b"C":
                return b""
            return b" " * int(match.group(1) or b"1")
        return CONTROL_SEQUENCE.sub(blanks, self.screen).replace(b"\r", b"")


class ConsoleDialogue(harness.Workspace):
    def setUp(self):
        if not (harness.LAUNCHER and harness.WINDOWS):
            self.skipTest("only Wine makes a Windows console of a terminal")
        super().setUp()

    def answer_prompts(self, console, answers):
        for prompt_end, answer in zip(PROMPT_ENDS, answers):
            console.read_until(prompt_end)
            console.type(answer + ENTER)

    def test_complete_dialogue(self):
        console = WineConsole(self.dir)
        self.answer_prompts(console, [b"6", b"1", b"1.339", b"1.086", b"117.6"])
        self.assertEqual(console.finish(timeout=60), 0)
        self.assertNotIn(b"*ERR*", console.shown())
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def test_answers_typed_ahead(self):
        # All five answers in one go, before the program asks for the
        # second: every line is an answer, in order.
        console = WineConsole(self.dir)
        console.read_until(PROMPT_ENDS[0])
        console.type(b"6" + ENTER + b"15" + ENTER + b"1.339" + ENTER + b"1.086" + ENTER + b"117.6" + ENTER)
        self.assertEqual(console.finish(timeout=60), 0)
        self.assertNotIn(b"*ERR*", console.shown())
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01.replace(b"    1    2", b"   15    2"))

    def test_rejected_and_malformed_answers(self):
        # A rejected number brings the box and the prompt again; a malformed
        # one ends the run with its report on the next line.
        console = WineConsole(self.dir)
        self.answer_prompts(console, [b"95"])
        console.read_until(b"*** Error *** Atomic Number(Z) (1 < Z < 94) ***\n"
                           b"     ***********************************************\n\n\n"
                           b"   Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? ")
        console.type(b"abc" + ENTER)
        self.assertEqual(console.finish(timeout=60), 1)
        self.assertTrue(console.shown().endswith(b"Z = ? abc\n*ERR* IO-07 bad character in input field\n"),
                        console.shown()[-200:])
        self.assertEqual(self.content("f01"), b"")

    def test_ctrl_c_at_a_prompt(self):
        # The control handler takes the event, so the process lives on and
        # ends the run with its report once the waiting read is over. Wine's
        # console may end that read at once or only with the next line, and
        # redraws the line as it likes: the report is looked for in the text
        # without its line breaks.
        self.put("f01", b"kept\r\n")
        console = WineConsole(self.dir)
        self.answer_prompts(console, [b"6"])
        console.read_until(PROMPT_ENDS[1])
        console.type(CTRL_C)
        time.sleep(1)
        console.type(b"1" + ENTER)
        self.assertEqual(console.finish(timeout=60), 1)
        flat = console.shown().replace(b"\n", b"")
        self.assertTrue(flat.endswith(b"*ERR* KO-05 program interrupted from keyboard"), flat[-200:])
        self.assertEqual(self.content("zarevn.out"), b"")
        self.assertEqual(self.content("f01"), b"kept\r\n")

    def test_ctrl_c_while_a_write_waits_on_a_pipe(self):
        # Standard output is a pipe of Windows' own that nobody reads
        # (unread_pipe.exe, built beside the program, starts it on one), so
        # the first write of console text waits. One Ctrl-C ends that wait:
        # the report goes to the console, standard error, the text that
        # waited is not delivered, and the files are not touched.
        helper = os.path.join(os.path.dirname(os.path.abspath(harness.ZAREV)), "unread_pipe.exe")
        if not os.path.exists(helper):
            self.skipTest("unread_pipe.exe is built with the Windows program (make windows)")
        self.put("f01", b"kept\r\n")
        program = "Z:" + os.path.abspath(harness.ZAREV).replace("/", "\\")
        console = WineConsole(self.dir, [helper, program])
        console.read_until(b"[the write waits]\n")
        console.type(CTRL_C)
        self.assertEqual(console.finish(timeout=60), 1)
        flat = console.shown().replace(b"\n", b"")
        self.assertTrue(flat.endswith(b"[the write waits]*ERR* KO-05 program interrupted from keyboard"
                                      b"[pipe: 0 bytes]"), flat[-200:])
        self.assertEqual(self.content("zarevn.out"), b"")
        self.assertEqual(self.content("f01"), b"kept\r\n")


if __name__ == "__main__":
    harness.main()
