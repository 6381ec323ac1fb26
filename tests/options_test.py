"""The command line: --help and --version print and exit, anything not
understood is one line on standard error and exit status 2, and neither
touches the directory or standard input. The version and copyright that
--version prints are those of CHANGELOG.md and LICENSE."""

import os
import re
import subprocess
import unittest

import harness
from harness import project_version

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def license_copyright_line():
    """The copyright line of LICENSE, which --version prints too."""
    with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
        lines = [line for line in f.read().split("\n") if line.startswith("Copyright ")]
    return lines[0]


def text(output):
    """Console text with Unix line ends: a Windows program writes its help
    text with CR LF."""
    return output.replace(b"\r\n", b"\n") if harness.LAUNCHER else output


class Informational(harness.Workspace):
    def run_options(self, *args):
        # Answers on standard input must stay unread: the dialogue never starts.
        result = self.run_zarev(b"6\n1\n1.339\n1.086\n117.6\n", args=args)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.files(), [])
        return text(result.stdout)

    def test_version_copyright_and_license(self):
        expected = ("zarev %s\n%s\n"
                    "License MIT <https://opensource.org/licenses/MIT>; there is NO WARRANTY.\n"
                    % (project_version(), license_copyright_line()))
        for option in ("--version", "-V"):
            self.assertEqual(self.run_options(option), expected.encode())

    def test_help_names_the_dialogue_files_options_environment_and_statuses(self):
        help_text = self.run_options("--help")
        self.assertEqual(self.run_options("-h"), help_text)
        self.assertTrue(help_text.startswith(b"Usage: zarev [--xyz FILE] [--svg FILE]\n"), help_text)
        self.assertTrue(help_text.endswith(b"\n") and not help_text.endswith(b"\n\n"))
        for needle in (b"atomic numbers of A and B", b"angle B-A-B", b"zarevn.out", b"f01",
                       b"CR LF", b"--xyz FILE", b"--svg FILE", b"-h, --help", b"-V, --version",
                       b"F01=geometry.txt", b"  0  the run completed", b"  1  the run printed",
                       b"  2  the command line was not understood"):
            self.assertIn(needle, help_text)
        for line in help_text.split(b"\n"):
            self.assertLessEqual(len(line), 79, line)

    def test_help_wins_over_version_and_the_file_options(self):
        help_text = self.run_options("--help")
        self.assertEqual(self.run_options("--version", "--xyz", "m.xyz", "-h"), help_text)
        self.assertEqual(self.run_options("--svg=m.svg", "-V", "--help"), help_text)

    @harness.native_only("/dev/full and a closed handle are Linux cases")
    def test_help_that_cannot_be_written_fails(self):
        with open("/dev/full", "wb") as full:
            result = self.run_zarev(args=["--help"], stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"zarev: cannot write to standard output\n")


class ProjectFiles(unittest.TestCase):
    def test_license_is_mit_held_by_the_developers(self):
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
            license_text = f.read()
        self.assertTrue(license_text.startswith("MIT License\n\n"), license_text[:40])
        self.assertRegex(license_copyright_line(), r"^Copyright \(c\) \d{4} The zarev developers$")
        self.assertIn("Permission is hereby granted, free of charge", license_text)

    def test_changelog_sections_and_the_manual_page_agree(self):
        with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as f:
            sections = re.findall(r"^## (.*)$", f.read(), re.M)
        # What is merged but not yet released gathers at the top.
        if sections[0] == "Unreleased":
            sections = sections[1:]
        self.assertNotIn("Unreleased", sections)
        self.assertRegex(sections[0], r"^\d+\.\d+\.\d+ \u2014 \d{4}-\d{2}-\d{2}$")
        # The manual page names the newest release and its day.
        with open(os.path.join(SOURCE_DIR, "doc", "zarev.1"), encoding="utf-8") as f:
            page = f.read()
        version, day = sections[0].split()[0], sections[0].split()[-1]
        self.assertTrue(page.startswith('.TH ZAREV 1 "%s" "zarev %s" "User Commands"\n'
                                        % (day, version)), page[:80])
        self.assertEqual(set(re.findall(r"zarev (\d+\.\d+\.\d+)", page)), {version})
        # Newest first: every later section names an older version.
        versions = [tuple(map(int, s.split()[0].split("."))) for s in sections]
        self.assertEqual(versions, sorted(set(versions), reverse=True))
        # Each release on a later day than the one before it: a Debian
        # changelog entry must not share its predecessor's date.
        days = [s.split()[-1] for s in sections]
        self.assertEqual(days, sorted(set(days), reverse=True))


class NotUnderstood(harness.Workspace):
    CASES = [
        # arguments, the line on standard error
        (["-x"], "zarev: unknown argument '-x'; see 'zarev --help'"),
        (["answers.txt"], "zarev: unknown argument 'answers.txt'; see 'zarev --help'"),
        (["--HELP"], "zarev: unknown argument '--HELP'; see 'zarev --help'"),
        (["--xyzfile"], "zarev: unknown argument '--xyzfile'; see 'zarev --help'"),
        (["-"], "zarev: unknown argument '-'; see 'zarev --help'"),
        (["--help", "--bogus", "-y"], "zarev: unknown argument '--bogus'; see 'zarev --help'"),
        (["--xyz"], "zarev: option '--xyz' needs a file name; see 'zarev --help'"),
        (["--xyz="], "zarev: option '--xyz' needs a file name; see 'zarev --help'"),
        (["--xyz", ""], "zarev: option '--xyz' needs a file name; see 'zarev --help'"),
        (["--xyz", "a.xyz", "--xyz=b.xyz"], "zarev: option '--xyz' given twice; see 'zarev --help'"),
        (["--xyz", "a.xyz", "extra"], "zarev: unknown argument 'extra'; see 'zarev --help'"),
        (["--svg"], "zarev: option '--svg' needs a file name; see 'zarev --help'"),
        (["--svg="], "zarev: option '--svg' needs a file name; see 'zarev --help'"),
        (["--xyz", "a", "--svg", ""], "zarev: option '--svg' needs a file name; see 'zarev --help'"),
        (["--svg=a.svg", "--xyz=b", "--svg", "c.svg"],
         "zarev: option '--svg' given twice; see 'zarev --help'"),
        (["--svgfile"], "zarev: unknown argument '--svgfile'; see 'zarev --help'"),
        (["--SVG", "a.svg"], "zarev: unknown argument '--SVG'; see 'zarev --help'"),
    ]

    def test_one_line_on_standard_error_and_status_2(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                self.renew()
                result = self.run_zarev(b"6\n1\n1.339\n1.086\n117.6\n", args=args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(text(result.stderr), message.encode() + b"\n")
                self.assertEqual(self.files(), [])


if __name__ == "__main__":
    harness.main()
