"""tests/hermetic.py, through which ctest runs every test: a command that
changes a shared device, the temporary directory or a project file fails
with a line that names it and the change; otherwise the command's status
stands. Each change is made where it harms nothing: a device in a private
mount namespace, a temporary directory and a git checkout of the test's
own."""

import os
import re
import shutil
import subprocess
import sys
import unittest

import harness

HERMETIC = os.path.join(harness.SOURCE_DIR, "tests", "hermetic.py")


class Hermetic(harness.Workspace):
    def setUp(self):
        super().setUp()
        # A checkout of its own with hermetic.py at the same place, and a
        # temporary directory of its own.
        self.checkout = self.path("checkout")
        os.makedirs(os.path.join(self.checkout, "tests"))
        shutil.copy(HERMETIC, os.path.join(self.checkout, "tests"))
        with open(os.path.join(self.checkout, "tracked"), "w") as f:
            f.write("tracked\n")
        git = ["git", "-C", self.checkout, "-c", "user.name=t", "-c", "user.email=t@t"]
        for command in (["init", "-q"], ["add", "."], ["commit", "-qm", "first"]):
            subprocess.run(git + command, check=True, capture_output=True)
        self.temporary = self.path("temporary")
        os.mkdir(self.temporary, 0o1777)
        os.chmod(self.temporary, 0o1777)

    def hermetic(self, *command, expect_failure=False, prefix=()):
        arguments = ["--expect-failure"] if expect_failure else []
        return subprocess.run([*prefix, sys.executable, os.path.join(self.checkout, "tests", "hermetic.py"),
                               *arguments, "--", *command],
                              capture_output=True, cwd=self.checkout,
                              env={**os.environ, "TMPDIR": self.temporary})

    def test_changes_fail_by_name(self):
        cases = [
            # command, what the report says changed (a pattern)
            (["sh", "-c", 'chmod 700 "$TMPDIR"'],
             r"\S+/temporary \(the temporary directory\): drwxrwxrwt \d+:\d+ before, drwx------ "),
            (["sh", "-c", "echo more >> tracked"], r"project file tracked: nothing before,  M -rw"),
            (["chmod", "755", "tracked"], r"project file tracked: nothing before,  M -rwxr-xr-x "),
            (["touch", "stray"], r"project file stray: nothing before, \?\? -rw"),
            (["rm", "tracked"], r"project file tracked: nothing before,  D missing after"),
            (["sh", "-c", "mkdir new && touch new/file"], r"project file new/file: nothing before, \?\? -rw"),
        ]
        for command, change in cases:
            with self.subTest(command=command):
                self.renew()
                result = self.hermetic(*command)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(result.stderr.decode(), "hermetic: %s changed the machine: %s"
                                 % (re.escape(" ".join(command)), change))

    def test_a_shared_device_changed(self):
        # A private mount namespace (of a user namespace: no root needed),
        # where /dev/null is a file of the test's own.
        if not shutil.which("unshare"):
            self.skipTest("no unshare")
        stand_in = self.path("null")
        open(stand_in, "w").close()
        script = 'mount --bind "$0" /dev/null && exec "$@"'
        prefix = ["unshare", "--map-root-user", "--mount", "--propagation", "private",
                  "sh", "-c", script, stand_in]
        probe = subprocess.run(prefix + ["true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no private mount namespace here: %r" % probe.stderr)
        for mode, status in (("600", 1), ("666", 0)):
            with self.subTest(mode=mode):
                os.chmod(stand_in, 0o666)
                result = self.hermetic("chmod", mode, "/dev/null", prefix=prefix)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(b"/dev/null: -rw-rw-rw-" in result.stderr, status == 1, result.stderr)

    def test_status_of_a_command_that_changes_nothing(self):
        cases = [
            # command, expecting its failure, status
            (["true"], False, 0),
            (["sh", "-c", "exit 3"], False, 3),
            (["sh", "-c", "kill -TERM $$"], False, 128 + 15),
            (["false"], True, 0),
            (["true"], True, 1),
            (["sh", "-c", "touch \"$TMPDIR/own\" && rm \"$TMPDIR/own\""], False, 0),
        ]
        for command, expect_failure, status in cases:
            with self.subTest(command=command, expect_failure=expect_failure):
                result = self.hermetic(*command, expect_failure=expect_failure)
                self.assertEqual((result.returncode, result.stderr), (status, b""))


if __name__ == "__main__":
    harness.main()
