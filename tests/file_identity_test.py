"""What makes two names one file: a file held by a run stays held whatever
that run refused meanwhile; devices are no files to hold, so any number of
outputs may share one; and files are told apart by their file system and
their number on it together, never by the number alone."""

import os
import subprocess

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_XYZ, EXAMPLE_ZAREVN_OUT, report

PERMISSION_DENIED = report("IO-09 system file error - Permission denied")
OLD = b"old content\r\n" * 3
OUTPUTS = {"zarevn.out": EXAMPLE_ZAREVN_OUT, "f01": EXAMPLE_F01}
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def full_pipe():
    """A pipe whose buffer is full: a write to it waits until its read end
    is read. Returns both ends."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"=" * 65536)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


def read_to_end(descriptor):
    data = b""
    while chunk := os.read(descriptor, 65536):
        data += chunk
    return data


@harness.native_only("runs side by side are tried on the native program")
class HeldAfterARefusal(harness.Workspace):
    """A run that refuses a second name for one of its files still holds
    that file, and every other, until it ends: its refusal closes only what
    it opened for the second name. The run is held up while it writes its
    report to a full pipe, and meanwhile another run asks for each of its
    files in turn."""

    CASES = [
        # how the first run names one file twice: environment, arguments,
        # links made beforehand (target, link)
        ("F01 names zarevn.out", {"F01": "zarevn.out"}, (), []),
        ("ZAREVN.OUT names f01", {"ZAREVN.OUT": "f01"}, (), []),
        ("f01 a symbolic link to zarevn.out", {}, (), [("symlink", "zarevn.out", "f01")]),
        ("f01 a hard link to zarevn.out", {}, (), [("link", "zarevn.out", "f01")]),
        ("--xyz names zarevn.out", {}, ("--xyz", "zarevn.out"), []),
        ("--svg names f01 by a path", {}, ("--svg", "./f01"), []),
        ("--svg names the file of --xyz", {}, ("--xyz", "mol.xyz", "--svg", "mol.xyz"), []),
    ]

    def test_every_held_file_stays_held(self):
        for name, environment, args, links in self.CASES:
            with self.subTest(name):
                self.renew()
                for held in ("zarevn.out", "f01", "mol.xyz"):
                    self.put(held, OLD)
                for kind, target, link in links:
                    os.remove(self.path(link))
                    getattr(os, kind)(self.path(target), self.path(link))
                read_end, write_end = full_pipe()
                first = subprocess.Popen([harness.ZAREV, *args], cwd=self.dir, stdin=subprocess.PIPE,
                                         stdout=write_end, stderr=subprocess.PIPE,
                                         env={**harness.program_environment(), **environment})
                os.close(write_end)
                try:
                    harness.wait_until_in_call(first.pid, harness.WRITE_CALLS)
                    held = [f for f in ("zarevn.out", "f01", "mol.xyz")
                            if os.path.realpath(self.path(f)) in self.open_files(first.pid)]
                    self.assertTrue(held)
                    for asked in held:
                        # A second run asks for that file alone; its other
                        # file goes to a name nobody holds.
                        other = {"zarevn.out": "F01", "f01": "ZAREVN.OUT", "mol.xyz": "F01"}[asked]
                        env = {other: "free.txt"}
                        if asked == "mol.xyz":
                            env = {"F01": "free1.txt", "ZAREVN.OUT": "free2.txt"}
                        second = self.run_zarev(EXAMPLE_ANSWERS, env=env,
                                                args=("--xyz", asked) if asked == "mol.xyz" else ())
                        self.assertEqual((second.stdout, second.returncode), (PERMISSION_DENIED, 1),
                                         "a second run got %s" % asked)
                    first.stdin.close()
                    console = read_to_end(read_end)
                    self.assertEqual(first.wait(timeout=10), 1)
                finally:
                    os.close(read_end)
                    first.kill()
                    first.wait()
                    first.stderr.close()
                self.assertEqual(console.lstrip(b"="), PERMISSION_DENIED)
                for f in ("zarevn.out", "f01", "mol.xyz"):
                    self.assertEqual(self.content(f), OLD, f)

    @staticmethod
    def open_files(pid):
        directory = "/proc/%d/fd" % pid
        return {os.readlink(os.path.join(directory, fd)) for fd in os.listdir(directory)}


@harness.native_only("the devices are those of the native system")
class OutputsOnOneDevice(harness.Workspace):
    """A device holds no content to protect: any number of outputs, and
    the console, may go to one device, under any of its names."""

    CASES = [
        # environment, arguments, standard output
        ({"ZAREVN.OUT": "/dev/null", "F01": "/dev/null"}, (), None),
        ({"ZAREVN.OUT": "/dev/null", "F01": "/dev/null"}, ("--xyz", "/dev/null", "--svg", "/dev/null"),
         None),
        ({"ZAREVN.OUT": "/dev/null", "F01": "null-link"}, ("--xyz", "/dev/../dev/null"), None),
        ({"ZAREVN.OUT": "/dev/null", "F01": "/dev/null"}, ("--svg", "/dev/null"), "/dev/null"),
        ({"ZAREVN.OUT": "/dev/zero", "F01": "/dev/zero"}, ("--xyz", "/dev/zero"), None),
        ({"F01": "/dev/null"}, (), "/dev/null"),
    ]

    def test_cases(self):
        for environment, args, console in self.CASES:
            with self.subTest(env=environment, args=args, console=console):
                self.renew()
                os.symlink("/dev/null", self.path("null-link"))
                if console is None:
                    result = self.run_zarev(EXAMPLE_ANSWERS, env=environment, args=args)
                else:
                    with open(console, "wb") as stdout:
                        result = self.run_zarev(EXAMPLE_ANSWERS, env=environment, args=args,
                                                stdout=stdout)
                self.assertEqual(result.stdout, DIALOGUE if console is None else None)
                self.assertEqual((result.stderr, result.returncode), (b"", 0))
                written = {name: content for name, content in OUTPUTS.items()
                           if name.upper() not in environment}
                self.assertEqual(self.files(), sorted(["null-link", *written]))
                for name, content in written.items():
                    self.assertEqual(self.content(name), content)


@harness.native_only("mounts are made for the native program")
class SameNumberOnTwoFileSystems(harness.Workspace):
    """Each output on a file system of its own, every file with the same
    number on its file system: four files, not one."""

    def test_each_output_on_its_own_file_system(self):
        namespace = harness.mount_namespace(self)
        with open(os.path.join(SOURCE_DIR, "doc", "ethylene.svg"), "rb") as f:
            expected = {"a/zarevn.out": EXAMPLE_ZAREVN_OUT, "b/f01": EXAMPLE_F01,
                        "c/mol.xyz": EXAMPLE_XYZ, "d/mol.svg": f.read()}
        # In a mount namespace of its own, a fresh tmpfs on each of a to d;
        # after the run, each file's number, then the files copied out. (A
        # shell drops ZAREVN.OUT from the environment: env sets it.)
        script = """
            for d in a b c d; do mount -t tmpfs none $d || exit 99; done
            [ -n "$ZAREV_OLD" ] && for f in a/zarevn.out b/f01 c/mol.xyz d/mol.svg; do
                printf %s "$ZAREV_OLD" > $f; done
            env ZAREVN.OUT=a/zarevn.out F01=b/f01 "$0" --xyz c/mol.xyz --svg d/mol.svg
            status=$?
            stat -c %i a/zarevn.out b/f01 c/mol.xyz d/mol.svg > out/numbers
            for f in a/zarevn.out b/f01 c/mol.xyz d/mol.svg; do cp $f out/${f%%/*}; done
            exit $status"""
        for old in ("", "old content\n" * 1000):
            with self.subTest(old=bool(old)):
                self.renew()
                for d in ("a", "b", "c", "d", "out"):
                    os.mkdir(self.path(d))
                result = self.run_zarev(
                    EXAMPLE_ANSWERS, env={"ZAREV_OLD": old},
                    prefix=(*namespace, "/bin/sh", "-c", script))
                if result.returncode == 99:
                    self.skipTest("no tmpfs can be mounted here: %r" % result.stderr)
                with open(self.path("out/numbers")) as f:
                    numbers = set(f.read().split())
                if len(numbers) != 1:
                    self.skipTest("this system numbers the files of fresh tmpfs mounts apart: %s" % numbers)
                self.assertEqual((result.stdout, result.stderr, result.returncode), (DIALOGUE, b"", 0))
                for name, content in expected.items():
                    self.assertEqual(self.content("out/" + name.split("/")[0]), content, name)


if __name__ == "__main__":
    harness.main()
