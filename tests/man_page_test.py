"""The manual page doc/zarev.1: man formats it without a warning, it has
the sections of a manual page, and what it shows agrees with the program:
the version, copyright and license of --version, the options of --help
and the XYZ file of its example."""

import os
import re
import shutil
import subprocess
import unittest

import harness
from harness import EXAMPLE_ANSWERS

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAN_PAGE = os.path.join(SOURCE_DIR, "doc", "zarev.1")
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS",
            "EXAMPLES", "COPYRIGHT"]

if not shutil.which("man") and os.environ.get("CI"):
    raise SystemExit("man is missing: .ci/run installs man-db")


def rendered():
    """The page as man shows it, and what man said on standard error."""
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", MAN_PAGE],
                            capture_output=True, env=dict(os.environ, MANWIDTH="80"))
    return result.returncode, result.stdout.decode(), result.stderr.decode()


@unittest.skipUnless(shutil.which("man"), "man is not installed (Debian: man-db)")
class Rendering(unittest.TestCase):
    def test_no_warning_and_every_section_in_order(self):
        status, page, warnings = rendered()
        self.assertEqual(status, 0)
        self.assertEqual(warnings, "")
        headings = [line for line in page.split("\n") if re.fullmatch(r"[A-Z][A-Z ]+", line)]
        self.assertEqual([h for h in headings if h in SECTIONS], SECTIONS)


class AgreesWithTheProgram(harness.Workspace):
    def source(self):
        with open(MAN_PAGE) as f:
            return f.read()

    def test_version_copyright_and_license(self):
        version, copyright_line, license_line = (
            self.run_zarev(args=["--version"]).stdout.decode().replace("\r\n", "\n").split("\n")[:3])
        self.assertRegex(version, r"^zarev \d+\.\d+\.\d+$")
        self.assertIn('"%s"' % version, self.source().split("\n")[0])  # .TH
        self.assertIn("\n.BR \"%s\" ,\n" % version, self.source())
        copyright_section = self.source().split(".SH COPYRIGHT\n")[1]
        self.assertEqual(copyright_section, "%s\n.br\n%s\n" % (copyright_line, license_line))

    def test_every_option_of_the_help_text(self):
        help_text = self.run_zarev(args=["--help"]).stdout.decode()
        options = re.findall(r"^  (-\w), (--\w+)|^  (--\w+) ", help_text, re.M)
        self.assertEqual(len(options), 4)
        options_section = self.source().split(".SH OPTIONS")[1].split(".SH ")[0]
        for short, long_, alone in options:
            for name in filter(None, (short, long_, alone)):
                self.assertIn(name.replace("-", "\\-"), options_section)

    def test_example_file_is_what_the_program_writes(self):
        page = self.source()
        example = page.split("$ cat ethylene.xyz\n")[1].split("\n.fi\n")[0]
        expected = example.replace("\\-", "-").replace("\n", "\r\n") + "\r\n"
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--xyz", "ethylene.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("ethylene.xyz").decode(), expected)


if __name__ == "__main__":
    harness.main()
