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

}  // namespace zarev
