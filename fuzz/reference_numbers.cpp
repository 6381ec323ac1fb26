/*
 * Gives exact reference results for number fields and number tokens, using big-natural arithmetic
 * instead of floating point. exactDecimalOf expands a finite double into every one of its decimal
 * digits. roundedExpansion rounds that expansion half away from zero. The fixed and exponent
 * renderers lay out the rounded digits, and fitField sets the width and handles overflow. In the
 * other direction, referenceIntegerToken checks a signed token against the 32-bit range, and
 * referenceRealToken reduces a real token to at most 19 significant digits and a power of ten,
 * which referenceRoundDecimal rounds to the nearest double by exact long division.
 */
#include "reference_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "big_natural.hpp"
#include "check.hpp"

namespace fuzz {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Right-justifies text in w places; w asterisks when it does not fit even
// after dropping the "0" at dropAt (when there is one).
std::string fitField(std::string text, unsigned w, std::size_t dropAt) {
  // The optional leading zero is dropped only when the text is too wide: "0.50" in 3 places
  // becomes ".50", and "-0.50" with dropAt 1 becomes "-.50".
  if (text.size() > w && dropAt < text.size() && text[dropAt] == '0') text.erase(dropAt, 1);
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

std::string nonFiniteText(double value) {
  // The sign comes from signbit, so a NaN with its sign bit set renders as "-nan".
  return std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "nan" : "inf");
}

char digitAt(const std::string& digits, int index) {
  // Indexes outside the string read as '0', so callers may ask for places past the trimmed digits
  // or before the first one.
  return index >= 0 && index < static_cast<int>(digits.size())
             ? digits[static_cast<std::size_t>(index)]
             : '0';
}

}  // namespace

// ---------------------------------------------------------------------------
// Doubles to decimal.

ExactDecimal exactDecimalOf(double value) {
  ExactDecimal exact;
  const std::uint64_t bits = bitsOf(value);
  // Splits the binary64 layout: sign in bit 63, 11 biased exponent bits, 52 fraction bits; an
  // all-ones exponent is infinity or NaN.
  exact.negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) fail("exactDecimalOf: not a finite value");
  // Both zeros return with zero set and digits empty; negative still records the sign of -0.0.
  if (biased == 0 && fraction == 0) return exact;
  exact.zero = false;
  // |value| = significand * 2^power
  const std::uint64_t significand = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int power = biased == 0 ? -1074 : biased - 1075;

  BigNatural number = bigFromUnsigned(significand);
  int pointShift = 0;  // |value| = number * 10^-pointShift
  if (power >= 0) {
    shiftLeft(number, power);
  } else {
    // Example: 0.5 is 2^52 * 2^-53, which becomes 2^52 * 5^53 = 5 * 10^52 with pointShift 53,
    // giving digits "5" and exponent -1.
    multiplyByPower(number, 5, -power);  // m / 2^p = m * 5^p / 10^p
    pointShift = -power;
  }
  std::string digits = decimalText(number);
  // The exponent is taken before trailing zeros are trimmed, because trimming does not move the
  // first digit.
  exact.exponent = static_cast<int>(digits.size()) - 1 - pointShift;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exact.digits = digits;
  return exact;
}

RoundedDecimal roundedExpansion(const ExactDecimal& exact, int wanted) {
  RoundedDecimal zero;
  if (exact.zero) return zero;
  const int n = std::min(wanted, 20);
  // A negative count means even the first digit lies below the last kept place, so the result is
  // zero.
  if (n < 0) return zero;
  RoundedDecimal rounded;
  rounded.negative = exact.negative;
  rounded.zero = false;
  rounded.exponent = exact.exponent;
  // With no digits kept, the value rounds either to zero or to one unit at the next power: 0.6
  // with wanted 0 gives "1" at exponent 0.
  if (n == 0) {
    if (digitAt(exact.digits, 0) < '5') return zero;
    rounded.digits = "1";
    ++rounded.exponent;
    return rounded;
  }
  std::string kept;
  for (int i = 0; i < n; ++i) kept += digitAt(exact.digits, i);
  // Only the next digit is looked at, so the magnitude rounds half away from zero.
  if (digitAt(exact.digits, n) >= '5') {
    int i = n - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
      kept[static_cast<std::size_t>(i--)] = '0';
    // A carry through all nines: "996" kept to 2 digits becomes "10", and the exponent rises by
    // one.
    if (i < 0) {
      kept.assign(static_cast<std::size_t>(n), '0');  // all nines: 10...0
      kept[0] = '1';
      ++rounded.exponent;
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  rounded.digits = kept;
  return rounded;
}

std::string referenceIntegerField(std::int32_t value, unsigned w, unsigned m) {
  // Iw.0 of zero is all blanks.
  if (value == 0 && m == 0) return std::string(w, ' ');
  // Widening first keeps the negation of INT32_MIN from overflowing.
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  const std::size_t k = digits.size();
  const std::size_t shown = std::max<std::size_t>(m, k);
  if (w < shown) return std::string(w, '*');
  if (value < 0) {
    // A negative value needs one more column for its minus sign; -5 with w 4 and m 2 gives " -05".
    if (w == shown) return std::string(w, '*');
    return std::string(w - shown - 1, ' ') + "-" + std::string(shown - k, '0') + digits;
  }
  return std::string(w - shown, ' ') + std::string(shown - k, '0') + digits;
}

std::string referenceFixedField(double value, unsigned w, unsigned d) {
  if (!std::isfinite(value)) return fitField(nonFiniteText(value), w, std::string::npos);
  const ExactDecimal exact = exactDecimalOf(value);
  const int places = static_cast<int>(d);
  // d + exponent + 1 significant digits keeps exactly d places after the point: 123.456 with d 1
  // asks for 4 digits, giving "1235" and the body "123.5".
  const RoundedDecimal r = roundedExpansion(exact, places + exact.exponent + 1);
  std::string body;
  // A rounded zero is a default RoundedDecimal, so it prints without a minus sign.
  if (r.zero) {
    body = "0." + std::string(d, '0');
  } else if (r.exponent >= 0) {
    for (int i = 0; i <= r.exponent; ++i) body += digitAt(r.digits, i);
    body += '.';
    for (int i = r.exponent + 1; i <= r.exponent + places; ++i) body += digitAt(r.digits, i);
  } else {
    // For values below 1, zeros fill the places before the first digit: 0.05 with d 2 gives "0" +
    // "5", so "0.05".
    std::string after = std::string(static_cast<std::size_t>(-r.exponent - 1), '0') + r.digits;
    if (after.size() > d) fail("reference fixed field: more digits than places");
    after += std::string(d - after.size(), '0');
    body = "0." + after;
  }
  // The optional zero sits just after the minus sign when there is one.
  const std::size_t bodyAt = r.negative ? 1 : 0;
  return fitField((r.negative ? "-" : "") + body, w, bodyAt);
}

std::string referenceExponentField(double value, unsigned w, unsigned d) {
  if (d == 0) return std::string(w, '*');
  if (!std::isfinite(value)) return fitField(nonFiniteText(value), w, std::string::npos);
  const double magnitude = std::fabs(value);
  // The literals are the doubles nearest to the two bounds.
  const bool letterForm = magnitude == 0.0 || (1e-100 < magnitude && magnitude < 1e99);
  const ExactDecimal exact = exactDecimalOf(value);
  const RoundedDecimal r = roundedExpansion(exact, static_cast<int>(d));
  // The mantissa is 0.D1D2..., so the printed exponent is one above the scientific one: 123 prints
  // as 0.123D+03.
  const int printed = r.zero ? 0 : r.exponent + 1;
  const std::string printedDigits = std::to_string(printed < 0 ? -printed : printed);
  const std::size_t exponentDigits = letterForm ? 2 : 3;
  if (printedDigits.size() > exponentDigits) return std::string(w, '*');
  std::string exponentPart = letterForm ? "D" : "";
  exponentPart += printed < 0 ? '-' : '+';
  exponentPart += std::string(exponentDigits - printedDigits.size(), '0') + printedDigits;
  std::string mantissa = "0." + (r.zero ? std::string() : r.digits);
  // Pads to d places; this matters for zero and for any d above the 20-digit cap.
  mantissa += std::string(d + 2 - mantissa.size(), '0');
  const std::size_t mantissaAt = r.negative ? 1 : 0;
  return fitField((r.negative ? "-" : "") + mantissa + exponentPart, w, mantissaAt);
}

// ---------------------------------------------------------------------------
// Number tokens to binary.

IntegerTokenResult referenceIntegerToken(std::string_view token) {
  IntegerTokenResult result;
  std::size_t p = 0;
  bool negative = false;
  if (p < token.size() && (token[p] == '+' || token[p] == '-')) negative = token[p++] == '-';
  // An empty token or a lone sign keeps the default badForm.
  if (p == token.size()) return result;  // no digit
  std::uint64_t magnitude = 0;           // held at 2^40 once past every 32-bit value
  for (; p < token.size(); ++p) {
    if (!isDigit(token[p])) return result;
    // Saturating at 2^40 stops overflow, and any longer digit string still exceeds both limits.
    magnitude = std::min<std::uint64_t>(magnitude * 10 + static_cast<std::uint64_t>(token[p] - '0'),
                                        std::uint64_t{1} << 40);
  }
  // The negative limit is one larger, so -2147483648 is accepted.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) {
    result.verdict = TokenVerdict::outOfRange;
    return result;
  }
  result.verdict = TokenVerdict::value;
  const auto wide = static_cast<std::int64_t>(magnitude);
  result.value = static_cast<std::int32_t>(negative ? -wide : wide);
  return result;
}

RealTokenResult referenceRealToken(std::string_view token) {
  RealTokenResult bad;
  std::size_t p = 0;
  bool negative = false;
  if (p < token.size() && (token[p] == '+' || token[p] == '-')) negative = token[p++] == '-';
  std::string integerDigits;
  std::string fractionDigits;
  while (p < token.size() && isDigit(token[p])) integerDigits += token[p++];
  if (p < token.size() && token[p] == '.') {
    ++p;
    while (p < token.size() && isDigit(token[p])) fractionDigits += token[p++];
  }
  // At least one digit is needed before or after the point; "." alone is badForm.
  if (integerDigits.empty() && fractionDigits.empty()) return bad;

  std::int64_t exponent = 0;
  if (p < token.size()) {
    const char c = token[p];
    // The exponent letter is optional, so a bare sign starts an exponent too: "1.5-3".
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    if (!letter && c != '+' && c != '-') return bad;
    if (letter) ++p;
    bool negativeExponent = false;
    if (p < token.size() && (token[p] == '+' || token[p] == '-'))
      negativeExponent = token[p++] == '-';
    if (p == token.size() || !isDigit(token[p])) return bad;
    std::int64_t magnitude = 0;  // held at 2^40
    for (; p < token.size() && isDigit(token[p]); ++p) {
      magnitude = std::min<std::int64_t>(magnitude * 10 + (token[p] - '0'), std::int64_t{1} << 40);
    }
    exponent = negativeExponent ? -magnitude : magnitude;
    // Saturation makes any exponent beyond 32 bits detectable here, and such an exponent is
    // badForm.
    if (exponent < INT32_MIN || exponent > INT32_MAX) return bad;
    if (p != token.size()) return bad;
  }

  const std::string all = integerDigits + fractionDigits;
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    RealTokenResult zero;
    zero.verdict = TokenVerdict::value;
    zero.value = negative ? -0.0 : 0.0;
    zero.negative = negative;
    return zero;
  }
  const std::string significant = all.substr(first);
  // 19 digits always fit in 64 bits. Later digits are cut, not rounded, and their count is added
  // back to the exponent.
  const std::string kept = significant.substr(0, std::min<std::size_t>(significant.size(), 19));
  std::uint64_t digits = 0;
  for (char c : kept) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  // Example: "12.5E3" gives the digits 125 and the exponent 3 - 1 + 0 = 2, so 125 * 10^2.
  const std::int64_t keptExponent = exponent - static_cast<std::int64_t>(fractionDigits.size()) +
                                    static_cast<std::int64_t>(significant.size() - kept.size());
  RealTokenResult result = referenceRoundDecimal(negative, digits, keptExponent);
  result.valueOpen = significant.size() > 255;
  return result;
}

RealTokenResult referenceRoundDecimal(bool negative, std::uint64_t digits, std::int64_t exponent) {
  RealTokenResult result;
  result.negative = negative;
  result.keptDigits = digits;
  result.keptExponent = exponent;
  if (digits == 0) {
    result.verdict = TokenVerdict::value;
    result.value = negative ? -0.0 : 0.0;
    return result;
  }
  // 1 <= digits < 2^64: far outside the double range the verdict is plain.
  if (exponent > 330 || exponent < -360) {
    result.verdict = TokenVerdict::outOfRange;
    return result;
  }
  // value = numerator / denominator exactly.
  BigNatural numerator = bigFromUnsigned(digits);
  BigNatural denominator = bigFromUnsigned(1);
  if (exponent >= 0) {
    multiplyByPower(numerator, 10, static_cast<long>(exponent));
  } else {
    multiplyByPower(denominator, 10, static_cast<long>(-exponent));
  }
  // t = floor(value * 2^k) with 2^53 <= t < 2^54, and whether anything was cut off.
  int k = 53 - (bitLength(numerator) - bitLength(denominator));
  std::uint64_t t = 0;
  bool sticky = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    BigNatural a = numerator;
    BigNatural b = denominator;
    if (k >= 0) {
      shiftLeft(a, k);
    } else {
      shiftLeft(b, -k);
    }
    // Long division by shifting and subtracting: the quotient is below 2^56.
    shiftLeft(b, 56);
    t = 0;
    for (int bit = 56; bit >= 0; --bit) {
      if (compare(a, b) >= 0) {
        subtract(a, b);
        t |= std::uint64_t{1} << bit;
      }
      shiftRightOne(b);
    }
    // A nonzero remainder means the quotient was cut short, which breaks ties.
    sticky = !isZero(a);
    if (t < (std::uint64_t{1} << 53)) {
      ++k;
    } else if (t >= (std::uint64_t{1} << 54)) {
      --k;
    } else {
      break;
    }
  }
  if (t < (std::uint64_t{1} << 53) || t >= (std::uint64_t{1} << 54))
    fail("reference scale not found");
  // value ~ t * 2^-k; keep 53 bits, ties to even.
  std::uint64_t mantissa = t >> 1;
  const bool roundBit = (t & 1) != 0;
  int binaryExponent = 1 - k;
  // Rounds up when above half (round bit and sticky) or on an exact tie with an odd mantissa.
  if (roundBit && (sticky || (mantissa & 1) != 0)) ++mantissa;
  // A carry to 2^53 renormalizes into the next binade.
  if (mantissa == (std::uint64_t{1} << 53)) {
    mantissa >>= 1;
    ++binaryExponent;
  }
  // mantissa * 2^binaryExponent with 2^52 <= mantissa < 2^53.
  if (binaryExponent > 971 || binaryExponent < -1074) {
    result.verdict = TokenVerdict::outOfRange;
    return result;
  }
  const double magnitude = std::ldexp(static_cast<double>(mantissa), binaryExponent);
  result.verdict = TokenVerdict::value;
  result.value = negative ? -magnitude : magnitude;
  return result;
}

}  // namespace fuzz
