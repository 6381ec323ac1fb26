#include "geometry.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace zarev {
namespace {

TEST(Constants, AreTheSinglePrecisionValuesTheyStandFor) {
  // The Bohr radius 0.5291772 and pi, each rounded to single precision.
  EXPECT_EQ(ANGSTROM_PER_BOHR, static_cast<double>(0.5291772f));
  EXPECT_EQ(ANGSTROM_PER_BOHR, 0.529177188873291015625);
  EXPECT_EQ(DEGREES_PER_RADIAN, 180.0 / static_cast<double>(3.14159265358979323846f));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ANGSTROM_PER_BOHR), 0x3FE0EF0500000000ULL);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(DEGREES_PER_RADIAN), 0x404CA5DC0D03CF26ULL);
}

bool isPositiveZero(double value) { return value == 0.0 && !std::signbit(value); }
bool isNegativeZero(double value) { return value == 0.0 && std::signbit(value); }

TEST(BuildAtomTable, EthyleneExample) {
  const AtomTable table = buildAtomTable({6, 1, 1.339, 1.086, 117.6});
  const double expected[6][3] = {{0, 0, 0.66950},        {0, 0, -0.66950},
                                 {0, 0.92893, 1.23208},  {0, -0.92893, 1.23208},
                                 {0, 0.92893, -1.23208}, {0, -0.92893, -1.23208}};
  const double expectedBohrZ[6] = {1.265171693, -1.265171693, 2.328288769,
                                   2.328288769, -2.328288769, -2.328288769};
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row + 1);
    const AtomRow& atom = table[row];
    EXPECT_EQ(atom.atomicNumber, row < 2 ? 6 : 1);
    EXPECT_EQ(atom.neq, row < 2 ? 1 : 2);
    EXPECT_TRUE(isPositiveZero(atom.angstrom.x));
    EXPECT_TRUE(isPositiveZero(atom.bohr.x));
    EXPECT_NEAR(atom.angstrom.y, expected[row][1], 0.5e-5);
    EXPECT_NEAR(atom.angstrom.z, expected[row][2], 0.5e-5);
    EXPECT_NEAR(atom.bohr.z, expectedBohrZ[row], 0.5e-9);
  }
  // Mirror images are exact: copies and sign flips, not recomputations.
  EXPECT_EQ(table[3].angstrom.y, -table[2].angstrom.y);
  EXPECT_EQ(table[3].bohr.z, table[2].bohr.z);
  EXPECT_EQ(table[5].bohr.y, table[3].bohr.y);
  EXPECT_EQ(table[5].bohr.z, table[4].bohr.z);
}

TEST(BuildAtomTable, BohrHalfDistanceComesFromTheConvertedDistance) {
  const AtomTable table = buildAtomTable({6, 1, 1.339, 1.086, 117.6});
  EXPECT_EQ(table[0].bohr.z, (1.339 / ANGSTROM_PER_BOHR) * 0.5);
  EXPECT_EQ(table[0].angstrom.z, 1.339 * 0.5);
}

TEST(BuildAtomTable, ZeroDistances) {
  const AtomTable table = buildAtomTable({6, 1, 0.0, 0.0, 90.0});
  EXPECT_TRUE(isPositiveZero(table[0].angstrom.z));
  EXPECT_TRUE(isNegativeZero(table[1].angstrom.z));
  EXPECT_TRUE(isNegativeZero(table[1].bohr.z));
  // B atoms on their A atoms, y with the sign pattern +, -, +, -.
  const bool yNegative[4] = {false, true, false, true};
  for (int row = 2; row < 6; ++row) {
    SCOPED_TRACE(row + 1);
    EXPECT_EQ(table[row].angstrom.y, 0.0);
    EXPECT_EQ(std::signbit(table[row].angstrom.y), yNegative[row - 2]);
    EXPECT_EQ(table[row].angstrom.z, 0.0);
  }
}

TEST(BuildAtomTable, AngleJustBelow180PutsBAtomsMarginallyInside) {
  const double angle = std::nextafter(180.0, 0.0);
  const AtomTable table = buildAtomTable({6, 1, 1.339, 1.086, angle});
  // The half angle exceeds a right angle slightly: cos is a tiny negative
  // number, so the B atoms lie a hair inside their A atoms.
  EXPECT_LT(table[2].angstrom.z, table[0].angstrom.z);
  EXPECT_GT(table[2].angstrom.z, table[0].angstrom.z - 1e-6);
  EXPECT_GT(table[4].angstrom.z, table[1].angstrom.z);
}

TEST(MeasureAtomTable, TheGeometryBesidesTheTypedValues) {
  const struct {
    GeometryInput input;
    double angleAAB, geminal, cis, trans;
  } cases[] = {
      // Ethylene: 180 - 117.6 / 2, the angle of the coordinates, whose B-A-B
      // is the typed angle times 1.000000028.
      {{6, 1, 1.339, 1.086, 117.6}, 121.1999984, 1.8578512, 2.4641546, 3.0860442},
      // B atoms turned inward by a negative A-B: the angle is half B-A-B.
      {{6, 1, 1.339, -1.086, 90}, 45.0000013, 1.535836, 0.1968359, 1.548398},
      // A right angle, and sizes whose squares overflow: the angle of
      // sizes 2 and 1, and distances in proportion.
      {{6, 1, 2e300, 1e300, 90}, 134.9999987, 1.4142136e300, 3.4142135e300, 3.6955181e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.distanceAA);
    const Measures measures = measureAtomTable(buildAtomTable(c.input));
    EXPECT_NEAR(measures.angleAAB, c.angleAAB, 1e-7);
    EXPECT_NEAR(measures.geminal / c.geminal, 1, 1e-6);
    EXPECT_NEAR(measures.cis / c.cis, 1, 1e-6);
    EXPECT_NEAR(measures.trans / c.trans, 1, 1e-6);
  }
}

TEST(MeasureAtomTable, NotFiniteWhereItDoesNotExist) {
  // No A-A bond: no angle at the first A; the distances stand.
  Measures measures = measureAtomTable(buildAtomTable({6, 1, 0, 1.086, 117.6}));
  EXPECT_TRUE(std::isnan(measures.angleAAB));
  EXPECT_NEAR(measures.cis, 1.1251546, 1e-7);
  // B atoms whose coordinates are not finite.
  measures = measureAtomTable(buildAtomTable({6, 1, 1.7e308, 1.7e308, 10}));
  EXPECT_FALSE(std::isfinite(measures.angleAAB));
  EXPECT_FALSE(std::isfinite(measures.geminal));
  EXPECT_FALSE(std::isfinite(measures.trans));
  // A distance beyond the largest double: two B atoms 3.4e308 apart.
  measures = measureAtomTable(buildAtomTable({6, 1, 1, 1.7e308, 179}));
  EXPECT_FALSE(std::isfinite(measures.geminal));
  EXPECT_TRUE(std::isfinite(measures.angleAAB));
}

}  // namespace
}  // namespace zarev
