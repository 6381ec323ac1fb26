"""Every system call of a whole run failed in turn: whatever fails, a run
ends with status 0 only when every file is exact, and otherwise with status
1, a report line on the console, and every file complete, untouched, or a
prefix of its new content.

The failures are injected by strace (-e inject=CALL:error=E:when=N) into
the unmodified program. The calls and their counts come from a trace of a
clean run of each setting, so the matrix follows the program as it
changes. make test runs a seeded sample of the matrix (the seed is printed;
ZAREV_FAULT_SEED=N repeats it), make test-faults the whole of it
(ZAREV_FAULTS=all)."""

import collections
import concurrent.futures
import fcntl
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_XYZ, EXAMPLE_ZAREVN_OUT

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STRACE = shutil.which("strace")

# Longer than any file the run writes, and unlike any of them.
OLD = b"old content, longer than the new\r\n" * 600

# The errors each call can meet, from the calls' manual pages; a call not
# named here meets the general ones.
ERRORS = {
    # RETURNS_0: the system takes none of the bytes and says so with a count
    # of 0 rather than an error.
    "write": ("EIO", "ENOSPC", "EDQUOT", "EFBIG", "EINTR", "EAGAIN", "EPIPE", "EPERM", "RETURNS_0"),
    "read": ("EIO", "EINTR", "EAGAIN"),
    "ppoll": ("EINTR", "ENOMEM"),
    "openat": ("EACCES", "EPERM", "EROFS", "EMFILE", "ENFILE", "ENOSPC", "EDQUOT", "EINTR", "ENOENT",
               "ENOMEM", "ETXTBSY", "EIO"),
    "newfstatat": ("EACCES", "EIO", "ENOMEM", "EOVERFLOW", "ENOENT"),
    "access": ("EACCES", "EROFS", "ETXTBSY", "EIO", "ENOENT", "ENOTDIR", "ENOMEM"),
    "getcwd": ("ENOENT", "EACCES", "ERANGE", "ENOMEM"),
    "lseek": ("EINVAL", "EOVERFLOW", "EIO"),
    "ftruncate": ("EIO", "EPERM", "EINTR", "EFBIG", "EROFS", "EINVAL"),
    "close": ("EIO", "EINTR", "ENOSPC", "EDQUOT"),
    "fcntl": ("EAGAIN", "EACCES", "EINTR", "ENOLCK", "EINVAL", "EMFILE", "EDEADLK"),
    "flock": ("EWOULDBLOCK", "EINTR", "ENOLCK", "EINVAL"),
    "rt_sigaction": ("EINVAL",),
    "rt_sigprocmask": ("EINVAL",),
    "mmap": ("ENOMEM",),
}
GENERAL_ERRORS = ("EIO", "ENOMEM", "EINVAL", "EPERM")
# Besides, each call is made to meet Ctrl-C: SIGINT delivered as it is made.
INTERRUPT = "SIGINT"
# Not injected: the program's start by strace and its end; brk, which
# never fails with an error code (out of memory, it answers the old break);
# and futex, the C library's own locks in the dynamically linked program,
# which the kernel fails only for a lock the program has corrupted (the C
# library then aborts, as it should). An error injected into them is no
# failure the program can meet.
NOT_INJECTED = ("execve", "exit_group", "brk", "futex")

# The report lines a failure may bring.
DETAILS = [b"end of file", b"disk full", b"out of memory"] + [
    text.encode() for text in ("No such file or directory", "Permission denied",
                               "No space left on device", "Read-only file system",
                               "Resource unavailable, try again", "No such device",
                               "Too many open files", "Bad file number", "Not enough memory",
                               "File exists", "Invalid argument", "Broken pipe", "I/O error")]
REPORT = (rb"\*ERR\* (?:IO-09 system file error - (?:" + b"|".join(map(re.escape, DETAILS))
          + rb")|IO-30 i/o operation not consistent with file attributes|MO-02 out of memory"
          rb"|KO-05 program interrupted from keyboard)")
# On standard output with CR LF; on standard error as on standard output, or
# with LF alone when standard output was found closed.
CONSOLE = re.compile(rb"(?P<text>.*?)(?P<reports>(?:" + REPORT + rb"\r\n)*)", re.S)
ERRORS_CHANNEL = re.compile(rb"(?:" + REPORT + rb"\r?\n)*")
REPORT_LINE = re.compile(REPORT)


class Setting:
    """One setting of a whole run: the extra files asked for, whether every
    file is present beforehand with longer old content, and where the
    console goes (a file, with the answers from a file; a pipe, with the
    answers from a pipe; or nowhere, standard output closed, with the
    answers from a file)."""

    def __init__(self, options, old, console):
        self.options = options
        self.old = old
        self.console = console
        self.expected = {"zarevn.out": EXAMPLE_ZAREVN_OUT, "f01": EXAMPLE_F01}
        if "mol.xyz" in options:
            self.expected["mol.xyz"] = EXAMPLE_XYZ
        if "mol.svg" in options:
            with open(os.path.join(SOURCE_DIR, "doc", "ethylene.svg"), "rb") as f:
                self.expected["mol.svg"] = f.read()

    def __str__(self):
        console = "console closed" if self.console == "closed" else "console to a " + self.console
        return "%s, %s, %s" % (" ".join(self.options) or "no options",
                               "old files" if self.old else "no files", console)


SETTINGS = [Setting(options, old, console)
            for options in ((), ("--xyz", "mol.xyz"), ("--svg", "mol.svg"),
                            ("--svg", "mol.svg", "--xyz", "mol.xyz"))
            for old in (False, True)
            for console in ("file", "pipe")]
# A device among the files: opened without waiting, then made to wait.
SETTINGS += [Setting(("--xyz", "/dev/null"), True, console) for console in ("file", "pipe")]
# Standard output closed: even the clean run ends with its report on
# standard error, and the failures of that report are failed in turn.
SETTINGS += [Setting(("--xyz", "mol.xyz"), True, "closed")]

Outcome = collections.namedtuple("Outcome", "status stdout stderr files trace")


def run(setting, strace_options, keep_trace=False):
    """Runs the worked example under strace in a fresh directory; returns
    the exit status, the console, every file left in the directory and,
    when asked, the trace."""
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, "work")
        os.mkdir(work)
        if setting.old:
            for name in setting.expected:
                with open(os.path.join(work, name), "wb") as f:
                    f.write(OLD)
        trace = os.path.join(top, "trace") if keep_trace else "/dev/null"
        command = [STRACE, "-f", "-qq", "-o", trace] + strace_options + ["--", harness.ZAREV]
        command += list(setting.options)
        environment = harness.program_environment(os.environ.get("PATH", "/usr/bin:/bin"))
        if setting.console == "pipe":
            done = subprocess.run(command, input=EXAMPLE_ANSWERS, capture_output=True, cwd=work,
                                  env=environment, timeout=60)
            stdout = done.stdout
        else:
            with open(os.path.join(top, "answers"), "wb") as f:
                f.write(EXAMPLE_ANSWERS)
            with open(os.path.join(top, "answers"), "rb") as answers, \
                    open(os.path.join(top, "console"), "w+b") as console:
                if setting.console == "closed":
                    command = ["/bin/sh", "-c", 'exec "$@" >&-', "sh"] + command
                done = subprocess.run(command, stdin=answers, stdout=console, stderr=subprocess.PIPE,
                                      cwd=work, env=environment, timeout=60)
                console.seek(0)
                stdout = console.read()
        files = {}
        for name in os.listdir(work):
            path = os.path.join(work, name)
            with open(path, "rb") as f:
                files[name] = f.read()
        lines = []
        if keep_trace:
            with open(trace, errors="replace") as f:
                lines = f.readlines()
        return Outcome(done.returncode, stdout, done.stderr, files, lines)


def program_calls(trace):
    """The calls of the run, in order, from the trace of a clean run, and
    how many of them the C library makes to start the program, before the
    program's first call (which sets up its signals). A build with coverage
    counts writes them to its .gcda files when the run ends: from the first
    call that names one on, the calls are not the run's. Each call comes
    with its line of the trace."""
    calls = []
    for line in trace:
        if ".gcda" in line:
            break
        match = re.match(r"(?:\d+ +)?(\w+)\(", line)
        if match:
            calls.append((match.group(1), line))
    names = [name for name, _ in calls]
    if "exit_group" in names:
        calls = calls[:names.index("exit_group")]
    return calls, names.index("rt_sigaction")


def broken_promise(setting, outcome, start_up=False, report_refused=False):
    """What of the promise the outcome breaks, or None. A failure in the
    start of the program by the C library may end the run before the
    program has begun; then nothing may be touched. A report is lost only
    when both standard output and standard error refused it
    (report_refused)."""
    expected = setting.expected
    if start_up and outcome.status != 0:
        before = {name: OLD for name in expected} if setting.old else {}
        if outcome.stdout != b"" or outcome.files != before:
            return "the program's start failed (status %d) after touching the console or a file" % (
                outcome.status)
        return None
    if outcome.status == 0:
        if outcome.stdout != DIALOGUE or outcome.stderr != b"":
            return "status 0 with the console %r / %r" % (outcome.stdout[-80:], outcome.stderr)
        if outcome.files != expected:
            wrong = sorted(n for n in set(expected) | set(outcome.files)
                           if outcome.files.get(n) != expected.get(n))
            return "status 0 with these files not exact: %s" % ", ".join(wrong)
        return None
    if outcome.status != 1:
        return "status %d" % outcome.status
    console = CONSOLE.fullmatch(outcome.stdout)
    if not DIALOGUE.startswith(console.group("text")):
        return "the console is no part of the dialogue before its reports: %r" % outcome.stdout[-160:]
    if not ERRORS_CHANNEL.fullmatch(outcome.stderr):
        return "standard error holds more than reports: %r" % outcome.stderr[-160:]
    reports = REPORT_LINE.findall(console.group("reports")) + REPORT_LINE.findall(outcome.stderr)
    if not reports and not report_refused:
        return "status 1 without a report: %r / %r" % (outcome.stdout[-80:], outcome.stderr)
    if len(reports) > 1:
        return "%d reports where the first failure ends the run: %r" % (len(reports), reports)
    for name in sorted(set(outcome.files) - set(expected)):
        return "a file %s that the run should not write" % name
    for name, new in expected.items():
        if name not in outcome.files:
            if setting.old:
                return "%s is gone" % name
            continue
        content = outcome.files[name]
        if not (content == new or (setting.old and content == OLD) or new.startswith(content)):
            return "%s is neither complete, untouched nor a prefix of its new content: %r" % (
                name, content[:60])
    return None


# Calls that are also failed for good, from one occurrence on, as a file
# system that has gone bad fails them: every file of the run then fails as
# the run ends, and the run still reports once.
LASTING = ("close", "ftruncate")


class Case(collections.namedtuple("Case", "setting call when error start_up lasting", defaults=(False,))):
    def strace_options(self):
        if self.error == INTERRUPT:
            what = "signal=" + INTERRUPT
        elif self.error == "RETURNS_0":
            what = "retval=0"
        else:
            what = "error=" + self.error
        injection = "inject=%s:%s:when=%d%s" % (self.call, what, self.when, "+" if self.lasting else "")
        # Only the call is stopped at (--seccomp-bpf), which is faster; but
        # strace delivers no injected signal that way.
        faster = ["--seccomp-bpf"] if self.error != INTERRUPT else []
        return faster + ["-e", "trace=" + self.call, "-e", injection]

    def __str__(self):
        return "%s: the %s call #%d%s fails with %s" % (self.setting, self.call, self.when,
                                                         " and every one after it" if self.lasting else "",
                                                         self.error)

    def report_refused(self):
        """Whether the failed call may be the write of the report to
        standard error while standard output is closed."""
        return self.setting.console == "closed" and self.call == "write"

    def command(self):
        """A shell command that repeats the case by hand."""
        console = {"file": "> console", "pipe": "| cat", "closed": ">&-"}[self.setting.console]
        return "printf '6\\n1\\n1.339\\n1.086\\n117.6\\n' | strace -f -qq -o /dev/null %s %s %s %s" % (
            " ".join(self.strace_options()), harness.ZAREV, " ".join(self.setting.options), console)


def matrix():
    """Every case: each setting, each call of its clean run, each error the
    call can meet. Checks that each clean run keeps the promise exactly."""
    cases = []
    for setting in SETTINGS:
        clean = run(setting, [], keep_trace=True)
        if (clean.status != 0 and setting.console != "closed") or broken_promise(setting, clean):
            raise AssertionError("the clean run under strace (%s) failed: %s" % (
                setting, broken_promise(setting, clean) or clean.status))
        calls, program_start = program_calls(clean.trace)
        occurrences = collections.Counter()
        for index, (call, line) in enumerate(calls):
            if call in NOT_INJECTED:
                continue
            occurrences[call] += 1
            errors = ERRORS.get(call, GENERAL_ERRORS)
            if re.match(r"(?:\d+ +)?close\([012]\)", line):
                # Linux releases a descriptor whatever close answers; an
                # injected failure skips the close, and would leave a
                # standard descriptor on one of the program's files (taken
                # while that descriptor was closed), as no real failure does.
                errors = ()
            for error in errors + (INTERRUPT,):
                # Ctrl-C before the program has its handler ends it as any
                # program.
                start = program_start + 1 if error == INTERRUPT else program_start
                cases.append(Case(setting, call, occurrences[call], error, index < start))
                if call in LASTING and error != INTERRUPT:
                    cases.append(Case(setting, call, occurrences[call], error, index < start, True))
    return cases


def sample(cases, rng, size):
    """A sample that holds every call with every error at least once (at a
    random place and setting), filled up to size at random."""
    by_kind = collections.defaultdict(list)
    for case in cases:
        by_kind[(case.call, case.error, case.lasting)].append(case)
    chosen = [rng.choice(group) for _, group in sorted(by_kind.items())]
    taken = set(chosen)
    rest = [case for case in cases if case not in taken]
    chosen += rng.sample(rest, max(0, min(size - len(chosen), len(rest))))
    return chosen


def strace_unusable():
    """Why strace cannot inject failures here, or None."""
    if harness.LAUNCHER:
        return "strace injects into the native program, not into one run by " + harness.LAUNCHER[0]
    if STRACE is None:
        return "strace is not installed (Debian: strace)"
    if os.environ.get("ZAREV_SANITIZED"):
        # The sanitizers' run-time makes system calls of its own, which the
        # matrix would fail too, and LeakSanitizer cannot run under ptrace.
        return "the program is built with the sanitizers"
    probe = subprocess.run([STRACE, "-f", "-qq", "-o", "/dev/null", "--seccomp-bpf", "-e", "trace=write",
                            "-e", "inject=write:error=EIO:when=1", "--", "/bin/echo"],
                           capture_output=True)
    if b"Input/output error" not in probe.stderr:  # echo's report of its failed write
        return "strace cannot inject failures here: %r" % probe.stderr[-200:]
    return None


class FailingSystemCalls(unittest.TestCase):
    SAMPLE_SIZE = 400

    def test_every_failing_call_keeps_the_promise(self):
        reason = strace_unusable()
        if reason:
            self.skipTest(reason)
        cases = matrix()
        if os.environ.get("ZAREV_FAULTS") == "all":
            chosen = cases
            print("\nthe whole matrix: %d runs" % len(cases), file=sys.stderr)
        else:
            seed = int(os.environ.get("ZAREV_FAULT_SEED", random.randrange(1 << 32)))
            chosen = sample(cases, random.Random(seed), self.SAMPLE_SIZE)
            print("\n%d of the %d runs of the matrix, seed %d (ZAREV_FAULT_SEED=%d repeats them)"
                  % (len(chosen), len(cases), seed, seed), file=sys.stderr)
        with concurrent.futures.ThreadPoolExecutor(max(2, 2 * (os.cpu_count() or 1))) as pool:
            outcomes = list(pool.map(lambda case: run(case.setting, case.strace_options()), chosen))
        # The injections take effect: Ctrl-C is reported, a write that takes
        # nothing is reported as a full disk.
        for kind, line in ((INTERRUPT, b"KO-05"), ("RETURNS_0", b"disk full")):
            if any(case.error == kind and not case.start_up for case in chosen):
                self.assertTrue(any(line in outcome.stdout + outcome.stderr for outcome in outcomes),
                                "no run reports %r" % line)
        broken = [(case, problem) for case, outcome in zip(chosen, outcomes)
                  for problem in [broken_promise(case.setting, outcome, case.start_up, case.report_refused())]
                  if problem is not None]
        ended = collections.Counter(outcome.status for outcome in outcomes)
        print("status 0: %d runs, status 1: %d runs, broken promises: %d"
              % (ended[0], ended[1], len(broken)), file=sys.stderr)
        if broken:
            shown = "\n".join("%s\n  %s\n  %s" % (case, problem, case.command())
                              for case, problem in broken[:20])
            seed_note = "" if chosen is cases else " (seed %d)" % seed
            self.fail("%d of %d runs broke the promise%s:\n%s" % (len(broken), len(chosen), seed_note,
                                                                   shown))


class LocksOfAnOldKernel(harness.Workspace):
    """A kernel without locks of the open file (before Linux 3.15) answers
    EINVAL: the file is then locked with flock, which another holder's
    flock refuses; a file system without any lock goes without."""

    CASES = [
        # the lock's answer, flock's answer (None: as it comes), another
        # run holds the file by flock, console and status expected
        ("EINVAL", None, False, DIALOGUE, 0),
        ("EINVAL", None, True, harness.report("IO-09 system file error - Permission denied"), 1),
        ("EINVAL", "ENOLCK", True, DIALOGUE, 0),
        ("ENOLCK", None, True, DIALOGUE, 0),
    ]

    def test_cases(self):
        reason = strace_unusable()
        if reason:
            self.skipTest(reason)
        for lock_error, flock_error, held, console, status in self.CASES:
            with self.subTest(lock=lock_error, flock=flock_error, held=held):
                self.renew()
                self.put("zarevn.out", OLD)
                trace = os.path.join(self.dir, "trace")
                self.run_zarev(EXAMPLE_ANSWERS, prefix=(STRACE, "-f", "-qq", "-o", trace))
                with open(trace) as f:
                    calls, _ = program_calls(f)
                fcntls = [line for call, line in calls if call == "fcntl"]
                os.remove(trace)
                self.put("zarevn.out", OLD)
                os.remove(self.path("f01"))
                when = 1 + [i for i, line in enumerate(fcntls) if "F_OFD_SETLK" in line][0]
                # Every lock of the run from the first on answers as the old
                # kernel would.
                injections = ["-e", "inject=fcntl:error=%s:when=%d..%d" % (lock_error, when, len(fcntls))]
                if flock_error:
                    injections += ["-e", "inject=flock:error=%s:when=1+" % flock_error]
                holder = os.open(self.path("zarevn.out"), os.O_RDONLY)
                try:
                    if held:
                        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    result = self.run_zarev(EXAMPLE_ANSWERS, prefix=(
                        STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=fcntl,flock", *injections, "--"))
                finally:
                    os.close(holder)
                self.assertEqual((result.stdout, result.stderr, result.returncode), (console, b"", status))
                self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT if status == 0 else OLD)


if __name__ == "__main__":
    harness.main()
