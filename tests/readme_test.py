"""The README's examples, run as a newcomer types them: each ```console
block holds commands after "$ " and, under each, what the terminal shows;
each ```sh block is a script shown without its output, which must show
none. Every command runs at a pseudo-terminal in a fresh directory per
section (the blocks of one section share it, in order), with the built
program on PATH as `zarev`; where the program reads the terminal, an
answer shown after a question's "? " is typed when the question is asked. A command whose tool is not installed
is skipped, saying which."""

import os
import re
import shutil
import struct
import sys
import termios
import fcntl
import unittest

import harness

README = os.path.join(harness.SOURCE_DIR, "README.md")
QUESTION = b"? "


def sections(text):
    """[(heading, [(kind, body)])] for each heading with runnable blocks."""
    found, heading = [], None
    # Other fenced blocks are matched too, so that their lines are not
    # taken for headings.
    for match in re.finditer(r"^(#+ [^\n]*)$|^```([^\n]*)\n(.*?)^```$", text, re.M | re.S):
        if match.group(1):
            heading = match.group(1)
            found.append((heading, []))
        elif match.group(2) in ("console", "sh"):
            found[-1][1].append((match.group(2), match.group(3)))
    return [(h, blocks) for h, blocks in found if blocks]


def commands(kind, body):
    """[(command, expected screen)] of a block."""
    if kind == "sh":
        return [(body, "")]
    steps = []
    for line in body.splitlines(keepends=True):
        if line.startswith("$ "):
            steps.append([line[2:].rstrip("\n"), ""])
        else:
            steps[-1][1] += line
    return [tuple(step) for step in steps]


def typed_answers(command, expected):
    """The answers the screen shows after its questions, when the command
    is the program reading the terminal (not a pipe or a file)."""
    if not command.startswith("zarev") or "<" in command:
        return []
    return [line.split("? ")[-1] for line in expected.splitlines() if "? " in line]


class ReadmeExamples(harness.Workspace):
    def at_terminal(self, command, answers):
        """Runs command at a terminal of 80 columns, typing each answer when
        its question is asked; returns the screen as the eye sees it (CR LF
        and LF alike as LF, tabs as blanks to the next stop of eight) and
        the exit status."""
        environment = {"PATH": os.path.dirname(harness.ZAREV) + ":/usr/bin:/bin",
                       "HOME": self.dir, "LC_ALL": "C", "TERM": "dumb"}
        terminal = harness.Terminal(self.dir, ["/bin/bash", "--norc", "--noprofile", "-c", command],
                                    environment)
        fcntl.ioctl(terminal.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        for asked, answer in enumerate(answers, 1):
            while not (terminal.shown().count(QUESTION) >= asked and terminal.shown().endswith(QUESTION)):
                if not terminal.read_some(10):
                    raise AssertionError("no question %d: %r" % (asked, terminal.shown()[-300:]))
            terminal.type(answer.encode() + b"\n")
        status = terminal.finish()
        shown = terminal.shown().replace(b"\r", b"").decode()
        return "\n".join(line.expandtabs() for line in shown.split("\n")), status

    @harness.native_only("the README's examples run the native program as `zarev`")
    def test_every_example_shows_what_the_readme_says(self):
        with open(README, encoding="utf-8") as f:
            found = sections(f.read())
        self.assertGreaterEqual(sum(len(blocks) for _, blocks in found), 5, "runnable blocks")
        for heading, blocks in found:
            self.renew()
            for kind, body in blocks:
                for command, expected in commands(kind, body):
                    with self.subTest(section=heading, command=command):
                        tool = command.split()[0]
                        if tool not in ("for", "printf") and not shutil.which(tool) and tool != "zarev":
                            self.skipTest("%s is not installed" % tool)
                        shown, status = self.at_terminal(command, typed_answers(command, expected))
                        self.assertEqual(shown, expected)
                        self.assertEqual(status, 0)

    def test_no_example_names_the_program_otherwise(self):
        """One name for the program: commands call it `zarev`, never by a
        path that only some readers have."""
        with open(README, encoding="utf-8") as f:
            text = f.read()
        for heading, blocks in sections(text):
            for kind, body in blocks:
                for command, _ in commands(kind, body):
                    self.assertNotRegex(command, r"[./]zarev\b", heading)


if __name__ == "__main__":
    harness.main()
