// Conversion of number tokens by the reading rules: integers in signed
// 32-bit arithmetic, reals correctly rounded to double.
#pragma once

#include <cstdint>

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
// (outOfRange when it exceeds the largest double or lies below 2^-1022).
DecimalNumber scanDecimal(const char* first, const char* last) noexcept;
// The real form that begins at first, without knowing where its token ends:
// end is set after the longest run of [first, last) that the form takes,
// and a valid number there is returned. The byte at end, if any, cannot
// continue the form; scanDecimal is this with end required to be last.
DecimalNumber scanDecimalPrefix(const char* first, const char* last, const char*& end) noexcept;
ConversionError decimalToDouble(const DecimalNumber& number, double& value) noexcept;

}  // namespace recio::detail
