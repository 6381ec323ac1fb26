// Fixed-width numeric fields: the layout of sign, leading zero, point,
// exponent and asterisks around the exact digits of decimal_expansion.cpp.
#include "recio/fields.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "decimal_expansion.hpp"

namespace recio {
namespace {

using detail::DecimalExpansion;
using detail::DecodedDouble;
using detail::ValueKind;

// The exponent part of a D field, decided here alone. The letter form, "D",
// a sign and two digits, serves a magnitude of zero or one strictly between
// the doubles nearest to 1e-100 and 1e99; every other magnitude has the
// plain form, a sign and three digits. The form is chosen from the value
// before rounding, so a magnitude just below 1e99 that rounds up to 0.1 times 10^100 keeps the
// letter form, whose two digits cannot hold 100, and that field is asterisks. No other exponent
// overflows: the plain form's three digits hold every double's.
constexpr double LETTER_FORM_LOWER = 0x1.bff2ee48e0530p-333;
constexpr double LETTER_FORM_UPPER = 0x1.d42aea2879f2ep+328;
constexpr std::uint64_t LETTER_FORM_LOWER_BITS = std::bit_cast<std::uint64_t>(LETTER_FORM_LOWER);
constexpr std::uint64_t LETTER_FORM_UPPER_BITS = std::bit_cast<std::uint64_t>(LETTER_FORM_UPPER);

struct ExponentPart {
  bool letterForm;

  static ExponentPart chosenFor(const DecodedDouble& decoded) noexcept {
    return {decoded.kind == ValueKind::ZERO || (decoded.magnitudeBits > LETTER_FORM_LOWER_BITS &&
                                                decoded.magnitudeBits < LETTER_FORM_UPPER_BITS)};
  }
  // Whether the printed exponent's magnitude has room in this form.
  bool holds(int magnitude) const noexcept { return !letterForm || magnitude <= 99; }
};

// ---------------------------------------------------------------------------
// Field writers.

void fillField(char* out, unsigned w, char fill) { std::memset(out, fill, w); }

// Fills count bytes with one character: the short runs of a field (the
// blanks before a number, the zeros of Iw.m) with a few overlapping stores
// in place of a call.
[[gnu::always_inline]] inline void fillShort(char* out, std::size_t count, char fill) {
  if (count >= 8) {
    if (count > 16) {
      std::memset(out, fill, count);
      return;
    }
    const std::uint64_t eight = 0x0101010101010101u * static_cast<unsigned char>(fill);
    std::memcpy(out, &eight, 8);
    std::memcpy(out + count - 8, &eight, 8);
  } else if (count >= 4) {
    const std::uint32_t four = 0x01010101u * static_cast<unsigned char>(fill);
    std::memcpy(out, &four, 4);
    std::memcpy(out + count - 4, &four, 4);
  } else if (count > 0) {
    out[0] = fill;
    out[count / 2] = fill;
    out[count - 1] = fill;
  }
}

// "nan" or "inf", with "-" when the sign bit is set, right-justified.
void renderNonFinite(char* out, const DecodedDouble& value, unsigned w) {
  const char* text = value.kind == ValueKind::NOT_A_NUMBER ? "nan" : "inf";
  const unsigned length = value.negative ? 4 : 3;
  if (length > w) return fillField(out, w, '*');
  char* at = out + (w - length);
  fillField(out, w - length, ' ');
  if (value.negative) *at++ = '-';
  std::memcpy(at, text, 3);
}

// Starts a real field of width w for a text of length characters: "-" when
// negative, then a "0" before the point when hasLeadingZero. When the text
// is too long, that "0" is dropped (dropZero) if it helps; when it is still
// too long, the field becomes asterisks and nullptr is returned. Otherwise
// the blanks and the sign are written and the next place is returned.
[[gnu::always_inline]] inline char* startField(char* out, unsigned w, int length, bool negative,
                                               bool hasLeadingZero, bool& dropZero) {
  dropZero = length > static_cast<int>(w) && hasLeadingZero;
  if (dropZero) --length;
  if (length > static_cast<int>(w)) {
    fillField(out, w, '*');
    return nullptr;
  }
  const auto blanks = static_cast<std::size_t>(static_cast<int>(w) - length);
  fillShort(out, blanks, ' ');
  char* at = out + blanks;
  if (negative) *at++ = '-';
  return at;
}

// Writes the fixed text of digits[0..count) whose first digit stands at the
// decimal place leadPlace (10^leadPlace), with d places after the point. The
// digits end at or before the last place. A value below 1 has a "0" before
// the point unless the field is too narrow for it.
void writeFixedText(char* out, unsigned w, unsigned d, bool negative, const char* digits, int count,
                    int leadPlace) {
  const int places = static_cast<int>(d);
  const bool belowOne = leadPlace < 0;
  const int integerLength = belowOne ? 1 : leadPlace + 1;
  const int length = (negative ? 1 : 0) + integerLength + 1 + places;
  bool dropZero = false;
  char* at = startField(out, w, length, negative, belowOne, dropZero);
  if (at == nullptr) return;
  if (belowOne) {
    if (!dropZero) *at++ = '0';
    *at++ = '.';
    const int leadingZeros = -leadPlace - 1;
    std::memset(at, '0', static_cast<std::size_t>(places));
    if (count > 0) std::memcpy(at + leadingZeros, digits, static_cast<std::size_t>(count));
    return;
  }
  // The digits, then zeros for the places they do not reach on either side
  // of the point.
  const int integerDigits = std::min(count, integerLength);
  const int fractionDigits = count - integerDigits;
  std::memcpy(at, digits, static_cast<std::size_t>(integerDigits));
  if (integerDigits < integerLength) {
    std::memset(at + integerDigits, '0', static_cast<std::size_t>(integerLength - integerDigits));
  }
  at += integerLength;
  *at++ = '.';
  std::memcpy(at, digits + integerDigits, static_cast<std::size_t>(fractionDigits));
  if (fractionDigits < places) {
    std::memset(at + fractionDigits, '0', static_cast<std::size_t>(places - fractionDigits));
  }
}

// Writes the fixed text of rounded, a nonzero |value| * 10^d: its last d
// digits after the point, the others before it, and "0" there when there
// are none (unless the field is too narrow for it). The same text as
// writeFixedText gives for rounded's digits.
void writeFixedRounded(char* out, unsigned w, unsigned d, bool negative, std::uint64_t rounded) {
  const int places = static_cast<int>(d);
  const int count = detail::countDigits(rounded);
  const bool belowOne = count <= places;
  const int integerLength = belowOne ? 1 : count - places;
  const int length = (negative ? 1 : 0) + integerLength + 1 + places;
  bool dropZero = false;
  char* at = startField(out, w, length, negative, belowOne, dropZero);
  if (at == nullptr) return;
  if (belowOne) {
    if (!dropZero) *at++ = '0';
    *at = '.';
    detail::writeDigits(at + 1 + places, rounded, places);
    return;
  }
  const std::uint64_t integerPart =
      detail::writeDigits(at + integerLength + 1 + places, rounded, places);
  at[integerLength] = '.';
  detail::writeDigits(at + integerLength, integerPart, integerLength);
}

// Writes an exponent field, [-]0.<d digits><exponent part of 4
// characters>, for the value 0.D1...Dd times 10^printed; writeDigits puts
// the d digits at the place it is given.
template <typename WriteDigits>
void writeExponentText(char* out, unsigned w, unsigned d, bool negative, ExponentPart part,
                       int printed, WriteDigits writeDigits) {
  const int printedMagnitude = printed < 0 ? -printed : printed;
  if (!part.holds(printedMagnitude)) return fillField(out, w, '*');
  const int length = (negative ? 1 : 0) + 2 + static_cast<int>(d) + 4;
  bool dropZero = false;
  char* at = startField(out, w, length, negative, true, dropZero);
  if (at == nullptr) return;
  if (!dropZero) *at++ = '0';
  *at++ = '.';
  writeDigits(at);
  at += d;
  if (part.letterForm) {
    *at++ = 'D';
    *at++ = printed < 0 ? '-' : '+';
    detail::writeDigits(at + 2, std::uint64_t(printedMagnitude), 2);
  } else {
    *at++ = printed < 0 ? '-' : '+';
    detail::writeDigits(at + 3, std::uint64_t(printedMagnitude), 3);
  }
}

}  // namespace

void renderIntegerField(char* out, std::int32_t value, unsigned w, unsigned m) {
  if (value == 0 && m == 0) return fillField(out, w, ' ');
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int digitCount = magnitude == 0 ? 1 : detail::countDigits(std::uint64_t{magnitude});
  const unsigned shown = std::max(m, static_cast<unsigned>(digitCount));  // m'
  const unsigned length = shown + (negative ? 1 : 0);
  if (length > w) return fillField(out, w, '*');
  fillShort(out, w - length, ' ');
  char* at = out + (w - length);
  if (negative) *at++ = '-';
  fillShort(at, shown - static_cast<unsigned>(digitCount), '0');
  detail::writeDigits(out + w, std::uint64_t{magnitude}, digitCount);
}

void renderFixedField(char* out, double value, unsigned w, unsigned d) {
  const DecodedDouble decoded = detail::decodeDouble(value);
  if (decoded.kind == ValueKind::INFINITE || decoded.kind == ValueKind::NOT_A_NUMBER) {
    return renderNonFinite(out, decoded, w);
  }
  if (decoded.kind == ValueKind::ZERO) return writeFixedText(out, w, d, false, nullptr, 0, -1);

  // The value is below 10^(s+1) and keeps d places: n = d + s + 1 significant
  // digits, where the decimal exponent s is the estimate or one more.
  const int places = static_cast<int>(d);
  const int estimate = detail::estimateDecimalExponent(decoded);
  if (estimate >= 0 && (decoded.negative ? 1 : 0) + estimate + 2 + places > static_cast<int>(w)) {
    return fillField(out, w, '*');  // too wide even before rounding
  }
  if (places + estimate + 2 < 0) {  // n < 0: rounds to zero
    return writeFixedText(out, w, d, false, nullptr, 0, -1);
  }

  // At most 19 digits in all: one product gives them.
  if (places <= detail::MAX_POW5_EXPONENT && places + estimate <= 17) {
    const std::uint64_t rounded = detail::roundToPlaces(decoded, places);
    if (rounded == 0) return writeFixedText(out, w, d, false, nullptr, 0, -1);
    return writeFixedRounded(out, w, d, decoded.negative, rounded);
  }

  const DecimalExpansion expansion = detail::expandToPlaces(decoded, places);
  if (expansion.isZero()) return writeFixedText(out, w, d, false, nullptr, 0, -1);
  writeFixedText(out, w, d, expansion.negative, expansion.digits, expansion.digitCount,
                 expansion.exponent);
}

void renderExponentField(char* out, double value, unsigned w, unsigned d) {
  if (d == 0) return fillField(out, w, '*');
  const DecodedDouble decoded = detail::decodeDouble(value);
  if (decoded.kind == ValueKind::INFINITE || decoded.kind == ValueKind::NOT_A_NUMBER) {
    return renderNonFinite(out, decoded, w);
  }
  const ExponentPart part = ExponentPart::chosenFor(decoded);
  const int n = static_cast<int>(d);

  // At most 17 digits, with the scale q = d - s within the small powers of
  // five: one product gives them, written straight into the field.
  if (part.letterForm && decoded.kind == ValueKind::FINITE && n <= 17) {
    const int estimate = detail::estimateDecimalExponent(decoded);
    if (n - estimate >= 0 && n - estimate <= detail::MAX_POW5_EXPONENT) {
      // n + 1 digits, or n + 2 when s is one more than the estimate; the
      // last one decides the rounding.
      std::uint64_t t = detail::scaledFloorSmall(decoded, n - estimate);
      int s = estimate;
      if (t >= detail::POW10[static_cast<std::size_t>(n + 1)]) {
        t /= 10;
        ++s;
      }
      std::uint64_t rounded = t / 10 + (t % 10 >= 5 ? 1 : 0);
      if (rounded == detail::POW10[static_cast<std::size_t>(n)]) {  // carry out of the first digit
        rounded = detail::POW10[static_cast<std::size_t>(n - 1)];
        ++s;
      }
      return writeExponentText(out, w, d, decoded.negative, part, s + 1,
                               [&](char* at) { detail::writeDigits(at + d, rounded, n); });
    }
  }

  const DecimalExpansion expansion = detail::expandDecimal(decoded, n);
  const int printed = decoded.kind == ValueKind::ZERO ? 0 : expansion.exponent + 1;
  writeExponentText(out, w, d, expansion.negative, part, printed, [&](char* at) {
    const auto digitCount = static_cast<std::size_t>(expansion.digitCount);
    std::memcpy(at, expansion.digits, digitCount);
    if (d > digitCount) std::memset(at + digitCount, '0', d - digitCount);
  });
}

}  // namespace recio
