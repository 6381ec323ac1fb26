"""The dialogue at a pseudo-terminal: unbuffered prompts, end of input,
over-long lines and keyboard interrupts."""

import signal
import time
import unittest

import harness
from harness import (BANNER, DIALOGUE, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1, P2, P3, P4, P5, report)

KO_05 = report("KO-05 program interrupted from keyboard")
END_OF_FILE = report("IO-09 system file error - end of file")
CTRL_D = b"\x04"
CTRL_C = b"\x03"
CTRL_BACKSLASH = b"\x1c"
PROMPTS = [P1, P2, P3, P4, P5]
ANSWERS = [b"6", b"1", b"1.339", b"1.086"]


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

if __name__ == "__main__":
    harness.main()
