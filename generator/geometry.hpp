// The molecule: five answers in, six atoms out, in angstrom and in bohr.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace zarev {

// The two conversions, each written as the exact value of its double; each
// shapes the tenth significant digit of the bohr coordinates, so that a more
// accurate Bohr radius or pi would change the files.
//
// The Bohr radius in angstrom as single precision has it: the float nearest
// to 0.5291772, widened to double (not 0.52917721).
inline constexpr double ANGSTROM_PER_BOHR = 0.529177188873291015625;
static_assert(ANGSTROM_PER_BOHR == static_cast<double>(0.5291772f));
static_assert(std::bit_cast<std::uint64_t>(ANGSTROM_PER_BOHR) == 0x3FE0EF0500000000);
// 180 divided, in double, by the float nearest to pi (3.1415927410125732421875),
// not 180/pi = 57.29577951308232.
inline constexpr double DEGREES_PER_RADIAN = 57.2957779186820488348530489020049571990966796875;
static_assert(std::bit_cast<std::uint64_t>(DEGREES_PER_RADIAN) == 0x404CA5DC0D03CF26);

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
