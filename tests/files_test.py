"""The two output files: their exact bytes, replacement of old content,
redirection by environment variables, and every way of failing to write
them."""

import itertools
import os
import resource
import shlex
import signal
import subprocess
import unittest

import harness
from harness import (BANNER, DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, F01_HEADER,
                     F01_TEMPLATE, P1, lines, report)

NOBODY = 65534


def as_unprivileged():
    """Command prefix that runs the program as a user who cannot write a
    read-only file (root can write nearly anything). Under Wine the mode
    0444 alone is the read-only attribute, for root too."""
    if os.geteuid() != 0 or harness.WINDOWS:
        return ()
    return ("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups")


def read_only_mount_unusable():
    """Why a read-only bind mount cannot be tried here, or None."""
    if harness.WINDOWS or harness.NODE:
        return "a mount is made for the native program"
    if os.geteuid() != 0:
        return "a bind mount needs root"
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        return "no mount namespace can be made here"
    return None


def named_file(args, option):
    """The file that option names on the command line args, or None."""
    for index, argument in enumerate(args):
        if argument == option:
            return args[index + 1]
        if argument.startswith(option + "="):
            return argument[len(option) + 1:]
    return None


class Replacement(harness.Workspace):
    def test_longer_old_files_are_replaced(self):
        self.put("zarevn.out", b"x" * 100000)
        self.put("f01", b"old line\n" * 5000)
        result = self.run_zarev(EXAMPLE_ANSWERS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def test_second_run_leaves_only_its_own_content(self):
        self.run_zarev(b"6\n1\n1e308\n1.086\n117.6\n")
        result = self.run_zarev(EXAMPLE_ANSWERS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)


class ExtremeValues(harness.Workspace):
    def test_huge_distance_gives_infinities(self):
        # 1e308 angstrom overflows to infinity in bohr; the run completes.
        result = self.run_zarev(b"6\n1\n1e308\n1.086\n117.6\n")
        self.assertEqual(result.stdout, DIALOGUE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("zarevn.out"), lines(
            "    8",
            "    1    1    1    1    1    1    1    1",
            "    1    1    1    1    1    1    1    1",
            "    0.0000000000D+00    0.0000000000D+00                 inf    1",
            "    0.0000000000D+00    0.0000000000D+00                -inf    1",
            "    0.0000000000D+00    0.1755415052D+01                 inf    2",
            "    0.0000000000D+00   -0.1755415052D+01                 inf    2",
            "    0.0000000000D+00    0.1755415052D+01                -inf    2",
            "    0.0000000000D+00   -0.1755415052D+01                -inf    2"))
        self.assertEqual(self.content("f01"), F01_HEADER + lines(
            "    6    1   0.00000   0.00000**********",
            "    6    1   0.00000   0.00000**********",
            "    1    2   0.00000   0.92893**********",
            "    1    2   0.00000  -0.92893**********",
            "    1    2   0.00000   0.92893**********",
            "    1    2   0.00000  -0.92893**********") + F01_TEMPLATE)

    def test_zero_distances_and_94(self):
        # Negative zeros are written like zeros; 94 fits its field.
        result = self.run_zarev(b"94\n94\n0\n0\n90\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("f01"), F01_HEADER + lines(
            "   94    1   0.00000   0.00000   0.00000",
            "   94    1   0.00000   0.00000   0.00000",
            "   94    2   0.00000   0.00000   0.00000",
            "   94    2   0.00000   0.00000   0.00000",
            "   94    2   0.00000   0.00000   0.00000",
            "   94    2   0.00000   0.00000   0.00000") + F01_TEMPLATE)
        atom_lines = self.content("zarevn.out").split(b"\r\n")[3:9]
        self.assertEqual(atom_lines, [b"    0.0000000000D+00    0.0000000000D+00    0.0000000000D+00    %d"
                                      % neq for neq in (1, 1, 2, 2, 2, 2)])


class Redirection(harness.Workspace):
    CASES = [
        # environment, file written instead of "f01" / "zarevn.out"
        ({"F01": "geometry.txt"}, "geometry.txt", "f01"),
        ({"f01": "geometry.txt"}, "geometry.txt", "f01"),
        ({"ZAREVN.OUT": "bohr.dat"}, "bohr.dat", "zarevn.out"),
        ({"Zarevn.Out": "bohr.dat"}, "bohr.dat", "zarevn.out"),
    ]

    def test_environment_variable_names_the_file(self):
        for env, written, replaced in self.CASES:
            with self.subTest(env=env):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = EXAMPLE_F01 if replaced == "f01" else EXAMPLE_ZAREVN_OUT
                self.assertEqual(self.content(written), expected)
                self.assertNotIn(replaced, self.files())


class ConnectionFailures(harness.Workspace):
    def test_directory_named_f01(self):
        os.mkdir(self.path("f01"))
        self.put("zarevn.out", b"kept\r\n")
        result = self.run_zarev(EXAMPLE_ANSWERS)
        self.assertEqual(result.stdout, report("IO-09 system file error - Permission denied"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.content("zarevn.out"), b"kept\r\n")

    def test_directory_named_f01_missing_zarevn_out_created_empty(self):
        os.mkdir(self.path("f01"))
        result = self.run_zarev(EXAMPLE_ANSWERS)
        self.assertEqual(result.stdout, report("IO-09 system file error - Permission denied"))
        self.assertEqual(self.content("zarevn.out"), b"")

    def test_redirected_name_too_long(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, env={"f01": "x" * 300})
        self.assertEqual(result.stdout, report("IO-09 system file error - Invalid argument"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.files(), ["zarevn.out"])

    def test_missing_directory_in_redirected_path(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, env={"f01": "no/such/dir/f01"})
        self.assertEqual(result.stdout, report("IO-09 system file error - No such file or directory"))
        self.assertEqual(result.returncode, 1)


class ReadOnlyFiles(harness.Workspace):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o777)

    def test_read_only_file(self):
        # Every output the run will write is connected before the banner,
        # in the order zarevn.out, f01, the XYZ file, the drawing. A file an
        # option names that is read-only (its mode to an ordinary user, or
        # a read-only mount) ends the run there, and is left as it was; the
        # others keep their old content, and a missing one connected before
        # it is created empty, one after it is not. zarevn.out and f01
        # connect for reading when read-only: the dialogue runs to its end,
        # and the first write to the read-only file fails, after zarevn.out
        # was written when f01 is the read-only one.
        cases = [
            # the read-only output, the command line, the other outputs present
            ("zarevn.out", (), ["f01"]),
            ("f01", (), ["zarevn.out"]),
            ("f01", (), []),
            ("ro.xyz", ("--xyz", "ro.xyz"), []),
            ("ro.xyz", ("--xyz=ro.xyz", "--svg", "m.svg"), ["zarevn.out", "f01", "m.svg"]),
            ("ro.svg", ("--svg", "ro.svg"), ["zarevn.out"]),
            ("ro.svg", ("--svg", "ro.svg", "--xyz", "m.xyz"), []),
            ("ro.svg", ("--svg", "ro.svg", "--xyz", "m.xyz"), ["m.xyz"]),
        ]
        for (read_only, args, present), way in itertools.product(cases, ("mode", "mount")):
            with self.subTest(read_only=read_only, args=args, present=present, way=way):
                self.renew()
                os.chmod(self.dir, 0o777)
                self.put(read_only, b"precious\r\n")
                if way == "mode":
                    os.chmod(self.path(read_only), 0o444)
                    prefix = as_unprivileged()
                else:
                    reason = read_only_mount_unusable()
                    if reason:
                        self.skipTest(reason)
                    name = shlex.quote(read_only)
                    prefix = ("unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                              "mount --bind %s %s && mount -o remount,bind,ro %s && exec \"$0\" \"$@\""
                              % (name, name, name))
                for name in present:
                    self.put(name, b"old " + name.encode() + b"\r\n")
                    os.chmod(self.path(name), 0o666)
                result = self.run_zarev(EXAMPLE_ANSWERS, prefix=prefix, args=args)
                refused = report("IO-30 i/o operation not consistent with file attributes")
                order = ["zarevn.out", "f01"] + [named_file(args, option) for option in ("--xyz", "--svg")
                                                 if named_file(args, option)]
                expected = {name: b"old " + name.encode() + b"\r\n" for name in present}
                if read_only in ("zarevn.out", "f01"):
                    self.assertEqual(result.stdout, DIALOGUE + refused)
                    expected.update({name: b"" for name in order if name not in present})
                    if read_only == "f01":
                        expected["zarevn.out"] = EXAMPLE_ZAREVN_OUT
                else:
                    self.assertEqual(result.stdout, refused)
                    before = order[:order.index(read_only)]
                    expected.update({name: b"" for name in before if name not in present})
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.content(read_only), b"precious\r\n")
                expected[read_only] = b"precious\r\n"
                self.assertEqual({name: self.content(name) for name in self.files()}, expected)


class WriteFailures(harness.Workspace):
    def test_f01_on_a_full_device(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, env={"F01": "/dev/full"})
        self.assertEqual(result.stdout,
                         DIALOGUE + report("IO-09 system file error - No space left on device"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)


    @harness.not_for_windows("the file-size limit is set on the Linux process")
    def test_file_size_limit(self):
        # A file-size limit (ulimit -f, prlimit --fsize) is a failing write
        # like any other: "I/O error", status 1, and each file holds a prefix
        # of its new content, never an old byte. Each file's first record
        # is written through, in the order zarevn.out (7 bytes), f01 (42),
        # the XYZ file, the drawing: a file is written when every earlier
        # first record fits. The rest goes out at the end of the run. The
        # first failure is the one report, however many files the limit
        # cuts short. The signal of the limit keeps its default action in
        # the child: the program itself must not die of it.
        io_error = report("IO-09 system file error - I/O error")
        old = b"old content of 1000 bytes".ljust(998, b".") + b"\r\n"
        options = ("--xyz", "m.xyz", "--svg", "m.svg")
        complete = self.run_zarev(EXAMPLE_ANSWERS, args=options)
        self.assertEqual(complete.returncode, 0, complete.stderr)
        full = {name: self.content(name) for name in ("zarevn.out", "f01", "m.xyz", "m.svg")}
        rng, seed = harness.seeded_random()
        limits = [0, 1, 5, 6, 7, 8, 10, 41, 42, 43, 100, 492, 493, 494, 611, 612, 613, 5000]
        limits += [rng.randrange(0, 700) for _ in range(4)] + [rng.randrange(700, len(full["m.svg"]) + 2)]
        # with the options as the issue ran it: prlimit --fsize=100 zarev --xyz m.xyz --svg m.svg
        for limit, args, before in itertools.product(limits, ((), options), (None, old)):
            with self.subTest(seed=seed, limit=limit, args=args, old=before is not None):
                self.renew()
                names = ["zarevn.out", "f01"] + ["m.xyz", "m.svg"] * bool(args)
                if before is not None:
                    for name in names:
                        self.put(name, before)
                result = self.run_zarev(EXAMPLE_ANSWERS, preexec_fn=limit_file_size(limit), args=args)
                expected, reached, failed = {}, True, False
                for name in names:
                    if reached:
                        expected[name] = full[name][:limit]
                        failed = failed or len(full[name]) > limit
                        reached = full[name].index(b"\n") < limit  # its first record fits
                    else:
                        expected[name] = before or b""
                self.assertEqual(result.stdout, DIALOGUE + io_error * failed)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 1 if failed else 0)
                self.assertEqual({name: self.content(name) for name in self.files()}, expected)

    @harness.native_only("the file-size limit and the pipe are set up for the native process")
    def test_end_of_run_with_standard_output_and_files_failing(self):
        # Standard output loses its reader while the program waits for the
        # last answer, and both files pass the file-size limit: the first
        # failure is reported on standard error, and the end of the run
        # completes the files, as far as the limit lets it, without a word.
        read_end, write_end = os.pipe()
        run = subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=subprocess.PIPE,
                               stdout=write_end, stderr=subprocess.PIPE, env=harness.program_environment(),
                               preexec_fn=limit_file_size(100))
        os.close(write_end)
        try:
            run.stdin.write(b"6\n1\n1.339\n1.086\n")
            run.stdin.flush()
            harness.wait_until_in_call(run.pid, harness.READ_CALLS)
            os.set_blocking(read_end, False)
            console = os.read(read_end, 65536)
            os.close(read_end)
            run.stdin.write(b"117.6\n")
            run.stdin.close()
            self.assertEqual(run.wait(timeout=10), 1)
            errors = run.stderr.read()
        finally:
            run.kill()
            run.wait()
            run.stderr.close()
        written_in_dialogue = len(DIALOGUE) // 128 * 128  # the console buffer's size
        self.assertEqual(console, DIALOGUE[:written_in_dialogue])
        self.assertEqual(errors, report("IO-09 system file error - Broken pipe"))
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT[:100])
        self.assertEqual(self.content("f01"), EXAMPLE_F01[:100])


class CutBeforeTheFirstRecord(harness.Workspace):
    """Whatever fails, a file never holds old bytes after new ones: the old
    content is cut off before the first record is written. A sealed memory
    file makes the kernel itself refuse the cut (a seal against shrinking)
    or the write (a seal against growing)."""

    PERMISSION_DENIED = report("IO-09 system file error - Permission denied")
    OLD = b"old content, longer than a first record\r\n" * 3

    @harness.not_for_windows("a file under a /proc name is a Linux file")
    def test_a_failed_cut_or_write_leaves_no_old_byte_after_a_new_one(self):
        import fcntl
        cases = [
            # the sealed file, its seal, its old content, what it holds afterwards
            ("f01", fcntl.F_SEAL_SHRINK, self.OLD, self.OLD),
            ("f01", fcntl.F_SEAL_SHRINK, b"short", b"short"),
            ("f01", fcntl.F_SEAL_SHRINK, b"", EXAMPLE_F01),  # nothing to cut: nothing fails
            ("f01", fcntl.F_SEAL_GROW, self.OLD, b""),
            ("zarevn.out", fcntl.F_SEAL_SHRINK, self.OLD, self.OLD),
            ("zarevn.out", fcntl.F_SEAL_GROW, self.OLD, b""),
        ]
        for name, seal, old, after in cases:
            with self.subTest(file=name, seal=seal, old=len(old)):
                self.renew()
                sealed = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
                try:
                    os.write(sealed, old)
                    fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, seal)
                    result = self.run_zarev(EXAMPLE_ANSWERS, pass_fds=(sealed,),
                                            env={name.upper(): "/proc/self/fd/%d" % sealed})
                    os.lseek(sealed, 0, os.SEEK_SET)
                    held = os.read(sealed, 1 << 16)
                finally:
                    os.close(sealed)
                complete = after == EXAMPLE_F01
                self.assertEqual(result.stdout, DIALOGUE + (b"" if complete else self.PERMISSION_DENIED))
                self.assertEqual(result.returncode, 0 if complete else 1)
                self.assertEqual(held, after)
                # The other file: zarevn.out is written before f01, f01 never
                # after a failure in zarevn.out.
                if name == "f01":
                    self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
                else:
                    self.assertEqual(self.content("f01"), b"")


def limit_file_size(limit):
    """A preexec_fn that limits the size of the files the program writes, as
    ulimit -f does; the limit's signal keeps its default action."""
    def limit_in_child():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_in_child


@harness.native_only("FIFOs and deep paths are tried on the native program")
class SpecialPlaces(harness.Workspace):
    def test_deep_directory_run_twice(self):
        deep = self.dir
        while len(deep) < 700:
            deep = os.path.join(deep, "d" * 100)
            os.mkdir(deep)
        for run in range(2):
            with self.subTest(run=run + 1):
                result = self.run_zarev(EXAMPLE_ANSWERS, cwd=deep)
                self.assertEqual(result.stdout, DIALOGUE)
                self.assertEqual(result.returncode, 0, result.stderr)
                for name, content in (("zarevn.out", EXAMPLE_ZAREVN_OUT), ("f01", EXAMPLE_F01)):
                    with open(os.path.join(deep, name), "rb") as f:
                        self.assertEqual(f.read(), content)

    def test_full_path_at_the_limit_run_twice(self):
        # Every run in a place decides alike: zarevn.out, the longer name,
        # has a full path of exactly the longest the system allows, or one
        # character more.
        cases = [(4095, DIALOGUE, 0), (4096, report("IO-09 system file error - Invalid argument"), 1)]
        for length, console, status in cases:
            with self.subTest(length=length):
                self.renew()
                deep = self.dir
                while len(deep) < length - len("/zarevn.out"):
                    step = min(200, length - len("/zarevn.out") - len(deep) - 1)
                    deep = os.path.join(deep, "d" * step)
                    os.mkdir(deep)
                self.assertEqual(len(os.path.join(deep, "zarevn.out")), length)
                for run in range(2):
                    result = self.run_zarev(EXAMPLE_ANSWERS, cwd=deep)
                    self.assertEqual((result.stdout, result.returncode), (console, status), run)
                    self.assertEqual(sorted(os.listdir(deep)), ["f01", "zarevn.out"] if status == 0 else [])

    def test_fifo_with_a_reader_waiting_to_open_it(self):
        # The reader opens the FIFO as cat does, waiting for a writer: each
        # run opens it once, so the reader never sees an end before the
        # records come.
        for attempt in range(30):
            with self.subTest(attempt=attempt):
                self.renew()
                os.mkfifo(self.path("f01"))
                reader = subprocess.Popen(["cat", "f01"], cwd=self.dir, stdout=subprocess.PIPE)
                try:
                    harness.wait_until_in_call(reader.pid, harness.OPEN_CALLS)
                    result = self.run_zarev(EXAMPLE_ANSWERS, timeout=10)
                    received = reader.communicate(timeout=10)[0]
                finally:
                    reader.kill()
                    reader.wait()
                self.assertEqual((result.stdout, result.returncode, received), (DIALOGUE, 0, EXAMPLE_F01))

    def test_fifo_named_f01(self):
        os.chmod(self.dir, 0o777)
        cases = [
            # mode, with a reader, whose run, console output
            (0o444, False, as_unprivileged(),
             DIALOGUE + report("IO-30 i/o operation not consistent with file attributes")),
            (0o666, False, (), report("IO-09 system file error - No such device")),
            (0o666, True, (), DIALOGUE),
        ]
        for mode, with_reader, prefix, console in cases:
            with self.subTest(mode=oct(mode), reader=with_reader):
                self.renew()
                os.chmod(self.dir, 0o777)
                os.mkfifo(self.path("f01"), mode)
                os.chmod(self.path("f01"), mode)
                reader = os.open(self.path("f01"), os.O_RDONLY | os.O_NONBLOCK) if with_reader else None
                try:
                    result = self.run_zarev(EXAMPLE_ANSWERS, prefix=prefix, timeout=10)
                    received = os.read(reader, 65536) if with_reader else b""
                finally:
                    if reader is not None:
                        os.close(reader)
                self.assertEqual(result.stdout, console)
                self.assertEqual(result.returncode, 0 if console == DIALOGUE else 1)
                self.assertEqual(received, EXAMPLE_F01 if with_reader else b"")


# A launcher such as Wine or qemu takes descriptors of its own where the
# standard ones were closed; Node's stand-in for a closed one is undone by
# the program's host (web/node_host.js).
OWN_DESCRIPTORS = "the launcher takes descriptors of its own where the standard ones were closed"


class StandardHandles(harness.Workspace):
    BAD_FILE_NUMBER = report("IO-09 system file error - Bad file number")

    @unittest.skipIf(harness.LAUNCHER and not harness.NODE, OWN_DESCRIPTORS)
    def test_closed_standard_handles(self):
        # No console text may land in an output file that took the place of
        # a closed standard output; a report standard output cannot take
        # goes to standard error, as one line ended by LF alone.
        cannot_write = b"zarev: cannot write to standard output\n"
        cases = [
            # redirections, arguments, standard output, standard error, status, files written
            (">&-", (), None, self.BAD_FILE_NUMBER[:-2] + b"\n", 1, False),
            ("<&-", (), BANNER + P1 + self.BAD_FILE_NUMBER, b"", 1, False),
            ("2>&-", (), DIALOGUE, None, 0, True),
            (">&- 2>&-", (), None, None, 1, False),
            ("<&- >&-", (), None, self.BAD_FILE_NUMBER[:-2] + b"\n", 1, False),
            (">&-", ("--help",), None, cannot_write, 1, None),
            (">&-", ("--version",), None, cannot_write, 1, None),
        ]
        for redirections, args, stdout, stderr, status, written in cases:
            with self.subTest(redirections=redirections, args=args):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, args=args, stdout=subprocess.PIPE,
                                        shell='exec "$0" "$@" ' + redirections)
                self.assertEqual(result.stdout, stdout or b"")
                self.assertEqual(result.stderr, stderr or b"")
                self.assertEqual(result.returncode, status)
                if written is None:  # the help text and the version touch no file
                    self.assertEqual(self.files(), [])
                else:
                    self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT if written else b"")
                    self.assertEqual(self.content("f01"), EXAMPLE_F01 if written else b"")

    @unittest.skipIf(harness.LAUNCHER and not harness.NODE, OWN_DESCRIPTORS)
    def test_standard_output_on_a_full_device(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, shell='exec "$0" "$@" >/dev/full')
        # The report that standard output refuses goes to standard error.
        self.assertEqual(result.stderr, report("IO-09 system file error - No space left on device"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.content("zarevn.out"), b"")

    def test_standard_output_pipe_without_reader(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = self.run_zarev(EXAMPLE_ANSWERS, stdout=write_end)
        finally:
            os.close(write_end)
        # Ends by itself, with status 1, not killed by a signal, and the
        # report that the pipe refuses is on standard error.
        self.assertEqual(result.returncode, 1)
        if harness.LAUNCHER:  # the detail is the emulated system's text for the failure
            self.assertRegex(result.stderr, rb"^\*ERR\* IO-09 system file error - [^\r\n]+\r\n$")
        else:
            self.assertEqual(result.stderr, report("IO-09 system file error - Broken pipe"))
        self.assertEqual(self.content("zarevn.out"), b"")


if __name__ == "__main__":
    harness.main()
