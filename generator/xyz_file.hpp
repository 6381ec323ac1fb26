// The geometry as an XYZ file, the plain format that molecular viewers and
// converters read: the atom count, a title line, then one line per atom
// with its element symbol and its coordinates in angstrom.
#pragma once

#include "geometry.hpp"

namespace zarev {

inline constexpr int XYZ = 9;  // connection of the XYZ file

// The XYZ file to write besides the other two; nullptr (the default) for
// none. The name must stay valid for the run.
void setXyzFileName(const char* name);

// Connects the XYZ file, when one is asked for, as connection XYZ.
void connectXyzFile();

// Writes the XYZ file, when one is asked for: the atoms in the order and
// frame of the table, the title from the formula and the typed values.
void writeXyzFile(const AtomTable& table, const GeometryInput& input);

}  // namespace zarev
