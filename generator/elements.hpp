// The elements the program knows, Z = 1 to 94: their symbols, the formula
// of the molecule, and the colours molecular viewers give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarev {

// The highest atomic number the program accepts and knows.
inline constexpr std::int32_t ELEMENT_COUNT = 94;

// The symbol of the element with atomic number z (1 to 94), such as "C" or
// "Cl"; "" outside that range.
const char* elementSymbol(std::int32_t z);

// The colour of the element in the CPK palette of the Jmol viewer, as six
// lower-case hexadecimal digits ("909090" for carbon); "" outside 1..94.
const char* elementColour(std::int32_t z);

// Whether text on the element's colour reads better in white than in
// black: true for the dark colours. false outside 1..94.
bool elementColourIsDark(std::int32_t z);

// Room for the longest formula, "Np2Pu4", and its terminating zero.
inline constexpr std::size_t FORMULA_CAPACITY = 8;

// The molecular formula of the A2B4 molecule in the order A, B: "C2H4";
// "C6" when A and B are the same element. Atomic numbers in 1..94.
void composeFormula(std::int32_t zCentral, std::int32_t zTerminal,
                    char (&formula)[FORMULA_CAPACITY]);

// The name of the atom of a row of the atom table (0 to 5), as the rows
// of the files count: its symbol and its number among the atoms of its
// element, "C1", "C2", "H1" to "H4"; "C1" to "C6" when A and B are one
// element, in the order of the rows. Atomic numbers in 1..94.
struct AtomName {
  char text[4] = {};  // "Pu6" at most
  std::string_view view() const { return text; }
};

AtomName atomName(std::int32_t zCentral, std::int32_t zTerminal, std::size_t row);

}  // namespace zarev
