"""--svg FILE: the molecule drawn as an SVG picture. The file is well-formed
XML and plain SVG 1.1; its six circles, taken through every transform on
the way, lie where the typed geometry puts the atoms at one scale; the
colours, names, labels, tooltips, notes, text alternatives and scale bar
say what was typed and what it makes; the whole drawing stays inside its
canvas; the file goes through the record files like the others; and two
independent renderers, rsvg-convert and headless Chromium, show the atoms
in their colours."""

import hashlib
import math
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

import harness
from harness import EXAMPLE_ANSWERS, EXAMPLE_XYZ, report

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC_SVG = os.path.join(SOURCE_DIR, "doc", "ethylene.svg")

SVG_NS = "http://www.w3.org/2000/svg"
TAG = "{%s}" % SVG_NS
# What a plain drawing needs of SVG 1.1, and nothing that fetches,
# scripts or animates.
ELEMENTS = {"svg", "title", "desc", "rect", "text", "g", "line", "path", "circle"}
ANGSTROM = "\u00c5"
DEGREE = "\u00b0"
DOTS = "\u00b7\u00b7\u00b7"

# Degrees become radians with the single-precision pi, as in every file.
SINGLE_PI = struct.unpack("f", struct.pack("f", math.pi))[0]
DEGREES_PER_RADIAN = 180.0 / SINGLE_PI
ANGLE_FACTOR = SINGLE_PI / math.pi

# Positions are written with three decimals.
ROUNDING = 0.0005
# An upper bound of the advance of one character of DejaVu Sans, the font
# behind sans-serif here, in em: its digits advance 0.636 em. For the bold
# names on the atoms, the advance of their letters and digits taken
# together (0.70 em for digits, 0.72 to 0.84 for most capitals).
CHARACTER_EM = 0.65
BOLD_EM = 0.8

# The CPK colours of the Jmol viewer for some elements.
JMOL_COLOURS = {1: "ffffff", 2: "d9ffff", 6: "909090", 7: "3050f8", 8: "ff0d0d", 17: "1ff01f",
                26: "e06633", 53: "940094", 79: "ffd123", 92: "008fff", 93: "0080ff",
                94: "006bff"}
SYMBOLS = {1: "H", 2: "He", 5: "B", 6: "C", 7: "N", 8: "O", 9: "F", 14: "Si", 17: "Cl", 26: "Fe",
           53: "I", 79: "Au", 92: "U", 93: "Np", 94: "Pu"}


def answers(za, zb, aa, ab, angle):
    return ("%d\n%d\n%s\n%s\n%s\n" % (za, zb, aa, ab, angle)).encode()


def typed(value):
    return float(str(value).replace("D", "e").replace("d", "e"))


def positions(aa, ab, angle):
    """(y, z) of the six atoms in angstrom, built as the program builds them."""
    aa, ab, angle = typed(aa), typed(ab), typed(angle)
    theta = (angle / DEGREES_PER_RADIAN) * 0.5
    h, p, q = aa * 0.5, ab * math.sin(theta), ab * math.cos(theta)
    return [(0.0, h), (0.0, -h), (p, h + q), (-p, h + q), (p, -h - q), (-p, -h - q)]


def measures(aa, ab, angle):
    """The angle A-A-B at the first A in degrees of the true pi, and the
    geminal, cis and trans B...B distances, from the coordinates; None for
    each that does not exist (a coordinate or a distance not finite, a bond
    of no length)."""
    at = positions(aa, ab, angle)

    def difference(a, b):
        d = (at[a][0] - at[b][0], at[a][1] - at[b][1])
        return d if all(map(math.isfinite, d)) else None

    def distance(a, b):
        d = difference(a, b)
        r = math.hypot(*d) if d else math.inf
        return r if math.isfinite(r) else None

    u, v = difference(1, 0), difference(2, 0)
    angle_aab = None
    if u and v and any(u) and any(v):
        u = [c / max(map(abs, u)) for c in u]
        v = [c / max(map(abs, v)) for c in v]
        angle_aab = math.degrees(math.atan2(abs(u[0] * v[1] - u[1] * v[0]),
                                            u[0] * v[0] + u[1] * v[1]))
    return angle_aab, distance(2, 3), distance(2, 4), distance(2, 5)


# ---------------------------------------------------------------------------
# Reading the drawing: elements with the transforms of their ancestors.

def multiply(m, n):
    """The affine map m after n, each (a, b, c, d, e, f) as in matrix()."""
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * e2 + c * f2 + e, b * e2 + d * f2 + f)


IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)


def parse_transform(text):
    matrix = IDENTITY
    for name, arguments in re.findall(r"(\w+)\s*\(([^)]*)\)", text or ""):
        v = [float(x) for x in re.split(r"[\s,]+", arguments.strip()) if x]
        if name == "matrix":
            step = tuple(v)
        elif name == "translate":
            step = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            step = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif name == "rotate":
            r = math.radians(v[0])
            step = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
            if len(v) == 3:
                step = multiply(multiply((1, 0, 0, 1, v[1], v[2]), step),
                                (1, 0, 0, 1, -v[1], -v[2]))
        else:
            raise AssertionError("transform not understood: " + name)
        matrix = multiply(matrix, step)
    return matrix


def apply(matrix, x, y):
    a, b, c, d, e, f = matrix
    return a * x + c * y + e, b * x + d * y + f


def walk(element, matrix=IDENTITY, inherited=None, ancestors=()):
    """Every element with its whole transform, its inherited presentation
    attributes and its ancestors."""
    matrix = multiply(matrix, parse_transform(element.get("transform")))
    attributes = dict(inherited or {})
    attributes.update(element.attrib)
    yield element, matrix, attributes, ancestors
    for child in element:
        yield from walk(child, matrix, attributes, ancestors + (element,))


def name(element):
    return element.tag[len(TAG):] if element.tag.startswith(TAG) else element.tag


def path_extent(d):
    """Points that bound the path: its vertices, and for an arc the box of
    its whole circle."""
    tokens = re.findall(r"[A-Za-z]|-?[\d.]+(?:[eE][-+]?\d+)?", d)
    points, x, y, start, i, command = [], 0.0, 0.0, (0.0, 0.0), 0, None
    while i < len(tokens):
        if tokens[i].isalpha():
            command = tokens[i]
            i += 1
            if command in "Zz":
                x, y = start
                continue
        take = lambda n: [float(t) for t in tokens[i:i + n]]
        relative = command.islower()
        c = command.upper()
        if c in "ML":
            dx, dy = take(2)
            i += 2
            x, y = (x + dx, y + dy) if relative else (dx, dy)
            if c == "M":
                start = (x, y)
        elif c == "H":
            (v,) = take(1)
            i += 1
            x = x + v if relative else v
        elif c == "V":
            (v,) = take(1)
            i += 1
            y = y + v if relative else v
        elif c == "A":
            rx, ry, _, _, _, ex, ey = take(7)
            i += 7
            nx, ny = (x + ex, y + ey) if relative else (ex, ey)
            # The whole circle, around either centre that the radius
            # allows, holds the arc.
            mx, my = (x + nx) / 2, (y + ny) / 2
            r = max(rx, ry)
            half = math.dist((x, y), (nx, ny)) / 2
            off = math.sqrt(max(r * r - half * half, 0))
            normal = ((y - ny) / (2 * half), (nx - x) / (2 * half)) if half else (0, 0)
            for side in (1, -1):
                cx, cy = mx + side * off * normal[0], my + side * off * normal[1]
                points += [(cx - r, cy - r), (cx + r, cy + r)]
            x, y = nx, ny
        else:
            raise AssertionError("path command not understood: " + command)
        points.append((x, y))
    return points


class Drawing:
    """The parsed file: atoms, bonds, labels, scale bar, extents."""

    def __init__(self, data):
        self.data = data
        self.root = ElementTree.fromstring(data)
        self.items = list(walk(self.root))
        self.atoms = []  # (name, class, y, z, centre x, centre y, radius, fill)
        self.texts = []  # (text, x, y, font size, anchor, ancestor ids)
        self.lines = []  # (group id, (x1, y1), (x2, y2))
        self.paths = []  # (id, ancestor ids, points)
        for element, matrix, attributes, ancestors in self.items:
            ids = [a.get("id") for a in ancestors if a.get("id")]
            tag = name(element)
            if tag == "circle":
                # Each circle in its atom's group, the group's tooltip first.
                group = ancestors[-1]
                title = group.find(TAG + "title").text
                match = re.fullmatch(r"([A-Z][a-z]?\d) \(([AB])\): y = (\S+), z = (\S+) " + ANGSTROM,
                                     title)
                assert match, title
                assert name(group) == "g" and group.get("data-atom") == match[1], group.attrib
                assert [name(child) for child in group] == ["title", "circle"], title
                scale = math.sqrt(abs(matrix[0] * matrix[3] - matrix[1] * matrix[2]))
                cx, cy = apply(matrix, float(element.get("cx")), float(element.get("cy")))
                self.atoms.append((match[1], match[2], float(match[3]), float(match[4]), cx, cy,
                                   float(element.get("r")) * scale, attributes["fill"]))
            elif tag == "text":
                x, y = apply(matrix, float(element.get("x")), float(element.get("y")))
                self.texts.append(("".join(element.itertext()), x, y,
                                   float(attributes["font-size"]),
                                   attributes.get("text-anchor", "start"), ids))
            elif tag == "line":
                ends = [apply(matrix, float(element.get(a)), float(element.get(b)))
                        for a, b in (("x1", "y1"), ("x2", "y2"))]
                self.lines.append((ids[-1] if ids else None, ends[0], ends[1]))
            elif tag == "path":
                points = [apply(matrix, x, y) for x, y in path_extent(element.get("d"))]
                self.paths.append((element.get("id"), ids, points))

    def texts_in(self, group):
        return [t for t in self.texts if group in t[5]]

    def labels(self, group="labels"):
        """The labels' texts, each once (the white outline under each is the
        same text): the typed values', or the names beside atoms that show
        one name for several ("group-names")."""
        seen = []
        for text in self.texts_in(group):
            if not seen or seen[-1][0] != text[0] or seen[-1][1:3] != text[1:3]:
                seen.append(text)
        return seen

    def scale_bar(self):
        """The bar's length in pixels and the angstrom it stands for."""
        (bar,) = [p for p in self.paths if "scale-bar" in p[1]]
        xs = [x for x, _ in bar[2]]
        (label,) = self.texts_in("scale-bar")
        match = re.fullmatch(r"(\S+) " + ANGSTROM, label[0])
        return max(xs) - min(xs), float(match[1])


def text_box(text, x, y, size, anchor):
    """A box sure to hold the text as drawn."""
    width = len(text) * size * CHARACTER_EM
    left = {"start": x, "middle": x - width / 2, "end": x - width}[anchor]
    return left, y - size, left + width, y + 0.3 * size


def name_box(text, x, y, size):
    """The box of a bold name centred on x: BOLD_EM for each character,
    from the height of the capitals above the baseline to the descenders
    below."""
    half_width = len(text) * BOLD_EM * size / 2
    return x - half_width, y - 0.76 * size, x + half_width, y + 0.24 * size


def boxes_overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def label_box(text, x, y, size):
    """A label's box as the layout reserves it: centred across on x, its
    middle a third of the font size above the baseline, CHARACTER_EM for
    each character and 2 pixels of padding around."""
    half_width = len(text) * CHARACTER_EM * size / 2 + 2
    half_height = size / 2 + 2
    middle = y - size / 3
    return x - half_width, middle - half_height, x + half_width, middle + half_height


def box_to_point(box, point):
    dx = max(box[0] - point[0], 0, point[0] - box[2])
    dy = max(box[1] - point[1], 0, point[1] - box[3])
    return math.hypot(dx, dy)


def segment_to_point(a, b, point):
    dx, dy = b[0] - a[0], b[1] - a[1]
    squared = dx * dx + dy * dy
    t = 0 if squared == 0 else max(0, min(1, ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy)
                                         / squared))
    return math.dist(point, (a[0] + t * dx, a[1] + t * dy))


def box_to_segment(box, a, b):
    """The distance between a box and a segment: 0 where they cross."""
    enter, leave = 0.0, 1.0
    d = (b[0] - a[0], b[1] - a[1])
    for k, low, high in ((0, box[0], box[2]), (1, box[1], box[3])):
        if d[k] == 0:
            if not low <= a[k] <= high:
                break
            continue
        t1, t2 = sorted(((low - a[k]) / d[k], (high - a[k]) / d[k]))
        enter, leave = max(enter, t1), min(leave, t2)
    else:
        if enter <= leave:
            return 0.0
    corners = [(box[0], box[1]), (box[2], box[1]), (box[0], box[3]), (box[2], box[3])]
    return min([box_to_point(box, a), box_to_point(box, b)]
               + [segment_to_point(a, b, c) for c in corners])


def label_faults(drawing):
    """What each label covers, computed from the drawing's own geometry:
    an atom's circle, a bond's stroke, another label, the scale bar or its
    text."""
    faults = []
    bond_half_width = float(next(e.get("stroke-width") for e in drawing.root.iter(TAG + "g")
                                 if e.get("id") == "bonds")) / 2
    boxes = [(t[0], label_box(t[0], t[1], t[2], t[3]))
             for t in drawing.labels() + drawing.labels("group-names")]
    bar = [text_box(*t[:5]) for t in drawing.texts_in("scale-bar")]
    for _, ids, points in drawing.paths:
        if "scale-bar" in ids:
            xs, ys = [x for x, _ in points], [y for _, y in points]
            bar.append((min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))  # stroke 2
    for i, (text, box) in enumerate(boxes):
        if any(boxes_overlap(box, part) for part in bar):
            faults.append(("covers the scale bar", text, None))
        for atom in drawing.atoms:
            if box_to_point(box, (atom[4], atom[5])) < atom[6]:
                faults.append(("covers an atom", text, atom[0]))
        for line in drawing.lines:
            if box_to_segment(box, line[1], line[2]) < bond_half_width:
                faults.append(("covers a bond", text, line[1:]))
        for other, other_box in boxes[:i]:
            if boxes_overlap(box, other_box):
                faults.append(("covers a label", text, other))
    return faults


# ---------------------------------------------------------------------------
# Reading a PNG (8-bit RGB or RGBA, not interlaced) with zlib alone.

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 255
        rows.append(line)
        previous = line
    return width, height, lambda x, y: tuple(rows[y][x * channels:x * channels + 3])


def colour_of(fill):
    return tuple(int(fill.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))


def near(a, b, tolerance=40):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# ---------------------------------------------------------------------------

class Workspace(harness.Workspace):
    def draw(self, molecule, name="mol.svg"):
        result = self.run_zarev(answers(*molecule), args=["--svg", name])
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        return self.content(name)


class WorkedExample(Workspace):
    def test_is_the_picture_in_doc_byte_for_byte(self):
        # The README shows doc/ethylene.svg; under Wine this is the Windows
        # program, so the same bytes come out on both.
        with open(DOC_SVG, "rb") as f:
            committed = f.read()
        for args in (["--svg", "ethylene.svg"], ["--svg=ethylene.svg"]):
            with self.subTest(args=args):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, args=args)
                self.assert_worked_example(result, {"ethylene.svg": committed})

    def test_tooltips_labels_and_title(self):
        drawing = Drawing(self.draw((6, 1, 1.339, 1.086, 117.6)))
        self.assertEqual(
            [(a[0], a[1], a[2], a[3]) for a in drawing.atoms],
            [("C1", "A", 0.0, 0.6695), ("C2", "A", 0.0, -0.6695), ("H1", "B", 0.92893, 1.23208),
             ("H2", "B", -0.92893, 1.23208), ("H3", "B", 0.92893, -1.23208),
             ("H4", "B", -0.92893, -1.23208)])
        titles = [e.find(TAG + "title").text for e in drawing.root.iter(TAG + "g")
                  if e.get("data-atom")]
        self.assertEqual(titles[0], "C1 (A): y = 0.00000, z = 0.66950 " + ANGSTROM)
        self.assertEqual(titles[5], "H4 (B): y = -0.92893, z = -1.23208 " + ANGSTROM)
        self.assertEqual([t[0] for t in drawing.labels()],
                         ["1.339 " + ANGSTROM, "1.086 " + ANGSTROM, "117.6" + DEGREE])
        # The names on the atoms, as the rows of the files count them.
        names = drawing.texts_in("names")
        self.assertEqual([n[0] for n in names], ["C1", "C2", "H1", "H2", "H3", "H4"])
        for text, atom in zip(names, drawing.atoms):
            self.assertAlmostEqual(text[1], atom[4], delta=ROUNDING)
        self.assertEqual(drawing.labels("group-names"), [])
        # Each atom a group named by its atom, tooltip first: what a page
        # makes focusable.
        self.assertIn(('<g data-atom="H4"><title>H4 (B): y = -0.92893, z = -1.23208 %s</title>'
                       '<circle cx="' % ANGSTROM).encode(), drawing.data)
        # The notes: the angle A-A-B, 180 - 117.6 / 2, and the distances
        # between the hydrogens, measured on the coordinates.
        self.assertEqual([t[0] for t in drawing.texts_in("notes")], [
            "A-A-B = 121.2" + DEGREE,
            "B%sB: geminal 1.85785 %s, cis 2.46415 %s, trans 3.08604 %s"
            % (DOTS, ANGSTROM, ANGSTROM, ANGSTROM)])
        # The text alternatives: the formula and the typed values, then the
        # elements, the bonds and the notes' geometry.
        self.assertEqual(drawing.root.find(TAG + "title").text,
                         "C2H4: A-A = 1.339 %s, A-B = 1.086 %s, B-A-B = 117.6%s"
                         % (ANGSTROM, ANGSTROM, DEGREE))
        self.assertEqual(drawing.root.find(TAG + "desc").text,
                         "A = C (Z = 6), B = H (Z = 1). C1 and C2 are bonded to each other, H1 and "
                         "H2 to C1, H3 and H4 to C2. A-A-B = 121.2%s. B%sB: geminal 1.85785 %s, cis "
                         "2.46415 %s, trans 3.08604 %s." % (DEGREE, DOTS, ANGSTROM, ANGSTROM, ANGSTROM))
        heading = [t for t in drawing.texts if not t[5]]
        self.assertEqual(heading[0][0], "C2H4")
        self.assertEqual(drawing.scale_bar()[1], 1.0)
        # The arc of the angle: from the bond to H1 to the bond to H2, at
        # one radius around C1.
        (arc,) = [p for p in drawing.paths if p[0] == "angle-arc"]
        start, end = arc[2][0], arc[2][-1]
        c1, h1, h2 = [(a[4], a[5]) for a in drawing.atoms[:1] + drawing.atoms[2:4]]
        radius = math.dist(start, c1)
        self.assertGreater(radius, drawing.atoms[0][6])  # outside the atom
        self.assertAlmostEqual(math.dist(end, c1), radius, delta=4 * ROUNDING)
        for point, h in ((start, h1), (end, h2)):
            cross = ((point[0] - c1[0]) * (h[1] - c1[1]) - (point[1] - c1[1]) * (h[0] - c1[0]))
            self.assertAlmostEqual(cross / math.dist(h, c1), 0, delta=4 * ROUNDING)
            self.assertLess(math.dist(point, h), math.dist(c1, h))  # on the side of the bond


class WellFormed(Workspace):
    MOLECULES = [(6, 1, 1.339, 1.086, 117.6), (94, 93, -2.5, 1.25, 0.5), (1, 1, 0, 0, 90),
                 (6, 1, 1.7e308, 1.7e308, 10), (53, 7, 1e-300, 2e-300, 45)]

    def test_plain_svg_1_1_in_utf8_with_crlf_lines(self):
        for molecule in self.MOLECULES:
            with self.subTest(molecule=molecule):
                self.renew()
                data = self.draw(molecule)
                self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'))
                self.assertTrue(data.endswith(b"</svg>\r\n"))
                lines = data.split(b"\r\n")
                self.assertNotIn(b"\n", b"".join(lines))  # CR LF, and nothing else, ends a line
                self.assertLessEqual(max(map(len, lines)), 1024)
                data.decode("utf-8")
                root = ElementTree.fromstring(data)
                self.assertEqual(root.tag, TAG + "svg")
                self.assertEqual(root.get("version"), "1.1")
                self.assertEqual(root.get("viewBox"), "0 0 %s %s" % (root.get("width"),
                                                                    root.get("height")))
                for element in root.iter():
                    self.assertIn(name(element), ELEMENTS)
                    for attribute, value in element.attrib.items():
                        self.assertFalse(attribute.startswith("{"), attribute)  # xlink:href...
                        self.assertNotIn("href", attribute)
                        self.assertNotIn("url(", value)
                        self.assertFalse(attribute.startswith("on"), attribute)  # onclick...
                # Every number in an attribute is a finite number.
                for number in re.findall(rb'="([^"]*)"', data):
                    for token in re.findall(rb"[-+.\w]+", number):
                        if re.fullmatch(rb"-?[\d.]+(e[-+]?\d+)?", token, re.I):
                            self.assertTrue(math.isfinite(float(token)), token)
                    self.assertNotRegex(number.lower(), rb"\b(inf|nan|infinity)\b")


class Geometry(Workspace):
    # Common molecules, and sizes that push the layout: a tiny and a wide
    # angle, a bond much longer than the other, negative distances, the
    # same element twice, huge and tiny values.
    MOLECULES = [
        (6, 1, 1.339, 1.086, 117.6), (7, 9, 1.3, 1.4, 179.5), (8, 1, 1.2, 1.0, 0.5),
        (6, 1, 10, 1, 120), (6, 17, 0.2, 5, 100), (94, 17, -2.5, 1.25, 60),
        (6, 6, 1.4, 1.4, 120), (5, 9, 1.75, -1.32, 117), (14, 1, 1e6, 3e6, 33.3),
        (26, 8, 2e-5, 1e-5, 150), (79, 92, 123.456, 0.001, 90), (1, 2, 1e300, 1e300, 1),
    ]

    def test_circles_give_the_typed_angle_and_the_ratio_of_the_distances(self):
        for za, zb, aa, ab, angle in self.MOLECULES:
            with self.subTest(molecule=(za, zb, aa, ab, angle)):
                self.renew()
                drawing = Drawing(self.draw((za, zb, aa, ab, angle)))
                self.assertEqual(len(drawing.atoms), 6)
                centres = [(a[4], a[5]) for a in drawing.atoms]
                length = lambda i, j: math.dist(centres[i], centres[j])
                # The angle at each A, from its two B atoms.
                for a, b1, b2 in ((0, 2, 3), (1, 4, 5)):
                    u = [centres[b1][k] - centres[a][k] for k in (0, 1)]
                    v = [centres[b2][k] - centres[a][k] for k in (0, 1)]
                    cosine = (u[0] * v[0] + u[1] * v[1]) / (math.hypot(*u) * math.hypot(*v))
                    drawn = math.degrees(math.acos(max(-1.0, min(1.0, cosine))))
                    slack = math.degrees(4 * ROUNDING * (1 / math.hypot(*u) + 1 / math.hypot(*v)))
                    self.assertAlmostEqual(drawn, angle * ANGLE_FACTOR, delta=slack + 1e-9)
                # The ratio of A-B to A-A.
                ratio = length(0, 2) / length(0, 1)
                slack = 4 * ROUNDING * (1 / length(0, 2) + 1 / length(0, 1)) * ratio
                self.assertAlmostEqual(ratio, abs(ab / aa), delta=slack)
                # One scale, z across and y up: the centres are the atoms'
                # (z, -y), in units of the largest coordinate, times the scale
                # that fits them best, and moved.
                model = positions(aa, ab, angle)
                largest = max(max(abs(y), abs(z)) for y, z in model)
                model = [(z / largest, -y / largest) for y, z in model]
                screen_mean = [sum(c[k] for c in centres) / 6 for k in (0, 1)]
                model_mean = [sum(m[k] for m in model) / 6 for k in (0, 1)]
                offsets = [[c[k] - screen_mean[k] for k in (0, 1)] for c in centres]
                model = [[m[k] - model_mean[k] for k in (0, 1)] for m in model]
                scale = (sum(o[0] * m[0] + o[1] * m[1] for o, m in zip(offsets, model))
                         / sum(m[0] ** 2 + m[1] ** 2 for m in model))
                for offset, m in zip(offsets, model):
                    self.assertAlmostEqual(offset[0], scale * m[0], delta=4 * ROUNDING)
                    self.assertAlmostEqual(offset[1], scale * m[1], delta=4 * ROUNDING)
                # The scale bar is as long as its angstroms at that scale.
                bar, angstrom = drawing.scale_bar()
                self.assertAlmostEqual(bar / angstrom * largest, scale, delta=scale * 1e-4)
                self.assertTrue(24 <= bar < 240, bar)

    def test_tooltips_give_the_coordinates_of_f01(self):
        for za, zb, aa, ab, angle in self.MOLECULES[:8]:
            with self.subTest(molecule=(za, zb, aa, ab, angle)):
                self.renew()
                drawing = Drawing(self.draw((za, zb, aa, ab, angle)))
                f01 = self.content("f01").decode().split("\r\n")[1:7]
                for atom, row in zip(drawing.atoms, f01):
                    self.assertEqual(atom[2], float(row[20:30]))
                    self.assertEqual(atom[3], float(row[30:40]))
                # B atoms count on from the A atoms when they are the same element.
                numbers = (3, 4, 5, 6) if za == zb else (1, 2, 3, 4)
                names = [SYMBOLS[za] + "1", SYMBOLS[za] + "2"]
                names += [SYMBOLS[zb] + str(n) for n in numbers]
                self.assertEqual([a[0] for a in drawing.atoms], names)
                self.assertEqual([a[1] for a in drawing.atoms], list("AABBBB"))

    def test_everything_inside_the_canvas_and_labels_apart(self):
        for molecule in self.MOLECULES + WellFormed.MOLECULES:
            with self.subTest(molecule=molecule):
                self.renew()
                drawing = Drawing(self.draw(molecule))
                width = float(drawing.root.get("width"))
                height = float(drawing.root.get("height"))
                inside = lambda x, y: 0 <= x <= width and 0 <= y <= height
                for atom in drawing.atoms:
                    _, _, _, _, x, y, r, _ = atom
                    self.assertTrue(inside(x - r, y - r) and inside(x + r, y + r), atom)
                for line in drawing.lines:
                    self.assertTrue(inside(*line[1]) and inside(*line[2]), line)
                for path in drawing.paths:
                    for point in path[2]:
                        self.assertTrue(inside(*point), path)
                for text, x, y, size, anchor, _ in drawing.texts:
                    left, top, right, bottom = text_box(text, x, y, size, anchor)
                    self.assertTrue(inside(left, top) and inside(right, bottom), text)
        # In the common cases the three labels stand apart from each other
        # and off the atoms.
        for molecule in self.MOLECULES[:7]:
            with self.subTest(labels_of=molecule):
                self.renew()
                drawing = Drawing(self.draw(molecule))
                boxes = [text_box(*t[:5]) for t in drawing.labels()]
                self.assertEqual(len(boxes), 3)
                for i in range(3):
                    for j in range(i):
                        self.assertFalse(boxes_overlap(boxes[i], boxes[j]), drawing.labels())
                    for atom in drawing.atoms[:2]:
                        x, y, r = atom[4:7]
                        self.assertFalse(boxes_overlap(boxes[i], (x - r, y - r, x + r, y + r)),
                                         (drawing.labels()[i], atom))

    def test_bonds_are_under_the_atoms(self):
        drawing = Drawing(self.draw((6, 1, 1.339, 1.086, 117.6)))
        order = [name(e) for e, *_ in drawing.items if name(e) in ("line", "circle")]
        self.assertEqual(order, ["line"] * 5 + ["circle"] * 6)
        centres = {(round(a[4], 3), round(a[5], 3)): a[0] for a in drawing.atoms}
        bonds = sorted(sorted((centres[tuple(round(c, 3) for c in end)] for end in line[1:]))
                       for line in drawing.lines)
        self.assertEqual(bonds, [["C1", "C2"], ["C1", "H1"], ["C1", "H2"], ["C2", "H3"],
                                 ["C2", "H4"]])


class Content(Workspace):
    def test_colours_and_symbols(self):
        for za, zb in ((1, 94), (94, 1), (8, 17), (26, 79), (53, 2), (92, 93), (7, 6)):
            with self.subTest(elements=(za, zb)):
                self.renew()
                drawing = Drawing(self.draw((za, zb, 2.5, 2.0, 120)))
                fills = [a[7] for a in drawing.atoms]
                self.assertEqual(fills, ["#" + JMOL_COLOURS[za]] * 2 + ["#" + JMOL_COLOURS[zb]] * 4)
                symbols = drawing.texts_in("names")
                self.assertEqual([s[0] for s in symbols],
                                 [SYMBOLS[za] + n for n in "12"] + [SYMBOLS[zb] + n for n in "1234"])
                for symbol, atom in zip(symbols, drawing.atoms):
                    self.assertAlmostEqual(symbol[1], atom[4], delta=1e-6)  # centred across
                    self.assertLess(abs(symbol[2] - atom[5]), atom[6] / 2)  # and on the atom
                # Every atom has its dark outline, so hydrogen shows on white.
                for element in drawing.root.iter(TAG + "circle"):
                    stroke = dict(next(attributes for e, _, attributes, _ in drawing.items
                                       if e is element))["stroke"]
                    self.assertTrue(all(c < 80 for c in colour_of(stroke)), stroke)

    def test_labels_in_their_shortest_form(self):
        cases = [
            # A-A, A-B, angle as typed, and the three labels
            ("1.339", "1.086", "117.6", "1.339 \u00c5", "1.086 \u00c5", "117.6\u00b0"),
            ("2", "1.50000", "90.000001", "2 \u00c5", "1.5 \u00c5", "90\u00b0"),
            ("1.000004", "1.000006", "179.99999", "1 \u00c5", "1.00001 \u00c5", "179.99999\u00b0"),
            ("-2.5", "-0.25", "0.0000051", "-2.5 \u00c5", "-0.25 \u00c5", "5.1E-06\u00b0"),
            ("1e9", "1.7e308", "12.5", "1E+09 \u00c5", "1.7E+308 \u00c5", "12.5\u00b0"),
            ("99999999.99999", "123456789", "45", "99999999.99999 \u00c5", "1.23457E+08 \u00c5",
             "45\u00b0"),
            ("0", "1D-7", "1", "0 \u00c5", "1E-07 \u00c5", "1\u00b0"),
            ("1e-10", "0.0123456789", "1e-10", "1E-10 \u00c5", "0.0123457 \u00c5", "1E-10\u00b0"),
            ("0.99999996", "0.5", "179.999995", "1 \u00c5", "0.5 \u00c5", "180\u00b0"),
            ("9.999996e98", "-9.9999995e98", "45", "1E+99 \u00c5", "-1E+99 \u00c5", "45\u00b0"),
        ]
        for aa, ab, angle, *expected in cases:
            with self.subTest(typed=(aa, ab, angle)):
                self.renew()
                data = self.draw((6, 8, aa, ab, angle))
                texts = [t[0] for t in Drawing(data).labels()]
                notes = [t[0] for t in Drawing(data).texts_in("notes")]
                # Each label once, on the drawing or, where its atoms are not
                # drawn, in a note.
                prefixes = ("A-A = ", "A-B = ", "B-A-B = ")
                found = texts + [n.split(" = ", 1)[1] for n in notes if n.startswith(prefixes)]
                self.assertEqual(sorted(found), sorted(expected))

    def test_atoms_that_cannot_be_drawn_are_named_instead(self):
        data = self.draw((6, 1, "1.7e308", "1.7e308", 10))
        drawing = Drawing(data)
        self.assertEqual([a[0] for a in drawing.atoms], ["C1", "C2"])
        self.assertEqual([t[0] for t in drawing.texts_in("notes")], [
            "H%d (B) is not drawn: its coordinates are not finite numbers" % n
            for n in (1, 2, 3, 4)] + ["A-B = 1.7E+308 " + ANGSTROM, "B-A-B = 10" + DEGREE])
        self.assertEqual([t[0] for t in drawing.labels()], ["1.7E+308 " + ANGSTROM])
        self.assertEqual(len(drawing.lines), 1)  # the bond between the A atoms alone

    def test_same_bytes_on_every_platform(self):
        # Digests of drawings that go through every path of the layout:
        # under Wine or qemu these are the Windows or 32-bit programs, which
        # must write the same bytes as the native one.
        cases = {
            (8, 1, 1.2, 1.0, 0.5):
                "0a15233a9b850c0abdd83db9438c8b57c8ad3b4c61a7a22968f0bf0149d9d501",
            (94, 17, -2.5, 1.25, 60):
                "ebef310d8e205bd1f757cca3df8d44e13fc8df20946728fd40f1fb25c615e9ad",
            (6, 1, "1.7e308", "1.7e308", 10):
                "593b165dfb77dd3959be03385760b691f900f023c69a2df7e0e8efb38a0f5607",
            (53, 7, "1e-300", "2e-300", 45):
                "ecaed6503e59f30fa7fccd2a844a2c8f30f2587929a646b0e881d752f55f8c9c",
            (6, 6, 0, 0, 90):
                "8542ce4e24385faf8b8cc42b388ca507373b3a31f6502bc4270e26fb4f38d367",
            (5, 9, 1.75, -1.32, 117):
                "be004c59c1884eef9562051880203155ec2ba519fdcd7c55878759adbd96ea3f",
            (14, 1, "2.3D-308", "4.5D-308", 179.9):
                "f91a23b8dc85b7fa6b75f9275637018369a82504a0706f7a6eb75f49bd28380f",
            # The distances between B atoms on two lines; the angle A-A-B and
            # a B-B distance of 1e-13 of the others, and names beside atoms
            # drawn one over the other.
            (14, 1, "1e6", "3e6", 33.3):
                "4867238e1493719b5b9c1a86dd12abb8c8887518e6b6d77564b0a005d57a9103",
            (6, 1, 1.339, -1.086, "1e-12"):
                "164149ba2096649bf69ba6f4848611c99a73761c50525962a702e74de089c495",
        }
        for molecule, digest in cases.items():
            with self.subTest(molecule=molecule):
                self.renew()
                self.assertEqual(hashlib.sha256(self.draw(molecule)).hexdigest(), digest)


# ---------------------------------------------------------------------------
# Labels over the whole answer space: clear of every atom, bond and other
# label, saying the typed values, and notes for atoms drawn one over the
# other.

# A run is seeded by ZAREV_SEED, or by the clock; a failure names the seed.
SEED = int(os.environ.get("ZAREV_SEED", str(int(time.time() * 1000) % 1000000007)))


def significant_form(value):
    """value to six significant digits in the scientific form, without
    trailing zeros: "1.7E+308", "-2.5E-07"."""
    mantissa, exponent = ("%.5e" % value).split("e")
    mantissa = mantissa.rstrip("0").rstrip(".")
    exponent = int(exponent)
    return "%sE%s%02d" % (mantissa, "-" if exponent < 0 else "+", abs(exponent))


def shortest(text):
    return text.rstrip("0").rstrip(".") if "." in text else text


def label_text(typed):
    """What a label says for a typed value: five decimals from 1 up, six
    significant digits below 1, after the point down to 0.00001; the
    scientific form where the 14 places of f01's field are too few, and
    below 0.00001."""
    value = float(str(typed).replace("D", "e").replace("d", "e"))
    if value == 0:
        return "0"
    if abs(value) < 1:
        exponent = int(("%.5e" % value).split("e")[1])
        if exponent < -5:
            return significant_form(value)
        if exponent < 0:
            return shortest("%.*f" % (5 - exponent, value))
    fixed = "%.5f" % value
    return shortest(fixed) if len(fixed) <= 14 else significant_form(value)


def arc_middle(x0, y0, r, large, sweep, x1, y1):
    """The middle point of an SVG arc of a circle, found as a renderer finds
    it: the centre that the flags choose, then half the way round."""
    hx, hy = (x0 - x1) / 2, (y0 - y1) / 2
    squared = hx * hx + hy * hy
    coefficient = math.sqrt(max(0.0, (r * r - squared) / squared))
    if large == sweep:
        coefficient = -coefficient
    cx, cy = coefficient * hy + (x0 + x1) / 2, -coefficient * hx + (y0 + y1) / 2
    r = max(r, math.sqrt(squared))
    start = math.atan2(y0 - cy, x0 - cx)
    turn = (math.atan2(y1 - cy, x1 - cx) - start) % (2 * math.pi)
    if not sweep:
        turn -= 2 * math.pi
    angle = start + turn / 2
    return cx + r * math.cos(angle), cy + r * math.sin(angle)


def random_molecule(rng):
    """Answers from the whole space the dialogue takes: ordinary bonds and
    angles, zeros, signs, tiny and huge distances, narrow angles and angles
    a hair under 180 degrees."""
    def distance():
        kind = rng.randrange(7)
        if kind == 0:
            return rng.choice(["0", "1e-300", "1.7e308", "1e-10", "1e10", "-1", "1D-7",
                               "99999999.99999", "2.2250738585072014e-308"])
        if kind == 1:
            return "%.6g" % rng.uniform(0.5, 3)
        if kind == 2:
            return "%.3ge%d" % (rng.uniform(1, 10), rng.randint(-300, 300))
        if kind == 3:
            return "%.17g" % (10 ** rng.uniform(-12, 12))
        if kind == 4:
            return "-%.5ge%d" % (rng.uniform(1, 10), rng.randint(-20, 20))
        return "%.4f" % rng.uniform(0.8, 2.5)

    def angle():
        kind = rng.randrange(6)
        if kind == 0:
            return rng.choice(["0.1", "1e-12", "179.999995", "179.9999999999", "90", "31", "20"])
        if kind == 1:
            return "%.17g" % rng.uniform(1e-9, 180 - 1e-9)
        if kind == 2:
            return "%.4g" % rng.uniform(0.1, 35)
        if kind == 3:
            return "%.13f" % (180 - 10 ** rng.uniform(-10, 0.5))
        if kind == 4:
            return "%.17g" % (10 ** rng.uniform(-15, 0))
        return "%.3f" % rng.uniform(1, 179)

    za = rng.randint(1, 94)
    zb = za if rng.random() < 0.1 else rng.randint(1, 94)
    return za, zb, distance(), distance(), angle()


class LabelsClear(Workspace):
    # Tiny and huge values, narrow angles and angles a hair under 180
    # degrees, atoms in one place, negative distances.
    MOLECULES = [
        (6, 1, 1.339, 1.086, 117.6), (6, 1, "1e-10", "1e-10", 117.6), (6, 1, 1.339, 1.086, 0.1),
        (6, 1, 1.339, 1.086, 1), (6, 1, 1.339, 1.086, 5), (6, 1, 1.339, 1.086, 10),
        (6, 1, 1.339, 1.086, 20), (6, 1, 1.339, 1.086, 31), (8, 1, 1.2, 1.0, 0.5),
        (6, 1, 1.339, 1.086, 179.9), (6, 1, 1.339, 1.086, 179.99999),
        (6, 1, 1.339, 1.086, 179.999995), (6, 1, 1.339, 1.086, 179.9999999999),
        (6, 1, 1.339, 0, 117.6), (6, 1, 0, 1.086, 117.6), (6, 1, 1.339, 1.086, "1e-12"),
        (6, 6, 0, 0, 90), (94, 17, -2.5, 1.25, 60), (94, 17, -0.2, 1.8, 17.3),
        (5, 9, 1.75, -1.32, 179.999995), (76, 82, "3.72e276", "8.1e-232", 173.8),
        (31, 6, "7.39e-05", 2.96199, 0.00094), (53, 7, "1e-300", "2e-300", 45),
        (6, 1, "1.7e308", "1.7e308", 10), (1, 2, "1e300", "1e300", 1),
        (14, 1, "2.3D-308", "4.5D-308", 179.9), (6, 1, "0.0123456789", "0.99999996", "0.0000051"),
        (6, 1, "-99999999.99999", "123456789", 45),
        # A narrow angle with the A-A bond along its bisector, the B atoms
        # beyond the second A (negative A-A): no room inside the arc.
        (66, 64, -1, 1.0707, 12.93),
        # Atoms apart, but so near that their names would meet; the angle
        # A-A-B and a B-B distance tiny beside the others; the distances
        # between B atoms too long for one line of notes.
        (6, 1, 0.15, 1.086, 117.6), (6, 1, 1.339, -1.086, "1e-12"), (14, 1, "1e6", "3e6", 33.3),
    ]

    def check(self, molecule, drawing, context):
        za, zb, aa, ab, angle = molecule
        # No label covers an atom, a bond or another label, and every text
        # stays on the canvas.
        self.assertEqual(label_faults(drawing), [], context)
        width, height = float(drawing.root.get("width")), float(drawing.root.get("height"))
        for text in drawing.texts:
            left, top, right, bottom = text_box(*text[:5])
            self.assertTrue(0 <= left and right <= width and 0 <= top and bottom <= height,
                            (context, text))
        # Each typed value once, on the drawing or, where it has no place
        # there, in a note.
        expected = [label_text(aa) + " " + ANGSTROM, label_text(ab) + " " + ANGSTROM,
                    label_text(angle) + DEGREE]
        notes = [t[0] for t in drawing.texts_in("notes")]
        found = [t[0] for t in drawing.labels()]
        found += [n.split(" = ", 1)[1] for n in notes if n.startswith(("A-A = ", "A-B = ", "B-A-B = "))]
        self.assertEqual(sorted(found), sorted(expected), context)
        # Atoms whose centres lie closer than a radius, so that one hides
        # the other's symbol, are named in one note.
        groups = []
        for atom in drawing.atoms:
            joined = [g for g in groups
                      if any(math.dist((atom[4], atom[5]), (a[4], a[5])) < atom[6] - 2 * ROUNDING
                             for a in g)]
            merged = [atom] + [a for g in joined for a in g]
            groups = [g for g in groups if g not in joined] + [merged]
        told = [n for n in notes if n.endswith(" are drawn one over the other")]
        for group in groups:
            if len(group) > 1:
                names = [a[0] for a in drawing.atoms if a in group]
                text = ", ".join(names[:-1]) + " and " + names[-1]
                self.assertIn(text + " are drawn one over the other", told, context)
        self.assertEqual(len(told), sum(len(g) > 1 for g in groups), (context, told))
        # Every atom drawn can be named by the eye: its name stands on it, or
        # in a list of names beside it (with no room there, in the note);
        # names never run into each other, and of atoms drawn one over the
        # other one name shows at most.
        names = drawing.texts_in("names")
        beside = [t[0] for t in drawing.labels("group-names")]
        for atom in drawing.atoms:
            on_it = [n for n in names if n[0] == atom[0]]
            self.assertLessEqual(len(on_it), 1, (context, atom[0]))
            for n in on_it:
                self.assertAlmostEqual(n[1], atom[4], delta=ROUNDING)
            listed = any(atom[0] in re.split(r", | and ", t) for t in beside + told)
            self.assertTrue(on_it or listed, (context, atom[0], beside, told))
        name_boxes = [name_box(*n[:4]) for n in names]
        for i in range(len(name_boxes)):
            for j in range(i):
                self.assertFalse(boxes_overlap(name_boxes[i], name_boxes[j]),
                                 (context, names[i][0], names[j][0]))
        for group in groups:
            visible = [a for a in group if any(n[0] == a[0] for n in names)]
            self.assertLessEqual(len(visible), 1, (context, [a[0] for a in group]))
        # The notes of the geometry, measured on the coordinates, each where
        # it exists; and no note over an atom, but those of labels that found
        # no place.
        angle_aab, geminal, cis, trans = measures(aa, ab, angle)
        geometry = [n for n in notes if n.startswith(("A-A-B = ", "B" + DOTS + "B: "))]
        measured = []
        if angle_aab is not None:
            measured.append(("A-A-B = ", angle_aab, DEGREE))
        for kind, value in (("geminal", geminal), ("cis", cis), ("trans", trans)):
            if value is not None:
                measured.append((kind, value, " " + ANGSTROM))
        shown = [("A-A-B = ", n[len("A-A-B = "):-1], DEGREE) for n in geometry
                 if n.startswith("A-A-B")]
        for n in geometry:
            if n.startswith("B"):
                for part in n.split(": ", 1)[1].split(", "):
                    kind, value = part.split(" ", 1)
                    shown.append((kind, value[:-2], " " + ANGSTROM))
        self.assertEqual([m[0] for m in measured], [s[0] for s in shown], (context, geometry))
        for (kind, value, _), (_, text, _) in zip(measured, shown):
            self.assertIn(text, {label_text(value * (1 + k * 1e-12)) for k in (-1, 0, 1)},
                          (context, kind, value))
        self.assertEqual(notes[:len(geometry)], geometry, context)
        for note in drawing.texts_in("notes"):
            if note[0].startswith(("A-A = ", "A-B = ", "B-A-B = ")):
                continue
            box = text_box(*note[:5])
            for atom in drawing.atoms:
                self.assertGreaterEqual(box_to_point(box, (atom[4], atom[5])), atom[6],
                                        (context, note[0], atom[0]))
        # The angle's arc passes on the side its B atoms lie, along z from
        # the first A: across to the right, or to the left for a negative
        # A-B; the label stands on that side of the atom too.
        arcs = [e.get("d") for e in drawing.root.iter(TAG + "path") if e.get("id") == "angle-arc"]
        side = -1 if float(str(ab).replace("D", "e")) < 0 else 1
        c1 = drawing.atoms[0] if drawing.atoms and drawing.atoms[0][0].endswith("1") else None
        for d in arcs:
            x0, y0, r, _, _, large, sweep, x1, y1 = [float(t) for t in re.findall(r"-?[\d.]+", d)]
            if math.dist((x0, y0), (x1, y1)) > 4:
                middle = arc_middle(x0, y0, r, large, sweep, x1, y1)
                self.assertGreater((middle[0] - c1[4]) * side, 0, (context, d))
        for text in drawing.labels():
            if text[0].endswith(DEGREE) and arcs:
                self.assertGreater((text[1] - c1[4]) * side, 0, (context, text))

    def test_table(self):
        for molecule in self.MOLECULES:
            with self.subTest(molecule=molecule):
                self.renew()
                self.check(molecule, Drawing(self.draw(molecule)), molecule)

    def test_random_molecules(self):
        rng = random.Random(SEED)
        for index in range(30 if harness.LAUNCHER else 150):
            molecule = random_molecule(rng)
            context = "seed %d, molecule %d: %r" % (SEED, index, molecule)
            with self.subTest(context):
                self.renew()
                self.check(molecule, Drawing(self.draw(molecule)), context)


class LikeTheOtherFiles(Workspace):
    """The console, zarevn.out, f01 and the XYZ file of a run with --svg are
    those of the same run without it, for complete runs and for runs that
    end early; the SVG file is connected at the start and written last."""

    RUNS = [
        EXAMPLE_ANSWERS,
        b"94\n94\n0\n0\n90\n",
        b"6\n1\n1e308\n1.086\n117.6\n",
        b"6\n1\n1.339\n1.086\n0\n180\n117.6\n",
        b"6\n1\n1.339\n",
        b"6\nx\n",
    ]

    def test_console_and_files_stay_the_same(self):
        for answers_ in self.RUNS:
            with self.subTest(answers=answers_):
                self.renew()
                plain = self.run_zarev(answers_, args=["--xyz", "m.xyz"])
                plain_files = {n: self.content(n) for n in ("zarevn.out", "f01", "m.xyz")}
                for args in (["--xyz", "m.xyz", "--svg", "m.svg"], ["--svg=m.svg", "--xyz=m.xyz"]):
                    self.renew()
                    drawn = self.run_zarev(answers_, args=args)
                    self.assertEqual(drawn.stdout, plain.stdout)
                    self.assertEqual(drawn.stderr, plain.stderr)
                    self.assertEqual(drawn.returncode, plain.returncode)
                    for n, content in plain_files.items():
                        self.assertEqual(self.content(n), content, n)
                    self.assertEqual(self.files(), ["f01", "m.svg", "m.xyz", "zarevn.out"])
                    if drawn.returncode != 0:
                        self.assertEqual(self.content("m.svg"), b"")

    def test_with_the_xyz_file(self):
        with open(DOC_SVG, "rb") as f:
            committed = f.read()
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--svg", "e.svg", "--xyz", "e.xyz"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("e.xyz"), EXAMPLE_XYZ)
        self.assertEqual(self.content("e.svg"), committed)

    def test_refused_names_stop_the_run_before_the_banner(self):
        denied = report("IO-09 system file error - Permission denied")
        cases = [
            # arguments, environment, console, files left
            (["--svg", "missing/m.svg"], {},
             report("IO-09 system file error - No such file or directory"), ["f01", "zarevn.out"]),
            (["--svg", "f01"], {}, denied, ["f01", "zarevn.out"]),
            (["--svg", "m", "--xyz", "m"], {}, denied, ["f01", "m", "zarevn.out"]),
            (["--xyz", "./m", "--svg", "m"], {}, denied, ["f01", "m", "zarevn.out"]),
            (["--svg", "picture"], {"PICTURE": "zarevn.out"}, denied, ["f01", "zarevn.out"]),
        ]
        for args, environment, console, files in cases:
            with self.subTest(args=args, env=environment):
                self.renew()
                result = self.run_zarev(EXAMPLE_ANSWERS, args=args, env=environment)
                self.assertEqual(result.stdout, console)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.files(), files)
                for n in files:
                    self.assertEqual(self.content(n), b"", n)

    def test_a_directory_of_that_name_is_refused(self):
        os.mkdir(self.path("m.svg"))
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--svg", "m.svg"])
        self.assertEqual(result.stdout, report("IO-09 system file error - Permission denied"))
        self.assertEqual(result.returncode, 1)

    def test_old_content_is_kept_until_the_drawing_is_written(self):
        self.put("m.svg", b"old content\n" * 2000)
        self.run_zarev(b"6\n1\n1.339\n", args=["--svg", "m.svg"])  # ends at a prompt
        self.assertEqual(self.content("m.svg"), b"old content\n" * 2000)
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--svg", "m.svg"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(DOC_SVG, "rb") as f:
            self.assertEqual(self.content("m.svg"), f.read())

    def test_environment_variable_redirects_it(self):
        result = self.run_zarev(EXAMPLE_ANSWERS, args=["--svg", "picture"],
                                env={"Picture": "other.svg"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.files(), ["f01", "other.svg", "zarevn.out"])


# ---------------------------------------------------------------------------
# The drawing as a browser and an image converter show it.

RSVG = shutil.which("rsvg-convert")
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
if os.environ.get("CI") and not (RSVG and CHROMIUM):
    raise SystemExit("a renderer is missing: .ci/run installs librsvg2-bin and chromium")


class Rendered(Workspace):
    MOLECULES = [(6, 1, 1.339, 1.086, 117.6), (94, 1, 2.6, 2.2, 100), (8, 17, 1.5, 1.9, 130),
                 (7, 26, -1.6, 2.0, 75)]

    def check_picture(self, png, drawing):
        width, height, pixel = read_png(png)
        self.assertEqual((width, height),
                         (int(drawing.root.get("width")), int(drawing.root.get("height"))))
        self.assertEqual(pixel(width - 8, 8), (255, 255, 255))  # the white canvas
        for atom in drawing.atoms:
            label, x, y, r, fill = atom[0], atom[4], atom[5], atom[6], colour_of(atom[7])
            # Around the symbol, the atom shows its colour...
            samples = [(x + dx * r, y + dy * r) for dx, dy in
                       ((0.6, 0.6), (-0.6, 0.6), (0.6, -0.6), (-0.6, -0.6), (0, 0.7), (0, -0.7))]
            found = [pixel(round(sx), round(sy)) for sx, sy in samples]
            self.assertGreaterEqual(sum(near(c, fill) for c in found), 5, (label, fill, found))
            # ...its outline is dark...
            edge = [pixel(round(x + r * dx), round(y + r * dy))
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
            self.assertTrue(any(max(c) < 160 for c in edge), (label, edge))
            # ...and the symbol stands out from it at its middle.
            middle = [pixel(round(x) + dx, round(y) + dy) for dx in range(-5, 6)
                      for dy in range(-6, 5)]
            self.assertTrue(any(not near(c, fill, 80) for c in middle), label)

    def render_each(self, render):
        for molecule in self.MOLECULES:
            with self.subTest(molecule=molecule):
                self.renew()
                drawing = Drawing(self.draw(molecule))
                render(self.path("mol.svg"), self.path("mol.png"))
                self.check_picture(self.path("mol.png"), drawing)

    @unittest.skipUnless(RSVG, "rsvg-convert is not installed (Debian: librsvg2-bin)")
    def test_rsvg_convert(self):
        def render(svg, png):
            subprocess.run([RSVG, "--format=png", "-o", png, svg], check=True, timeout=120)
        self.render_each(render)

    @unittest.skipUnless(RSVG, "rsvg-convert is not installed (Debian: librsvg2-bin)")
    def test_rsvg_convert_takes_every_drawing_of_the_label_table(self):
        for molecule in LabelsClear.MOLECULES:
            with self.subTest(molecule=molecule):
                self.renew()
                self.draw(molecule)
                result = subprocess.run([RSVG, "--format=png", "-o", self.path("mol.png"),
                                         self.path("mol.svg")], capture_output=True, timeout=120)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                with open(self.path("mol.png"), "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", head[16:24]), (640, 480))

    @unittest.skipUnless(CHROMIUM, "Chromium is not installed (Debian: chromium)")
    def test_headless_chromium(self):
        def render(svg, png):
            with tempfile.TemporaryDirectory() as profile:
                subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                                "--no-first-run", "--disable-background-networking",
                                "--disable-component-update", "--disable-sync",
                                "--user-data-dir=" + profile, "--hide-scrollbars",
                                "--force-device-scale-factor=1", "--window-size=640,480",
                                "--screenshot=" + png, "file://" + svg],
                               check=True, timeout=120, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.render_each(render)


if __name__ == "__main__":
    harness.main()
