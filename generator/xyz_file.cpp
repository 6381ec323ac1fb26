#include "xyz_file.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "output_files.hpp"
#include "recio/recio.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

constexpr std::array<const char*, ELEMENT_COUNT> ELEMENT_SYMBOLS = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne",  // 1-10
    "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca",  // 11-20
    "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",  // 21-30
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr",  // 31-40
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",  // 41-50
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",  // 51-60
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",  // 61-70
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",  // 71-80
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",  // 81-90
    "Pa", "U",  "Np", "Pu",                                      // 91-94
};

// The count line, the title (the formula and the three typed values), and
// one line per atom: its symbol, then x, y and z with ten decimals. Each
// field is preceded by a blank, so a field filled to its first place still
// stands apart from the one before it.
constexpr FormatDescription XYZ_COUNT = parseFormat("('6')");
constexpr FormatDescription XYZ_TITLE =
    parseFormat("(A,'  A-A =',1X,F18.10,'  A-B =',1X,F18.10,'  B-A-B =',1X,F15.10)");
constexpr FormatDescription XYZ_ATOM = parseFormat("(A2,3(1X,F18.10))");

const char* xyzFileName = nullptr;

// Appends the symbol and the count to formula at length.
void appendElement(char* formula, std::size_t& length, std::int32_t z, int count) {
  const char* symbol = elementSymbol(z);
  std::size_t size = std::strlen(symbol);
  std::memcpy(formula + length, symbol, size);
  length += size;
  formula[length++] = static_cast<char>('0' + count);
}

}  // namespace

const char* elementSymbol(std::int32_t z) {
  if (z < 1 || z > ELEMENT_COUNT) return "";
  return ELEMENT_SYMBOLS[static_cast<std::size_t>(z - 1)];
}

void composeFormula(std::int32_t zCentral, std::int32_t zTerminal,
                    char (&formula)[FORMULA_CAPACITY]) {
  std::size_t length = 0;
  if (zCentral == zTerminal) {
    appendElement(formula, length, zCentral, 6);
  } else {
    appendElement(formula, length, zCentral, 2);
    appendElement(formula, length, zTerminal, 4);
  }
  formula[length] = '\0';
}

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
