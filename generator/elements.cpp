/*
 * Holds one table of the 94 elements, indexed by atomic number minus one. Every lookup goes
 * through element(), which returns nullptr outside 1..94, so each public function has a fixed
 * answer there: "" or false. The colours are checked at compile time to be six lower-case
 * hexadecimal digits, which the luma arithmetic relies on. Formula and atom names are built by
 * copying symbol bytes into fixed buffers sized for a two-letter symbol and one-digit counts.
 */
#include "elements.hpp"

#include <array>
#include <cstring>

namespace zarev {
namespace {

struct Element {
  const char* symbol;
  const char* colour;  // CPK colour of the Jmol viewer, RRGGBB
};

constexpr std::array<Element, ELEMENT_COUNT> ELEMENTS = {{
    {"H", "ffffff"},  {"He", "d9ffff"}, {"Li", "cc80ff"}, {"Be", "c2ff00"}, {"B", "ffb5b5"},
    {"C", "909090"},  {"N", "3050f8"},  {"O", "ff0d0d"},  {"F", "90e050"},  {"Ne", "b3e3f5"},
    {"Na", "ab5cf2"}, {"Mg", "8aff00"}, {"Al", "bfa6a6"}, {"Si", "f0c8a0"}, {"P", "ff8000"},
    {"S", "ffff30"},  {"Cl", "1ff01f"}, {"Ar", "80d1e3"}, {"K", "8f40d4"},  {"Ca", "3dff00"},
    {"Sc", "e6e6e6"}, {"Ti", "bfc2c7"}, {"V", "a6a6ab"},  {"Cr", "8a99c7"}, {"Mn", "9c7ac7"},
    {"Fe", "e06633"}, {"Co", "f090a0"}, {"Ni", "50d050"}, {"Cu", "c88033"}, {"Zn", "7d80b0"},
    {"Ga", "c28f8f"}, {"Ge", "668f8f"}, {"As", "bd80e3"}, {"Se", "ffa100"}, {"Br", "a62929"},
    {"Kr", "5cb8d1"}, {"Rb", "702eb0"}, {"Sr", "00ff00"}, {"Y", "94ffff"},  {"Zr", "94e0e0"},
    {"Nb", "73c2c9"}, {"Mo", "54b5b5"}, {"Tc", "3b9e9e"}, {"Ru", "248f8f"}, {"Rh", "0a7d8c"},
    {"Pd", "006985"}, {"Ag", "c0c0c0"}, {"Cd", "ffd98f"}, {"In", "a67573"}, {"Sn", "668080"},
    {"Sb", "9e63b5"}, {"Te", "d47a00"}, {"I", "940094"},  {"Xe", "429eb0"}, {"Cs", "57178f"},
    {"Ba", "00c900"}, {"La", "70d4ff"}, {"Ce", "ffffc7"}, {"Pr", "d9ffc7"}, {"Nd", "c7ffc7"},
    {"Pm", "a3ffc7"}, {"Sm", "8fffc7"}, {"Eu", "61ffc7"}, {"Gd", "45ffc7"}, {"Tb", "30ffc7"},
    {"Dy", "1fffc7"}, {"Ho", "00ff9c"}, {"Er", "00e675"}, {"Tm", "00d452"}, {"Yb", "00bf38"},
    {"Lu", "00ab24"}, {"Hf", "4dc2ff"}, {"Ta", "4da6ff"}, {"W", "2194d6"},  {"Re", "267dab"},
    {"Os", "266696"}, {"Ir", "175487"}, {"Pt", "d0d0e0"}, {"Au", "ffd123"}, {"Hg", "b8b8d0"},
    {"Tl", "a6544d"}, {"Pb", "575961"}, {"Bi", "9e4fb5"}, {"Po", "ab5c00"}, {"At", "754f45"},
    {"Rn", "428296"}, {"Fr", "420066"}, {"Ra", "007d00"}, {"Ac", "70abfa"}, {"Th", "00baff"},
    {"Pa", "00a1ff"}, {"U", "008fff"},  {"Np", "0080ff"}, {"Pu", "006bff"},
}};

// Correct only for '0'..'9' and 'a'..'f'; the static_assert below keeps every other character out.
constexpr int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Index 0, 1 and 2 read red, green and blue, two digits each: for "909090" channel 0 is 9*16+0 =
// 144.
constexpr int channel(const char* colour, int index) {
  return hexDigit(colour[2 * index]) * 16 + hexDigit(colour[2 * index + 1]);
}

// Luma of the colour in thousandths (Rec. 601 weights), 0 to 255000.
constexpr int luma(const char* colour) {
  // The weights add up to 1000, so grey "909090" gives 144*1000 = 144000, above DARK_LUMA, so it
  // is not dark.
  return 299 * channel(colour, 0) + 587 * channel(colour, 1) + 114 * channel(colour, 2);
}

// Below this, black text on the colour is harder to read than white.
constexpr int DARK_LUMA = 128000;

constexpr bool wellFormed(const Element& element) {
  for (int i = 0; i < 6; ++i) {
    const char c = element.colour[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // The seventh character must be the terminator, so a colour of seven or more digits fails too.
  return element.colour[6] == '\0';
}

constexpr bool allWellFormed() {
  for (const Element& element : ELEMENTS) {
    if (!wellFormed(element)) return false;
  }
  return true;
}
static_assert(allWellFormed(), "each colour is six lower-case hexadecimal digits");

const Element* element(std::int32_t z) {
  // The one range check all lookups share, so z - 1 below always indexes inside the array.
  if (z < 1 || z > ELEMENT_COUNT) return nullptr;
  return &ELEMENTS[static_cast<std::size_t>(z - 1)];
}

// Appends the symbol and the count to formula at length.
void appendElement(char* formula, std::size_t& length, std::int32_t z, int count) {
  const char* symbol = elementSymbol(z);
  std::size_t size = std::strlen(symbol);
  // No terminator is copied here; composeFormula writes it after the last count.
  std::memcpy(formula + length, symbol, size);
  length += size;
  // The count is one digit, 2, 4 or 6 at the calls below.
  formula[length++] = static_cast<char>('0' + count);
}

}  // namespace

const char* elementSymbol(std::int32_t z) {
  const Element* known = element(z);
  return known == nullptr ? "" : known->symbol;
}

const char* elementColour(std::int32_t z) {
  const Element* known = element(z);
  return known == nullptr ? "" : known->colour;
}

bool elementColourIsDark(std::int32_t z) {
  const Element* known = element(z);
  return known != nullptr && luma(known->colour) < DARK_LUMA;
}

void composeFormula(std::int32_t zCentral, std::int32_t zTerminal,
                    char (&formula)[FORMULA_CAPACITY]) {
  std::size_t length = 0;
  // When A and B are one element, all six atoms go under one symbol: Z = 6 for both gives "C6".
  if (zCentral == zTerminal) {
    appendElement(formula, length, zCentral, 6);
  } else {
    appendElement(formula, length, zCentral, 2);
    appendElement(formula, length, zTerminal, 4);
  }
  // The longest case is two two-letter symbols: 2+1+2+1 = 6 characters plus the zero, within
  // FORMULA_CAPACITY.
  formula[length] = '\0';
}

AtomName atomName(std::int32_t zCentral, std::int32_t zTerminal, std::size_t row) {
  AtomName name;
  const char* symbol = elementSymbol(row < 2 ? zCentral : zTerminal);
  const std::size_t length = std::strlen(symbol);
  std::memcpy(name.text, symbol, length);
  // Rows 0 and 1 get 1 and 2. B rows 2 to 5 get 1 to 4 through row - 1, unless A and B are one
  // element, when they go on as 3 to 6. Row 4 is "H3" in C2H4 and "C5" in C6.
  const std::size_t number = row < 2 || zCentral == zTerminal ? row + 1 : row - 1;
  // One digit is enough because numbers stop at 6; the byte after it stays zero from the
  // initializer of text.
  name.text[length] = static_cast<char>('0' + number);
  return name;
}

}  // namespace zarev
