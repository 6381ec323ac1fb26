// Exact decimal digits of a double.
//
// A finite double is m * 2^e with an integer significand m. Its leading
// decimal digits are the integer floor(m * 2^e * 10^q) for a decimal scale q
// chosen so that the integer holds the digits wanted plus the one that
// decides the rounding; that integer is below 10^22. It is made, in order:
//   1. for 0 <= q <= 27, from the exact product m * 5^q (at most 117 bits);
//   2. otherwise from the 128-bit truncated power of five P of the shared
//      table: 5^q = (P + delta) * 2^(L - 127) with 0 <= delta < 1, so the
//      scaled value lies in [m * P, m * P + m) / 2^shift. When both ends
//      have the same floor, that floor is the digits (always so for an
//      exact entry, 28 <= q <= 55);
//   3. otherwise, which is rare, by exact big-integer arithmetic.
// Floating-point arithmetic never touches a digit, so every platform writes
// the same bytes.
#include "decimal_expansion.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "big_integer.hpp"
#include "wide_integer.hpp"

namespace recio::detail {
namespace {

// ---------------------------------------------------------------------------
// Tables, built at compile time.

constexpr int MAX_SCALED_DIGITS = MAX_SIGNIFICANT_DIGITS + 2;  // the scaled integer is below 10^22

constexpr auto POW10_WIDE = [] {  // 10^0 .. 10^22
  std::array<Uint128, MAX_SCALED_DIGITS + 1> table{};
  table[0] = 1;
  for (int i = 1; i <= MAX_SCALED_DIGITS; ++i) table[i] = table[i - 1] * 10;
  return table;
}();

// The scales asked for lie in the shared table: at most 20 digits of a value
// whose decimal exponent estimate lies between those of 2^-1074 and 2^1023.
static_assert(MAX_SIGNIFICANT_DIGITS - floorLog10Pow2(FLOOR_LOG10_POW2_MIN) <= POWER_OF_FIVE_MAX);
static_assert(0 - floorLog10Pow2(FLOOR_LOG10_POW2_MAX) >= POWER_OF_FIVE_MIN);
static_assert(MAX_POW5_EXPONENT <= EXACT_POWER_OF_FIVE_MAX);

// The estimate of countDigits, floor(bit_width * log10(2)), is the digit
// count or one less for every value of each bit width.
constexpr int exactDigitCount(std::uint64_t value) {
  int count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

constexpr bool digitCountEstimateHolds() {
  for (int width = 1; width <= 64; ++width) {
    const std::uint64_t smallest = std::uint64_t{1} << (width - 1);
    const std::uint64_t largest = width == 64 ? ~std::uint64_t{0} : (smallest << 1) - 1;
    const int estimate = digitCountEstimate(width);
    for (const std::uint64_t value : {smallest, largest}) {
      const int count = exactDigitCount(value);
      if (estimate != count && estimate != count - 1) return false;
      if (estimate > 19) return false;  // POW10 reaches it
    }
  }
  return true;
}
static_assert(digitCountEstimateHolds());

// ---------------------------------------------------------------------------
// The scaled integer.

// The shifts of scaledFloor stay in range for every scale it is asked for:
// for each binary magnitude b = floor(log2(|value|)) of a finite double,
// with its exponent e and significand width, and each q from -s - 1 to
// 20 - s (s the decimal exponent estimate; an expansion asks for n - s with
// n <= 20, a fixed field for places + 1 with -s - 2 <= places <= 18 - s):
//   - for 0 <= q <= 27 the product m * 5^q shifted left by e + q fits 128 bits;
//   - otherwise q lies in the table, and the product m * P (P below 2^128)
//     is shifted right by at least the width of m, so the result fits 128
//     bits and the shift is a valid one.
constexpr bool scaledFloorShiftsHold() {
  for (int b = FLOOR_LOG10_POW2_MIN; b <= FLOOR_LOG10_POW2_MAX; ++b) {
    const bool subnormal = b < -1022;
    const int e = subnormal ? -1074 : b - 52;
    const int width = b - e + 1;  // bits of m
    const int s = floorLog10Pow2(b);
    for (int q = -s - 1; q <= MAX_SIGNIFICANT_DIGITS - s; ++q) {
      if (q >= 0 && q <= MAX_POW5_EXPONENT) {
        const int shift = e + q;
        if (shift >= 0 && width + floorLog2PowerOfFive(q) + 1 + shift > 128) return false;
        continue;
      }
      if (q < POWER_OF_FIVE_MIN || q > POWER_OF_FIVE_MAX) return false;
      const int shift = 127 - floorLog2PowerOfFive(q) - e - q;
      if (shift < width) return false;
    }
  }
  return true;
}
static_assert(scaledFloorShiftsHold());

// The decimal exponent estimate of a value in [2^b, 2^(b+1)) is s or s - 1:
// the estimates of neighbouring binary magnitudes differ by at most one.
constexpr bool decimalEstimateWithinOne() {
  for (int b = FLOOR_LOG10_POW2_MIN; b < FLOOR_LOG10_POW2_MAX; ++b) {
    const int step = floorLog10Pow2(b + 1) - floorLog10Pow2(b);
    if (step < 0 || step > 1) return false;
  }
  return true;
}
static_assert(decimalEstimateWithinOne());

}  // namespace

// Rare, kept out of line.
[[gnu::noinline, gnu::cold]] Uint128 scaledFloorExact(const DecodedDouble& value, int q) noexcept {
  BigInteger numerator = bigFromSmall(value.significand);
  if (q >= 0) {  // m * 5^q * 2^(e+q)
    multiplyByPowerOfFive(numerator, q);
    const int shift = value.exponent + q;
    if (shift >= 0) {
      shiftLeft(numerator, shift);
      return shiftRightToWide(numerator, 0);
    }
    return shiftRightToWide(numerator, -shift);
  }
  // m * 2^(e-p) / 5^p with p = -q
  BigInteger denominator = bigFromSmall(1);
  multiplyByPowerOfFive(denominator, -q);
  const int shift = value.exponent + q;
  if (shift >= 0) {
    shiftLeft(numerator, shift);
  } else {
    shiftLeft(denominator, -shift);
  }
  return divideToWide(numerator, denominator);
}

namespace {

// The low 128 bits of floor((top * 2^64 + bottom) / 2^shift), 0 < shift < 192.
Uint128 shiftRight192(Uint128 top, std::uint64_t bottom, int shift) noexcept {
  if (shift >= 64) return top >> (shift - 64);
  return (top << (64 - shift)) | (bottom >> shift);
}

// scaledFloor, inlined into the expansions.
inline Uint128 scaledFloorInline(const DecodedDouble& value, int q) noexcept {
  const std::uint64_t m = value.significand;
  if (q >= 0 && q <= MAX_POW5_EXPONENT) {
    // m * 5^q * 2^shift with m * 5^q below 2^117; a result below 2^74
    // leaves shift below 74.
    const Uint128 product = multiplyWide(m, POW5[q]);
    const int shift = value.exponent + q;
    if (shift >= 0) return product << shift;
    return shift > -128 ? product >> -shift : 0;
  }
  // m * P has at most 53 + 128 bits and P is at least 2^127, so a result
  // below 2^74 means shift >= 54; from 182 on even m * (P + 1) / 2^shift is
  // below one.
  const PowerOfFive power = truncatedPowerOfFive(q);
  const int shift = 127 - floorLog2PowerOfFive(q) - value.exponent - q;
  constexpr int PRODUCT_BITS_LIMIT = 53 + 128 + 1;
  if (shift >= PRODUCT_BITS_LIMIT) return 0;
  const Uint128 lower = multiplyWide(m, power.low);
  const Uint128 top = multiplyWide(m, power.high) + (lower >> 64);  // below 2^117 + 2^53
  const auto bottom = static_cast<std::uint64_t>(lower);
  const Uint128 result = shiftRight192(top, bottom, shift);
  if (q <= EXACT_POWER_OF_FIVE_MAX && q >= 0) return result;
  // The upper end m * P + m.
  const std::uint64_t bottomEnd = bottom + m;
  const Uint128 topEnd = top + (bottomEnd < bottom ? 1 : 0);
  if (shiftRight192(topEnd, bottomEnd, shift) == result) return result;
  return scaledFloorExact(value, q);
}

// ---------------------------------------------------------------------------
// Rounding and digits.

int countDigitsWide(Uint128 value) noexcept {
  if ((value >> 64) == 0) return countDigits(static_cast<std::uint64_t>(value));
  int count = 20;
  while (count < MAX_SCALED_DIGITS && value >= POW10_WIDE[count]) ++count;
  return count;
}

void writeDigitsWide(char* end, Uint128 value, int count) noexcept {
  constexpr std::uint64_t CHUNK = POW10[19];
  if ((value >> 64) == 0) {
    writeDigits(end, static_cast<std::uint64_t>(value), std::min(count, 20));
    if (count > 20) std::memset(end - count, '0', static_cast<std::size_t>(count - 20));
    return;
  }
  writeDigits(end, static_cast<std::uint64_t>(value % CHUNK), std::min(count, 19));
  if (count > 19) writeDigits(end - 19, static_cast<std::uint64_t>(value / CHUNK), count - 19);
}

// Drops the last digit, rounding a half away from zero: only the dropped
// digit decides.
template <typename UInt>
UInt roundOffLastDigit(UInt value) noexcept {
  return value / 10 + (value % 10 >= 5 ? 1 : 0);
}

// An expansion of zero, not negative, that the steps below fill in: the
// expansions are made in place in the object returned.
DecimalExpansion zeroExpansion() noexcept {
  DecimalExpansion zero;
  zero.digits[0] = '0';
  return zero;
}

// Rounds t = D1 D2 ... D(n+1) (truncated digits of a value whose decimal
// exponent is s) to n digits into a zero expansion. With 64-bit t, n is at
// most 19.
template <typename UInt>
void roundExpansion(DecimalExpansion& expansion, UInt t, int n, int s, bool negative) noexcept {
  if (n == 0) {
    if (t < 5) return;
    expansion.negative = negative;
    expansion.digits[0] = '1';
    expansion.exponent = s + 1;
    return;
  }
  UInt rounded = roundOffLastDigit(t);
  if (rounded == static_cast<UInt>(POW10_WIDE[n])) {  // carry out of D1
    rounded = static_cast<UInt>(POW10_WIDE[n - 1]);
    ++s;
  }
  expansion.negative = negative;
  expansion.digitCount = n;
  expansion.exponent = s;
  if constexpr (std::is_same_v<UInt, std::uint64_t>) {
    writeDigits(expansion.digits + n, rounded, n);
  } else {
    writeDigitsWide(expansion.digits + n, rounded, n);
  }
}

}  // namespace

Uint128 scaledFloor(const DecodedDouble& value, int q) noexcept {
  return scaledFloorInline(value, q);
}

DecimalExpansion expandDecimal(const DecodedDouble& value, int wanted) noexcept {
  DecimalExpansion expansion = zeroExpansion();
  if (value.kind != ValueKind::FINITE || wanted < 0) return expansion;
  const int n = std::min(wanted, MAX_SIGNIFICANT_DIGITS);
  int s = estimateDecimalExponent(value);
  Uint128 t = scaledFloorInline(value, n - s);  // n+1 digits, or n+2 when s is one more
  if ((t >> 64) == 0 && n + 1 < static_cast<int>(POW10.size())) {  // all in 64 bits
    auto narrow = static_cast<std::uint64_t>(t);
    if (narrow >= POW10[static_cast<std::size_t>(n + 1)]) {
      narrow /= 10;
      ++s;
    }
    roundExpansion(expansion, narrow, n, s, value.negative);
    return expansion;
  }
  if (t >= POW10_WIDE[n + 1]) {
    t /= 10;
    ++s;
  }
  if ((t >> 64) == 0) {
    roundExpansion(expansion, static_cast<std::uint64_t>(t), n, s, value.negative);
  } else {
    roundExpansion(expansion, t, n, s, value.negative);
  }
  return expansion;
}

DecimalExpansion expandDecimal(double value, int wanted) noexcept {
  return expandDecimal(decodeDouble(value), wanted);
}

DecimalExpansion expandToPlaces(const DecodedDouble& value, int places) noexcept {
  DecimalExpansion expansion = zeroExpansion();
  // The value is below 10^(s+1): n = places + s + 1 significant digits,
  // where the decimal exponent s is the estimate or one more.
  if (places + estimateDecimalExponent(value) + 1 >= MAX_SIGNIFICANT_DIGITS) {
    expansion = expandDecimal(value, MAX_SIGNIFICANT_DIGITS);
    return expansion;
  }
  // n <= 20: the digits down to the place after the last one kept.
  const Uint128 truncated = scaledFloorInline(value, places + 1);
  Uint128 rounded;
  if ((truncated >> 64) == 0) {
    rounded = roundOffLastDigit(static_cast<std::uint64_t>(truncated));
  } else {
    rounded = roundOffLastDigit(truncated);
  }
  if (rounded == 0) return expansion;
  expansion.negative = value.negative;
  if ((rounded >> 64) == 0) {  // at most 20 digits
    const auto narrow = static_cast<std::uint64_t>(rounded);
    const int count = countDigits(narrow);
    expansion.exponent = count - 1 - places;
    expansion.digitCount = count;
    writeDigits(expansion.digits + count, narrow, count);
    return expansion;
  }
  const int count = countDigitsWide(rounded);
  expansion.exponent = count - 1 - places;
  if (count > MAX_SIGNIFICANT_DIGITS) {  // rounded up to 10^20
    expansion.digits[0] = '1';
    return expansion;
  }
  expansion.digitCount = count;
  writeDigitsWide(expansion.digits + count, rounded, count);
  return expansion;
}

}  // namespace recio::detail
