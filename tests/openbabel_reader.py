"""Reads XYZ files with Open Babel, as a molecular viewer would, and prints
what it found as JSON: for each file the atomic numbers, the formula, the
distances A-A (atoms 1-2) and A-B (1-3, 1-4, 2-5, 2-6) and the angles B-A-B
(3-1-4, 5-2-6). Run by the system interpreter, which has Open Babel's
module; the tests themselves use the standard library only."""

import json
import sys

from openbabel import openbabel

found = []
for path in sys.argv[1:]:
    conversion = openbabel.OBConversion()
    conversion.SetInFormat("xyz")
    molecule = openbabel.OBMol()
    if not conversion.ReadFile(molecule, path):
        found.append(None)
        continue
    atom = [None] + [molecule.GetAtom(i) for i in range(1, molecule.NumAtoms() + 1)]
    found.append({
        "count": molecule.NumAtoms(),
        "title": molecule.GetTitle(),
        "formula": molecule.GetFormula(),
        "numbers": [a.GetAtomicNum() for a in atom[1:]],
        "aa": atom[1].GetDistance(atom[2]),
        "ab": [atom[a].GetDistance(atom[b]) for a, b in ((1, 3), (1, 4), (2, 5), (2, 6))],
        "bab": [atom[b1].GetAngle(atom[a], atom[b2]) for b1, a, b2 in ((3, 1, 4), (5, 2, 6))],
    })
json.dump(found, sys.stdout)
