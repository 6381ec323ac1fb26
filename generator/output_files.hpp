// The two output files: "zarevn.out" (the molecule in bohr) and "f01" (the
// molecule in angstrom and the template block of the later calculation).
#pragma once

#include "geometry.hpp"

namespace zarev {

inline constexpr int ZAREVN_OUT = 7;  // connection of "zarevn.out"
inline constexpr int F01 = 8;         // connection of "f01"

// Connects both files, "zarevn.out" first. An existing file is not touched
// yet; a missing one is created empty.
void connectOutputFiles();

// Writes the whole of "zarevn.out", then the whole of "f01".
void writeOutputFiles(const AtomTable& table);

}  // namespace zarev
