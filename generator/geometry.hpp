// The molecule: five answers in, six atoms out, in angstrom and in bohr.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace zarev {

// The single-precision Bohr radius 0.5291772, widened to double.
inline constexpr double ANGSTROM_PER_BOHR = std::bit_cast<double>(0x3FE0EF0500000000ULL);
// 180 divided by the single-precision pi, computed in double.
inline constexpr double DEGREES_PER_RADIAN = std::bit_cast<double>(0x404CA5DC0D03CF26ULL);

struct GeometryInput {
  std::int32_t zCentral = 0;
  std::int32_t zTerminal = 0;
  double distanceAA = 0.0;  // angstrom
  double distanceAB = 0.0;  // angstrom
  double angleBAB = 0.0;    // degrees
};

struct Position {
  double x, y, z;
};

struct AtomRow {
  std::int32_t atomicNumber;
  std::int32_t neq;  // class of symmetry-equivalent atoms: 1 for A, 2 for B
  Position angstrom;
  Position bohr;
};

// Rows 1-2 are the A atoms, rows 3-4 the B atoms on the first A, rows 5-6
// those on the second.
using AtomTable = std::array<AtomRow, 6>;

AtomTable buildAtomTable(const GeometryInput& input);

// What a chemist checks besides the typed values, measured on the
// angstrom coordinates of a table: the angle A-A-B at the first A (to its
// first B), and the distances between B atoms: geminal (rows 3 and 4, on
// one A), cis (rows 3 and 5, on one side of the A-A bond) and trans (rows
// 3 and 6). Angles in degrees of the true pi, the angle the coordinates
// make. Each is not a finite number where it does not exist: an atom
// whose coordinates are not finite, a bond of no length for the angle, a
// distance beyond the largest double.
struct Measures {
  double angleAAB;
  double geminal, cis, trans;
};

Measures measureAtomTable(const AtomTable& table);

}  // namespace zarev
