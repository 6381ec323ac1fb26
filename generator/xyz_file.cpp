#include "xyz_file.hpp"

#include <string_view>

#include "elements.hpp"
#include "output_files.hpp"
#include "recio/recio.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// The count line, the title (the formula and the three typed values), and
// one line per atom: its symbol, then x, y and z with ten decimals. Each
// field is preceded by a blank, so a field filled to its first place still
// stands apart from the one before it.
constexpr FormatDescription XYZ_COUNT = parseFormat("('6')");
constexpr FormatDescription XYZ_TITLE =
    parseFormat("(A,'  A-A =',1X,F18.10,'  A-B =',1X,F18.10,'  B-A-B =',1X,F15.10)");
constexpr FormatDescription XYZ_ATOM = parseFormat("(A2,3(1X,F18.10))");

const char* xyzFileName = nullptr;

}  // namespace

void setXyzFileName(const char* name) { xyzFileName = name; }

void connectXyzFile() {
  if (xyzFileName == nullptr) return;
  connectRecordFile(XYZ, xyzFileName);
}

void writeXyzFile(const AtomTable& table, const GeometryInput& input) {
  if (xyzFileName == nullptr) return;
  char formula[FORMULA_CAPACITY];
  composeFormula(input.zCentral, input.zTerminal, formula);
  writeLine(XYZ, XYZ_COUNT);
  writeLine<XYZ_TITLE>(XYZ, std::string_view(formula), input.distanceAA, input.distanceAB,
                       input.angleBAB);
  for (const AtomRow& atom : table) {
    writeLine<XYZ_ATOM>(XYZ, std::string_view(elementSymbol(atom.atomicNumber)), atom.angstrom.x,
                        atom.angstrom.y, atom.angstrom.z);
  }
}

}  // namespace zarev
