"""--xyz FILE: the geometry as an XYZ file beside the other two. Its exact
bytes, that it leaves the console and the other files as they are, that it
goes through the record files like them, and that a real client, Open
Babel, reads it back as the molecule that was typed."""

import decimal
import json
import math
import os
import shutil
import struct
import subprocess
import unittest

import harness
from harness import (BANNER, E2, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_XYZ, P1, P2, P3, P4, P5,
                     lines, report)

SYSTEM_PYTHON = "/usr/bin/python3"
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbabel_reader.py")

# The program turns degrees into radians with the single-precision pi, in
# f01 as in every file: the angle between the bonds it builds is the typed
# one times this factor (1 + 2.8e-8).
SINGLE_PI = struct.unpack("f", struct.pack("f", math.pi))[0]
ANGLE_FACTOR = SINGLE_PI / math.pi


def answers(za, zb, aa, ab, angle):
    return ("%d\n%d\n%s\n%s\n%s\n" % (za, zb, aa, ab, angle)).encode()


class Content(harness.Workspace):
    def test_worked_example(self):
        for args in (["--xyz", "mol.xyz"], ["--xyz=mol.xyz"]):
            with self.subTest(args=args):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, args=args)
                self.assert_worked_example(result, {"mol.xyz": EXAMPLE_XYZ})

    def test_same_element_twice_and_wide_coordinates(self):
        # One element: the formula counts six atoms. A coordinate of ten
        # million angstrom no longer fits the 18 places of the others and is
        # written with all its digits; the title keeps its fields, asterisks
        # and all; the angle always fits.
        result = self.run_zarev(b"6\n6\n2e7\n1e-3\n90\n", args=["--xyz", "mol.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("mol.xyz"), lines(
            "6",
            "C6  A-A = ******************  A-B =       0.0010000000  B-A-B =   90.0000000000",
            " C       0.0000000000       0.0000000000 10000000.0000000000",
            " C       0.0000000000       0.0000000000 -10000000.0000000000",
            " C       0.0000000000       0.0007071068 10000000.0007071067",
            " C       0.0000000000      -0.0007071068 10000000.0007071067",
            " C       0.0000000000       0.0007071068 -10000000.0007071067",
            " C       0.0000000000      -0.0007071068 -10000000.0007071067"))

    def test_two_letter_symbols_and_negative_values(self):
        result = self.run_zarev(b"94\n17\n-2.5\n1.25\n179.5\n", args=["--xyz", "m"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("m"), lines(
            "6",
            "Pu2Cl4  A-A =      -2.5000000000  A-B =       1.2500000000  B-A-B =  179.5000000000",
            "Pu       0.0000000000       0.0000000000      -1.2500000000",
            "Pu       0.0000000000       0.0000000000       1.2500000000",
            "Cl       0.0000000000       1.2499881011      -1.2445459179",
            "Cl       0.0000000000      -1.2499881011      -1.2445459179",
            "Cl       0.0000000000       1.2499881011       1.2445459179",
            "Cl       0.0000000000      -1.2499881011       1.2445459179"))


def fixed_text(value):
    """value with ten decimals, as the library's fixed field writes it: the
    exact binary value rounded half up at its tenth decimal or its 20th
    significant digit, whichever comes first, the places after the 20th
    significant digit zeros."""
    exact = decimal.Decimal(value)
    if exact == 0:
        return "0.0000000000"
    with decimal.localcontext() as context:
        context.prec = 400
        last = max(exact.adjusted() - 19, -10)  # the place of the last digit kept
        kept = exact.quantize(decimal.Decimal(1).scaleb(last), rounding=decimal.ROUND_HALF_UP)
        return "%s" % format(kept.quantize(decimal.Decimal(1).scaleb(-10)), "f")


def coordinate_field(value):
    """A coordinate of an atom line: in 18 places when it fits, otherwise as
    wide as its digits."""
    return fixed_text(value).rjust(18)


class WideCoordinates(harness.Workspace):
    """XYZ is free-form: every finite coordinate is written with its digits,
    however wide, so that every reader can read the file; those that fit
    keep the 18 places of the others, byte for byte."""

    FIXED_ROWS = [
        # A-A, A-B, angle: around the widths where the field no longer fits
        ("1999999.9999999", "1.5", "100"),
        ("2000000", "1.086", "117.6"),
        ("9999999.99999999", "1e-3", "90"),
        ("-2e7", "3.5", "45"),
        ("1e308", "1e300", "60"),
        ("1.7976931348623157e308", "1.086", "117.6"),
    ]

    def molecules(self, rng):
        rows = list(self.FIXED_ROWS)
        for _ in range(18):
            aa = rng.choice((1, -1)) * rng.uniform(1, 10) * 10.0 ** rng.randrange(-3, 307)
            ab = rng.uniform(1, 10) * 10.0 ** rng.randrange(-3, 307)
            rows.append((repr(aa), repr(ab), repr(rng.uniform(0.001, 179.999))))
        return rows

    def test_every_finite_coordinate_with_its_digits(self):
        rng, seed = harness.seeded_random()
        paths = []
        for index, (aa, ab, angle) in enumerate(self.molecules(rng)):
            name = "m%02d.xyz" % index
            with self.subTest(seed=seed, aa=aa, ab=ab, angle=angle):
                result = self.run_zarev(("6\n1\n%s\n%s\n%s\n" % (aa, ab, angle)).encode(),
                                        args=["--xyz", name])
                self.assertEqual(result.returncode, 0, result.stderr)
                atoms = self.content(name).split(b"\r\n")[2:8]
                # The A atoms lie on z at plus and minus half of A-A, exactly.
                half = float(aa) / 2
                for atom, z in zip(atoms[:2], (half, -half)):
                    expected = " C" + "".join(" " + coordinate_field(v) for v in (0.0, 0.0, z))
                    self.assertEqual(atom.decode(), expected)
                for atom in atoms:
                    symbol, *coordinates = atom.decode().split()
                    self.assertEqual(len(coordinates), 3, atom)
                    for text in coordinates:
                        self.assertRegex(text, r"^-?[0-9]+\.[0-9]{10}$")
                        if len(text) > 18:  # as wide as its digits: one blank in front
                            self.assertNotIn(b"  " + text.encode(), atom)
                paths.append((self.path(name), float(aa)))
        if OPENBABEL:
            # Distances are squared on the way: Open Babel can measure up to
            # about 1e154 angstrom, and read every file.
            read = subprocess.run([SYSTEM_PYTHON, READER] + [path for path, _ in paths],
                                  capture_output=True, check=True)
            for (path, aa), molecule in zip(paths, json.loads(read.stdout)):
                with self.subTest(seed=seed, path=os.path.basename(path), aa=aa):
                    self.assertIsNotNone(molecule)
                    self.assertEqual(molecule["count"], 6)
                    if abs(aa) < 1e150:
                        # Ten decimals: a coordinate is within 5e-11 of its value.
                        self.assertAlmostEqual(molecule["aa"], abs(aa),
                                               delta=max(abs(aa) * 1e-12, 1e-10))

    def test_a_coordinate_that_is_not_finite_stays_as_the_field_writes_it(self):
        # A-B and A-A near the largest double: the z of the B atoms passes
        # it. No digits to write: "inf" in the 18 places, as before.
        result = self.run_zarev(b"6\n1\n1.79e308\n1.79e308\n1e-5\n", args=["--xyz", "m.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        atoms = self.content("m.xyz").split(b"\r\n")[2:8]
        for atom, z in zip(atoms[2:], ("inf", "inf", "-inf", "-inf")):
            self.assertTrue(atom.endswith(b" " + z.rjust(18).encode()), atom)
            self.assertEqual(len(atom.split()), 4)


class LikeTheOtherFiles(harness.Workspace):
    """The console, zarevn.out and f01 of a run with --xyz are those of the
    same run without it, for complete runs and for runs that end early."""

    RUNS = [
        EXAMPLE_ANSWERS,
        b"94\n94\n0\n0\n90\n",
        b"6\n1\n1e308\n1.086\n117.6\n",
        b"6\n1\n1.339\n1.086\n0\n180\n117.6\n",  # two error boxes
        b"6\n1\n1.339\n",                          # end of input at a prompt
        b"6\nx\n",                                 # a bad answer
    ]

    def test_console_and_files_stay_the_same(self):
        for answers_ in self.RUNS:
            with self.subTest(answers=answers_):
                self.renew()
                plain = self.run_zarev(answers_)
                plain_files = {name: self.content(name) for name in ("zarevn.out", "f01")}
                self.renew()
                with_xyz = self.run_zarev(answers_, args=["--xyz", "mol.xyz"])
                self.assertEqual(with_xyz.stdout, plain.stdout)
                self.assertEqual(with_xyz.stderr, plain.stderr)
                self.assertEqual(with_xyz.returncode, plain.returncode)
                for name, content in plain_files.items():
                    self.assertEqual(self.content(name), content, name)

    def test_bad_path_fails_before_the_first_question(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--xyz", "missing/mol.xyz"])
        self.assertEqual(result.stdout,
                         report("IO-09 system file error - No such file or directory"))
        self.assertEqual(result.returncode, 1)
        # Connected before it, the other two exist, empty.
        self.assertEqual(self.files(), ["f01", "zarevn.out"])
        self.assertEqual(self.content("f01"), b"")

    def test_old_content_is_replaced_or_kept_like_the_others(self):
        self.put("mol.xyz", b"old content\n" * 1000)
        self.run_zarev(b"6\n1\n", args=["--xyz", "mol.xyz"])  # ends at a prompt
        self.assertEqual(self.content("mol.xyz"), b"old content\n" * 1000)
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--xyz", "mol.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("mol.xyz"), EXAMPLE_XYZ)

    def test_a_file_the_run_writes_already_is_refused_at_its_connection(self):
        cases = [
            # arguments, environment, console output
            (["--xyz", "f01"], {}, report("IO-09 system file error - Permission denied")),
            (["--xyz", "./zarevn.out"], {}, report("IO-09 system file error - Permission denied")),
            (["--xyz", "./f01"], {"F01": "second.txt"}, None),  # f01 itself is free
        ]
        for args, environment, console in cases:
            with self.subTest(args=args, env=environment):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, args=args, env=environment)
                if console is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.content("f01"), EXAMPLE_XYZ)
                    self.assertEqual(self.content("second.txt"), EXAMPLE_F01)
                else:
                    self.assertEqual(result.stdout, console)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(self.content("f01"), b"")
                    self.assertEqual(self.content("zarevn.out"), b"")

    def test_environment_variable_redirects_it(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--xyz", "geometry"],
                                env={"Geometry": "other.xyz"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.files(), ["f01", "other.xyz", "zarevn.out"])
        self.assertEqual(self.content("other.xyz"), EXAMPLE_XYZ)


def openbabel_available():
    if not os.path.exists(SYSTEM_PYTHON):
        return False
    check = subprocess.run([SYSTEM_PYTHON, "-c", "from openbabel import openbabel"],
                           capture_output=True)
    return check.returncode == 0


OPENBABEL = openbabel_available()
if not OPENBABEL and os.environ.get("CI"):
    raise SystemExit("Open Babel is missing: .ci/run installs openbabel and python3-openbabel")


@unittest.skipUnless(OPENBABEL, "Open Babel is not installed (Debian: openbabel python3-openbabel)")
class ReadByOpenBabel(harness.Workspace):
    # Every element from 1 to 94 once as A and once as B, and one molecule
    # of a single element; distances and angles of all sizes.
    MOLECULES = [(z, 95 - z, 0.5 + z / 10, 0.7 + (95 - z) / 40, 10 + 3.5 * z) for z in range(1, 48)]
    MOLECULES += [(6, 1, 1.339, 1.086, 117.6), (8, 8, 1.21, 1.5, 179.5), (7, 8, 1.75, 1.19, 134.0)]

    def test_atoms_distances_and_angles(self):
        paths = []
        for index, (za, zb, aa, ab, angle) in enumerate(self.MOLECULES):
            name = "m%02d.xyz" % index
            result = self.run_zarev(answers(za, zb, aa, ab, angle), args=["--xyz", name])
            self.assertEqual(result.returncode, 0, result.stdout[-200:])
            paths.append(self.path(name))
        read = subprocess.run([SYSTEM_PYTHON, READER] + paths, capture_output=True, check=True)
        found = json.loads(read.stdout)
        for (za, zb, aa, ab, angle), molecule in zip(self.MOLECULES, found):
            with self.subTest(molecule=(za, zb)):
                self.assertIsNotNone(molecule)
                self.assertEqual(molecule["count"], 6)
                self.assertEqual(molecule["numbers"], [za, za, zb, zb, zb, zb])
                self.assertAlmostEqual(molecule["aa"], aa, delta=1e-6)
                for distance in molecule["ab"]:
                    self.assertAlmostEqual(distance, ab, delta=1e-6)
                for found_angle in molecule["bab"]:
                    self.assertAlmostEqual(found_angle, angle * ANGLE_FACTOR, delta=1e-6)
                    self.assertLess(abs(found_angle - angle), 1e-6 * angle)
        # Open Babel's own formula agrees with the title's, in its order.
        self.assertEqual(found[47]["formula"], "C2H4")
        self.assertEqual(found[48]["formula"], "O6")
        self.assertTrue(found[49]["title"].startswith("N2O4  A-A ="))

    @unittest.skipUnless(shutil.which("obabel"), "the obabel command is not installed")
    def test_obabel_command_reports_and_converts(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--xyz", "mol.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        report_ = subprocess.run(["obabel", "mol.xyz", "-oreport"], cwd=self.dir,
                                 capture_output=True, check=True).stdout.decode()
        self.assertIn("FORMULA: C2H4", report_)
        self.assertRegex(report_, r"\n\s+C\s+2\s+1\.3390 ")
        self.assertRegex(report_, r"\n\s+3\s+1\s+4\s+H\s+C2\s+H\s+117\.600\n")
        convert = subprocess.run(["obabel", "mol.xyz", "-O", "mol.sdf"], cwd=self.dir,
                                 capture_output=True)
        self.assertEqual(convert.returncode, 0, convert.stderr)
        self.assertIn(b"1 molecule converted", convert.stderr)
        counts_line = self.content("mol.sdf").split(b"\n")[3]
        self.assertEqual(counts_line[:6], b"  6  5")  # six atoms, five bonds


if __name__ == "__main__":
    harness.main()
