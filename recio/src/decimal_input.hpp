// Conversion of number tokens by the reading rules: integers in signed
// 32-bit arithmetic, reals correctly rounded to double. What every real
// read runs through is inline here: the scan of its form and the one exact
// double operation that converts most reals people type.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "byte_lanes.hpp"

namespace recio::detail {

// Outcome of converting one number token.
enum class ConversionError {
  none,
  badForm,     // "IO-07": the token breaks the number form
  outOfRange,  // "IO-37" for an integer, "IO-38" for a real
};

// A real token after scanning, before conversion to binary.
struct DecimalNumber {
  bool negative;           // a "-" before the mantissa
  std::uint64_t mantissa;  // the first 19 significant digits; later ones count as zeros
  std::int64_t exponent;   // value = mantissa * 10^exponent
  ConversionError error;   // none, or badForm when the token breaks the real form
};

inline constexpr int SIGNIFICANT_DIGIT_LIMIT = 19;  // digits that contribute to a real

// Convert the number token [first, last) by the reading rules.
ConversionError convertInteger(const char* first, const char* last, std::int32_t& value) noexcept;
ConversionError convertReal(const char* first, const char* last, double& value) noexcept;

// The two steps of convertReal: the form, then the correctly rounded double
// (decimalToDouble, below: outOfRange when it exceeds the largest double or
// lies below 2^-1022).
DecimalNumber scanDecimal(const char* first, const char* last) noexcept;
// The real form that begins at first, without knowing where its token ends:
// end is set after the longest run of [first, last) that the form takes,
// and a valid number there is returned. The byte at end, if any, cannot
// continue the form; scanDecimal is this with end required to be last.
inline DecimalNumber scanDecimalPrefix(const char* first, const char* last,
                                       const char*& end) noexcept;

// ---------------------------------------------------------------------------
// The inline path.

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The value of a digit; any other byte gives a value above 9.
constexpr unsigned digitValue(char c) noexcept {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// Appends the run of digits at p to value, eight at a time while eight
// bytes remain, and returns the first byte after the run. The value wraps
// past 2^64: the caller counts the digits and knows when it did.
inline const char* accumulateDigits(const char* p, const char* last,
                                    std::uint64_t& value) noexcept {
  std::uint64_t v = value;
  for (; last - p >= 8; p += 8) {
    std::uint64_t word = loadLanes(p);
    if (!allDigits(word)) break;
    v = v * 100000000 + eightDigitsValue(word);
  }
  for (; p != last && isDigit(*p); ++p) v = v * 10 + digitValue(*p);
  value = v;
  return p;
}

// Rarely needed: the digits of [p, last) read as one number. The first
// SIGNIFICANT_DIGIT_LIMIT significant ones give the mantissa, and rest
// counts the digits after them; leading zeros are not significant, so the
// mantissa stays below 10^19 < 2^64. Any other byte (the point) is passed.
struct SignificantDigits {
  std::uint64_t mantissa;
  std::int64_t rest;
};
SignificantDigits takeSignificantDigits(const char* p, const char* last) noexcept;

inline DecimalNumber scanDecimalPrefix(const char* first, const char* last,
                                       const char*& end) noexcept {
  // The parts are kept apart until the end, where the number is made whole:
  // so they stay in registers.
  const char* p = first;
  end = first;
  bool negative = false;
  if (p != last) {
    // Plus and minus come in no set order: the sign is taken without a branch.
    negative = *p == '-';
    p += negative | (*p == '+');
  }
  // Mantissa: every digit is accumulated in one pass; leading zeros add
  // nothing. Only a number of more than 19 significant digits can wrap, and
  // then its digits are taken again: the first 19 count, the rest only move
  // the decimal point.
  std::uint64_t mantissa = 0;
  const char* digitsStart = p;
  while (p != last && *p == '0') ++p;
  const char* significantStart = p;
  // The integer part is one digit at a time: it is mostly short, and a
  // test of eight bytes that fails costs more than the loop it would save.
  // A fraction's long runs are where eight at a time pays.
  for (; p != last && isDigit(*p); ++p) mantissa = mantissa * 10 + digitValue(*p);
  std::int64_t significant = p - significantStart;
  bool anyDigit = p != digitsStart;
  std::int64_t shift = 0;  // the power of ten on all the digits read as one number
  if (p != last && *p == '.') {
    const char* fractionStart = ++p;
    p = accumulateDigits(p, last, mantissa);
    shift = fractionStart - p;
    significant -= shift;  // counts a fraction's leading zeros too: at worst a needless re-take
    anyDigit = anyDigit || p != fractionStart;
  }
  if (!anyDigit) return DecimalNumber{negative, mantissa, 0, ConversionError::badForm};
  if (significant > SIGNIFICANT_DIGIT_LIMIT) {
    SignificantDigits digits = takeSignificantDigits(significantStart, p);
    mantissa = digits.mantissa;
    shift += digits.rest;
  }

  // Exponent: a letter E, D or Q with an optional sign, or a sign alone.
  std::int64_t exponent = 0;
  char c = p != last ? *p : '\0';
  bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
  if (letter || c == '+' || c == '-') {
    DecimalNumber broken{negative, mantissa, 0, ConversionError::badForm};
    if (letter) ++p;
    bool negativeExponent = false;
    if (p != last && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == last || !isDigit(*p)) return broken;
    constexpr std::int64_t LIMIT = std::int64_t{1} << 31;  // beyond every signed 32-bit value
    for (; p != last && isDigit(*p); ++p) {
      exponent = std::min(exponent * 10 + digitValue(*p), LIMIT + 1);
    }
    if (negativeExponent) exponent = -exponent;
    if (exponent > std::numeric_limits<std::int32_t>::max() ||
        exponent < std::numeric_limits<std::int32_t>::min()) {
      return broken;
    }
  }
  end = p;
  return DecimalNumber{negative, mantissa, exponent + shift, ConversionError::none};
}

inline constexpr std::uint64_t EXACT_MANTISSA_LIMIT = std::uint64_t{1} << 53;
inline constexpr std::int64_t EXACT_POWER_LIMIT = 22;
inline constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The magnitude with the sign bit set for a negative value, without a
// branch on the sign: plus and minus come in no set order.
inline double withSign(double magnitude, bool negative) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | std::uint64_t{negative}
                                                                             << 63);
}

// The steps after the exact one: a truncated power of five, then, rarely,
// big integers.
ConversionError roundDecimalToDouble(const DecimalNumber& number, double& value) noexcept;

inline ConversionError decimalToDouble(const DecimalNumber& number, double& value) noexcept {
  std::int64_t exponent = number.exponent;
  if (number.error != ConversionError::none || number.mantissa > EXACT_MANTISSA_LIMIT ||
      exponent < -EXACT_POWER_LIMIT || exponent > EXACT_POWER_LIMIT) {
    return roundDecimalToDouble(number, value);
  }
  // Both operands exact: one correctly rounded operation. A nonzero result
  // lies between 1e-22 and 2^53 * 1e22, well inside the normal range.
  auto result = static_cast<double>(number.mantissa);
  if (exponent < 0) {
    result /= EXACT_POWERS_OF_TEN[-exponent];
  } else {
    result *= EXACT_POWERS_OF_TEN[exponent];
  }
  value = withSign(result, number.negative);
  return ConversionError::none;
}

}  // namespace recio::detail
