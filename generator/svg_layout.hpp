// Where everything of the drawing goes: the scale, the atoms' places on the
// canvas, the scale bar, the angle's arc, and the labels' places clear of
// the atoms, the bonds and each other. Units are the canvas's pixels, x to
// the right and y downwards. svg_file.cpp writes what this decides; every
// box that the placement keeps clear is built here from the same names
// that svg_file.cpp draws with.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "geometry.hpp"
#include "number_text.hpp"

namespace zarev {

inline constexpr std::size_t ATOMS = 6;
// The bonds, as rows of the atom table: A-A, then A1 to its two B atoms,
// then A2 to its two.
inline constexpr std::size_t BONDS[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}};

inline constexpr double CANVAS_WIDTH = 640;
inline constexpr double CANVAS_HEIGHT = 480;
inline constexpr double ATOM_RADIUS = 18;
// The atoms' names on them, "Pu4" inside its circle, bold; the widest
// advance of their characters (0.84 em for "H" of the common sans-serif
// faces, and less for most).
inline constexpr double NAME_FONT = 14;
inline constexpr double NAME_CHARACTER = 0.85 * NAME_FONT;

// The heading, the formula in the upper left corner.
inline constexpr double HEADING_X = 20;
inline constexpr double HEADING_BASELINE = 36;
inline constexpr double HEADING_FONT = 22;

// The notes, one a line under the heading.
inline constexpr double NOTES_X = 20;
inline constexpr double NOTES_BASELINE = 60;  // of the first
inline constexpr double NOTES_LINE = 17;
inline constexpr double NOTES_FONT = 13;

// The scale bar: its left end and its line in the lower left corner, its
// text above it.
inline constexpr double BAR_LEFT = 24;
inline constexpr double BAR_Y = 456;
inline constexpr double BAR_TICK = 8;  // the height of the ticks at its ends
inline constexpr double BAR_LABEL_BASELINE = BAR_Y - 14;
inline constexpr double BAR_LABEL_FONT = 14;

// The axes of the molecule's frame in the lower right corner: two arms
// from one origin, each with an arrowhead that starts a little back on the
// arm, so that no gap shows between them, and a letter beyond it.
inline constexpr double AXES_X = 578;
inline constexpr double AXES_Y = 458;
inline constexpr double AXIS_LENGTH = 34;
inline constexpr double ARROW_OVERLAP = 2;
inline constexpr double ARROW_LENGTH = 8;
inline constexpr double ARROW_HALF_WIDTH = 4;
inline constexpr double AXIS_FONT = 14;
// The z after its arrow's tip, its baseline below the arm to centre it; the
// y centred over its arm, its baseline above the tip.
inline constexpr double Z_LETTER_GAP = 4;
inline constexpr double Z_LETTER_DROP = 5;
inline constexpr double Y_LETTER_SHIFT = 4;
inline constexpr double Y_LETTER_GAP = 6;

// The labels of the typed values: a font, and the baseline below the
// centre of the label's box that centres the digits on it.
inline constexpr double LABEL_FONT = 15;
inline constexpr double LABEL_BASELINE_DROP = 5;

struct Point {
  double x, y;
};

// A typed value with its unit, "1.339 Å", or the names of atoms drawn one
// over the other, "C1, H1 and H2".
using LabelText = FixedText<40>;

struct Label {
  LabelText text;
  Point centre{};       // of its box; the baseline is LABEL_BASELINE_DROP lower
  bool placed = false;  // false when its atoms are not drawn, or no place is free
};

// The arc of the angle at the first A atom, from its bond to the first B
// atom to its bond to the second, through the side of the typed angle.
struct Arc {
  bool drawn = false;
  Point ends[2] = {};
  double radius = 0;
  bool large = false;  // the SVG large-arc flag: the arc is more than half a circle
  bool sweep = false;  // the SVG sweep flag: true for the way of growing angles
};

struct Layout {
  std::array<Point, ATOMS> at{};
  std::array<bool, ATOMS> shown{};  // false for an atom with a coordinate that is not finite
  // The first atom of the group each atom is drawn over: atoms whose
  // centres lie closer than ATOM_RADIUS hide each other's name, and the
  // notes say so. An atom by itself is its own group.
  std::array<std::size_t, ATOMS> group{};
  // The same for the atoms' names: atoms drawn one over the other, or so
  // near that their names would run into each other, show one name, that
  // of the atom drawn last.
  std::array<std::size_t, ATOMS> nameGroup{};
  // The lines of notes over the atoms: those of the caller, then one for
  // each atom not drawn and each group of atoms drawn one over the other.
  std::size_t noteLines = 0;
  double barLength = 0;  // pixels
  int barExponent = 0;   // the bar stands for 10^barExponent angstrom
  Label distanceAA, distanceAB, angle;
  // At the first atom of each name group of two or more atoms, the names
  // of them all beside them.
  std::array<Label, ATOMS> groupNames{};
  Arc arc;
};

inline constexpr std::string_view ANGSTROM = " \xC3\x85";  // " Å"
inline constexpr std::string_view DEGREE = "\xC2\xB0";     // "°"

// Lays out the drawing of table, with input's typed values as labels,
// under a heading of the given formula and notes that begin with
// leadingNotes lines.
Layout layOutDrawing(const AtomTable& table, const GeometryInput& input, std::string_view formula,
                     std::size_t leadingNotes);

// The names of the atoms of the group (of groups, layout.group or
// layout.nameGroup) whose first atom is first, in the order of the table:
// "C1 and H1", "C1, H1 and H2"; none when first is by itself or not the
// first of its group.
LabelText groupNames(const GeometryInput& input, const Layout& layout,
                     const std::array<std::size_t, ATOMS>& groups, std::size_t first);

}  // namespace zarev
