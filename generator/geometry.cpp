#include "geometry.hpp"

#include "trigonometry.hpp"

namespace zarev {
namespace {

// The six positions for one unit system, from half the A-A distance h and
// a B atom's offsets p (along y) and q (along z) from its A atom.
std::array<Position, 6> placeAtoms(double h, double p, double q) {
  std::array<Position, 6> at;
  at[0] = {+0.0, +0.0, h};
  at[1] = {+0.0, +0.0, -at[0].z};
  at[2] = {+0.0, p, h + q};
  at[3] = {+0.0, -at[2].y, at[2].z};
  at[4] = {+0.0, p, at[1].z - q};
  at[5] = {+0.0, at[3].y, at[4].z};
  return at;
}

}  // namespace

AtomTable buildAtomTable(const GeometryInput& input) {
  const double distanceAABohr = input.distanceAA / ANGSTROM_PER_BOHR;
  const double distanceABBohr = input.distanceAB / ANGSTROM_PER_BOHR;
  const double halfAA = input.distanceAA * 0.5;
  const double halfAABohr = distanceAABohr * 0.5;
  const double theta = (input.angleBAB / DEGREES_PER_RADIAN) * 0.5;
  const double s = sine(theta);
  const double c = cosine(theta);

  const std::array<Position, 6> angstrom =
      placeAtoms(halfAA, input.distanceAB * s, input.distanceAB * c);
  const std::array<Position, 6> bohr =
      placeAtoms(halfAABohr, distanceABBohr * s, distanceABBohr * c);

  AtomTable table;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const bool central = row < 2;
    table[row] = {central ? input.zCentral : input.zTerminal, central ? 1 : 2, angstrom[row],
                  bohr[row]};
  }
  return table;
}

}  // namespace zarev
