// The molecule as a drawing: an SVG 1.1 picture of the six atoms in their
// plane, z across and y up at one scale, with the bonds, the typed
// distances and angle, the formula and a scale bar. Any web browser shows
// it; resting the pointer on an atom names it and gives its coordinates.
#pragma once

#include "geometry.hpp"

namespace zarev {

inline constexpr int SVG = 10;  // connection of the SVG file

// The SVG file to write besides the other files; nullptr (the default)
// for none. The name must stay valid for the run.
void setSvgFileName(const char* name);

// Connects the SVG file, when one is asked for, as connection SVG.
void connectSvgFile();

// Writes the SVG file, when one is asked for.
void writeSvgFile(const AtomTable& table, const GeometryInput& input);

}  // namespace zarev
