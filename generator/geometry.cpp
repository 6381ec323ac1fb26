#include "geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

// 180 divided by the true pi: the angles between the coordinates as they
// lie, not the degrees of DEGREES_PER_RADIAN that the typed angle went in
// by.
constexpr double TRUE_DEGREES_PER_RADIAN = 180 / 3.141592653589793;

Position difference(const Position& a, const Position& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The largest size of p's coordinates; infinity when one is not finite.
double largestCoordinate(const Position& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    return std::numeric_limits<double>::infinity();
  }
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
}

// The length of p, scaled by its largest coordinate on the way, so that
// no square overflows or vanishes: not finite beyond the largest double.
double length(const Position& p) {
  const double largest = largestCoordinate(p);
  if (largest == 0 || !std::isfinite(largest)) return largest;
  const double x = p.x / largest;
  const double y = p.y / largest;
  const double z = p.z / largest;
  return largest * std::sqrt(x * x + y * y + z * z);
}

// p scaled by its largest coordinate; NaNs when it has no length or is not
// finite.
Position direction(const Position& p) {
  const double largest = largestCoordinate(p);
  if (largest == 0 || !std::isfinite(largest)) {
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    return {NONE, NONE, NONE};
  }
  return {p.x / largest, p.y / largest, p.z / largest};
}

// The angle at vertex between the ways to a and to b, in degrees.
double angleAt(const Position& vertex, const Position& a, const Position& b) {
  const Position u = direction(difference(a, vertex));
  const Position v = direction(difference(b, vertex));
  const Position cross = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double dot = u.x * v.x + u.y * v.y + u.z * v.z;
  return arcTangent(length(cross), dot) * TRUE_DEGREES_PER_RADIAN;
}

}  // namespace

Measures measureAtomTable(const AtomTable& table) {
  auto distance = [&](std::size_t from, std::size_t to) {
    return length(difference(table[from].angstrom, table[to].angstrom));
  };
  return {angleAt(table[0].angstrom, table[1].angstrom, table[2].angstrom), distance(2, 3),
          distance(2, 4), distance(2, 5)};
}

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
