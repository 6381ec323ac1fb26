#include "svg_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "elements.hpp"
#include "number_text.hpp"
#include "output_files.hpp"
#include "recio/recio.hpp"
#include "svg_layout.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// ---------------------------------------------------------------------------
// The file, line by line, where svg_layout.cpp puts each thing.

constexpr FormatDescription SVG_DECLARATION =
    parseFormat("('<?xml version=\"1.0\" encoding=\"UTF-8\"?>')");
constexpr FormatDescription SVG_START = parseFormat(
    "('<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"',A,'\" height=\"',A,"
    "'\" viewBox=\"0 0 ',A,' ',A,'\" font-family=\"sans-serif\">')");
constexpr FormatDescription SVG_TITLE = parseFormat("('<title>',A,'</title>')");
constexpr FormatDescription SVG_BACKGROUND =
    parseFormat("('<rect width=\"',A,'\" height=\"',A,'\" fill=\"#ffffff\"/>')");
constexpr FormatDescription SVG_HEADING = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\" font-weight=\"bold\">',A,'</text>')");
constexpr FormatDescription SVG_NOTES_START =
    parseFormat("('<g id=\"notes\" font-size=\"',A,'\">')");
constexpr FormatDescription SVG_NOTE =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\">',A,A,A,'</text>')");
constexpr FormatDescription SVG_BONDS_START = parseFormat(
    "('<g id=\"bonds\" stroke=\"#4d4d4d\" stroke-width=\"5\" stroke-linecap=\"round\">')");
constexpr FormatDescription SVG_LINE =
    parseFormat("('<line x1=\"',A,'\" y1=\"',A,'\" x2=\"',A,'\" y2=\"',A,'\"/>')");
constexpr FormatDescription SVG_GROUP_END = parseFormat("('</g>')");
constexpr FormatDescription SVG_ARC = parseFormat(
    "('<path id=\"angle-arc\" d=\"M ',A,' ',A,' A ',A,' ',A,' 0 ',A,' ',A,' ',A,' ',A,"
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
    parseFormat("('<g id=\"labels\" font-size=\"',A,'\" text-anchor=\"middle\">')");
// Each label twice: a thick white outline under it keeps it readable where
// it crosses a bond.
constexpr FormatDescription SVG_LABEL_HALO = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\">',A,A,'</text>')");
constexpr FormatDescription SVG_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\">',A,A,'</text>')");
constexpr FormatDescription SVG_BAR_START = parseFormat("('<g id=\"scale-bar\">')");
constexpr FormatDescription SVG_BAR = parseFormat(
    "('<path d=\"M ',A,' ',A,' v ',A,' v ',A,' H ',A,' v ',A,'\" fill=\"none\" stroke=\"#000000\" "
    "stroke-width=\"2\"/>')");
constexpr FormatDescription SVG_BAR_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\">',A,'</text>')");
// The axes of the molecule's frame, in the lower right corner.
constexpr FormatDescription SVG_AXES_START = parseFormat("('<g id=\"axes\">')");
constexpr FormatDescription SVG_AXES_ARMS = parseFormat(
    "('<path d=\"M ',A,' ',A,' H ',A,' M ',A,' ',A,' V ',A,'\" stroke=\"#000000\" "
    "stroke-width=\"1.5\"/>')");
constexpr FormatDescription SVG_AXES_ARROWS = parseFormat(
    "('<path d=\"M ',A,' ',A,' L ',A,' ',A,' L ',A,' ',A,' Z M ',A,' ',A,' L ',A,' ',A,"
    "' L ',A,' ',A,' Z\"/>')");
constexpr FormatDescription SVG_AXIS_LETTER = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\" font-style=\"italic\">',A,'</text>')");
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

void writeHeader(std::string_view formula) {
  const NumberText width = pixels(CANVAS_WIDTH);
  const NumberText height = pixels(CANVAS_HEIGHT);
  writeLine(SVG, SVG_DECLARATION);
  writeLine<SVG_START>(SVG, width.view(), height.view(), width.view(), height.view());
  writeLine<SVG_TITLE>(SVG, formula);
  writeLine<SVG_BACKGROUND>(SVG, width.view(), height.view());
  writeLine<SVG_HEADING>(SVG, pixels(HEADING_X).view(), pixels(HEADING_BASELINE).view(),
                         pixels(HEADING_FONT).view(), formula);
}

// Notes, one a line under the heading, for what the drawing cannot show:
// atoms that are not drawn, atoms drawn one over the other, labels with no
// room left.
struct Notes {
  int count = 0;
  void write(std::string_view first, std::string_view second, std::string_view third) {
    writeLine<SVG_NOTE>(SVG, pixels(NOTES_X).view(),
                        pixels(NOTES_BASELINE + NOTES_LINE * count).view(), first, second, third);
    ++count;
  }
};

// The names of the atoms drawn over first, "C1, H1 and H2", in the order of
// the table; none when first is by itself or not the first of its group.
struct GroupNames {
  char text[40] = {};  // "Pu1, Pu2, Pu3, Pu4, Pu5 and Pu6" at most
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
  void append(std::string_view part) {
    for (char c : part) text[length++] = c;
  }
};

GroupNames groupNames(const AtomTable& table, const Layout& layout, std::size_t first) {
  GroupNames names;
  if (!layout.shown[first] || layout.group[first] != first) return names;
  std::size_t last = first;
  for (std::size_t row = first + 1; row < ATOMS; ++row) {
    if (layout.shown[row] && layout.group[row] == first) last = row;
  }
  if (last == first) return names;
  for (std::size_t row = first; row <= last; ++row) {
    if (!layout.shown[row] || layout.group[row] != first) continue;
    if (row != first) names.append(row == last ? " and " : ", ");
    names.append(atomName(table, row).view());
  }
  return names;
}

void writeNotes(const AtomTable& table, const Layout& layout) {
  writeLine<SVG_NOTES_START>(SVG, pixels(NOTES_FONT).view());
  Notes notes;
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (layout.shown[row]) continue;
    const AtomName name = atomName(table, row);
    notes.write(name.view(), std::string_view(row < 2 ? " (A)" : " (B)"),
                " is not drawn: its coordinates are not finite numbers");
  }
  for (std::size_t first = 0; first < ATOMS; ++first) {
    const GroupNames group = groupNames(table, layout, first);
    if (group.length > 0) notes.write(group.view(), " are drawn one over the other", "");
  }
  const Label& aa = layout.distanceAA;
  const Label& ab = layout.distanceAB;
  const Label& angle = layout.angle;
  if (!aa.placed) notes.write("A-A = ", aa.value.view(), aa.unit);
  if (!ab.placed) notes.write("A-B = ", ab.value.view(), ab.unit);
  if (!angle.placed) notes.write("B-A-B = ", angle.value.view(), angle.unit);
  writeLine(SVG, SVG_GROUP_END);
}

void writeBonds(const Layout& layout) {
  writeLine(SVG, SVG_BONDS_START);
  for (const auto& bond : BONDS) {
    const Point from = layout.at[bond[0]];
    const Point to = layout.at[bond[1]];
    if (!layout.shown[bond[0]] || !layout.shown[bond[1]]) continue;
    writeLine<SVG_LINE>(SVG, pixels(from.x).view(), pixels(from.y).view(), pixels(to.x).view(),
                        pixels(to.y).view());
  }
  writeLine(SVG, SVG_GROUP_END);
  const Arc& arc = layout.arc;
  if (arc.drawn) {
    const NumberText radius = pixels(arc.radius);
    writeLine<SVG_ARC>(SVG, pixels(arc.ends[0].x).view(), pixels(arc.ends[0].y).view(),
                       radius.view(), radius.view(), std::string_view(arc.large ? "1" : "0"),
                       std::string_view(arc.sweep ? "1" : "0"), pixels(arc.ends[1].x).view(),
                       pixels(arc.ends[1].y).view());
  }
}

void writeAtoms(const AtomTable& table, const Layout& layout) {
  writeLine(SVG, SVG_ATOMS_START);
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (!layout.shown[row]) continue;
    const AtomRow& atom = table[row];
    const AtomName name = atomName(table, row);
    writeLine<SVG_ATOM>(SVG, pixels(layout.at[row].x).view(), pixels(layout.at[row].y).view(),
                        pixels(ATOM_RADIUS).view(),
                        std::string_view(elementColour(atom.atomicNumber)), name.view(),
                        std::string_view(row < 2 ? "A" : "B"), coordinate(atom.angstrom.y).view(),
                        coordinate(atom.angstrom.z).view(), ANGSTROM);
  }
  writeLine(SVG, SVG_GROUP_END);

  constexpr double SYMBOL_BASELINE_DROP = 5;  // centres the letters on the atom
  writeLine(SVG, SVG_SYMBOLS_START);
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (!layout.shown[row]) continue;
    const std::int32_t z = table[row].atomicNumber;
    writeLine<SVG_SYMBOL>(SVG, pixels(layout.at[row].x).view(),
                          pixels(layout.at[row].y + SYMBOL_BASELINE_DROP).view(),
                          std::string_view(elementColourIsDark(z) ? "ffffff" : "000000"),
                          std::string_view(elementSymbol(z)));
  }
  writeLine(SVG, SVG_GROUP_END);
}

void writeLabels(const Layout& layout) {
  writeLine<SVG_LABELS_START>(SVG, pixels(LABEL_FONT).view());
  for (const Label* label : {&layout.distanceAA, &layout.distanceAB, &layout.angle}) {
    if (!label->placed) continue;
    const NumberText x = pixels(label->centre.x);
    const NumberText y = pixels(label->centre.y + LABEL_BASELINE_DROP);
    writeLine<SVG_LABEL_HALO>(SVG, x.view(), y.view(), label->value.view(), label->unit);
    writeLine<SVG_LABEL>(SVG, x.view(), y.view(), label->value.view(), label->unit);
  }
  writeLine(SVG, SVG_GROUP_END);
}

// The scale bar and its text: "1 Å", "10 Å", "0.01 Å", or "1E+12 Å".
void writeScaleBar(const Layout& layout) {
  NumberText text = powerOfTen(layout.barExponent);
  text.append(ANGSTROM);
  const NumberText tickUp = pixels(-BAR_TICK);
  writeLine(SVG, SVG_BAR_START);
  writeLine<SVG_BAR>(SVG, pixels(BAR_LEFT).view(), pixels(BAR_Y).view(), tickUp.view(),
                     pixels(BAR_TICK).view(), pixels(BAR_LEFT + layout.barLength).view(),
                     tickUp.view());
  writeLine<SVG_BAR_LABEL>(SVG, pixels(BAR_LEFT).view(), pixels(BAR_LABEL_BASELINE).view(),
                           pixels(BAR_LABEL_FONT).view(), text.view());
  writeLine(SVG, SVG_GROUP_END);
}

// The axes: z to the right, y up, from one origin.
void writeAxes() {
  const NumberText x = pixels(AXES_X);
  const NumberText y = pixels(AXES_Y);
  const double zEnd = AXES_X + AXIS_LENGTH;
  const double yEnd = AXES_Y - AXIS_LENGTH;
  const double zBack = zEnd - ARROW_OVERLAP;
  const double yBack = yEnd + ARROW_OVERLAP;
  const double zTip = zBack + ARROW_LENGTH;
  const double yTip = yBack - ARROW_LENGTH;
  writeLine(SVG, SVG_AXES_START);
  writeLine<SVG_AXES_ARMS>(SVG, x.view(), y.view(), pixels(zEnd).view(), x.view(), y.view(),
                           pixels(yEnd).view());
  writeLine<SVG_AXES_ARROWS>(SVG, pixels(zTip).view(), y.view(), pixels(zBack).view(),
                             pixels(AXES_Y - ARROW_HALF_WIDTH).view(), pixels(zBack).view(),
                             pixels(AXES_Y + ARROW_HALF_WIDTH).view(), x.view(),
                             pixels(yTip).view(), pixels(AXES_X - ARROW_HALF_WIDTH).view(),
                             pixels(yBack).view(), pixels(AXES_X + ARROW_HALF_WIDTH).view(),
                             pixels(yBack).view());
  const NumberText font = pixels(AXIS_FONT);
  writeLine<SVG_AXIS_LETTER>(SVG, pixels(zTip + Z_LETTER_GAP).view(),
                             pixels(AXES_Y + Z_LETTER_DROP).view(), font.view(),
                             std::string_view("z"));
  writeLine<SVG_AXIS_LETTER>(SVG, pixels(AXES_X - Y_LETTER_SHIFT).view(),
                             pixels(yTip - Y_LETTER_GAP).view(), font.view(),
                             std::string_view("y"));
  writeLine(SVG, SVG_GROUP_END);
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
  char formula[FORMULA_CAPACITY];
  composeFormula(input.zCentral, input.zTerminal, formula);
  const std::string_view formulaText(formula);
  const Layout layout = layOutDrawing(table, input, formulaText);

  writeHeader(formulaText);
  writeNotes(table, layout);
  writeBonds(layout);
  writeAtoms(table, layout);
  writeLabels(layout);
  writeScaleBar(layout);
  writeAxes();
  writeLine(SVG, SVG_END);
}

}  // namespace zarev
