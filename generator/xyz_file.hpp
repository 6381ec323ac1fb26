// The geometry as an XYZ file, the plain format that molecular viewers and
// converters read: the atom count, a title line, then one line per atom
// with its element symbol and its coordinates in angstrom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.hpp"

namespace zarev {

inline constexpr int XYZ = 9;  // connection of the XYZ file

inline constexpr std::int32_t ELEMENT_COUNT = 94;

// The symbol of the element with atomic number z (1 to 94), such as "C" or
// "Cl"; "" outside that range.
const char* elementSymbol(std::int32_t z);

// Room for the longest formula, "Np2Pu4", and its terminating zero.
inline constexpr std::size_t FORMULA_CAPACITY = 8;

// The molecular formula of the A2B4 molecule in the order A, B: "C2H4";
// "C6" when A and B are the same element. Atomic numbers in 1..94.
void composeFormula(std::int32_t zCentral, std::int32_t zTerminal,
                    char (&formula)[FORMULA_CAPACITY]);

// The XYZ file to write besides the other two; nullptr (the default) for
// none. The name must stay valid for the run.
void setXyzFileName(const char* name);

// Connects the XYZ file, when one is asked for, as connection XYZ.
void connectXyzFile();

// Writes the XYZ file, when one is asked for: the atoms in the order and
// frame of the table, the title from the formula and the typed values.
void writeXyzFile(const AtomTable& table, const GeometryInput& input);

}  // namespace zarev
