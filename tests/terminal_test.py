"""The dialogue at a pseudo-terminal: unbuffered prompts, end of input,
over-long lines and keyboard interrupts."""

import itertools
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
EXAMPLE_ANSWER_LINES = [answer + b"\n" for answer in ANSWERS + [b"117.6"]]
# Node runs the program on its one thread, which a signal cannot reach
# while it waits in a read or write: Ctrl-C ends Node itself.
NO_INTERRUPT_UNDER_NODE = "no keyboard interrupt reaches the program under Node"


class InheritedSignals(harness.Terminal):
    """The program at a terminal, started with keyboard signals blocked in
    its signal mask, or ignored, as its parent left them."""

    def __init__(self, cwd, blocked, ignored):
        self.blocked = blocked
        self.ignored = ignored
        super().__init__(cwd)

    def prepare_terminal(self):
        super().prepare_terminal()
        for number in self.ignored:
            signal.signal(number, signal.SIG_IGN)
        signal.pthread_sigmask(signal.SIG_SETMASK, self.blocked)


def answer_until(cwd, prompt, term=None):
    """Starts the program at a terminal in cwd (or takes term, started
    there) and answers the example's questions up to prompt number prompt
    (counted from 0), which is then on the screen. Returns the terminal and
    the screen so far."""
    term = term or harness.Terminal(cwd)
    screen = BANNER
    for index in range(prompt):
        screen += PROMPTS[index]
        term.read_until(screen)
        term.type(ANSWERS[index] + b"\n")
        screen += ANSWERS[index] + b"\n"  # the terminal's echo
    screen += PROMPTS[prompt]
    term.read_until(screen)
    return term, screen


class TerminalDialogue(harness.Workspace):
    def test_each_prompt_is_on_the_screen_before_the_answer(self):
        term, screen = answer_until(self.dir, 4)
        term.type(b"117.6\n")
        screen += b"117.6\n"
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen, screen)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def test_end_of_input_at_each_prompt(self):
        for stop in range(5):
            with self.subTest(prompt=stop + 1):
                self.renew()
                term, screen = answer_until(self.dir, stop)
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

    def assertEndsWithInterrupt(self, term, screen, key):
        """The screen is screen, then the report for the key. The terminal
        sends the signal before it echoes the key, so the echo may come
        before the report, after it, or not at all once the program has
        closed the terminal."""
        self.assertIn(term.screen, [screen + key + KO_05, screen + KO_05 + key, screen + KO_05])

    def assertKeyEndsRunAtOnce(self, term, screen, key):
        """With an answer typed but not entered at the prompt on screen,
        key ends the run at once: status 1, the interrupt's report, no file
        written (f01 held "kept")."""
        term.type(b"12")
        screen += b"12"
        term.read_until(screen)
        term.type(key)
        self.assertEqual(term.finish(timeout=5), 1)
        self.assertEndsWithInterrupt(term, screen, key)
        self.assertEqual(self.content("zarevn.out"), b"")
        self.assertEqual(self.content("f01"), b"kept\r\n")

    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_keyboard_interrupt_at_each_prompt_ends_at_once(self):
        cases = [(stop, CTRL_C) for stop in range(5)] + [(1, CTRL_BACKSLASH), (4, CTRL_BACKSLASH)]
        for stop, key in cases:
            with self.subTest(prompt=stop + 1, key=key):
                self.renew()
                self.put("f01", b"kept\r\n")
                term, screen = answer_until(self.dir, stop)
                self.assertKeyEndsRunAtOnce(term, screen, key)

    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_keyboard_interrupt_however_the_signals_were_inherited(self):
        # Each keyboard signal inherited in each state: as the system
        # leaves it, blocked, ignored, or ignored and blocked. A key whose
        # signal was ignored stays without effect and the run completes;
        # any other ends the run at once, a blocked one too.
        states = {"default": (False, False), "blocked": (True, False), "ignored": (False, True),
                  "ignored and blocked": (True, True)}
        keys = {CTRL_C: signal.SIGINT, CTRL_BACKSLASH: signal.SIGQUIT}
        cases = itertools.product(states, states, keys)
        for number, (sigint, sigquit, key) in enumerate(cases):
            with self.subTest(SIGINT=sigint, SIGQUIT=sigquit, key=key):
                self.renew()
                self.put("f01", b"kept\r\n")
                inherited = {signal.SIGINT: states[sigint], signal.SIGQUIT: states[sigquit]}
                blocked = {s for s, (is_blocked, _) in inherited.items() if is_blocked}
                ignored = {s for s, (_, is_ignored) in inherited.items() if is_ignored}
                stop = number % 5
                term, screen = answer_until(self.dir, stop, InheritedSignals(self.dir, blocked, ignored))
                if keys[key] not in ignored:
                    self.assertKeyEndsRunAtOnce(term, screen, key)
                    continue
                # The terminal echoes the key before the answer is typed: the
                # signal was sent and taken as it came.
                term.type(key)
                screen += key
                term.read_until(screen)
                for index in range(stop, 5):
                    term.type(EXAMPLE_ANSWER_LINES[index])
                    screen += EXAMPLE_ANSWER_LINES[index] + (PROMPTS[index + 1] if index < 4 else b"")
                    term.read_until(screen)
                self.assertEqual(term.finish(timeout=5), 0)
                self.assertEqual(term.screen, screen)
                self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
                self.assertEqual(self.content("f01"), EXAMPLE_F01)

    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_keyboard_interrupt_while_a_write_waits(self):
        # Output stopped with Ctrl-S: the program waits in its write of the
        # next prompt; Ctrl-C abandons that write as it would a read. The
        # echo of the answer waits with the output and may be lost with it.
        term = harness.Terminal(self.dir)
        term.read_until(BANNER + P1)
        term.type(CTRL_S + b"6\n")
        harness.wait_until_in_call(term.pid, harness.WRITE_CALLS)
        term.type(CTRL_C)
        self.assertEqual(term.finish(timeout=5), 1)
        for echo in (b"6\n", b""):
            if term.screen.startswith(BANNER + P1 + echo + b"*") or \
               term.screen.startswith(BANNER + P1 + echo + CTRL_C):
                self.assertEndsWithInterrupt(term, BANNER + P1 + echo, CTRL_C)
                break
        else:
            self.fail("screen %r" % term.screen)
        self.assertEqual(self.content("f01"), b"")


    @harness.not_under_node(NO_INTERRUPT_UNDER_NODE)
    def test_interrupt_sent_while_the_terminal_is_stopped(self):
        # Output stopped with Ctrl-S and SIGINT sent from elsewhere (kill),
        # which does not restart the output as the Ctrl-C key does: standard
        # output and standard error are the same stopped terminal, so the
        # run ends at once without a report, and the exit status alone
        # tells.
        self.put("f01", b"kept\r\n")
        term = harness.Terminal(self.dir)
        term.read_until(BANNER + P1)
        term.type(CTRL_S + b"6\n")
        harness.wait_until_in_call(term.pid, harness.WRITE_CALLS)
        os.kill(term.pid, signal.SIGINT)
        self.assertEqual(term.finish(timeout=2), 1)
        self.assertNotIn(b"*ERR*", term.screen)
        self.assertEqual(self.content("zarevn.out"), b"")
        self.assertEqual(self.content("f01"), b"kept\r\n")


class TerminalPieces(harness.Workspace):
    """A terminal may hand a line over in pieces: what was typed before a
    Ctrl-D in mid-line, or each key on its own when the terminal is not in
    canonical mode. An answer is the whole line all the same."""

    def test_ctrl_d_in_mid_line(self):
        # The A-A distance 1.339 in pieces, each Ctrl-D handing over what
        # was typed since the last one.
        cases = [b"1\x04.339\n", b"1.3\x0439\n", b"1.339\x04\n", b"\x04", b"1\x04.\x043\x043\x049\n",
                 b"  1.3\x0439  ,x\n"]
        for typed in cases:
            with self.subTest(typed=typed):
                self.renew()
                term, screen = answer_until(self.dir, 2)
                if typed == b"\x04":  # at the start of a line: the end of the input
                    term.type(typed)
                    self.assertEqual(term.finish(), 1)
                    self.assertEqual(term.screen, screen + END_OF_FILE)
                    continue
                for answer, prompt in ((typed, P4), (b"1.086\n", P5), (b"117.6\n", b"")):
                    term.type(answer)
                    screen += answer.replace(b"\x04", b"") + prompt  # Ctrl-D has no echo
                    term.read_until(screen)
                self.assertEqual(term.finish(), 0)
                self.assertEqual(term.screen, screen)
                self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
                self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def test_piece_then_end_of_input(self):
        # Typed, then Ctrl-D twice: the piece is the answer, and the next
        # question meets the end of the input without waiting.
        term, screen = answer_until(self.dir, 2)
        term.type(b"1.339\x04")
        term.read_until(screen + b"1.339")
        term.type(b"\x04")
        self.assertEqual(term.finish(), 1)
        self.assertEqual(term.screen, screen + b"1.339" + P4 + END_OF_FILE)

    def test_one_key_at_a_time(self):
        term = harness.Terminal(self.dir, canonical=False)
        screen = BANNER
        for prompt, answer in zip(PROMPTS, [b"11", b"22", b"1.339", b"1.086", b"117.6"]):
            screen += prompt
            term.read_until(screen)
            for key in answer + b"\n":
                screen += bytes([key])
                term.type_and_wait_until_read(bytes([key]), screen)
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen, screen)
        f01 = EXAMPLE_F01.replace(b"    6    1", b"   11    1").replace(b"    1    2", b"   22    2")
        self.assertEqual(self.content("f01"), f01)


@harness.native_only("a pseudo-terminal is no console to a program under a launcher")
class TerminalInputPipedOutput(harness.Workspace):
    def test_prompts_reach_the_pipe_before_each_wait(self):
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[3] = (attrs[3] | termios.ICANON) & ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        run = subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=slave, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=harness.program_environment())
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

    def test_prompts_reach_the_terminal_while_answers_come_from_a_pipe(self):
        # Console text to a terminal is not buffered: each whole prompt is on
        # the screen before the program waits for its answer on the pipe.
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        run = subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=subprocess.PIPE, stdout=slave,
                               stderr=slave, env=harness.program_environment())
        os.close(slave)
        try:
            screen = b""
            expected = BANNER
            for prompt, answer in zip(PROMPTS, ANSWERS + [b"117.6"]):
                expected += prompt
                harness.wait_until_in_call(run.pid, harness.READ_CALLS)
                # What the program wrote before it began to wait reaches the
                # screen soon after; a prompt left in a buffer never does.
                deadline = time.monotonic() + 5
                while len(screen) < len(expected) and time.monotonic() < deadline:
                    if select.select([master], [], [], 0.1)[0]:
                        screen += os.read(master, 4096)
                self.assertEqual(screen, expected)
                run.stdin.write(answer + b"\n")
                run.stdin.flush()
            run.stdin.close()
            self.assertEqual(run.wait(timeout=5), 0)
        finally:
            run.kill()
            run.wait()
            os.close(master)
        self.assertEqual(screen, DIALOGUE)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)


if __name__ == "__main__":
    harness.main()
