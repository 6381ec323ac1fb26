// Powers of five and the logarithm estimates shared by both directions of
// the number conversions: decimal input (decimal to binary) and decimal
// expansion (binary to decimal digits).
#pragma once

#include <array>
#include <cstdint>

namespace recio::detail {

// The truncated powers of five: for POWER_OF_FIVE_MIN <= q <= POWER_OF_FIVE_MAX,
// floor(5^q * 2^(127 - floorLog2PowerOfFive(q))), a number in [2^127, 2^128).
// The entry is exact for 0 <= q <= EXACT_POWER_OF_FIVE_MAX and below the
// true value by less than one otherwise.
//
// Decimal input needs -326..308 (a mantissa below 10^19 times 10^q reaches
// the double range only there); decimal expansion needs -307..344 (the scale
// that brings a finite double to at most 20 digits).
inline constexpr int POWER_OF_FIVE_MIN = -326;
inline constexpr int POWER_OF_FIVE_MAX = 344;
inline constexpr int POWER_OF_FIVE_COUNT = POWER_OF_FIVE_MAX - POWER_OF_FIVE_MIN + 1;
inline constexpr int EXACT_POWER_OF_FIVE_MAX = 55;  // 5^55 < 2^128 <= 5^56

struct PowerOfFive {
  std::uint64_t high;
  std::uint64_t low;
};

extern const std::array<PowerOfFive, POWER_OF_FIVE_COUNT> POWERS_OF_FIVE;

inline PowerOfFive truncatedPowerOfFive(int q) noexcept {
  return POWERS_OF_FIVE[static_cast<std::size_t>(q - POWER_OF_FIVE_MIN)];
}

// floor(log2(5^q)) for POWER_OF_FIVE_MIN <= q <= POWER_OF_FIVE_MAX, a
// fixed-point approximation of log2(5) proven exact over that range where
// the table is made.
constexpr int floorLog2PowerOfFive(int q) noexcept { return (q * 1217359) >> 19; }

// floor(log10(2^b)) for FLOOR_LOG10_POW2_MIN <= b <= FLOOR_LOG10_POW2_MAX
// (every binary exponent of a finite double), proven exact beside the table.
inline constexpr int FLOOR_LOG10_POW2_MIN = -1074;
inline constexpr int FLOOR_LOG10_POW2_MAX = 1023;
constexpr int floorLog10Pow2(int b) noexcept { return (b * 315653) >> 20; }

}  // namespace recio::detail
