// The table of truncated powers of five, made while compiling with the big
// integer, and the proofs of the logarithm estimates over their domains.
#include "power_tables.hpp"

#include "big_integer.hpp"

namespace recio::detail {
namespace {

// The 128 leading bits of a nonzero number, truncated (or padded with zeros).
constexpr PowerOfFive leadingBits(const BigInteger& number) {
  const int length = bitLength(number);
  const Uint128 bits = length >= 128 ? shiftRightToWide(number, length - 128)
                                     : shiftRightToWide(number, 0) << (128 - length);
  return {static_cast<std::uint64_t>(bits >> 64), static_cast<std::uint64_t>(bits)};
}

struct PowerTable {
  std::array<PowerOfFive, POWER_OF_FIVE_COUNT> powers;
  std::array<int, POWER_OF_FIVE_COUNT> floorLog2;  // exact floor(log2(5^q))
};

constexpr std::size_t indexOf(int q) { return static_cast<std::size_t>(q - POWER_OF_FIVE_MIN); }

constexpr PowerTable makePowerTable() {
  PowerTable table{};
  // Non-negative q: 5^q itself.
  BigInteger power = bigFromSmall(1);
  for (int q = 0; q <= POWER_OF_FIVE_MAX; ++q) {
    table.powers[indexOf(q)] = leadingBits(power);
    table.floorLog2[indexOf(q)] = bitLength(power) - 1;
    multiplyBySmall(power, 5);
  }
  // Negative q: floor(2^1024 / 5^-q) by repeated exact division (the floor
  // of a floor is the floor of the whole quotient); it keeps far more than
  // 128 bits, and its leading bits are those of 5^q. 2^1024 / 5^-q is no
  // power of two, so its bit length gives floor(log2) exactly.
  constexpr int SCALE = 1024;
  BigInteger scaled = bigFromSmall(1);
  shiftLeft(scaled, SCALE);
  for (int q = -1; q >= POWER_OF_FIVE_MIN; --q) {
    divideBySmall(scaled, 5);
    table.powers[indexOf(q)] = leadingBits(scaled);
    table.floorLog2[indexOf(q)] = bitLength(scaled) - 1 - SCALE;
  }
  return table;
}

constexpr PowerTable POWER_TABLE = makePowerTable();

constexpr int exactFloorLog2PowerOfFive(int q) { return POWER_TABLE.floorLog2[indexOf(q)]; }

// The estimate matches the exact value over the whole table.
constexpr bool log2EstimateIsExact() {
  for (int q = POWER_OF_FIVE_MIN; q <= POWER_OF_FIVE_MAX; ++q) {
    if (floorLog2PowerOfFive(q) != exactFloorLog2PowerOfFive(q)) return false;
  }
  return true;
}
static_assert(log2EstimateIsExact());

// k = floorLog10Pow2(b) is exact when 10^k <= 2^b < 10^(k+1), that is when
// log2(5^k) <= b - k and b - k - 1 < log2(5^(k+1)). log2(5^j) is irrational
// for j != 0, so with F(j) = floor(log2(5^j)) these read F(k) < b - k (or
// b >= 0 for k = 0) and b - k - 1 <= F(k+1) (or b < 0 for k + 1 = 0).
constexpr bool log10EstimateIsExact() {
  for (int b = FLOOR_LOG10_POW2_MIN; b <= FLOOR_LOG10_POW2_MAX; ++b) {
    const int k = floorLog10Pow2(b);
    if (k < POWER_OF_FIVE_MIN || k + 1 > POWER_OF_FIVE_MAX) return false;
    const bool lowerHolds = k == 0 ? b >= 0 : exactFloorLog2PowerOfFive(k) < b - k;
    const bool upperHolds = k + 1 == 0 ? b < 0 : b - k - 1 <= exactFloorLog2PowerOfFive(k + 1);
    if (!lowerHolds || !upperHolds) return false;
  }
  return true;
}
static_assert(log10EstimateIsExact());

// The entries up to EXACT_POWER_OF_FIVE_MAX hold 5^q without loss: 5^q has
// at most 128 bits there.
static_assert(exactFloorLog2PowerOfFive(EXACT_POWER_OF_FIVE_MAX) < 128);
static_assert(exactFloorLog2PowerOfFive(EXACT_POWER_OF_FIVE_MAX + 1) >= 128);

}  // namespace

const std::array<PowerOfFive, POWER_OF_FIVE_COUNT> POWERS_OF_FIVE = POWER_TABLE.powers;

}  // namespace recio::detail
