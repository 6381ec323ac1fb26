"""Runs a test program and fails it when it has left the machine otherwise
than it found it outside its own temporary directories: the devices every
program shares (their type, mode, owner and device number), the temporary
directory itself, and, in a git checkout, the project's files. ctest runs
every test through this, so the test that changed something fails by name.

    hermetic.py [--expect-failure] -- COMMAND [ARGUMENT...]

The status is the command's, or 1 when the machine changed. With
--expect-failure (a test that passes when its command fails, such as a
compilation that must be refused) it is 0 when the command failed and 1
when it succeeded."""

import hashlib
import os
import signal
import stat
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
SHARED_DEVICES = ("/dev/null", "/dev/zero", "/dev/full", "/dev/tty")


def describe(path):
    """What a test may not change of path: its type and mode, its owner and
    group, and for a device its number; "missing" when there is none."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return "missing"
    device = " %d,%d" % (os.major(info.st_rdev), os.minor(info.st_rdev)) if info.st_rdev else ""
    return "%s %d:%d%s" % (stat.filemode(info.st_mode), info.st_uid, info.st_gid, device)


def git(*args):
    """Runs git on the source tree, whoever owns it, taking no lock that a
    concurrent git command would trip over."""
    return subprocess.run(["git", "-c", "safe.directory=" + SOURCE_DIR, "--no-optional-locks",
                           "-C", SOURCE_DIR, *args], capture_output=True)


def in_git_checkout():
    """Whether the source tree is a git checkout of its own (not a copy
    inside another one's ignored build directory, as the package build's)."""
    try:
        top = git("rev-parse", "--show-toplevel")
    except FileNotFoundError:
        return False
    return top.returncode == 0 and os.path.realpath(top.stdout.decode().strip()) == SOURCE_DIR


def project_files():
    """The files of the checkout that differ from the last commit, or that
    git does not know and does not ignore, each with a digest of its
    content and its mode: two states compare equal when every tracked file
    has the same content and mode and no file was added or removed."""
    result = git("status", "--porcelain=v1", "-z", "--untracked-files=all")
    if result.returncode != 0:
        return {"": "unknown (git status: %s)" % result.stderr.decode().strip()}
    entries = {}
    fields = iter(result.stdout.decode("utf-8", "surrogateescape").split("\0"))
    for entry in fields:
        if not entry:
            continue
        if entry[0] in "RC":  # a rename or copy: the old name follows
            next(fields)
        path = os.path.join(SOURCE_DIR, entry[3:])
        digest = describe(path)
        if digest.startswith("-"):  # a regular file
            with open(path, "rb") as f:
                digest += " " + hashlib.sha256(f.read()).hexdigest()
        entries[entry[3:]] = entry[:2] + " " + digest
    return entries


def snapshot(checkout):
    state = {path: describe(path) for path in SHARED_DEVICES}
    temporary = tempfile.gettempdir()
    state[temporary + " (the temporary directory)"] = describe(temporary)
    if checkout:
        for path, digest in project_files().items():
            state["project file " + path] = digest
    return state


def changes(before, after):
    return ["%s: %s before, %s after" % (name, before.get(name, "nothing"), after.get(name, "nothing"))
            for name in sorted(set(before) | set(after)) if before.get(name) != after.get(name)]


def main(argv):
    expect_failure = argv[:1] == ["--expect-failure"]
    if expect_failure:
        argv = argv[1:]
    if argv[:1] != ["--"] or len(argv) < 2:
        raise SystemExit(__doc__)
    command = argv[1:]
    checkout = in_git_checkout()
    before = snapshot(checkout)
    # Python's compiled modules go nowhere: beside the tests' sources they
    # would change the project's files.
    child = subprocess.Popen(command, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    # A termination request goes on to the test; a keyboard interrupt
    # reaches the test too (the terminal's whole process group): this
    # waits for its end.
    signal.signal(signal.SIGTERM, lambda number, frame: child.send_signal(number))
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    status = child.wait()
    after = snapshot(checkout)
    found = changes(before, after)
    # Files that git could not list are no proof that none changed.
    found += ["the project's files: %s" % after[name] for name in after
              if after[name].startswith("unknown") and before.get(name) == after[name]]
    for change in found:
        print("hermetic: %s changed the machine: %s" % (" ".join(command), change), file=sys.stderr)
    if found:
        return 1
    if expect_failure:
        return 0 if status != 0 else 1
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
