"""The bash completion doc/zarev.bash: sourced into bash and asked, as bash
asks it, for the completions of a command line: the options of --help, and
file names after --xyz in all its spellings."""

import os
import re
import shutil
import subprocess
import unittest

import harness

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMPLETION = os.path.join(SOURCE_DIR, "doc", "zarev.bash")

# Sources the completion, splits the line as readline does (bash's default
# COMP_WORDBREAKS, or another one from the environment), calls the function
# that `complete -p zarev` names and prints the completions, one a line.
ASK = r'''
source "$1" || exit 3
line=$2
[[ -n ${WORDBREAKS+set} ]] && COMP_WORDBREAKS=$WORDBREAKS
COMP_WORDS=()
word=
for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == ' ' ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word=
    elif [[ $c != '"' && $c != "'" && $COMP_WORDBREAKS == *"$c"* ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        COMP_WORDS+=("$c")
        word=
    else
        word+=$c
    fi
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
registered=$(complete -p zarev) || exit 4
[[ $registered =~ -F\ ([^ ]+)\ zarev$ ]] || exit 5
"${BASH_REMATCH[1]}" zarev "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


def completions(script, line, cwd, word_breaks=None):
    """What the completion in script offers for line, with the cursor at its
    end, sorted; bash's own sorting of what it shows is not part of it."""
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    if word_breaks is not None:
        environment["WORDBREAKS"] = word_breaks
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", ASK, "ask", script, line],
                            capture_output=True, cwd=cwd, env=environment)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("completion of %r failed (%d): %s" % (
            line, result.returncode, result.stderr.decode(errors="replace")))
    return sorted(filter(None, result.stdout.decode().split("\n")))


def help_options(help_text):
    """The long options that --help lists."""
    return sorted(set(re.findall(r"^ {2}(?:-\w, )?(--[\w-]+)", help_text, re.M)))


def tab_at_an_interactive_bash(test, directory, script, path):
    """Sources script in an interactive bash at a terminal in directory,
    which holds ethylene.xyz, and presses Tab: readline itself calls the
    completion, which completes the option, then the file name, in place
    with a blank after it, as bash does for a file."""
    terminal = harness.Terminal(directory, ["bash", "--norc", "--noprofile", "-i"], {
        "PATH": path, "HOME": directory, "TERM": "dumb", "PS1": "$ ", "INPUTRC": "/dev/null"})
    terminal.type(b"source '%s'; echo 'sourced'\n" % script.encode())
    terminal.read_until(b"sourced\n$ ")
    terminal.type(b"zarev --xy\t")
    terminal.read_until(b"zarev --xyz ")
    terminal.type(b"eth\t")
    terminal.read_until(b"zarev --xyz ethylene.xyz ")
    terminal.type(b"\x15exit\n")
    test.assertEqual(terminal.finish(), 0)


@unittest.skipUnless(shutil.which("bash"), "bash is not installed")
class Completion(harness.Workspace):
    def setUp(self):
        super().setUp()
        for name in ("ethylene.xyz", "answers.txt", "with blank.xyz"):
            self.put(name, b"")
        os.mkdir(self.path("out"))

    def test_completes_the_options_of_the_help_text(self):
        help_text = self.run_zarev(args=["--help"]).stdout.decode().replace("\r\n", "\n")
        options = help_options(help_text)
        self.assertIn("--xyz", options)  # the listing was read
        for line in ("zarev --", "zarev ", "zarev -", "zarev --xyz m.xyz --"):
            with self.subTest(line=line):
                self.assertEqual(completions(COMPLETION, line, self.dir), options)

    def test_completions(self):
        files = ["answers.txt", "ethylene.xyz", "out", "with blank.xyz"]
        cases = [
            # line, what is offered
            ("zarev --v", ["--version"]),
            ("zarev --x", ["--xyz"]),
            ("zarev --help --h", ["--help"]),
            ("zarev --bogus", []),
            ("zarev ans", []),  # zarev takes no operand
            ("zarev --xyz ", files),
            ("zarev --xyz e", ["ethylene.xyz"]),
            ("zarev --xyz w", ["with blank.xyz"]),
            ("zarev --xyz --", []),  # a file name, though it looks like an option
            ("zarev --xyz=", files),
            ("zarev --xyz=e", ["ethylene.xyz"]),
            ("zarev --help=", []),
            ("zarev --s", ["--svg"]),
            ("zarev --svg ", files),
            ("zarev --xyz m.xyz --svg=e", ["ethylene.xyz"]),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(completions(COMPLETION, line, self.dir), expected)

    def test_tab_at_an_interactive_bash(self):
        tab_at_an_interactive_bash(self, self.dir, COMPLETION, os.environ.get("PATH", "/usr/bin:/bin"))

    def test_value_after_equals_sign_when_it_does_not_break_words(self):
        # Without "=" in COMP_WORDBREAKS, --xyz=e is one word, and so is
        # each completion.
        breaks = " \t\n\"'><;|&(:"
        self.assertEqual(completions(COMPLETION, "zarev --xyz=e", self.dir, breaks),
                         ["--xyz=ethylene.xyz"])
        self.assertEqual(completions(COMPLETION, "zarev --xyz=", self.dir, breaks),
                         ["--xyz=answers.txt", "--xyz=ethylene.xyz", "--xyz=out",
                          "--xyz=with blank.xyz"])


if __name__ == "__main__":
    harness.main()
