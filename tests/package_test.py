"""make package: CPack's .tar.gz of a whole install; for a Windows build the
.zip, whose zarev.exe runs a session under the launcher. The source
package's debian/changelog and debian/copyright against CHANGELOG.md and
LICENSE. The .debs built from the source package (make deb), unpacked,
checked, linted and installed for real: deb_system_test.py."""

import datetime
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, project_version

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_packages(out):
    """Runs CPack on the build tree of the program under test into out."""
    build = os.path.dirname(harness.ZAREV)
    result = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                             "-B", out], capture_output=True, cwd=out)
    if result.returncode != 0:
        raise AssertionError("cpack failed:\n" + result.stdout.decode() + result.stderr.decode())
    return sorted(f for f in os.listdir(out) if not f.startswith("_") and
                  not f.endswith(".sha256"))


class Session(harness.Workspace):
    """A whole session of a packaged program, answers on a pipe."""

    def check_session(self, command):
        result = subprocess.run(command + ["--xyz", "mol.xyz"], input=EXAMPLE_ANSWERS,
                                capture_output=True, cwd=self.dir,
                                env={k: v for k, v in os.environ.items()
                                     if k in harness.LAUNCHER_ENVIRONMENT + ("PATH",)})
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, DIALOGUE, b""))
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)
        self.assertEqual(self.content("mol.xyz").split(b"\r\n")[0], b"6")


@harness.native_only("Debian packages of a Linux build")
def static_program(path):
    """Whether the program is linked statically: it has no program
    interpreter (dynamic loader)."""
    headers = subprocess.run(["readelf", "-l", path], capture_output=True, check=True).stdout
    return b"INTERP" not in headers


def multiarch():
    """Debian's directory name for this machine's libraries, as
    x86_64-linux-gnu."""
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                          check=True).stdout.decode().strip()


def read_source(name):
    with open(os.path.join(SOURCE_DIR, name), "rb") as f:
        return f.read()


def gunzip(data):
    """The content of a gzip file made as Debian wants it: at the highest
    level, with neither the name nor the time of the file."""
    flags, mtime, extra = data[3], data[4:8], data[8]
    if (flags, mtime, extra) != (0, b"\0\0\0\0", 2):
        raise AssertionError("gzip header: flags %d, time %r, level %d" % (flags, mtime, extra))
    return gzip.decompress(data)


def changelog_items(text, item_start, continuation):
    """The items of one version, each joined into one line."""
    items = []
    for line in text.split("\n"):
        if line.startswith(item_start):
            items.append(line[len(item_start):])
        elif line.startswith(continuation) and items:
            items[-1] += " " + line.strip()
    return items


def changelog_as_debian_has_it(version):
    """The newest version's section of CHANGELOG.md as an entry of a Debian
    changelog: its header, its items (each paragraph and each "- " item)
    and its trailer line. What is not released yet stays out."""
    markdown = read_source("CHANGELOG.md").decode()
    sections = [s for s in markdown.split("\n## ")[1:] if not s.startswith("Unreleased\n")]
    heading, body = sections[0].split("\n", 1)
    day = datetime.date.fromisoformat(heading.split()[-1])
    items = []
    for paragraph in body.strip().split("\n\n"):
        for item in re.split(r"^- ", paragraph, flags=re.M):
            if item.strip():
                items.append(" ".join(item.split()))
    return ("zarev (%s) unstable; urgency=medium" % version, items,
            " -- The zarev developers <zarev@example.org>  %s 00:00:00 +0000"
            % day.strftime("%a, %d %b %Y"))


def check_debian_changelog(test, text):
    """text is the newest released section of CHANGELOG.md as a Debian
    changelog, in the lines Debian's tools read."""
    header, items, trailer = changelog_as_debian_has_it(project_version())
    lines = text.split("\n")
    test.assertEqual((lines[0], lines[1]), (header, ""))
    # Older releases follow the newest one's trailer.
    end = lines.index(trailer) + 1
    test.assertEqual(changelog_items("\n".join(lines[:end]), "  * ", "    "), items)
    for line in lines:
        test.assertRegex(line, r"^(|zarev .*|  \* .*|    \S.*| -- .*)$")
        test.assertLessEqual(len(line), 80, line)
    test.assertEqual(text[-1:], "\n")
    if shutil.which("dpkg-parsechangelog"):
        with tempfile.NamedTemporaryFile("w") as f:
            f.write(text)
            f.flush()
            parsed = subprocess.run(["dpkg-parsechangelog", "-l", f.name, "-S", "Version"],
                                    capture_output=True, check=True)
        test.assertEqual(parsed.stdout.decode().strip(), project_version())


def copyright_as_debian_has_it():
    """debian/copyright in Debian's machine-readable format, with the
    holders and the license of LICENSE."""
    license_text = read_source("LICENSE").decode()
    holders = re.search(r"^Copyright \(c\) (.*)$", license_text, re.M).group(1)
    permission = license_text[license_text.index("Permission"):].rstrip("\n")
    return ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: zarev\n"
            "\n"
            "Files: *\n"
            "Copyright: %s\n"
            "License: Expat\n" % holders +
            "".join(" %s\n" % (line or ".") for line in permission.split("\n")))


@harness.native_only("the .tar.gz is made and tried with the native build")
class Archive(Session):
    @classmethod
    def setUpClass(cls):
        cls._out = tempfile.TemporaryDirectory()
        cls.out = cls._out.name
        cls.packages = make_packages(cls.out)
        cls.version = project_version()

    @classmethod
    def tearDownClass(cls):
        cls._out.cleanup()

    def test_the_packages_made(self):
        # The .debs are the source package's (make deb), not CPack's.
        self.assertEqual(self.packages, ["zarev-%s-Linux.tar.gz" % self.version])

    def test_archive_holds_a_whole_install(self):
        top = "zarev-%s-Linux/" % self.version
        lib = "lib/%s/" % multiarch()
        with tarfile.open(os.path.join(self.out, top[:-1] + ".tar.gz")) as archive:
            names = {m.name for m in archive.getmembers() if m.isfile()}
            archive.extract(top + "bin/zarev", self.dir)
        for name in ("bin/zarev", "share/man/man1/zarev.1.gz", lib + "librecio.a",
                     "include/recio/recio.hpp", lib + "cmake/recio/recioConfigVersion.cmake",
                     lib + "pkgconfig/recio.pc", "share/bash-completion/completions/zarev",
                     "share/doc/zarev/LICENSE", "share/doc/zarev/CHANGELOG.md"):
            self.assertIn(top + name, names)
        # Debian's own files are the packages' alone.
        self.assertEqual([n for n in names if "/copyright" in n or "changelog.gz" in n], [])
        # The program of the build: the static one of a static build.
        self.assertEqual(static_program(self.path(top + "bin/zarev")),
                         static_program(harness.ZAREV))


class SourcePackage(unittest.TestCase):
    """debian/ as made from the project's own files: the changelog from
    CHANGELOG.md (make debian/changelog), the copyright with LICENSE."""

    def test_changelog_is_the_one_of_the_source_as_a_debian_changelog(self):
        check_debian_changelog(self, read_source("debian/changelog").decode())

    def test_copyright_in_the_machine_readable_format_with_the_license(self):
        self.assertEqual(read_source("debian/copyright").decode(), copyright_as_debian_has_it())


def check_normalised_zip(test, archive, executables, epoch):
    """archive as normalise_zip.py writes it: entries by name, each with
    the time of epoch (SOURCE_DATE_EPOCH) as UTC when there is one, a fixed
    mode (0755 for the names in executables, else 0644) and no extra
    field."""
    infos = archive.infolist()
    test.assertEqual([i.filename for i in infos], sorted(i.filename for i in infos))
    for info in infos:
        test.assertEqual((info.create_system, info.external_attr >> 16, info.extra),
                         (3, 0o100000 | executables.get(info.filename, 0o644), b""),
                         info.filename)
        if epoch:  # to the even second below: a zip's time has a resolution of 2 s
            stamp = time.gmtime(int(epoch))[:6]
            test.assertEqual(info.date_time, stamp[:5] + (stamp[5] & ~1,), info.filename)


class ZipRewrite(unittest.TestCase):
    """cmake/normalise_zip.py, run by CPack on the .zip: the same files,
    however the archive came (entries in any order, any builder's user and
    group ids in the Unix extra field, times in any time zone, modes under
    any umask, any compression), give the same bytes."""

    FILES = {"zarev-1.0.0-win64/zarev.exe": (bytes(range(256)) * 40, True),
             "zarev-1.0.0-win64/README.txt": (b"zarev.exe --xyz mol.xyz\r\n" * 3, False),
             "zarev-1.0.0-win64/LICENSE.txt": (b"", False)}

    def made_by_someone(self, path, rng):
        names = list(self.FILES)
        rng.shuffle(names)
        umask = rng.choice([0o022, 0o077, 0o002, 0o027])
        with zipfile.ZipFile(path, "w") as archive:
            for name in names:
                data, executable = self.FILES[name]
                info = zipfile.ZipInfo(name, (rng.randrange(1980, 2100), rng.randrange(1, 13),
                                              rng.randrange(1, 29), rng.randrange(24),
                                              rng.randrange(60), rng.randrange(0, 60, 2)))
                info.create_system = 3
                info.external_attr = (0o100000 | (0o777 if executable else 0o666) & ~umask) << 16
                ids = struct.pack("<BBIBI", 1, 4, rng.randrange(1 << 32), 4, rng.randrange(1 << 32))
                info.extra = rng.choice([b"", struct.pack("<HH", 0x7875, len(ids)) + ids])
                info.compress_type = rng.choice([zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])
                archive.writestr(info, data, compresslevel=rng.choice([None, 1, 9]))

    def test_the_same_files_give_the_same_bytes(self):
        rng, seed = harness.seeded_random()
        script = os.path.join(SOURCE_DIR, "cmake", "normalise_zip.py")
        with tempfile.TemporaryDirectory() as out:
            for epoch in ("1765670400", str(rng.randrange(315532800, 4102444800)), None):
                with self.subTest(seed=seed, epoch=epoch):
                    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
                    if epoch:
                        env["SOURCE_DATE_EPOCH"] = epoch
                    made = []
                    for i in range(8):
                        path = os.path.join(out, "%s-%d.zip" % (epoch, i))
                        self.made_by_someone(path, rng)
                        env["TZ"] = rng.choice(["UTC0", "EST5EDT", "Asia/Kolkata", "NZST-12"])
                        subprocess.run([sys.executable, script, path], env=env, check=True)
                        with open(path, "rb") as f:
                            made.append(f.read())
                        with zipfile.ZipFile(path) as archive:
                            self.assertEqual({n: archive.read(n) for n in archive.namelist()},
                                             {n: d for n, (d, _) in self.FILES.items()})
                            check_normalised_zip(self, archive, {
                                n: 0o755 for n, (_, x) in self.FILES.items() if x}, epoch)
                    if epoch:
                        self.assertEqual(set(made), {made[0]})


class WindowsZip(Session):
    def test_zip_holds_the_program_and_its_text_and_runs(self):
        if not harness.WINDOWS:
            self.skipTest("the .zip is made by a Windows build")
        out = self.path("out")
        os.mkdir(out)
        packages = make_packages(out)
        self.assertEqual(len(packages), 1, packages)
        self.assertRegex(packages[0], r"^zarev-%s-win(32|64)\.zip$" % re.escape(project_version()))
        with zipfile.ZipFile(os.path.join(out, packages[0])) as archive:
            top = packages[0][:-4] + "/"
            self.assertEqual(sorted(archive.namelist()),
                             [top + "LICENSE.txt", top + "README.txt", top + "zarev.exe"])
            text = archive.read(top + "README.txt")
            self.assertIn(b"zarev.exe --xyz", text)
            self.assertNotIn(b"\n", text.replace(b"\r\n", b""))  # CR LF line ends
            self.assertEqual(archive.read(top + "LICENSE.txt"),
                             read_source("LICENSE").replace(b"\n", b"\r\n"))
            check_normalised_zip(self, archive, {top + "zarev.exe": 0o755},
                                 os.environ.get("SOURCE_DATE_EPOCH"))
            archive.extract(top + "zarev.exe", self.dir)
        self.check_session(harness.LAUNCHER + [os.path.join(self.dir, top, "zarev.exe")])


if __name__ == "__main__":
    harness.main()
