"""The dialogue at a pseudo-terminal: unbuffered prompts, end of input,
over-long lines and keyboard interrupts."""

import os
import pty
import select
import signal
import subprocess
import termios
import time
import unittest

import harness
from harness import (BANNER, DIALOGUE, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1, P2, P3, P4, P5, report)

KO_05 = report("KO-05 program interrupted from keyboard")
END_OF_FILE = report("IO-09 system file error - end of file")
CTRL_D = b"\x04"
CTRL_C = b"\x03"
CTRL_BACKSLASH = b"\x1c"
CTRL_S = b"\x13"
PROMPTS = [P1, P2, P3, P4, P5]
ANSWERS = [b"6", b"1", b"1.339", b"1.086"]
# Node runs the program on its one thread, which a signal cannot reach
# while it waits in a read or write: Ctrl-C ends Node itself.
NO_INTERRUPT_UNDER_NODE = "no keyboard interrupt reaches the program under Node"


class TerminalDialogue(harness.Workspace):
    def test_each_prompt_is_on_the_screen_before_the_answer(self):
        term, screen = self.answer_until(4)
        term.type(b"117.6\n")
        screen += b"117.6\n"
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen, screen)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def answer_until(self, prompt):
        """Starts the program at a terminal and answers the example's
        questions up to prompt number prompt (counted from 0), which is then
        on the screen. Returns the terminal and the screen so far."""
        term = harness.Terminal(self.dir)
        screen = BANNER
        for index in range(prompt):
            screen += PROMPTS[index]
            term.read_until(screen)
            term.type(ANSWERS[index] + b"\n")
            screen += ANSWERS[index] + b"\n"  # the terminal's echo
        screen += PROMPTS[prompt]
        term.read_until(screen)
        return term, screen

    def test_end_of_input_at_each_prompt(self):
        for stop in range(5):
            with self.subTest(prompt=stop + 1):
                self.renew()
                term, screen = self.answer_until(stop)
                term.type(CTRL_D)
                self.assertEqual(term.finish(), 1)
                self.assertEqual(term.screen, screen + END_OF_FILE)
                self.assertEqual(self.content("f01"), b"")

    def test_line_longer_than_a_record_continues_into_next_read(self):
        # 1500 characters: the first 1024 are one record (the reading of the
        # atomic number) and the rest the record of the next read.
        term = harness.Terminal(self.dir)
        term.read_until(BANNER + P1)
        line = b" " * 1020 + b"6   " + b" " * 470 + b"1,xxxxx"
        self.assertEqual(len(line), 1501)
        term.type(line + b"\n")
        term.read_until(P3)
        term.type(CTRL_D)
        self.assertEqual(term.finish(), 1)
        self.assertEqual(term.screen, BANNER + P1 + line + b"\n" + P2 + P3 + END_OF_FILE)

    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_keyboard_interrupt_at_each_prompt_ends_at_once(self):
        cases = [(stop, CTRL_C) for stop in range(5)] + [(1, CTRL_BACKSLASH), (4, CTRL_BACKSLASH)]
        for stop, key in cases:
            with self.subTest(prompt=stop + 1, key=key):
                self.renew()
                self.put("f01", b"kept\r\n")
                term, screen = self.answer_until(stop)
                term.type(b"12")  # typed but not entered
                time.sleep(0.1)
                term.type(key)
                self.assertEqual(term.finish(timeout=5), 1)
                # The terminal echoes the key; the report follows at once.
                self.assertEqual(term.screen, screen + b"12" + key + KO_05)
                self.assertEqual(self.content("zarevn.out"), b"")
                self.assertEqual(self.content("f01"), b"kept\r\n")

    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_keyboard_interrupt_while_a_write_waits(self):
        # Output stopped with Ctrl-S: the program waits in its write of the
        # next prompt; Ctrl-C abandons that write as it would a read.
        term = harness.Terminal(self.dir)
        term.read_until(BANNER + P1)
        term.type(CTRL_S)
        time.sleep(0.1)
        term.type(b"6\n")
        time.sleep(0.3)
        term.type(CTRL_C)
        self.assertEqual(term.finish(timeout=5), 1)
        self.assertTrue(term.screen.endswith(CTRL_C + KO_05), term.screen[-200:])
        self.assertNotIn(b"IO-09", term.screen)
        self.assertEqual(self.content("f01"), b"")


@harness.native_only("a pseudo-terminal is no console to a program under a launcher")
class TerminalInputPipedOutput(harness.Workspace):
    def test_prompts_reach_the_pipe_before_each_wait(self):
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[3] = (attrs[3] | termios.ICANON) & ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        run = subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=slave, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin"})
        os.close(slave)
        try:
            received = b""
            expected = BANNER
            for prompt, answer in zip(PROMPTS, ANSWERS + [b"117.6"]):
                expected += prompt
                deadline = time.monotonic() + 5
                while received != expected and time.monotonic() < deadline:
                    if select.select([run.stdout], [], [], 0.1)[0]:
                        received += os.read(run.stdout.fileno(), 4096)
                self.assertEqual(received, expected)
                os.write(master, answer + b"\n")
            self.assertEqual(run.wait(timeout=5), 0)
            self.assertEqual(received + run.stdout.read(), DIALOGUE)
        finally:
            run.kill()
            run.wait()
            run.stdout.close()
            run.stderr.close()
            os.close(master)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)


if __name__ == "__main__":
    harness.main()
