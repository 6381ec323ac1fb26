"""make package: the .deb of the program unpacked with dpkg-deb and run
through a whole session, its Depends, the library's .deb and the .tar.gz;
for a Windows build the .zip, whose zarev.exe runs a session under the
launcher."""

import io
import os
import re
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(zarev VERSION (\d+\.\d+\.\d+)", f.read()).group(1)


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


@harness.native_only("the packages are made and tried with the native build")
class DebianPackages(Session):
    @classmethod
    def setUpClass(cls):
        cls._out = tempfile.TemporaryDirectory()
        cls.out = cls._out.name
        cls.packages = make_packages(cls.out)
        cls.version = project_version()
        cls.arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                  check=True).stdout.decode().strip()

    @classmethod
    def tearDownClass(cls):
        cls._out.cleanup()

    def deb(self, name):
        return os.path.join(self.out, "%s_%s_%s.deb" % (name, self.version, self.arch))

    def field(self, name, field):
        return subprocess.run(["dpkg-deb", "-f", self.deb(name), field], capture_output=True,
                              check=True).stdout.decode().strip()

    def contents(self, name):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb(name)], capture_output=True,
                                 check=True).stdout.decode()
        return sorted(line.split()[-1] for line in listing.splitlines()
                      if not line.startswith("d"))

    def test_the_packages_made(self):
        self.assertEqual(self.packages, [
            "librecio-dev_%s_%s.deb" % (self.version, self.arch),
            "zarev-%s-Linux.tar.gz" % self.version,
            "zarev_%s_%s.deb" % (self.version, self.arch)])

    def test_program_package(self):
        self.assertEqual(self.field("zarev", "Package"), "zarev")
        self.assertEqual(self.field("zarev", "Version"), self.version)
        self.assertEqual(self.contents("zarev"), ["./usr/bin/zarev", "./usr/share/man/man1/zarev.1"])
        # A static program (the release build) needs no shared library and
        # depends on no package; a dynamic one needs the C library only, the
        # C++ run-time being inside it.
        depends = self.field("zarev", "Depends")
        if static_program(harness.ZAREV):
            self.assertEqual(depends, "")
        else:
            names = [d.strip().split()[0] for d in depends.split(",")]
            self.assertIn("libc6", names)
            for inside in ("libstdc++6", "libgcc-s1"):
                self.assertNotIn(inside, names)
            self.assertRegex(depends, r"libc6 \(>= \d+\.\d+\)")

    def test_unpacked_program_runs_a_whole_session(self):
        root = os.path.join(self.out, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb("zarev"), root], check=True)
        program = os.path.join(root, "usr/bin/zarev")
        self.check_session([program])
        version = subprocess.run([program, "--version"], capture_output=True).stdout
        self.assertEqual(version, ("zarev %s\n" % self.version).encode())

    def test_library_package(self):
        contents = self.contents("librecio-dev")
        self.assertIn("./usr/include/recio/recio.hpp", contents)
        self.assertIn("./usr/lib/librecio.a", contents)
        self.assertIn("./usr/lib/cmake/recio/recioConfig.cmake", contents)
        self.assertIn("./usr/lib/pkgconfig/recio.pc", contents)
        self.assertNotIn("./usr/bin/zarev", contents)

    def test_archive_holds_everything(self):
        top = "zarev-%s-Linux/" % self.version
        with tarfile.open(os.path.join(self.out, top[:-1] + ".tar.gz")) as archive:
            names = {m.name for m in archive.getmembers() if m.isfile()}
        for name in ("bin/zarev", "share/man/man1/zarev.1", "lib/librecio.a",
                     "include/recio/recio.hpp", "lib/cmake/recio/recioConfigVersion.cmake",
                     "lib/pkgconfig/recio.pc"):
            self.assertIn(top + name, names)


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
            self.assertEqual(sorted(archive.namelist()), [top + "README.txt", top + "zarev.exe"])
            text = archive.read(top + "README.txt")
            self.assertIn(b"zarev.exe --xyz", text)
            self.assertNotIn(b"\n", text.replace(b"\r\n", b""))  # CR LF line ends
            archive.extract(top + "zarev.exe", self.dir)
        self.check_session(harness.LAUNCHER + [os.path.join(self.dir, top, "zarev.exe")])


if __name__ == "__main__":
    harness.main()
