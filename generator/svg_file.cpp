/*
 * Writes the SVG picture of the molecule as formatted records on connection SVG. The only state is
 * the file name: setSvgFileName stores it, and connectSvgFile and writeSvgFile do nothing while it
 * is null, so connecting must come before writing. writeSvgFile first builds the formula, the
 * geometry notes and the layout (layOutDrawing gets the note count so that it can place the atoms
 * below the notes). It then writes the groups in a fixed order: header, notes, bonds with the arc,
 * atoms and their names, labels, scale bar, axes. Later SVG elements paint over earlier ones, so
 * this order decides what covers what.
 */
#include "svg_file.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
// The width and height are passed twice, once as the size and once as the viewBox, so one user
// unit of the drawing is one pixel of the canvas.
constexpr FormatDescription SVG_START = parseFormat(
    "('<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"',A,'\" height=\"',A,"
    "'\" viewBox=\"0 0 ',A,' ',A,'\" font-family=\"sans-serif\">')");
constexpr FormatDescription SVG_TITLE = parseFormat("('<title>',A,'</title>')");
constexpr FormatDescription SVG_DESCRIPTION = parseFormat("('<desc>',A,'</desc>')");
constexpr FormatDescription SVG_BACKGROUND =
    parseFormat("('<rect width=\"',A,'\" height=\"',A,'\" fill=\"#ffffff\"/>')");
constexpr FormatDescription SVG_HEADING = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\" font-weight=\"bold\">',A,'</text>')");
constexpr FormatDescription SVG_NOTES_START =
    parseFormat("('<g id=\"notes\" font-size=\"',A,'\">')");
constexpr FormatDescription SVG_NOTE =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\">',A,'</text>')");
constexpr FormatDescription SVG_BONDS_START = parseFormat(
    "('<g id=\"bonds\" stroke=\"#4d4d4d\" stroke-width=\"5\" stroke-linecap=\"round\">')");
constexpr FormatDescription SVG_LINE =
    parseFormat("('<line x1=\"',A,'\" y1=\"',A,'\" x2=\"',A,'\" y2=\"',A,'\"/>')");
constexpr FormatDescription SVG_GROUP_END = parseFormat("('</g>')");
// Standard SVG arc command: a move to the first end, then equal x and y radii, rotation 0, the
// large-arc and sweep flags as "0" or "1", and the second end.
constexpr FormatDescription SVG_ARC = parseFormat(
    "('<path id=\"angle-arc\" d=\"M ',A,' ',A,' A ',A,' ',A,' 0 ',A,' ',A,' ',A,' ',A,"
    "'\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1.5\"/>')");
constexpr FormatDescription SVG_ATOMS_START =
    parseFormat("('<g id=\"atoms\" stroke=\"#1a1a1a\" stroke-width=\"1.5\">')");
// Each atom a group named by its atom's name, its tooltip first.
constexpr FormatDescription SVG_ATOM = parseFormat(
    "('<g data-atom=\"',A,'\"><title>',A,' (',A,'): y = ',A,', z = ',A,A,'</title><circle cx=\"',A,"
    "'\" cy=\"',A,'\" r=\"',A,'\" fill=\"#',A,'\"/></g>')");
// The names on the atoms, over every circle, so that no circle covers the
// name of another that it overlaps.
constexpr FormatDescription SVG_NAMES_START = parseFormat(
    "('<g id=\"names\" font-size=\"',A,'\" font-weight=\"bold\" text-anchor=\"middle\" "
    "pointer-events=\"none\">')");
constexpr FormatDescription SVG_NAME =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\" fill=\"#',A,'\">',A,'</text>')");
constexpr FormatDescription SVG_LABELS_START =
    parseFormat("('<g id=\"labels\" font-size=\"',A,'\" text-anchor=\"middle\">')");
// Each label twice: a thick white outline under it keeps it readable where
// it crosses a bond.
constexpr FormatDescription SVG_LABEL_HALO = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\">',A,'</text>')");
constexpr FormatDescription SVG_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\">',A,'</text>')");
// The names of atoms drawn one over the other, beside them.
constexpr FormatDescription SVG_GROUP_NAMES_START =
    parseFormat("('<g id=\"group-names\" font-size=\"',A,'\" text-anchor=\"middle\">')");
constexpr FormatDescription SVG_BAR_START = parseFormat("('<g id=\"scale-bar\">')");
// Moves to the left end, goes up one tick and back down, runs across to the right end and goes up
// one tick again, giving a bar with an upward tick at each end.
constexpr FormatDescription SVG_BAR = parseFormat(
    "('<path d=\"M ',A,' ',A,' v ',A,' v ',A,' H ',A,' v ',A,'\" fill=\"none\" stroke=\"#000000\" "
    "stroke-width=\"2\"/>')");
constexpr FormatDescription SVG_BAR_LABEL =
    parseFormat("('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\">',A,'</text>')");
// The axes of the molecule's frame, in the lower right corner.
constexpr FormatDescription SVG_AXES_START = parseFormat("('<g id=\"axes\">')");
// Two arms from the one origin: a horizontal one to the z end and a vertical one to the y end.
constexpr FormatDescription SVG_AXES_ARMS = parseFormat(
    "('<path d=\"M ',A,' ',A,' H ',A,' M ',A,' ',A,' V ',A,'\" stroke=\"#000000\" "
    "stroke-width=\"1.5\"/>')");
// Two closed triangles, one on the tip of each arm: first the z arrowhead (tip, then its two back
// corners), then the y arrowhead.
constexpr FormatDescription SVG_AXES_ARROWS = parseFormat(
    "('<path d=\"M ',A,' ',A,' L ',A,' ',A,' L ',A,' ',A,' Z M ',A,' ',A,' L ',A,' ',A,"
    "' L ',A,' ',A,' Z\"/>')");
constexpr FormatDescription SVG_AXIS_LETTER = parseFormat(
    "('<text x=\"',A,'\" y=\"',A,'\" font-size=\"',A,'\" font-style=\"italic\">',A,'</text>')");
constexpr FormatDescription SVG_END = parseFormat("('</svg>')");

// A line of the notes or of the text alternatives.
using NoteText = FixedText<128>;

// The notes of the geometry besides the typed values: the angle A-A-B and
// the three distances between B atoms, each where it can be measured; the
// distances on one line, or on two where one would not fit the canvas.
struct GeometryNotes {
  // Room for one angle line and at most two distance lines, because the distances break onto a
  // second line at most once.
  std::array<NoteText, 3> lines{};
  std::size_t count = 0;
};

// The characters of a line of notes that fit the canvas, at 0.65 em each
// (the widest digits of the common sans-serif faces take 0.64).
constexpr std::size_t NOTES_LONGEST =
    static_cast<std::size_t>((CANVAS_WIDTH - 2 * NOTES_X) / (0.65 * NOTES_FONT));

// Measures that are not finite numbers are left out, so with none measurable the result has no
// lines.
GeometryNotes geometryNotes(const AtomTable& table) {
  const Measures measures = measureAtomTable(table);
  GeometryNotes notes;
  if (std::isfinite(measures.angleAAB)) {
    NoteText& line = notes.lines[notes.count++];
    line.append("A-A-B = ");
    line.append(shownValue(measures.angleAAB).view());
    line.append(DEGREE);
  }
  const struct {
    std::string_view name;
    double value;
  } distances[] = {
      {"geminal ", measures.geminal}, {"cis ", measures.cis}, {"trans ", measures.trans}};
  constexpr std::string_view HEAD =
      "B\xC2\xB7\xC2\xB7\xC2\xB7"
      "B:";  // "B···B:"
  NoteText parts[3];
  std::size_t count = 0;
  // The width estimate starts with the head and adds two characters for each part, for the
  // separator before it, so it can be compared with NOTES_LONGEST.
  std::size_t characters = characterCount(HEAD);
  for (const auto& distance : distances) {
    if (!std::isfinite(distance.value)) continue;
    NoteText& part = parts[count++];
    part.append(distance.name);
    part.append(shownValue(distance.value).view());
    part.append(ANGSTROM);
    characters += 2 + characterCount(part.view());
  }
  // One line, or the first distance on the first line and the rest on a
  // second.
  const std::size_t secondLine = characters <= NOTES_LONGEST ? count : 1;
  // When everything fits, secondLine equals count and no later index starts a new line. Otherwise
  // the line breaks before index 1. With three distances that do not fit, the result is "B···B:
  // geminal …" and then "B···B: cis …, trans …".
  for (std::size_t i = 0; i < count; ++i) {
    const bool starts = i == 0 || i == secondLine;
    if (starts) notes.lines[notes.count++].append(HEAD);
    // Index 0 always starts a line, so notes.count is at least 1 here.
    NoteText& line = notes.lines[notes.count - 1];
    line.append(starts ? " " : ", ");
    line.append(parts[i].view());
  }
  return notes;
}

// The atomic number, 1 to 94, in digits.
void appendAtomicNumber(FixedText<320>& text, std::int32_t z) {
  // Writes one or two digits. For example, z = 26 appends '2' then '6', and z = 8 appends only
  // '8'.
  if (z >= 10) text.append(static_cast<char>('0' + z / 10));
  text.append(static_cast<char>('0' + z % 10));
}

// The text alternatives of the drawing: the title names the formula and the
// typed values, the description the elements, which atom is bonded to which,
// and the geometry of the notes.
void writeHeader(const GeometryInput& input, std::string_view formula, const Layout& layout,
                 const GeometryNotes& geometry) {
  // Computed once and reused for the svg element's size, its viewBox and the background rectangle.
  const NumberText width = pixels(CANVAS_WIDTH);
  const NumberText height = pixels(CANVAS_HEIGHT);
  writeLine(SVG, SVG_DECLARATION);
  writeLine<SVG_START>(SVG, width.view(), height.view(), width.view(), height.view());

  FixedText<160> title;
  title.append(formula);
  title.append(": A-A = ");
  title.append(layout.distanceAA.text.view());
  title.append(", A-B = ");
  title.append(layout.distanceAB.text.view());
  title.append(", B-A-B = ");
  title.append(layout.angle.text.view());
  writeLine<SVG_TITLE>(SVG, title.view());

  // Rows 0 and 1 are the A atoms and rows 2 to 5 the B atoms. The loop below describes rows 2 and
  // 3 as bonded to row 0, and rows 4 and 5 to row 1.
  auto name = [&](std::size_t row) { return atomName(input.zCentral, input.zTerminal, row); };
  FixedText<320> description;
  description.append("A = ");
  description.append(elementSymbol(input.zCentral));
  description.append(" (Z = ");
  appendAtomicNumber(description, input.zCentral);
  description.append("), B = ");
  description.append(elementSymbol(input.zTerminal));
  description.append(" (Z = ");
  appendAtomicNumber(description, input.zTerminal);
  description.append("). ");
  description.append(name(0).view());
  description.append(" and ");
  description.append(name(1).view());
  description.append(" are bonded to each other, ");
  for (std::size_t a = 0; a < 2; ++a) {
    description.append(name(2 + 2 * a).view());
    description.append(" and ");
    description.append(name(3 + 2 * a).view());
    description.append(" to ");
    description.append(name(a).view());
    description.append(a == 0 ? ", " : ".");
  }
  // Each geometry note becomes its own sentence after the bonding text.
  for (std::size_t line = 0; line < geometry.count; ++line) {
    description.append(' ');
    description.append(geometry.lines[line].view());
    description.append('.');
  }
  writeLine<SVG_DESCRIPTION>(SVG, description.view());

  // The white background is written before anything else that is drawn, so every later element
  // paints over it.
  writeLine<SVG_BACKGROUND>(SVG, width.view(), height.view());
  writeLine<SVG_HEADING>(SVG, pixels(HEADING_X).view(), pixels(HEADING_BASELINE).view(),
                         pixels(HEADING_FONT).view(), formula);
}

// Notes, one a line under the heading: the geometry besides the typed
// values, then what the drawing cannot show: atoms that are not drawn,
// atoms drawn one over the other, labels with no room left.
struct Notes {
  // Each write moves the baseline down by NOTES_LINE, so the notes stack downward in the order
  // they are written.
  int count = 0;
  void write(std::string_view text) {
    writeLine<SVG_NOTE>(SVG, pixels(NOTES_X).view(),
                        pixels(NOTES_BASELINE + NOTES_LINE * count).view(), text);
    ++count;
  }
  void write(std::string_view first, std::string_view second, std::string_view third) {
    NoteText text;
    text.append(first);
    text.append(second);
    text.append(third);
    write(text.view());
  }
};

void writeNotes(const GeometryInput& input, const Layout& layout, const GeometryNotes& geometry) {
  writeLine<SVG_NOTES_START>(SVG, pixels(NOTES_FONT).view());
  Notes notes;
  for (std::size_t line = 0; line < geometry.count; ++line)
    notes.write(geometry.lines[line].view());
  // The notes keep this order: geometry, then atoms that are not drawn, then atoms drawn one over
  // the other, then labels that found no place.
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (layout.shown[row]) continue;
    const AtomName name = atomName(input.zCentral, input.zTerminal, row);
    notes.write(name.view(), std::string_view(row < 2 ? " (A)" : " (B)"),
                " is not drawn: its coordinates are not finite numbers");
  }
  for (std::size_t first = 0; first < ATOMS; ++first) {
    // groupNames is empty unless first is the first shown atom of a group with at least two shown
    // members, so each group of layout.group gives exactly one note.
    const LabelText group = groupNames(input, layout, layout.group, first);
    if (group.length > 0) notes.write(group.view(), " are drawn one over the other", "");
  }
  const Label& aa = layout.distanceAA;
  const Label& ab = layout.distanceAB;
  const Label& angle = layout.angle;
  // A label whose atoms were not drawn is never tried and stays unplaced, so its value still
  // appears here as a note.
  if (!aa.placed) notes.write("A-A = ", aa.text.view(), "");
  if (!ab.placed) notes.write("A-B = ", ab.text.view(), "");
  if (!angle.placed) notes.write("B-A-B = ", angle.text.view(), "");
  writeLine(SVG, SVG_GROUP_END);
}

void writeBonds(const Layout& layout) {
  writeLine(SVG, SVG_BONDS_START);
  for (const auto& bond : BONDS) {
    const Point from = layout.at[bond[0]];
    const Point to = layout.at[bond[1]];
    // A bond is drawn only when both of its atoms are shown. The points read above are used only
    // after this check.
    if (!layout.shown[bond[0]] || !layout.shown[bond[1]]) continue;
    writeLine<SVG_LINE>(SVG, pixels(from.x).view(), pixels(from.y).view(), pixels(to.x).view(),
                        pixels(to.y).view());
  }
  writeLine(SVG, SVG_GROUP_END);
  const Arc& arc = layout.arc;
  // drawn is set only when placeAngle found both B atoms at a nonzero distance from the first A;
  // large and sweep choose which of the possible arcs joins the two ends.
  if (arc.drawn) {
    const NumberText radius = pixels(arc.radius);
    writeLine<SVG_ARC>(SVG, pixels(arc.ends[0].x).view(), pixels(arc.ends[0].y).view(),
                       radius.view(), radius.view(), std::string_view(arc.large ? "1" : "0"),
                       std::string_view(arc.sweep ? "1" : "0"), pixels(arc.ends[1].x).view(),
                       pixels(arc.ends[1].y).view());
  }
}

void writeAtoms(const AtomTable& table, const GeometryInput& input, const Layout& layout) {
  writeLine(SVG, SVG_ATOMS_START);
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (!layout.shown[row]) continue;
    const AtomRow& atom = table[row];
    const AtomName name = atomName(input.zCentral, input.zTerminal, row);
    // The atom's name fills both the data-atom attribute and the tooltip. The tooltip gives the
    // class (A or B) and the y and z coordinates in angstrom, and the circle follows.
    writeLine<SVG_ATOM>(SVG, name.view(), name.view(), std::string_view(row < 2 ? "A" : "B"),
                        coordinate(atom.angstrom.y).view(), coordinate(atom.angstrom.z).view(),
                        ANGSTROM, pixels(layout.at[row].x).view(), pixels(layout.at[row].y).view(),
                        pixels(ATOM_RADIUS).view(),
                        std::string_view(elementColour(atom.atomicNumber)));
  }
  writeLine(SVG, SVG_GROUP_END);

  // Of a name group, the atom drawn last shows its name; the group's label
  // beside them names them all.
  constexpr double NAME_BASELINE_DROP = 5;  // centres the letters on the atom
  writeLine<SVG_NAMES_START>(SVG, pixels(NAME_FONT).view());
  // An atom's name is skipped when a later shown atom shares its name group. Only the last atom of
  // the group writes its name, and it is the circle drawn on top. For example, if rows 2 and 4
  // share a group, only row 4's name appears.
  for (std::size_t row = 0; row < ATOMS; ++row) {
    if (!layout.shown[row]) continue;
    bool covered = false;
    for (std::size_t later = row + 1; later < ATOMS; ++later) {
      covered =
          covered || (layout.shown[later] && layout.nameGroup[later] == layout.nameGroup[row]);
    }
    if (covered) continue;
    const std::int32_t z = table[row].atomicNumber;
    // The text is white on a dark element colour and black otherwise.
    writeLine<SVG_NAME>(SVG, pixels(layout.at[row].x).view(),
                        pixels(layout.at[row].y + NAME_BASELINE_DROP).view(),
                        std::string_view(elementColourIsDark(z) ? "ffffff" : "000000"),
                        atomName(input.zCentral, input.zTerminal, row).view());
  }
  writeLine(SVG, SVG_GROUP_END);
}

// A label that has its place, over its outline.
void writeLabel(const Label& label) {
  // Unplaced labels are skipped because writeNotes lists them instead.
  if (!label.placed) return;
  const NumberText x = pixels(label.centre.x);
  const NumberText y = pixels(label.centre.y + LABEL_BASELINE_DROP);
  // The halo is written first, at the same point, so the label itself paints over its own outline.
  writeLine<SVG_LABEL_HALO>(SVG, x.view(), y.view(), label.text.view());
  writeLine<SVG_LABEL>(SVG, x.view(), y.view(), label.text.view());
}

void writeLabels(const Layout& layout) {
  writeLine<SVG_LABELS_START>(SVG, pixels(LABEL_FONT).view());
  // The two distances and the angle go in one group; the names of groups are written into a second
  // group below.
  for (const Label* label : {&layout.distanceAA, &layout.distanceAB, &layout.angle}) {
    writeLabel(*label);
  }
  writeLine(SVG, SVG_GROUP_END);
  writeLine<SVG_GROUP_NAMES_START>(SVG, pixels(LABEL_FONT).view());
  for (const Label& label : layout.groupNames) writeLabel(label);
  writeLine(SVG, SVG_GROUP_END);
}

// The scale bar and its text: "1 Å", "10 Å", "0.01 Å", or "1E+12 Å".
void writeScaleBar(const Layout& layout) {
  // barLength is the pixel length of 10^barExponent angstrom, so the text and the bar describe the
  // same length.
  NumberText text = powerOfTen(layout.barExponent);
  text.append(ANGSTROM);
  // Negative because SVG's y grows downward, so this tick goes up.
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
  // Each arrowhead starts ARROW_OVERLAP back inside its arm and reaches ARROW_LENGTH beyond that,
  // so the triangle covers the arm's end.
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
  // Each letter sits just beyond its arrow's tip: z to the right of it, y above it.
  writeLine<SVG_AXIS_LETTER>(SVG, pixels(zTip + Z_LETTER_GAP).view(),
                             pixels(AXES_Y + Z_LETTER_DROP).view(), font.view(),
                             std::string_view("z"));
  writeLine<SVG_AXIS_LETTER>(SVG, pixels(AXES_X - Y_LETTER_SHIFT).view(),
                             pixels(yTip - Y_LETTER_GAP).view(), font.view(),
                             std::string_view("y"));
  writeLine(SVG, SVG_GROUP_END);
}

// Only the pointer is stored, so the caller's string must outlive every later call here.
const char* svgFileName = nullptr;

}  // namespace

void setSvgFileName(const char* name) { svgFileName = name; }

void connectSvgFile() {
  if (svgFileName == nullptr) return;
  // Goes through connectOptionFile, so a file that may only be read stops the run when it is
  // connected rather than at its first write.
  connectOptionFile(SVG, svgFileName);
}

void writeSvgFile(const AtomTable& table, const GeometryInput& input) {
  if (svgFileName == nullptr) return;
  char formula[FORMULA_CAPACITY];
  composeFormula(input.zCentral, input.zTerminal, formula);
  // Built from a char pointer, so the view runs up to the terminating NUL that composeFormula must
  // leave in the buffer.
  const std::string_view formulaText(formula);
  // The notes come first because their number of lines decides how far down layOutDrawing puts the
  // area for the atoms.
  const GeometryNotes geometry = geometryNotes(table);
  const Layout layout = layOutDrawing(table, input, formulaText, geometry.count);

  // The order of these calls is the painting order: bonds under atoms, names over circles, and
  // labels over both.
  writeHeader(input, formulaText, layout, geometry);
  writeNotes(input, layout, geometry);
  writeBonds(layout);
  writeAtoms(table, input, layout);
  writeLabels(layout);
  writeScaleBar(layout);
  writeAxes();
  writeLine(SVG, SVG_END);
}

}  // namespace zarev
