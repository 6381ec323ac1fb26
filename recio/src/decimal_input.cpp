// Conversion of number tokens: integers in signed 32-bit arithmetic, reals
// correctly rounded to double by exact integer means.
//
// A real is first scanned into a DecimalNumber (sign, up to 19 significant
// digits, power of ten), then converted in three steps, the first that can
// decide wins:
//   1. exact double arithmetic when both the mantissa and the power of ten
//      are exact doubles (one correctly rounded multiplication or division,
//      inline in decimal_input.hpp);
//   2. the mantissa times a 128-bit truncated power of five, exact to the
//      last of 192 bits; the true product lies less than 2^64 above it, so
//      the rounding is known unless the bits below the rounding bit are all
//      ones;
//   3. for those rare cases, an exact comparison of the decimal value with
//      the midpoint between the two candidate doubles, in big integers.
// Rounding is to 53 bits with an unbounded exponent; values below 2^-1022
// or above the largest double are out of range, so no subnormal is made.
#include "decimal_input.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "big_integer.hpp"
#include "power_tables.hpp"
#include "wide_integer.hpp"

namespace recio::detail {
namespace {

// ---------------------------------------------------------------------------
// Exact comparison for the rare undecided roundings.

// Compares mantissa * 10^exponent with the midpoint (2 * lower + 1) * 2^(binaryExponent - 1).
int compareWithMidpoint(std::uint64_t mantissa, std::int64_t exponent, std::uint64_t lower,
                        std::int64_t binaryExponent) noexcept {
  // The two sides are within a factor of four of each other and the larger
  // one is below 2^830 (a 54-bit midpoint times 5^326): the big integer holds them.
  BigInteger decimal = bigFromSmall(mantissa);
  BigInteger midpoint = bigFromSmall(2 * lower + 1);
  int twos = static_cast<int>(binaryExponent - 1);  // power of two on the midpoint's side
  if (exponent >= 0) {
    multiplyByPowerOfFive(decimal, static_cast<int>(exponent));
    twos -= static_cast<int>(exponent);
  } else {
    multiplyByPowerOfFive(midpoint, static_cast<int>(-exponent));
    twos -= static_cast<int>(exponent);
  }
  if (twos >= 0) {
    shiftLeft(midpoint, twos);
  } else {
    shiftLeft(decimal, -twos);
  }
  return compare(decimal, midpoint);
}

// ---------------------------------------------------------------------------
// The conversion proper.

// A mantissa of 1 to 19 digits times 10^exponent reaches the range of the
// doubles only for these exponents: beyond them the value is at least 1e309
// or below 1e-308.
constexpr std::int64_t DECIMAL_EXPONENT_MIN = -326;
constexpr std::int64_t DECIMAL_EXPONENT_MAX = 308;
static_assert(DECIMAL_EXPONENT_MIN >= POWER_OF_FIVE_MIN &&
              DECIMAL_EXPONENT_MAX <= POWER_OF_FIVE_MAX);

// A value m * 2^e with 2^52 <= m < 2^53 and an unbounded exponent.
struct Rounded {
  std::uint64_t mantissa;
  std::int64_t exponent;
};

// mantissa * 10^exponent rounded to 53 bits, for mantissa != 0 and
// DECIMAL_EXPONENT_MIN <= exponent <= DECIMAL_EXPONENT_MAX.
Rounded roundToDouble(std::uint64_t mantissa, std::int64_t exponent) noexcept {
  int q = static_cast<int>(exponent);
  PowerOfFive power = truncatedPowerOfFive(q);
  int leadingZeros = std::countl_zero(mantissa);
  std::uint64_t w = mantissa << leadingZeros;

  // product = w * power, 192 bits: high (bits 191..64) and low (bits 63..0).
  Uint128 upper = multiplyWide(w, power.high);
  Uint128 lower = multiplyWide(w, power.low);
  Uint128 high = upper + static_cast<std::uint64_t>(lower >> 64);  // cannot overflow 128 bits
  std::uint64_t low = static_cast<std::uint64_t>(lower);

  // The product has its top bit at 191 or 190; keep 53 bits from there.
  int topIsHighest = static_cast<int>(high >> 127);
  int shift = 74 + topIsHighest;  // bits of high below the 53-bit mantissa
  std::uint64_t truncated = static_cast<std::uint64_t>(high >> shift);
  bool roundBit = static_cast<bool>((high >> (shift - 1)) & 1);
  Uint128 belowMask = (Uint128{1} << (shift - 1)) - 1;
  Uint128 below = high & belowMask;

  // value = product * 2^binaryExponent exactly when the power is exact, with
  // 5^q * 2^(127 - floorLog2) scaled into [2^127, 2^128).
  std::int64_t binaryExponent = static_cast<std::int64_t>(shift) + 64 + exponent - 127 +
                                floorLog2PowerOfFive(q) - leadingZeros;

  bool exact = q >= 0 && q <= EXACT_POWER_OF_FIVE_MAX;
  bool roundUp;
  if (exact) {
    bool sticky = below != 0 || low != 0;
    roundUp = roundBit && (sticky || (truncated & 1) != 0);
  } else if (roundBit) {
    // The true product lies above the computed one: above the midpoint.
    roundUp = true;
  } else if (below == belowMask) {
    // The true product may reach the midpoint: decide exactly.
    int order = compareWithMidpoint(mantissa, exponent, truncated, binaryExponent);
    roundUp = order > 0 || (order == 0 && (truncated & 1) != 0);
  } else {
    roundUp = false;
  }
  std::uint64_t rounded = truncated + (roundUp ? 1 : 0);
  if (rounded == EXACT_MANTISSA_LIMIT) {
    rounded >>= 1;
    ++binaryExponent;
  }
  return {rounded, binaryExponent};
}

constexpr std::int64_t SMALLEST_NORMAL_EXPONENT = -1074;  // 2^52 * 2^-1074 = 2^-1022
constexpr std::int64_t LARGEST_FINITE_EXPONENT = 971;     // (2^53 - 1) * 2^971 = DBL_MAX

}  // namespace

ConversionError convertInteger(const char* first, const char* last, std::int32_t& value) noexcept {
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == last) return ConversionError::badForm;
  // value × 10 ± digit leaves the 32-bit range exactly when its 64-bit
  // result does: the digit moves it further the way the product went.
  std::int64_t accumulated = 0;
  bool overflow = false;
  for (; p != last; ++p) {
    if (!isDigit(*p)) return ConversionError::badForm;  // even after an overflow
    if (overflow) continue;
    auto digit = static_cast<std::int64_t>(digitValue(*p));
    accumulated = accumulated * 10 + (negative ? -digit : digit);
    overflow = accumulated < INT32_MIN || accumulated > INT32_MAX;
  }
  if (overflow) return ConversionError::outOfRange;
  value = static_cast<std::int32_t>(accumulated);
  return ConversionError::none;
}

SignificantDigits takeSignificantDigits(const char* p, const char* last) noexcept {
  // Leading zeros, before or after the point, are not significant.
  while (p != last && (*p < '1' || *p > '9')) ++p;
  // The first significant digits: eight at a time where eight digits follow
  // and eight are still wanted, else one by one, passing the point.
  std::uint64_t mantissa = 0;
  int wanted = SIGNIFICANT_DIGIT_LIMIT;
  while (wanted != 0 && p != last) {
    if (wanted >= 8 && last - p >= 8) {
      std::uint64_t word = loadLanes(p);
      if (allDigits(word)) {
        mantissa = mantissa * 100000000 + eightDigitsValue(word);
        p += 8;
        wanted -= 8;
        continue;
      }
    }
    if (isDigit(*p)) {
      mantissa = mantissa * 10 + digitValue(*p);
      --wanted;
    }
    ++p;
  }
  // The rest: every digit after them.
  std::int64_t rest = std::count_if(p, last, isDigit);
  return {mantissa, rest};
}

DecimalNumber scanDecimal(const char* first, const char* last) noexcept {
  const char* end;
  DecimalNumber number = scanDecimalPrefix(first, last, end);
  if (end != last) number.error = ConversionError::badForm;
  return number;
}

ConversionError roundDecimalToDouble(const DecimalNumber& number, double& value) noexcept {
  if (number.error != ConversionError::none) return number.error;
  if (number.mantissa == 0) {
    value = withSign(0.0, number.negative);
    return ConversionError::none;
  }
  // With 1 <= mantissa < 10^19 the value lies in [10^exponent, 10^(exponent + 19)):
  // beyond the table it is either at least 1e309 or below 1e-308.
  std::int64_t exponent = number.exponent;
  if (exponent > DECIMAL_EXPONENT_MAX) return ConversionError::outOfRange;  // >= 1e309
  if (exponent < DECIMAL_EXPONENT_MIN) return ConversionError::outOfRange;  // < 1e-308
  Rounded rounded = roundToDouble(number.mantissa, exponent);
  if (rounded.exponent < SMALLEST_NORMAL_EXPONENT || rounded.exponent > LARGEST_FINITE_EXPONENT) {
    return ConversionError::outOfRange;
  }
  auto biased = static_cast<std::uint64_t>(rounded.exponent + 1075);
  double result =
      std::bit_cast<double>((biased << 52) | (rounded.mantissa & (EXACT_MANTISSA_LIMIT / 2 - 1)));
  value = withSign(result, number.negative);
  return ConversionError::none;
}

ConversionError convertReal(const char* first, const char* last, double& value) noexcept {
  return decimalToDouble(scanDecimal(first, last), value);
}

}  // namespace recio::detail
