// Conversion of number tokens: integers in signed 32-bit arithmetic, reals
// correctly rounded to double by exact integer means.
//
// A real is first scanned into a DecimalNumber (sign, up to 19 significant
// digits, power of ten), then converted in three steps, the first that can
// decide wins:
//   1. exact double arithmetic when both the mantissa and the power of ten
//      are exact doubles (one correctly rounded multiplication or division);
//   2. the mantissa times a 128-bit truncated power of five, exact to the
//      last of 192 bits; the true product lies less than 2^64 above it, so
//      the rounding is known unless the bits below the rounding bit are all
//      ones;
//   3. for those rare cases, an exact comparison of the decimal value with
//      the midpoint between the two candidate doubles, in big integers.
// Rounding is to 53 bits with an unbounded exponent; values below 2^-1022
// or above the largest double are out of range, so no subnormal is made.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "recio/console_input.hpp"
#include "wide_integer.hpp"

namespace recio::detail {
namespace {

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr unsigned digitValue(char c) noexcept { return static_cast<unsigned>(c - '0'); }

// ---------------------------------------------------------------------------
// The table of truncated powers of five, made at compile time.

// A non-negative integer of LIMBS 32-bit limbs, least significant first,
// for the table generation only.
constexpr int TABLE_LIMBS = 40;  // 1280 bits: 2^1024 and 5^308 fit
using TableNumber = std::array<std::uint32_t, TABLE_LIMBS>;

constexpr void multiplyBySmall(TableNumber& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : number) {
    std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
}

constexpr void divideBySmall(TableNumber& number, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = TABLE_LIMBS - 1; i >= 0; --i) {
    std::uint64_t part = (remainder << 32) | number[static_cast<std::size_t>(i)];
    number[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
}

constexpr int bitLength(const TableNumber& number) {
  for (int i = TABLE_LIMBS - 1; i >= 0; --i) {
    std::uint32_t limb = number[static_cast<std::size_t>(i)];
    if (limb != 0) return i * 32 + std::bit_width(limb);
  }
  return 0;
}

constexpr bool bitAt(const TableNumber& number, int index) {
  if (index < 0) return false;
  return (number[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u;
}

// The 128 leading bits of number, truncated (or padded with zeros).
constexpr PowerOfFive leadingBits(const TableNumber& number) {
  int top = bitLength(number) - 1;
  PowerOfFive bits{0, 0};
  for (int i = 0; i < 128; ++i) {
    std::uint64_t bit = bitAt(number, top - i) ? 1 : 0;
    if (i < 64) {
      bits.high |= bit << (63 - i);
    } else {
      bits.low |= bit << (127 - i);
    }
  }
  return bits;
}

constexpr int POWER_COUNT = POWER_OF_FIVE_MAX - POWER_OF_FIVE_MIN + 1;

struct PowerTable {
  std::array<PowerOfFive, POWER_COUNT> powers;
  std::array<int, POWER_COUNT> floorLog2;  // exact floor(log2(5^q)), for checking the formula
};

// floor(log2(5^q)) by a fixed-point approximation of log2(5); checked
// against the exact values below for the whole table.
constexpr int log2PowerOfFive(int q) noexcept { return (q * 1217359) >> 19; }

constexpr PowerTable makePowerTable() {
  PowerTable table{};
  // Non-negative q: 5^q itself.
  TableNumber power{};
  power[0] = 1;
  for (int q = 0; q <= POWER_OF_FIVE_MAX; ++q) {
    auto index = static_cast<std::size_t>(q - POWER_OF_FIVE_MIN);
    table.powers[index] = leadingBits(power);
    table.floorLog2[index] = bitLength(power) - 1;
    multiplyBySmall(power, 5);
  }
  // Negative q: floor(2^1024 / 5^-q) by repeated exact division (the floor
  // of a floor is the floor of the whole quotient); it keeps far more than
  // 128 bits, and its leading bits are those of 5^q.
  constexpr int SCALE = 1024;
  TableNumber scaled{};
  scaled[SCALE / 32] = 1;
  for (int q = -1; q >= POWER_OF_FIVE_MIN; --q) {
    divideBySmall(scaled, 5);
    auto index = static_cast<std::size_t>(q - POWER_OF_FIVE_MIN);
    table.powers[index] = leadingBits(scaled);
    table.floorLog2[index] = bitLength(scaled) - 1 - SCALE;
  }
  return table;
}

constexpr PowerTable POWER_TABLE = makePowerTable();

constexpr bool formulaMatchesTable() {
  for (int q = POWER_OF_FIVE_MIN; q <= POWER_OF_FIVE_MAX; ++q) {
    if (log2PowerOfFive(q) !=
        POWER_TABLE.floorLog2[static_cast<std::size_t>(q - POWER_OF_FIVE_MIN)]) {
      return false;
    }
  }
  return true;
}
static_assert(formulaMatchesTable());

// ---------------------------------------------------------------------------
// Exact comparison for the rare undecided roundings.

// A non-negative integer of at most BIG_LIMBS 32-bit limbs. The two sides
// of a comparison are within a factor of four of each other and the larger
// one is below 2^830 (a 54-bit midpoint times 5^326), so 1280 bits suffice.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) noexcept {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : (limbs_[0] != 0 ? 1 : 0);
  }

  void multiplyBySmall(std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0 && size_ < BIG_LIMBS) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiplyByPowerOfFive(int exponent) noexcept {
    constexpr std::uint32_t FIVE_TO_13 = 1220703125;
    for (; exponent >= 13; exponent -= 13) multiplyBySmall(FIVE_TO_13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    if (rest != 1) multiplyBySmall(rest);
  }

  void shiftLeft(int bits) noexcept {
    if (size_ == 0 || bits <= 0) return;
    int limbShift = bits / 32;
    int bitShift = bits % 32;
    int newSize = std::min(size_ + limbShift + 1, BIG_LIMBS);
    for (int i = newSize - 1; i >= 0; --i) {
      int source = i - limbShift;
      std::uint64_t high = (source >= 0 && source < size_) ? limbs_[source] : 0;
      std::uint64_t low = (source - 1 >= 0 && source - 1 < size_) ? limbs_[source - 1] : 0;
      std::uint64_t joined = (high << 32) | low;
      limbs_[i] = static_cast<std::uint32_t>(joined >> (32 - bitShift));
    }
    size_ = newSize;
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  // -1, 0 or 1 as a is less than, equal to or greater than b.
  friend int compare(const BigNumber& a, const BigNumber& b) noexcept {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr int BIG_LIMBS = 40;
  std::uint32_t limbs_[BIG_LIMBS] = {};
  int size_ = 0;
};

// Compares mantissa * 10^exponent with the midpoint (2 * lower + 1) * 2^(binaryExponent - 1).
int compareWithMidpoint(std::uint64_t mantissa, std::int64_t exponent, std::uint64_t lower,
                        std::int64_t binaryExponent) noexcept {
  BigNumber decimal(mantissa);
  BigNumber midpoint(2 * lower + 1);
  int twos = static_cast<int>(binaryExponent - 1);  // power of two on the midpoint's side
  if (exponent >= 0) {
    decimal.multiplyByPowerOfFive(static_cast<int>(exponent));
    twos -= static_cast<int>(exponent);
  } else {
    midpoint.multiplyByPowerOfFive(static_cast<int>(-exponent));
    twos -= static_cast<int>(exponent);
  }
  if (twos >= 0) {
    midpoint.shiftLeft(twos);
  } else {
    decimal.shiftLeft(-twos);
  }
  return compare(decimal, midpoint);
}

// ---------------------------------------------------------------------------
// The conversion proper.

constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t EXACT_MANTISSA_LIMIT = std::uint64_t{1} << 53;
constexpr std::int64_t EXACT_POWER_LIMIT = 22;
constexpr int EXACT_POWER_OF_FIVE_MAX = 55;  // 5^55 < 2^128 <= 5^56

// A value m * 2^e with 2^52 <= m < 2^53 and an unbounded exponent.
struct Rounded {
  std::uint64_t mantissa;
  std::int64_t exponent;
};

// mantissa * 10^exponent rounded to 53 bits, for mantissa != 0 and
// POWER_OF_FIVE_MIN <= exponent <= POWER_OF_FIVE_MAX.
Rounded roundToDouble(std::uint64_t mantissa, std::int64_t exponent) noexcept {
  int q = static_cast<int>(exponent);
  PowerOfFive power = POWER_TABLE.powers[static_cast<std::size_t>(q - POWER_OF_FIVE_MIN)];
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
  std::int64_t binaryExponent =
      static_cast<std::int64_t>(shift) + 64 + exponent - 127 + log2PowerOfFive(q) - leadingZeros;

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

PowerOfFive truncatedPowerOfFive(int q) noexcept {
  return POWER_TABLE.powers[static_cast<std::size_t>(q - POWER_OF_FIVE_MIN)];
}

int floorLog2PowerOfFive(int q) noexcept { return log2PowerOfFive(q); }

ConversionError convertInteger(const char* first, const char* last, std::int32_t& value) noexcept {
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == last) return ConversionError::badForm;
  std::int32_t accumulated = 0;
  bool overflow = false;
  for (; p != last; ++p) {
    if (!isDigit(*p)) return ConversionError::badForm;  // even after an overflow
    if (overflow) continue;
    auto digit = static_cast<std::int32_t>(digitValue(*p));
    overflow = __builtin_mul_overflow(accumulated, 10, &accumulated) ||
               (negative ? __builtin_sub_overflow(accumulated, digit, &accumulated)
                         : __builtin_add_overflow(accumulated, digit, &accumulated));
  }
  if (overflow) return ConversionError::outOfRange;
  value = accumulated;
  return ConversionError::none;
}

DecimalNumber scanDecimal(const char* first, const char* last) noexcept {
  DecimalNumber number{false, 0, 0, ConversionError::badForm};
  const char* p = first;
  if (p != last && (*p == '+' || *p == '-')) {
    number.negative = *p == '-';
    ++p;
  }
  // Mantissa: leading zeros are not significant; after the 19th significant
  // digit the digits only move the decimal point.
  bool anyDigit = false;
  int taken = 0;
  std::int64_t shift = 0;
  for (; p != last && isDigit(*p); ++p) {
    anyDigit = true;
    if (number.mantissa == 0 && *p == '0') continue;
    if (taken < SIGNIFICANT_DIGIT_LIMIT) {
      number.mantissa = number.mantissa * 10 + digitValue(*p);
      ++taken;
    } else {
      ++shift;
    }
  }
  if (p != last && *p == '.') {
    for (++p; p != last && isDigit(*p); ++p) {
      anyDigit = true;
      if (number.mantissa == 0 && *p == '0') {
        --shift;
      } else if (taken < SIGNIFICANT_DIGIT_LIMIT) {
        number.mantissa = number.mantissa * 10 + digitValue(*p);
        ++taken;
        --shift;
      }
    }
  }
  if (!anyDigit) return number;

  // Exponent: a letter E, D or Q with an optional sign, or a sign alone.
  std::int64_t exponent = 0;
  if (p != last) {
    char c = *p;
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    if (!letter && c != '+' && c != '-') return number;
    if (letter) ++p;
    bool negativeExponent = false;
    if (p != last && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == last || !isDigit(*p)) return number;
    constexpr std::int64_t LIMIT = std::int64_t{1} << 31;  // beyond every signed 32-bit value
    for (; p != last && isDigit(*p); ++p) {
      exponent = std::min(exponent * 10 + digitValue(*p), LIMIT + 1);
    }
    if (negativeExponent) exponent = -exponent;
    if (exponent > std::numeric_limits<std::int32_t>::max() ||
        exponent < std::numeric_limits<std::int32_t>::min()) {
      return number;
    }
  }
  if (p != last) return number;
  number.exponent = exponent + shift;
  number.error = ConversionError::none;
  return number;
}

ConversionError decimalToDouble(const DecimalNumber& number, double& value) noexcept {
  if (number.error != ConversionError::none) return number.error;
  if (number.mantissa == 0) {
    value = number.negative ? -0.0 : 0.0;
    return ConversionError::none;
  }
  std::int64_t exponent = number.exponent;
  double result;
  if (number.mantissa <= EXACT_MANTISSA_LIMIT && exponent >= -EXACT_POWER_LIMIT &&
      exponent <= EXACT_POWER_LIMIT) {
    // Both operands exact: one correctly rounded operation. The result lies
    // between 1e-22 and 2^53 * 1e22, well inside the normal range.
    result = static_cast<double>(number.mantissa);
    if (exponent < 0) {
      result /= EXACT_POWERS_OF_TEN[-exponent];
    } else {
      result *= EXACT_POWERS_OF_TEN[exponent];
    }
  } else {
    // With 1 <= mantissa < 10^19 the value lies in [10^exponent, 10^(exponent + 19)):
    // beyond the table it is either at least 1e309 or below 1e-308.
    if (exponent > POWER_OF_FIVE_MAX) return ConversionError::outOfRange;  // >= 1e309
    if (exponent < POWER_OF_FIVE_MIN) return ConversionError::outOfRange;  // < 1e-308
    Rounded rounded = roundToDouble(number.mantissa, exponent);
    if (rounded.exponent < SMALLEST_NORMAL_EXPONENT || rounded.exponent > LARGEST_FINITE_EXPONENT) {
      return ConversionError::outOfRange;
    }
    auto biased = static_cast<std::uint64_t>(rounded.exponent + 1075);
    result =
        std::bit_cast<double>((biased << 52) | (rounded.mantissa & (EXACT_MANTISSA_LIMIT / 2 - 1)));
  }
  value = number.negative ? -result : result;
  return ConversionError::none;
}

ConversionError convertReal(const char* first, const char* last, double& value) noexcept {
  return decimalToDouble(scanDecimal(first, last), value);
}

}  // namespace recio::detail
