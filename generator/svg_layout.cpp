#include "svg_layout.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "elements.hpp"

namespace zarev {
namespace {

// Where the centres of the atoms may lie: the rest leaves room for the
// atoms themselves, the labels, the heading, the notes and the scale bar.
// The top is lower when the notes take more than one line.
constexpr double AREA_LEFT = 80;
constexpr double AREA_RIGHT = 560;
constexpr double AREA_TOP = 84;  // under one line of notes
constexpr double AREA_BOTTOM = 372;
// Pixels per unit when every atom drawn lies in one point.
constexpr double POINT_SCALE = 100;
// The scale bar is 10^k angstrom long, k chosen for a bar of this length.
constexpr double BAR_SHORTEST = 24;
constexpr double BAR_LONGEST = 240;

// For keeping labels apart and inside the canvas, the widest advance of a
// character of their font likely to be used: the digits of the common
// sans-serif faces take 0.55 to 0.64 em.
constexpr double LABEL_CHARACTER = 0.65 * LABEL_FONT;
constexpr double LABEL_PADDING = 2;
constexpr double CANVAS_MARGIN = 4;
// A label's box keeps this far from an atom's circle, and this far from a
// bond's middle line (half the bond's width, and a little).
constexpr double ATOM_CLEARANCE = 2;
constexpr double BOND_HALF_WIDTH = 3;
// The gap between a distance label and its bond's middle.
constexpr double BOND_LABEL_GAP = 4;
// The arc of the angle: at most this far from its atom, at least this far
// outside the atom's circle; and the gap between the arc and the label.
constexpr double ARC_LONGEST = 34;
constexpr double ARC_OUTSIDE_ATOM = 10;
constexpr double ARC_LABEL_GAP = 4;
// How a label is looked for: steps of this many pixels, this many on each
// way.
constexpr double PLACE_STEP = 3;
constexpr int PLACE_TRIES = 60;

// What the labels keep clear of besides the atoms and the bonds: the
// heading (its bold characters advance 0.64 em at most), the scale bar and
// its text (as wide as the bar, at least a room of fixed width that is
// longer than any text of the bar), and the axes with their letters.
constexpr double HEADING_CHARACTER = 14;
constexpr double HEADING_ASCENT = 24;
constexpr double HEADING_DESCENT = 6;
constexpr double HEADING_MARGIN = 4;
constexpr double NOTES_DESCENT = 4;
constexpr double BAR_BOX_MARGIN = 2;
constexpr double BAR_BOX_WIDTH = 140;
constexpr double SMALL_TEXT_ASCENT = 12;  // of the bar's text and the axes' letters
constexpr double AXES_CLEARANCE = 8;
constexpr double AXES_BOX_LEFT = AXES_X - ARROW_HALF_WIDTH - AXES_CLEARANCE;
constexpr double AXES_BOX_TOP =
    AXES_Y - AXIS_LENGTH + ARROW_OVERLAP - ARROW_LENGTH - Y_LETTER_GAP - SMALL_TEXT_ASCENT;

struct Box {
  double left, top, right, bottom;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double f) { return {a.x * f, a.y * f}; }
double length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Point middle(Point a, Point b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

// The unit vector along a; fallback when a has no length.
Point direction(Point a, Point fallback) {
  const double size = length(a);
  return size > 0 ? a * (1 / size) : fallback;
}

// a turned by an angle whose cosine and sine are given.
Point turned(Point a, double cosine, double sine) {
  return {a.x * cosine - a.y * sine, a.x * sine + a.y * cosine};
}

// What the labels placed so far cover, the reserved boxes first.
struct Taken {
  std::array<Box, 12> boxes{};  // 4 reserved, 3 labels, at most 3 groups' names
  std::size_t count = 0;
  void add(const Box& box) { boxes[count++] = box; }
};

// Places the atoms: z across, y up, one scale for both, as large as the
// area allows. Coordinates are first divided by the largest of them, so
// that no difference of two of them can overflow, whatever their size.
void layOut(const AtomTable& table, double areaTop, Layout& layout) {
  double largest = 0;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    const Position& p = table[i].angstrom;
    layout.shown[i] = std::isfinite(p.y) && std::isfinite(p.z);
    if (layout.shown[i]) largest = std::max({largest, std::fabs(p.y), std::fabs(p.z)});
  }
  if (largest == 0) largest = 1;

  double lowZ = 1, highZ = -1, lowY = 1, highY = -1;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    if (!layout.shown[i]) continue;
    const double z = table[i].angstrom.z / largest;
    const double y = table[i].angstrom.y / largest;
    lowZ = std::min(lowZ, z);
    highZ = std::max(highZ, z);
    lowY = std::min(lowY, y);
    highY = std::max(highY, y);
  }
  const double spanZ = highZ - lowZ;
  const double spanY = highY - lowY;
  double scale = POINT_SCALE;  // pixels per unit of largest
  if (spanZ > 0 && spanY > 0) {
    scale = std::min((AREA_RIGHT - AREA_LEFT) / spanZ, (AREA_BOTTOM - areaTop) / spanY);
  } else if (spanZ > 0) {
    scale = (AREA_RIGHT - AREA_LEFT) / spanZ;
  } else if (spanY > 0) {
    scale = (AREA_BOTTOM - areaTop) / spanY;
  }
  const Point centre = {(AREA_LEFT + AREA_RIGHT) * 0.5, (areaTop + AREA_BOTTOM) * 0.5};
  const double middleZ = (lowZ + highZ) * 0.5;
  const double middleY = (lowY + highY) * 0.5;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    if (!layout.shown[i]) continue;
    const double z = table[i].angstrom.z / largest;
    const double y = table[i].angstrom.y / largest;
    layout.at[i] = {centre.x + (z - middleZ) * scale, centre.y - (y - middleY) * scale};
  }

  // The bar of 10^k angstrom is scale / unit pixels long, with unit =
  // largest / 10^k; k moves by one until the bar fits between the bounds.
  double unit = largest;
  int exponent = 0;
  while (scale >= BAR_LONGEST * unit) {
    unit *= 10;
    --exponent;
  }
  while (scale < BAR_SHORTEST * unit) {
    unit /= 10;
    ++exponent;
  }
  layout.barLength = scale / unit;
  layout.barExponent = exponent;
}

// Joins the groups of atoms i and j under the smaller first atom.
void join(std::array<std::size_t, ATOMS>& groups, std::size_t i, std::size_t j) {
  const std::size_t from = std::max(groups[i], groups[j]);
  const std::size_t to = std::min(groups[i], groups[j]);
  for (std::size_t& group : groups) {
    if (group == from) group = to;
  }
}

// Groups the atoms drawn one over the other: each joins the group of the
// first atom before it whose centre lies within ATOM_RADIUS of its own, or
// of an atom of that group. Then the same for the names, from those
// groups, joining also the atoms whose names' boxes would meet.
void groupCoincidingAtoms(const GeometryInput& input, Layout& layout) {
  for (std::size_t i = 0; i < ATOMS; ++i) layout.group[i] = i;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!layout.shown[i] || !layout.shown[j]) continue;
      if (length(layout.at[i] - layout.at[j]) < ATOM_RADIUS) join(layout.group, i, j);
    }
  }
  layout.nameGroup = layout.group;
  auto width = [&](std::size_t row) {
    const AtomName name = atomName(input.zCentral, input.zTerminal, row);
    return static_cast<double>(name.view().size()) * NAME_CHARACTER;
  };
  for (std::size_t i = 0; i < ATOMS; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!layout.shown[i] || !layout.shown[j]) continue;
      const Point apart = layout.at[i] - layout.at[j];
      if (std::fabs(apart.x) < (width(i) + width(j)) * 0.5 && std::fabs(apart.y) < NAME_FONT) {
        join(layout.nameGroup, i, j);
      }
    }
  }
}

// How many lines of notes come before the labels' own: an atom that is not
// drawn, or a group of atoms drawn one over the other, takes one each.
std::size_t atomNoteLines(const Layout& layout) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    if (!layout.shown[i]) {
      ++lines;
    } else if (layout.group[i] == i) {
      for (std::size_t j = i + 1; j < ATOMS; ++j) {
        if (layout.shown[j] && layout.group[j] == i) {
          ++lines;
          break;
        }
      }
    }
  }
  return lines;
}

bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool coversAtom(const Box& box, Point atom) {
  const double x = std::clamp(atom.x, box.left, box.right);
  const double y = std::clamp(atom.y, box.top, box.bottom);
  const Point gap = {atom.x - x, atom.y - y};
  constexpr double CLEARANCE = ATOM_RADIUS + ATOM_CLEARANCE;
  return gap.x * gap.x + gap.y * gap.y < CLEARANCE * CLEARANCE;
}

// Half the width and half the height of a label of `characters`
// characters.
Point labelHalfSize(std::size_t characters) {
  return {static_cast<double>(characters) * LABEL_CHARACTER * 0.5 + LABEL_PADDING,
          LABEL_FONT * 0.5 + LABEL_PADDING};
}

// The box of a label centred on centre, after centre is moved inside the
// canvas.
Box labelBox(Point& centre, Point half) {
  centre.x = std::clamp(centre.x, half.x + CANVAS_MARGIN, CANVAS_WIDTH - half.x - CANVAS_MARGIN);
  centre.y = std::clamp(centre.y, half.y + CANVAS_MARGIN, CANVAS_HEIGHT - half.y - CANVAS_MARGIN);
  return {centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y};
}

// Whether the segment from p to q passes through the box (Liang-Barsky).
bool crosses(const Box& box, Point p, Point q) {
  const Point d = q - p;
  const double steps[4][2] = {{-d.x, p.x - box.left},
                              {d.x, box.right - p.x},
                              {-d.y, p.y - box.top},
                              {d.y, box.bottom - p.y}};
  double enter = 0;
  double leave = 1;
  for (const auto& step : steps) {
    if (step[0] == 0) {
      if (step[1] < 0) return false;
      continue;
    }
    const double t = step[1] / step[0];
    if (step[0] < 0) {
      if (t > leave) return false;
      enter = std::max(enter, t);
    } else {
      if (t < enter) return false;
      leave = std::min(leave, t);
    }
  }
  return true;
}

// Whether a label's box stays clear of the atoms, the bonds and what is
// taken already.
bool isFree(const Layout& layout, const Taken& taken, const Box& box) {
  for (std::size_t a = 0; a < ATOMS; ++a) {
    if (layout.shown[a] && coversAtom(box, layout.at[a])) return false;
  }
  const Box wide = {box.left - BOND_HALF_WIDTH, box.top - BOND_HALF_WIDTH,
                    box.right + BOND_HALF_WIDTH, box.bottom + BOND_HALF_WIDTH};
  for (const auto& bond : BONDS) {
    if (layout.shown[bond[0]] && layout.shown[bond[1]] &&
        crosses(wide, layout.at[bond[0]], layout.at[bond[1]])) {
      return false;
    }
  }
  for (std::size_t l = 0; l < taken.count; ++l) {
    if (overlaps(box, taken.boxes[l])) return false;
  }
  return true;
}

// Places label: from anchor along the first of the ways, with a gap
// between the anchor and the label's nearest edge, at the first place
// where it stays clear of the drawing; when there is none, the same along
// the other ways in turn. Where the drawing leaves no room on those ways
// (atoms in one point, a narrow angle at the canvas's edge), the nearest
// free place in any direction around the anchor, ring by ring. Where there
// is none at all, the label is not placed, and goes to the notes.
void placeLabel(const Layout& layout, Taken& taken, Label& label, Point anchor,
                std::span<const Point> ways, double gap) {
  const Point half = labelHalfSize(characterCount(label.text.view()));
  auto start = [&](Point along) {
    return gap + std::fabs(along.x) * half.x + std::fabs(along.y) * half.y;
  };
  auto tryAt = [&](Point centre) {
    const Box box = labelBox(centre, half);
    if (!isFree(layout, taken, box)) return false;
    taken.add(box);
    label.centre = centre;
    label.placed = true;
    return true;
  };
  for (const Point& along : ways) {
    for (int i = 0; i < PLACE_TRIES; ++i) {
      if (tryAt(anchor + along * (start(along) + PLACE_STEP * i))) return;
    }
  }
  // The ring: RING_WAYS directions, turned from the first way to either
  // side in turn, the nearer ring first. The directions within a right
  // angle of the first way come first, at every distance, so that a label
  // stays on the side it belongs to (an angle's label in its arc, not
  // behind its atom) wherever there is room on that side; then the others.
  constexpr int RING_WAYS = 24;
  constexpr double COSINE = 0.9659258262890683;  // of 15 degrees, 360 / RING_WAYS
  constexpr double SINE = 0.25881904510252074;
  const double farthest = std::max(CANVAS_WIDTH, CANVAS_HEIGHT);
  auto ring = [&](int firstTurn, int lastTurn) {
    for (double distance = gap; distance < farthest; distance += PLACE_STEP) {
      Point left = ways.front();
      Point right = ways.front();
      for (int turn = 0; turn <= lastTurn; ++turn) {
        if (turn >= firstTurn) {
          if (tryAt(anchor + left * (start(left) + distance - gap))) return true;
          if (turn > 0 && turn < RING_WAYS / 2 &&
              tryAt(anchor + right * (start(right) + distance - gap))) {
            return true;
          }
        }
        left = turned(left, COSINE, SINE);
        right = turned(right, COSINE, -SINE);
      }
    }
    return false;
  };
  if (!ring(0, RING_WAYS / 4 - 1)) ring(RING_WAYS / 4, RING_WAYS / 2);
}

// The ways for a distance label: the normal of its bond, then that turned
// 35 degrees to either side.
std::array<Point, 3> besideBond(Point normal) {
  constexpr double COSINE = 0.8191520442889918;  // of 35 degrees
  constexpr double SINE = 0.573576436351046;
  return {normal, turned(normal, COSINE, SINE), turned(normal, COSINE, -SINE)};
}

// A-A under the bond between the A atoms.
void placeDistanceAA(Layout& layout, Taken& taken) {
  if (!layout.shown[0] || !layout.shown[1]) return;
  const Point bond = layout.at[0] - layout.at[1];
  Point normal = direction({-bond.y, bond.x}, {0, 1});
  if (normal.y < 0) normal = normal * -1;
  placeLabel(layout, taken, layout.distanceAA, middle(layout.at[0], layout.at[1]),
             besideBond(normal), BOND_LABEL_GAP);
}

// A-B beside the upper bond of the second A, on the side away from the
// molecule's middle.
void placeDistanceAB(Layout& layout, Taken& taken) {
  if (!layout.shown[1] || !layout.shown[4]) return;
  const Point bond = layout.at[4] - layout.at[1];
  const Point anchor = middle(layout.at[1], layout.at[4]);
  const Point molecule = layout.shown[0] ? middle(layout.at[0], layout.at[1]) : layout.at[1];
  Point normal = direction({-bond.y, bond.x}, {0, -1});
  const Point outward = anchor - molecule;
  const double side = normal.x * outward.x + normal.y * outward.y;
  if (side < 0 || (side == 0 && normal.y > 0)) normal = normal * -1;
  placeLabel(layout, taken, layout.distanceAB, anchor, besideBond(normal), BOND_LABEL_GAP);
}

// The angle inside its arc at the first A: on its bisector, or half-way
// from there to either bond.
void placeAngle(Layout& layout, Taken& taken, double distanceAB) {
  if (!layout.shown[0] || !layout.shown[2] || !layout.shown[3]) return;
  const Point a = layout.at[0];
  const Point first = layout.at[2] - a;
  const Point second = layout.at[3] - a;
  const double firstLength = length(first);
  const double secondLength = length(second);
  const Point away = direction(layout.shown[1] ? a - layout.at[1] : Point{1, 0}, {1, 0});
  Point ways[3] = {away, away, away};
  double labelGap = ATOM_RADIUS + ARC_LABEL_GAP;
  Arc& arc = layout.arc;
  if (firstLength > 0 && secondLength > 0) {
    const Point u = first * (1 / firstLength);
    const Point v = second * (1 / secondLength);
    arc.radius = std::min(ARC_LONGEST, std::max(ATOM_RADIUS + ARC_OUTSIDE_ATOM,
                                                std::min(firstLength, secondLength) * 0.55));
    arc.ends[0] = a + u * arc.radius;
    arc.ends[1] = a + v * arc.radius;
    // The typed angle opens from the first A atom the way its B atoms lie
    // along z, across to the right, or to the left for a negative A-B: its
    // bisector is that way, by symmetry. Turned into radians it can come
    // out a hair over 180 degrees (from 179.999995 typed), and then the arc
    // is the larger one, from the first bond the way that passes there.
    const Point opening = {distanceAB < 0 ? -1.0 : 1.0, 0};
    const Point sum = u + v;
    const bool overHalf = sum.x * opening.x + sum.y * opening.y <= 0;
    arc.large = overHalf && (sum.x != 0 || sum.y != 0);
    arc.sweep = overHalf ? u.x * opening.y - u.y * opening.x > 0 : u.x * v.y - u.y * v.x > 0;
    arc.drawn = true;
    const Point bisector = overHalf ? opening : direction(sum, opening);
    ways[0] = bisector;
    ways[1] = direction(bisector + u, bisector);
    ways[2] = direction(bisector + v, bisector);
    labelGap = arc.radius + ARC_LABEL_GAP;
  }
  placeLabel(layout, taken, layout.angle, a, ways, labelGap);
}

// The names of each name group beside it, above, below or to either side
// of its first atom, wherever there is room; where there is none, the
// atoms' tooltips name them (and the note, for atoms drawn one over the
// other).
void placeGroupNames(const GeometryInput& input, Layout& layout, Taken& taken) {
  constexpr Point WAYS[] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
  for (std::size_t first = 0; first < ATOMS; ++first) {
    Label& label = layout.groupNames[first];
    label.text = groupNames(input, layout, layout.nameGroup, first);
    if (label.text.length == 0) continue;
    placeLabel(layout, taken, label, layout.at[first], WAYS, ATOM_RADIUS + ATOM_CLEARANCE);
  }
}

// A typed value with its unit.
LabelText labelText(double value, std::string_view unit) {
  LabelText text;
  text.append(shownValue(value).view());
  text.append(unit);
  return text;
}

}  // namespace

LabelText groupNames(const GeometryInput& input, const Layout& layout,
                     const std::array<std::size_t, ATOMS>& groups, std::size_t first) {
  LabelText names;
  if (!layout.shown[first] || groups[first] != first) return names;
  std::size_t last = first;
  for (std::size_t row = first + 1; row < ATOMS; ++row) {
    if (layout.shown[row] && groups[row] == first) last = row;
  }
  if (last == first) return names;
  for (std::size_t row = first; row <= last; ++row) {
    if (!layout.shown[row] || groups[row] != first) continue;
    if (row != first) names.append(row == last ? " and " : ", ");
    names.append(atomName(input.zCentral, input.zTerminal, row).view());
  }
  return names;
}

Layout layOutDrawing(const AtomTable& table, const GeometryInput& input, std::string_view formula,
                     std::size_t leadingNotes) {
  // The atoms go under the notes: laid out under as many lines as the
  // last try found, until the notes need no more (at most once for each
  // group of atoms, as the lines only grow).
  Layout layout;
  std::size_t lines = leadingNotes;
  for (;;) {
    const double lastBaseline = NOTES_BASELINE + NOTES_LINE * (static_cast<double>(lines) - 1);
    const double areaTop =
        std::max(AREA_TOP, lastBaseline + NOTES_DESCENT + ATOM_RADIUS + ATOM_CLEARANCE);
    layOut(table, areaTop, layout);
    groupCoincidingAtoms(input, layout);
    const std::size_t needed = leadingNotes + atomNoteLines(layout);
    if (needed <= lines) break;
    lines = needed;
  }
  layout.noteLines = leadingNotes + atomNoteLines(layout);
  layout.distanceAA = {labelText(input.distanceAA, ANGSTROM), {}, false};
  layout.distanceAB = {labelText(input.distanceAB, ANGSTROM), {}, false};
  layout.angle = {labelText(input.angleBAB, DEGREE), {}, false};

  Taken taken;
  taken.add({HEADING_X - HEADING_MARGIN, HEADING_BASELINE - HEADING_ASCENT,
             HEADING_X + static_cast<double>(formula.size()) * HEADING_CHARACTER,
             HEADING_BASELINE + HEADING_DESCENT});
  taken.add({BAR_LEFT - BAR_BOX_MARGIN, BAR_LABEL_BASELINE - SMALL_TEXT_ASCENT,
             BAR_LEFT + std::max(BAR_BOX_WIDTH, layout.barLength + BAR_BOX_MARGIN), CANVAS_HEIGHT});
  taken.add({AXES_BOX_LEFT, AXES_BOX_TOP, CANVAS_WIDTH, CANVAS_HEIGHT});
  if (layout.noteLines > 0) {
    taken.add(
        {NOTES_X - HEADING_MARGIN, NOTES_BASELINE - NOTES_FONT, CANVAS_WIDTH,
         NOTES_BASELINE + NOTES_LINE * static_cast<double>(layout.noteLines - 1) + NOTES_DESCENT});
  }

  placeDistanceAA(layout, taken);
  placeDistanceAB(layout, taken);
  placeAngle(layout, taken, input.distanceAB);
  placeGroupNames(input, layout, taken);
  return layout;
}

}  // namespace zarev
