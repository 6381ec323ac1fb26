// Decimal expansion: the exact decimal digits of a double, rounded to a
// count of significant digits or to a count of places after the point. The
// field layout (sign, point, exponent, asterisks) is fields.cpp's.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "big_integer.hpp"
#include "power_tables.hpp"
#include "wide_integer.hpp"

namespace recio::detail {

// ---------------------------------------------------------------------------
// A double taken apart.

enum class ValueKind : std::uint8_t { ZERO, FINITE, INFINITE, NOT_A_NUMBER };

struct DecodedDouble {
  bool negative = false;  // the sign bit
  ValueKind kind = ValueKind::ZERO;
  std::uint64_t significand = 0;    // m, nonzero when FINITE
  int exponent = 0;                 // e: the magnitude is m * 2^e
  std::uint64_t magnitudeBits = 0;  // the bits without the sign: they order magnitudes
};

inline DecodedDouble decodeDouble(double value) noexcept {
  constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  DecodedDouble decoded;
  decoded.negative = (bits & SIGN_BIT) != 0;
  decoded.magnitudeBits = bits & ~SIGN_BIT;
  const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biasedExponent == 0x7FF) {
    decoded.kind = fraction == 0 ? ValueKind::INFINITE : ValueKind::NOT_A_NUMBER;
  } else if (biasedExponent == 0) {
    decoded.kind = fraction == 0 ? ValueKind::ZERO : ValueKind::FINITE;
    decoded.significand = fraction;  // subnormal
    decoded.exponent = -1074;
  } else {
    decoded.kind = ValueKind::FINITE;
    decoded.significand = fraction | (std::uint64_t{1} << 52);
    decoded.exponent = biasedExponent - 1075;
  }
  return decoded;
}

// The decimal exponent s of a finite nonzero value (10^s <= |value| <
// 10^(s+1)) is this estimate or one more: the value lies in [2^b, 2^(b+1))
// with b = floor(log2(|value|)), and floorLog10Pow2 is exact for every such b.
inline int estimateDecimalExponent(const DecodedDouble& value) noexcept {
  return floorLog10Pow2(value.exponent + std::bit_width(value.significand) - 1);
}

// ---------------------------------------------------------------------------
// Expansions.

inline constexpr int MAX_SIGNIFICANT_DIGITS = 20;

// The magnitude is D1.D2...Dn times 10 to the power exponent.
struct DecimalExpansion {
  bool negative = false;
  int digitCount = 1;  // n, 1..20
  // '0'..'9', only [0, n) meaningful; D1 not '0' unless the value is zero
  char digits[MAX_SIGNIFICANT_DIGITS];
  int exponent = 0;  // s
  bool isZero() const noexcept { return digits[0] == '0'; }
};

// The finite value rounded to `wanted` significant digits, a half away from
// zero: wanted may be 0 or negative; more than 20 is taken as 20. Zero, an
// infinity or a NaN gives "0" (not negative).
DecimalExpansion expandDecimal(const DecodedDouble& value, int wanted) noexcept;
DecimalExpansion expandDecimal(double value, int wanted) noexcept;

// The finite nonzero value rounded to `places` digits after the point, a
// half away from zero, when it has at most 20 significant digits then;
// otherwise its first 20 significant digits, rounded. The caller has checked
// that estimateDecimalExponent(value) + places + 2 >= 0 (else it rounds to
// zero). Zero when the rounding gives zero.
DecimalExpansion expandToPlaces(const DecodedDouble& value, int places) noexcept;

// The finite nonzero value times 10^places rounded to an integer, a half
// away from zero, for 0 <= places <= MAX_POW5_EXPONENT when the result is
// below 2^64 (so whenever places + estimateDecimalExponent(value) <= 17):
// the digits of a fixed field with places digits after the point, from one
// product, m * 5^places * 2^(e + places), rounded by adding a half before
// the shift. Exact: nothing is truncated before the rounding.
inline constexpr auto POW5 = [] {  // 5^0 .. 5^27
  std::array<std::uint64_t, MAX_POW5_EXPONENT + 1> table{};
  for (int i = 0; i <= MAX_POW5_EXPONENT; ++i) table[i] = smallPowerOfFive(i);
  return table;
}();

inline std::uint64_t roundToPlaces(const DecodedDouble& value, int places) noexcept {
  const Uint128 product = multiplyWide(value.significand, POW5[places]);  // below 2^117
  const int shift = value.exponent + places;
  if (shift >= 0) return static_cast<std::uint64_t>(product << shift);  // shift < 64 here
  if (shift <= -128) return 0;                                          // below 2^-11
  return static_cast<std::uint64_t>((product + (Uint128(1) << (-shift - 1))) >> -shift);
}

// floor(|value| * 10^q) for a finite nonzero value and 0 <= q <=
// MAX_POW5_EXPONENT, when it lies between 1 and 2^64: from the exact product
// m * 5^q * 2^(e + q), the way scaledFloor takes it for these scales.
inline std::uint64_t scaledFloorSmall(const DecodedDouble& value, int q) noexcept {
  const Uint128 product = multiplyWide(value.significand, POW5[q]);  // below 2^117
  const int shift = value.exponent + q;  // above -117 for a result of at least 1
  if (shift >= 0) return static_cast<std::uint64_t>(product << shift);
  return static_cast<std::uint64_t>(product >> -shift);
}

// The scaled integer behind both: floor(|value| * 10^q) for a finite nonzero
// value, where the caller picks q so that it is below 10^22. scaledFloor
// takes the fast ways and falls back to scaledFloorExact, the big-integer
// way, in the rare cases they cannot decide.
Uint128 scaledFloor(const DecodedDouble& value, int q) noexcept;
Uint128 scaledFloorExact(const DecodedDouble& value, int q) noexcept;

// ---------------------------------------------------------------------------
// Digit writing.

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The last `count` decimal digits of value, leading zeros included, written
// to end just before `end`; returns the digits left, value / 10^count.
inline std::uint64_t writeDigits(char* end, std::uint64_t value, int count) noexcept {
  // Four digits for each step of the dependent division, two pairs from them.
  for (; count >= 4; count -= 4) {
    const std::uint64_t rest = value / 10000;
    const auto four = static_cast<std::uint32_t>(value - rest * 10000);
    end -= 4;
    std::memcpy(end, &DIGIT_PAIRS[2 * (four / 100)], 2);
    std::memcpy(end + 2, &DIGIT_PAIRS[2 * (four % 100)], 2);
    value = rest;
  }
  if (count >= 2) {
    end -= 2;
    std::memcpy(end, &DIGIT_PAIRS[2 * (value % 100)], 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) {
    end[-1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

inline constexpr auto POW10 = [] {  // 10^0 .. 10^19
  std::array<std::uint64_t, 20> table{};
  table[0] = 1;
  for (int i = 1; i < 20; ++i) table[i] = table[i - 1] * 10;
  return table;
}();

// floor(bit_width * log10(2)): the number of decimal digits of every value
// of that bit width, or one less (decimal_expansion.cpp checks it).
constexpr int digitCountEstimate(int bitWidth) { return (bitWidth * 1233) >> 12; }

// The number of decimal digits of a positive value below 2^64.
inline int countDigits(std::uint64_t value) noexcept {
  const int estimate = digitCountEstimate(std::bit_width(value));
  return estimate + (value >= POW10[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

}  // namespace recio::detail
