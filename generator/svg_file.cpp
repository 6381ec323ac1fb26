#include "svg_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "elements.hpp"
#include "output_files.hpp"
#include "recio/recio.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// ---------------------------------------------------------------------------
// Numbers. Every number in the file is written by the library's fixed and
// exponent fields, which compute each digit exactly from the binary value:
// the same answers give the same bytes on every platform.

struct NumberText {
  char text[32] = {};
  std::size_t length = 0;

  std::string_view view() const { return {text, length}; }
  void append(char c) { text[length++] = c; }
  void append(std::string_view characters) {
    for (char c : characters) append(c);
  }
};

// The width of the fixed field behind a number: F14.5 holds every value
// below 10^8 in magnitude.
constexpr unsigned FIXED_WIDTH = 14;
constexpr unsigned SCIENTIFIC_WIDTH = 16;
constexpr unsigned SCIENTIFIC_DIGITS = 6;

// value in the scientific form with up to six significant digits and no
// trailing zeros, such as "1.7E+308" or "-2.5E-07", from a D16.6 field.
NumberText scientificText(double value) {
  char field[SCIENTIFIC_WIDTH];
  recio::renderExponentField(field, value, SCIENTIFIC_WIDTH, SCIENTIFIC_DIGITS);
  NumberText number;
  if (field[0] == '*') {
    // The one value D16.6 cannot hold: a magnitude just below 10^99 that
    // rounds up to it.
    if (value < 0) number.append('-');
    number.append("1E+99");
    return number;
  }
  std::size_t at = 0;
  while (field[at] == ' ') ++at;
  if (field[at] == '-') {
    number.append('-');
    ++at;
  }
  at += 2;  // "0."
  const char* digits = field + at;
  std::size_t count = SCIENTIFIC_DIGITS;
  while (count > 1 && digits[count - 1] == '0') --count;
  number.append(digits[0]);
  if (count > 1) {
    number.append('.');
    number.append(std::string_view(digits + 1, count - 1));
  }
  at += SCIENTIFIC_DIGITS;
  if (field[at] == 'D') ++at;  // letter form "D+09"; plain form "+309"
  const bool negative = field[at++] == '-';
  int magnitude = 0;
  for (; at < SCIENTIFIC_WIDTH; ++at) magnitude = magnitude * 10 + (field[at] - '0');
  // 0.d1d2... times 10^p is d1.d2... times 10^(p-1).
  const int exponent = negative ? -magnitude - 1 : magnitude - 1;
  number.append('E');
  number.append(exponent < 0 ? '-' : '+');
  char exponentField[3];
  recio::renderIntegerField(exponentField, exponent < 0 ? -exponent : exponent, 3, 2);
  number.append(exponentField[0] == ' ' ? std::string_view(exponentField + 1, 2)
                                        : std::string_view(exponentField, 3));
  return number;
}

// value with the given decimals as F14.d writes it, without the blanks in
// front. shortest drops the trailing zeros of the fraction, and the point
// when no digit is left after it: 1.339, 117.6, 0. A value too large for
// the field is written in the scientific form.
NumberText fixedText(double value, unsigned decimals, bool shortest) {
  char field[FIXED_WIDTH];
  recio::renderFixedField(field, value, FIXED_WIDTH, decimals);
  if (field[0] == '*') return scientificText(value);
  std::size_t first = 0;
  while (field[first] == ' ') ++first;
  std::size_t end = FIXED_WIDTH;
  if (shortest) {
    while (field[end - 1] == '0') --end;
    if (field[end - 1] == '.') --end;
  }
  NumberText number;
  number.append(std::string_view(field + first, end - first));
  return number;
}

// A position on the canvas, three decimals at most.
NumberText pixels(double value) { return fixedText(value, 3, true); }

// A typed value as the labels show it: rounded to the five decimals of
// f01, in its shortest form.
NumberText typedValue(double value) { return fixedText(value, 5, true); }

// A coordinate as the atom's tooltip shows it: five decimals, as in f01.
NumberText coordinate(double value) { return fixedText(value, 5, false); }

// ---------------------------------------------------------------------------
// The layout. Units are the canvas's pixels, y downwards.

constexpr double CANVAS_WIDTH = 640;
constexpr double CANVAS_HEIGHT = 480;
// Where the centres of the atoms may lie: the rest leaves room for the
// atoms themselves, the labels, the title and the scale bar.
constexpr double AREA_LEFT = 80;
constexpr double AREA_RIGHT = 560;
constexpr double AREA_TOP = 84;
constexpr double AREA_BOTTOM = 372;
constexpr double ATOM_RADIUS = 18;
// Pixels per unit when every atom drawn lies in one point.
constexpr double POINT_SCALE = 100;
// The scale bar is 10^k angstrom long, k chosen for a bar of this length.
constexpr double BAR_SHORTEST = 24;
constexpr double BAR_LONGEST = 240;
constexpr double BAR_LEFT = 24;
constexpr double BAR_Y = 456;

// Labels: the size of their font and, for keeping them apart and inside
// the canvas, the widest advance of a character of it likely to be used:
// the digits of the common sans-serif faces take 0.55 to 0.64 em.
constexpr double LABEL_FONT = 15;
constexpr double LABEL_CHARACTER = 0.65 * LABEL_FONT;
constexpr double LABEL_PADDING = 2;
constexpr double CANVAS_MARGIN = 4;

constexpr std::size_t ATOMS = 6;

struct Point {
  double x, y;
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

struct Box {
  double left, top, right, bottom;
};

struct Drawing {
  std::array<Point, ATOMS> at{};
  std::array<bool, ATOMS> shown{};  // false for an atom with a coordinate that is not finite
  double barLength = 0;             // pixels
  int barExponent = 0;              // the bar stands for 10^barExponent angstrom
  std::array<Box, 8> labels{};      // what labels already cover
  std::size_t labelCount = 0;
};

// Places the atoms: z across, y up, one scale for both, as large as the
// area allows. Coordinates are first divided by the largest of them, so
// that no difference of two of them can overflow, whatever their size.
Drawing layOut(const AtomTable& table) {
  Drawing drawing;
  double largest = 0;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    const Position& p = table[i].angstrom;
    drawing.shown[i] = std::isfinite(p.y) && std::isfinite(p.z);
    if (drawing.shown[i]) largest = std::max({largest, std::fabs(p.y), std::fabs(p.z)});
  }
  if (largest == 0) largest = 1;

  double lowZ = 1, highZ = -1, lowY = 1, highY = -1;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    if (!drawing.shown[i]) continue;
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
    scale = std::min((AREA_RIGHT - AREA_LEFT) / spanZ, (AREA_BOTTOM - AREA_TOP) / spanY);
  } else if (spanZ > 0) {
    scale = (AREA_RIGHT - AREA_LEFT) / spanZ;
  } else if (spanY > 0) {
    scale = (AREA_BOTTOM - AREA_TOP) / spanY;
  }
  const Point centre = {(AREA_LEFT + AREA_RIGHT) * 0.5, (AREA_TOP + AREA_BOTTOM) * 0.5};
  const double middleZ = (lowZ + highZ) * 0.5;
  const double middleY = (lowY + highY) * 0.5;
  for (std::size_t i = 0; i < ATOMS; ++i) {
    if (!drawing.shown[i]) continue;
    const double z = table[i].angstrom.z / largest;
    const double y = table[i].angstrom.y / largest;
    drawing.at[i] = {centre.x + (z - middleZ) * scale, centre.y - (y - middleY) * scale};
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
  drawing.barLength = scale / unit;
  drawing.barExponent = exponent;
  return drawing;
}

bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool coversAtom(const Box& box, Point atom) {
  const double x = std::clamp(atom.x, box.left, box.right);
  const double y = std::clamp(atom.y, box.top, box.bottom);
  const Point gap = {atom.x - x, atom.y - y};
  constexpr double CLEARANCE = ATOM_RADIUS + 2;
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

constexpr std::size_t BONDS[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}};

// Whether a label's box stays clear of the atoms, the bonds and the labels
// placed before it.
bool isFree(const Drawing& drawing, const Box& box) {
  for (std::size_t a = 0; a < ATOMS; ++a) {
    if (drawing.shown[a] && coversAtom(box, drawing.at[a])) return false;
  }
  constexpr double BOND_HALF_WIDTH = 3;
  const Box wide = {box.left - BOND_HALF_WIDTH, box.top - BOND_HALF_WIDTH,
                    box.right + BOND_HALF_WIDTH, box.bottom + BOND_HALF_WIDTH};
  for (const auto& bond : BONDS) {
    if (drawing.shown[bond[0]] && drawing.shown[bond[1]] &&
        crosses(wide, drawing.at[bond[0]], drawing.at[bond[1]])) {
      return false;
    }
  }
  for (std::size_t l = 0; l < drawing.labelCount; ++l) {
    if (overlaps(box, drawing.labels[l])) return false;
  }
  return true;
}

// Where a label goes: from anchor along the first of the ways, with a gap
// between the anchor and the label's nearest edge, the first place where
// it stays clear of the drawing; when there is none, the same along the
// other ways in turn; when there is none at all, the first place tried.
Point placeLabel(Drawing& drawing, Point anchor, std::span<const Point> ways, double gap,
                 std::size_t characters) {
  constexpr double STEP = 3;
  constexpr int TRIES = 60;
  const Point half = labelHalfSize(characters);
  auto start = [&](Point along) {
    return gap + std::fabs(along.x) * half.x + std::fabs(along.y) * half.y;
  };
  for (const Point& along : ways) {
    for (int i = 0; i < TRIES; ++i) {
      Point centre = anchor + along * (start(along) + STEP * i);
      const Box box = labelBox(centre, half);
      if (isFree(drawing, box)) {
        drawing.labels[drawing.labelCount++] = box;
        return centre;
      }
    }
  }
  const Point way = ways.front();
  Point first = anchor + way * start(way);
  drawing.labels[drawing.labelCount++] = labelBox(first, half);
  return first;
}

// a turned by an angle whose cosine and sine are given.
Point turned(Point a, double cosine, double sine) {
  return {a.x * cosine - a.y * sine, a.x * sine + a.y * cosine};
}

// The ways for a distance label: the normal of its bond, then that turned
// 35 degrees to either side.
std::array<Point, 3> besideBond(Point normal) {
  constexpr double COSINE = 0.8191520442889918;  // of 35 degrees
  constexpr double SINE = 0.573576436351046;
  return {normal, turned(normal, COSINE, SINE), turned(normal, COSINE, -SINE)};
}

// Counts characters, not bytes, of UTF-8 text.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// ---------------------------------------------------------------------------
// The file, line by line.

constexpr std::string_view ANGSTROM = " \xC3\x85";  // " Å"
constexpr std::string_view DEGREE = "\xC2\xB0";     // "°"

constexpr FormatDescription SVG_DECLARATION =
    parseFormat("('<?xml version=\"1.0\" encoding=\"UTF-8\"?>')");
constexpr FormatDescription SVG_START = parseFormat(
    "('<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"',A,'\" height=\"',A,"
    "'\" viewBox=\"0 0 ',A,' ',A,'\" font-family=\"sans-serif\">')");
constexpr FormatDescription SVG_TITLE = parseFormat("('<title>',A,'</title>')");
constexpr FormatDescription SVG_BACKGROUND =
    parseFormat("('<rect width=\"',A,'\" height=\"',A,'\" fill=\"#ffffff\"/>')");
constexpr FormatDescription SVG_HEADING =
    parseFormat("('<text x=\"20\" y=\"36\" font-size=\"22\" font-weight=\"bold\">',A,'</text>')");
constexpr FormatDescription SVG_NOTES_START = parseFormat("('<g id=\"notes\" font-size=\"13\">')");
constexpr FormatDescription SVG_NOTE =
    parseFormat("('<text x=\"20\" y=\"',A,'\">',A,A,A,'</text>')");
constexpr FormatDescription SVG_BONDS_START = parseFormat(
    "('<g id=\"bonds\" stroke=\"#4d4d4d\" stroke-width=\"5\" stroke-linecap=\"round\">')");
constexpr FormatDescription SVG_LINE =
    parseFormat("('<line x1=\"',A,'\" y1=\"',A,'\" x2=\"',A,'\" y2=\"',A,'\"/>')");
constexpr FormatDescription SVG_GROUP_END = parseFormat("('</g>')");
constexpr FormatDescription SVG_ARC = parseFormat(
    "('<path id=\"angle-arc\" d=\"M ',A,' ',A,' A ',A,' ',A,' 0 0 ',A,' ',A,' ',A,"
    "'\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1.5\"/>')");
constexpr FormatDescription SVG_ATOMS_START =
    parseFormat("('<g id=\"atoms\" stroke=\"#1a1a1a\" stroke-width=\"1.5\">')");
constexpr FormatDescription SVG_ATOM = parseFormat(
    "('<circle cx=\"',A,'\" cy=\"',A,'\" r=\"',A,'\" fill=\"#',A,'\"><title>',A,' (',A,'): y = ',A,"
    "', z = ',A,A,'</title></circle>')");
constexpr FormatDescription SVG_SYMBOLS_START = parseFormat(
    "('<g id=\"symbols\" font-size=\"15\" font-weight=\"bold\" text-anchor=\"middle\" "
    "pointer-events=\"none\">')");
constexpr FormatDescription SVG_SYMBOL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\" fill=\"#',A,'\">',A,'</text>')");
constexpr FormatDescription SVG_LABELS_START =
    parseFormat("('<g id=\"labels\" font-size=\"15\" text-anchor=\"middle\">')");
// Each label twice: a thick white outline under it keeps it readable where
// it crosses a bond.
constexpr FormatDescription SVG_LABEL_HALO = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\">',A,A,'</text>')");
constexpr FormatDescription SVG_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\">',A,A,'</text>')");
constexpr FormatDescription SVG_BAR_START = parseFormat("('<g id=\"scale-bar\">')");
constexpr FormatDescription SVG_BAR = parseFormat(
    "('<path d=\"M ',A,' ',A,' v -8 v 8 H ',A,' v -8\" fill=\"none\" stroke=\"#000000\" "
    "stroke-width=\"2\"/>')");
constexpr FormatDescription SVG_BAR_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\" font-size=\"14\">',A,'</text>')");
// The axes of the molecule's frame, in the lower right corner.
constexpr FormatDescription SVG_AXES[] = {
    parseFormat("('<g id=\"axes\">')"),
    parseFormat("('<path d=\"M 578 458 H 612 M 578 458 V 424\" stroke=\"#000000\" "
                "stroke-width=\"1.5\"/>')"),
    parseFormat(
        "('<path d=\"M 618 458 L 610 454 L 610 462 Z M 578 418 L 574 426 L 582 426 Z\"/>')"),
    parseFormat("('<text x=\"622\" y=\"463\" font-size=\"14\" font-style=\"italic\">z</text>')"),
    parseFormat("('<text x=\"574\" y=\"412\" font-size=\"14\" font-style=\"italic\">y</text>')"),
    parseFormat("('</g>')"),
};
constexpr FormatDescription SVG_END = parseFormat("('</svg>')");

// The name of an atom, "C1" or "H3": the A atoms are 1 and 2, the B atoms
// 1 to 4, or 3 to 6 when they are of the element of A.
struct AtomName {
  char text[4] = {};
  std::string_view view() const { return text; }
};

AtomName atomName(const AtomTable& table, std::size_t row) {
  AtomName name;
  const char* symbol = elementSymbol(table[row].atomicNumber);
  const std::size_t length = std::strlen(symbol);
  std::memcpy(name.text, symbol, length);
  std::size_t number =
      row < 2 || table[0].atomicNumber == table[2].atomicNumber ? row + 1 : row - 1;
  name.text[length] = static_cast<char>('0' + number);
  return name;
}

void writeAtom(const AtomTable& table, const Drawing& drawing, std::size_t row) {
  const AtomRow& atom = table[row];
  const AtomName name = atomName(table, row);
  writeLine<SVG_ATOM>(SVG, pixels(drawing.at[row].x).view(), pixels(drawing.at[row].y).view(),
                      pixels(ATOM_RADIUS).view(),
                      std::string_view(elementColour(atom.atomicNumber)), name.view(),
                      std::string_view(row < 2 ? "A" : "B"), coordinate(atom.angstrom.y).view(),
                      coordinate(atom.angstrom.z).view(), ANGSTROM);
}

void writeSymbol(const AtomTable& table, const Drawing& drawing, std::size_t row) {
  constexpr double BASELINE_DROP = 5;  // centres the letters on the atom
  const std::int32_t z = table[row].atomicNumber;
  writeLine<SVG_SYMBOL>(SVG, pixels(drawing.at[row].x).view(),
                        pixels(drawing.at[row].y + BASELINE_DROP).view(),
                        std::string_view(elementColourIsDark(z) ? "ffffff" : "000000"),
                        std::string_view(elementSymbol(z)));
}

void writeBond(const Drawing& drawing, const std::size_t (&bond)[2]) {
  const std::size_t from = bond[0];
  const std::size_t to = bond[1];
  if (!drawing.shown[from] || !drawing.shown[to]) return;
  writeLine<SVG_LINE>(SVG, pixels(drawing.at[from].x).view(), pixels(drawing.at[from].y).view(),
                      pixels(drawing.at[to].x).view(), pixels(drawing.at[to].y).view());
}

// Notes, one a line under the heading, for what cannot be drawn.
struct Notes {
  int count = 0;
  void write(std::string_view first, std::string_view second, std::string_view third) {
    constexpr double TOP = 60;
    constexpr double LINE = 17;
    writeLine<SVG_NOTE>(SVG, pixels(TOP + LINE * count).view(), first, second, third);
    ++count;
  }
};

struct Label {
  NumberText value;
  std::string_view unit;
  Point centre;
  bool placed = false;
};

void writeLabel(const Label& label) {
  constexpr double BASELINE_DROP = 5;
  const NumberText x = pixels(label.centre.x);
  const NumberText y = pixels(label.centre.y + BASELINE_DROP);
  writeLine<SVG_LABEL_HALO>(SVG, x.view(), y.view(), label.value.view(), label.unit);
  writeLine<SVG_LABEL>(SVG, x.view(), y.view(), label.value.view(), label.unit);
}

// The scale bar's text: "1 Å", "10 Å", "0.01 Å", or "1E+12 Å" beyond a
// million or below 0.00001.
NumberText barText(int exponent) {
  NumberText text;
  if (exponent >= 0 && exponent <= 6) {
    text.append('1');
    for (int i = 0; i < exponent; ++i) text.append('0');
  } else if (exponent < 0 && exponent >= -5) {
    text.append("0.");
    for (int i = -1; i > exponent; --i) text.append('0');
    text.append('1');
  } else {
    text.append("1E");
    text.append(exponent < 0 ? '-' : '+');
    char field[3];
    recio::renderIntegerField(field, exponent < 0 ? -exponent : exponent, 3, 2);
    text.append(field[0] == ' ' ? std::string_view(field + 1, 2) : std::string_view(field, 3));
  }
  text.append(ANGSTROM);
  return text;
}

const char* svgFileName = nullptr;

}  // namespace

void setSvgFileName(const char* name) { svgFileName = name; }

void connectSvgFile() {
  if (svgFileName == nullptr) return;
  connectRecordFile(SVG, svgFileName);
}

void writeSvgFile(const AtomTable& table, const GeometryInput& input) {
  if (svgFileName == nullptr) return;
  Drawing drawing = layOut(table);
  char formula[FORMULA_CAPACITY];
  composeFormula(input.zCentral, input.zTerminal, formula);
  const std::string_view formulaText(formula);
  const NumberText width = pixels(CANVAS_WIDTH);
  const NumberText height = pixels(CANVAS_HEIGHT);

  // What the labels must keep clear of besides the atoms: the heading, the
  // scale bar's text and the axes.
  const Box reserved[] = {
      {16, 12, 20 + static_cast<double>(formulaText.size()) * 14, 42},
      {BAR_LEFT - 2, BAR_Y - 26, BAR_LEFT + 140, CANVAS_HEIGHT},
      {566, 400, CANVAS_WIDTH, CANVAS_HEIGHT},
  };
  for (const Box& box : reserved) drawing.labels[drawing.labelCount++] = box;

  // The typed values: A-A under the bond between the A atoms, A-B beside
  // the upper bond of the second A, the angle inside its arc at the first.
  Label distanceAA{typedValue(input.distanceAA), ANGSTROM, {}, false};
  Label distanceAB{typedValue(input.distanceAB), ANGSTROM, {}, false};
  Label angle{typedValue(input.angleBAB), DEGREE, {}, false};
  bool arcDrawn = false;
  Point arcEnds[2] = {};
  double arcRadius = 0;
  bool arcSweep = false;
  const Point down = {0, 1};
  const Point up = {0, -1};
  auto characters = [](const Label& label) {
    return label.value.length + characterCount(label.unit);
  };
  if (drawing.shown[0] && drawing.shown[1]) {
    const Point bond = drawing.at[0] - drawing.at[1];
    Point normal = direction({-bond.y, bond.x}, down);
    if (normal.y < 0) normal = normal * -1;
    distanceAA.centre = placeLabel(drawing, middle(drawing.at[0], drawing.at[1]),
                                   besideBond(normal), 4, characters(distanceAA));
    distanceAA.placed = true;
  }
  if (drawing.shown[1] && drawing.shown[4]) {
    const Point bond = drawing.at[4] - drawing.at[1];
    const Point anchor = middle(drawing.at[1], drawing.at[4]);
    const Point molecule = drawing.shown[0] ? middle(drawing.at[0], drawing.at[1]) : drawing.at[1];
    Point normal = direction({-bond.y, bond.x}, up);
    const Point outward = anchor - molecule;
    const double side = normal.x * outward.x + normal.y * outward.y;
    if (side < 0 || (side == 0 && normal.y > 0)) normal = normal * -1;
    distanceAB.centre = placeLabel(drawing, anchor, besideBond(normal), 4, characters(distanceAB));
    distanceAB.placed = true;
  }
  if (drawing.shown[0] && drawing.shown[2] && drawing.shown[3]) {
    constexpr double ARC_LONGEST = 34;
    const Point a = drawing.at[0];
    const Point first = drawing.at[2] - a;
    const Point second = drawing.at[3] - a;
    const double firstLength = length(first);
    const double secondLength = length(second);
    const Point away = direction(drawing.shown[1] ? a - drawing.at[1] : Point{1, 0}, {1, 0});
    // Inside the angle: on its bisector, or half-way from there to
    // either bond.
    Point ways[3] = {away, away, away};
    double labelGap = ATOM_RADIUS + 4;
    if (firstLength > 0 && secondLength > 0) {
      const Point u = first * (1 / firstLength);
      const Point v = second * (1 / secondLength);
      arcRadius = std::min(ARC_LONGEST,
                           std::max(ATOM_RADIUS + 10, std::min(firstLength, secondLength) * 0.55));
      arcEnds[0] = a + u * arcRadius;
      arcEnds[1] = a + v * arcRadius;
      arcSweep = u.x * v.y - u.y * v.x > 0;
      arcDrawn = true;
      const Point bisector = direction(u + v, away);
      ways[0] = bisector;
      ways[1] = direction(bisector + u, bisector);
      ways[2] = direction(bisector + v, bisector);
      labelGap = arcRadius + 4;
    }
    angle.centre = placeLabel(drawing, a, ways, labelGap, characters(angle));
    angle.placed = true;
  }

  writeLine(SVG, SVG_DECLARATION);
  writeLine<SVG_START>(SVG, width.view(), height.view(), width.view(), height.view());
  writeLine<SVG_TITLE>(SVG, formulaText);
  writeLine<SVG_BACKGROUND>(SVG, width.view(), height.view());
  writeLine<SVG_HEADING>(SVG, formulaText);

  writeLine(SVG, SVG_NOTES_START);
  Notes notes;
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (drawing.shown[row]) continue;
    const AtomName name = atomName(table, row);
    notes.write(name.view(), std::string_view(row < 2 ? " (A)" : " (B)"),
                " is not drawn: its coordinates are not finite numbers");
  }
  if (!distanceAA.placed) notes.write("A-A = ", distanceAA.value.view(), distanceAA.unit);
  if (!distanceAB.placed) notes.write("A-B = ", distanceAB.value.view(), distanceAB.unit);
  if (!angle.placed) notes.write("B-A-B = ", angle.value.view(), angle.unit);
  writeLine(SVG, SVG_GROUP_END);

  writeLine(SVG, SVG_BONDS_START);
  for (const auto& bond : BONDS) writeBond(drawing, bond);
  writeLine(SVG, SVG_GROUP_END);
  if (arcDrawn) {
    const NumberText radius = pixels(arcRadius);
    writeLine<SVG_ARC>(SVG, pixels(arcEnds[0].x).view(), pixels(arcEnds[0].y).view(), radius.view(),
                       radius.view(), std::string_view(arcSweep ? "1" : "0"),
                       pixels(arcEnds[1].x).view(), pixels(arcEnds[1].y).view());
  }

  writeLine(SVG, SVG_ATOMS_START);
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (drawing.shown[row]) writeAtom(table, drawing, row);
  }
  writeLine(SVG, SVG_GROUP_END);
  writeLine(SVG, SVG_SYMBOLS_START);
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (drawing.shown[row]) writeSymbol(table, drawing, row);
  }
  writeLine(SVG, SVG_GROUP_END);

  writeLine(SVG, SVG_LABELS_START);
  for (const Label* label : {&distanceAA, &distanceAB, &angle}) {
    if (label->placed) writeLabel(*label);
  }
  writeLine(SVG, SVG_GROUP_END);

  writeLine(SVG, SVG_BAR_START);
  writeLine<SVG_BAR>(SVG, pixels(BAR_LEFT).view(), pixels(BAR_Y).view(),
                     pixels(BAR_LEFT + drawing.barLength).view());
  writeLine<SVG_BAR_LABEL>(SVG, pixels(BAR_LEFT).view(), pixels(BAR_Y - 14).view(),
                           barText(drawing.barExponent).view());
  writeLine(SVG, SVG_GROUP_END);
  for (const FormatDescription& line : SVG_AXES) writeLine(SVG, line);
  writeLine(SVG, SVG_END);
}

}  // namespace zarev
