#include "number_text.hpp"

#include <cmath>

#include "recio/recio.hpp"

namespace zarev {
namespace {

// The width of the fixed field behind a number: F14.5 holds every value
// below 10^8 in magnitude.
constexpr unsigned FIXED_WIDTH = 14;
constexpr unsigned SCIENTIFIC_WIDTH = 16;
constexpr unsigned SCIENTIFIC_DIGITS = 6;
// The most places after the point, "0.00001", before a small number is
// written in the scientific form.
constexpr int LONGEST_FRACTION = 5;

// Appends "E+12" or "E-07": the exponent with at least two digits.
void appendExponent(NumberText& number, int exponent) {
  number.append('E');
  number.append(exponent < 0 ? '-' : '+');
  char field[3];
  recio::renderIntegerField(field, exponent < 0 ? -exponent : exponent, 3, 2);
  number.append(field[0] == ' ' ? std::string_view(field + 1, 2) : std::string_view(field, 3));
}

// value rounded to six significant digits, from a D16.6 field: the
// digits and the power of ten of the first. overflow for the one value
// D16.6 cannot hold: a magnitude just below 10^99 that rounds up to it.
struct Significant {
  bool negative = false;
  bool overflow = false;
  char digits[SCIENTIFIC_DIGITS] = {};
  int exponent = 0;
};

Significant significantDigits(double value) {
  char field[SCIENTIFIC_WIDTH];
  recio::renderExponentField(field, value, SCIENTIFIC_WIDTH, SCIENTIFIC_DIGITS);
  Significant number;
  number.negative = value < 0;
  if (field[0] == '*') {
    number.overflow = true;
    return number;
  }
  std::size_t at = 0;
  while (field[at] == ' ') ++at;
  if (field[at] == '-') ++at;
  at += 2;  // "0."
  for (unsigned i = 0; i < SCIENTIFIC_DIGITS; ++i) number.digits[i] = field[at + i];
  at += SCIENTIFIC_DIGITS;
  if (field[at] == 'D') ++at;  // letter form "D+09"; plain form "+309"
  const bool negative = field[at++] == '-';
  int magnitude = 0;
  for (; at < SCIENTIFIC_WIDTH; ++at) magnitude = magnitude * 10 + (field[at] - '0');
  // 0.d1d2... times 10^p is d1.d2... times 10^(p-1).
  number.exponent = negative ? -magnitude - 1 : magnitude - 1;
  return number;
}

// value in the scientific form with up to six significant digits and no
// trailing zeros, such as "1.7E+308" or "-2.5E-07".
NumberText scientificText(double value) {
  const Significant significant = significantDigits(value);
  NumberText number;
  if (significant.negative) number.append('-');
  if (significant.overflow) {
    number.append("1E+99");
    return number;
  }
  std::size_t count = SCIENTIFIC_DIGITS;
  while (count > 1 && significant.digits[count - 1] == '0') --count;
  number.append(significant.digits[0]);
  if (count > 1) {
    number.append('.');
    number.append(std::string_view(significant.digits + 1, count - 1));
  }
  appendExponent(number, significant.exponent);
  return number;
}

// value with the given decimals as F14.d writes it, without the blanks in
// front. shortest drops the trailing zeros of the fraction, and the point
// when no digit is left after it: 1.339, 117.6, 0. A value too large for
// the field is written in the scientific form.
NumberText fixedText(double value, unsigned decimals, bool shortest) {
  char field[FIXED_WIDTH];
  recio::renderFixedField(field, value, FIXED_WIDTH, decimals);
  if (field[0] == '*') return scientificText(value);
  std::size_t first = 0;
  while (field[first] == ' ') ++first;
  std::size_t end = FIXED_WIDTH;
  if (shortest) {
    while (field[end - 1] == '0') --end;
    if (field[end - 1] == '.') --end;
  }
  NumberText number;
  number.append(std::string_view(field + first, end - first));
  return number;
}

}  // namespace

NumberText pixels(double value) { return fixedText(value, 3, true); }

NumberText shownValue(double value) {
  constexpr unsigned DECIMALS = 5;  // those of f01
  if (value == 0 || !(std::fabs(value) < 1)) return fixedText(value, DECIMALS, true);
  // Below 1, five decimals would lose significant digits, and a small value
  // would read 0: six significant digits, after the point down to
  // 0.00001, in the scientific form below.
  const int exponent = significantDigits(value).exponent;
  if (exponent >= 0) return fixedText(value, DECIMALS, true);  // rounds to 1
  if (exponent >= -LONGEST_FRACTION) {
    return fixedText(value, static_cast<unsigned>(DECIMALS - exponent), true);
  }
  return scientificText(value);
}

NumberText coordinate(double value) { return fixedText(value, 5, false); }

NumberText powerOfTen(int exponent) {
  constexpr int LONGEST_WHOLE = 6;  // "1000000"
  NumberText text;
  if (exponent >= 0 && exponent <= LONGEST_WHOLE) {
    text.append('1');
    for (int i = 0; i < exponent; ++i) text.append('0');
  } else if (exponent < 0 && exponent >= -LONGEST_FRACTION) {
    text.append("0.");
    for (int i = -1; i > exponent; --i) text.append('0');
    text.append('1');
  } else {
    text.append('1');
    appendExponent(text, exponent);
  }
  return text;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace zarev
