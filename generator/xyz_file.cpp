#include "xyz_file.hpp"

#include <limits>
#include <string_view>

#include "elements.hpp"
#include "output_files.hpp"
#include "recio/recio.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// The count line, the title (the formula and the three typed values), and
// one line per atom: its symbol, then x, y and z with ten decimals (see
// coordinateText). Each field is preceded by a blank, so a field filled to
// its first place still stands apart from the one before it.
constexpr FormatDescription XYZ_COUNT = parseFormat("('6')");
constexpr FormatDescription XYZ_TITLE =
    parseFormat("(A,'  A-A =',1X,F18.10,'  A-B =',1X,F18.10,'  B-A-B =',1X,F15.10)");
constexpr FormatDescription XYZ_ATOM = parseFormat("(A2,3(1X,A))");

constexpr unsigned COORDINATE_WIDTH = 18;
constexpr unsigned COORDINATE_DECIMALS = 10;
// The widest coordinate: a sign, the 309 digits before the point of the
// largest double, the point and the decimals.
constexpr unsigned WIDEST_COORDINATE =
    1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + COORDINATE_DECIMALS;
static_assert(2 + 3 * (1 + WIDEST_COORDINATE) <= recio::RECORD_LIMIT,
              "an atom line of the widest coordinates fits in a record");

// A coordinate in the 18 places of F18.10 when it fits, as for every
// molecule of a sensible size; otherwise with every digit it has, without
// blanks in front: the XYZ format is free-form (a reader splits the line at
// its blanks), and a field of asterisks is no number to any reader. A value
// that is not finite has no digits: it stays "inf" or "-inf" in its 18
// places, as the field writes it.
std::string_view coordinateText(double value, char (&field)[WIDEST_COORDINATE]) {
  recio::renderFixedField(field, value, COORDINATE_WIDTH, COORDINATE_DECIMALS);
  if (field[0] != '*') return {field, COORDINATE_WIDTH};
  recio::renderFixedField(field, value, WIDEST_COORDINATE, COORDINATE_DECIMALS);
  std::string_view whole(field, WIDEST_COORDINATE);
  return whole.substr(whole.find_first_not_of(' '));
}

const char* xyzFileName = nullptr;

}  // namespace

void setXyzFileName(const char* name) { xyzFileName = name; }

void connectXyzFile() {
  if (xyzFileName == nullptr) return;
  connectOptionFile(XYZ, xyzFileName);
}

void writeXyzFile(const AtomTable& table, const GeometryInput& input) {
  if (xyzFileName == nullptr) return;
  char formula[FORMULA_CAPACITY];
  composeFormula(input.zCentral, input.zTerminal, formula);
  writeLine(XYZ, XYZ_COUNT);
  writeLine<XYZ_TITLE>(XYZ, std::string_view(formula), input.distanceAA, input.distanceAB,
                       input.angleBAB);
  for (const AtomRow& atom : table) {
    char x[WIDEST_COORDINATE];
    char y[WIDEST_COORDINATE];
    char z[WIDEST_COORDINATE];
    writeLine<XYZ_ATOM>(XYZ, std::string_view(elementSymbol(atom.atomicNumber)),
                        coordinateText(atom.angstrom.x, x), coordinateText(atom.angstrom.y, y),
                        coordinateText(atom.angstrom.z, z));
  }
}

}  // namespace zarev
