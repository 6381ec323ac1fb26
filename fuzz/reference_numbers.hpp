// Exact references for the numbers of the record I/O, written from the
// rules alone: the decimal expansion of a double and the three field
// renderers, and the conversion of a typed number token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// ---------------------------------------------------------------------------
// Doubles to decimal.

// Every decimal digit of a finite double.
struct ExactDecimal {
  bool negative = false;  // the sign bit
  bool zero = true;
  std::string digits;  // the significant digits, D1 first, no trailing zeros; empty for zero
  int exponent = 0;    // the magnitude is D1.D2D3... times 10^exponent
};

ExactDecimal exactDecimalOf(double value);

// An expansion rounded to a wanted count of significant digits: at most 20,
// a half away from zero, only the next digit looked at.
struct RoundedDecimal {
  bool negative = false;
  bool zero = true;
  std::string digits = "0";  // exactly min(wanted, 20) digits unless zero ("0")
  int exponent = 0;
};

RoundedDecimal roundedExpansion(const ExactDecimal& exact, int wanted);

// The field texts, exactly w characters each.
std::string referenceIntegerField(std::int32_t value, unsigned w, unsigned m);
std::string referenceFixedField(double value, unsigned w, unsigned d);
std::string referenceExponentField(double value, unsigned w, unsigned d);

// ---------------------------------------------------------------------------
// Number tokens to binary.

enum class TokenVerdict {
  value,       // stored
  badForm,     // "IO-07"
  outOfRange,  // "IO-37" for an integer, "IO-38" for a real
};

struct IntegerTokenResult {
  TokenVerdict verdict = TokenVerdict::badForm;
  std::int32_t value = 0;
};

IntegerTokenResult referenceIntegerToken(std::string_view token);

struct RealTokenResult {
  TokenVerdict verdict = TokenVerdict::badForm;
  double value = 0.0;
  // More than 255 significant digits: the value read is left open, so both
  // a value and outOfRange are acceptable.
  bool valueOpen = false;
  // The decimal that is rounded, when the form is good: keptDigits * 10^keptExponent.
  bool negative = false;
  std::uint64_t keptDigits = 0;  // the first 19 significant digits
  std::int64_t keptExponent = 0;
};

RealTokenResult referenceRealToken(std::string_view token);

// (negative) digits * 10^exponent rounded to the nearest double, ties to
// even, with the range rule: outOfRange above the largest double or below
// 2^-1022 after rounding to 53 bits.
RealTokenResult referenceRoundDecimal(bool negative, std::uint64_t digits, std::int64_t exponent);

}  // namespace fuzz
