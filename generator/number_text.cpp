#include "number_text.hpp"

#include "recio/recio.hpp"

namespace zarev {
namespace {

// The width of the fixed field behind a number: F14.5 holds every value
// below 10^8 in magnitude.
constexpr unsigned FIXED_WIDTH = 14;
constexpr unsigned SCIENTIFIC_WIDTH = 16;
constexpr unsigned SCIENTIFIC_DIGITS = 6;

// Appends "E+12" or "E-07": the exponent with at least two digits.
void appendExponent(NumberText& number, int exponent) {
  number.append('E');
  number.append(exponent < 0 ? '-' : '+');
  char field[3];
  recio::renderIntegerField(field, exponent < 0 ? -exponent : exponent, 3, 2);
  number.append(field[0] == ' ' ? std::string_view(field + 1, 2) : std::string_view(field, 3));
}

// value in the scientific form with up to six significant digits and no
// trailing zeros, such as "1.7E+308" or "-2.5E-07", from a D16.6 field.
NumberText scientificText(double value) {
  char field[SCIENTIFIC_WIDTH];
  recio::renderExponentField(field, value, SCIENTIFIC_WIDTH, SCIENTIFIC_DIGITS);
  NumberText number;
  if (field[0] == '*') {
    // The one value D16.6 cannot hold: a magnitude just below 10^99 that
    // rounds up to it.
    if (value < 0) number.append('-');
    number.append("1E+99");
    return number;
  }
  std::size_t at = 0;
  while (field[at] == ' ') ++at;
  if (field[at] == '-') {
    number.append('-');
    ++at;
  }
  at += 2;  // "0."
  const char* digits = field + at;
  std::size_t count = SCIENTIFIC_DIGITS;
  while (count > 1 && digits[count - 1] == '0') --count;
  number.append(digits[0]);
  if (count > 1) {
    number.append('.');
    number.append(std::string_view(digits + 1, count - 1));
  }
  at += SCIENTIFIC_DIGITS;
  if (field[at] == 'D') ++at;  // letter form "D+09"; plain form "+309"
  const bool negative = field[at++] == '-';
  int magnitude = 0;
  for (; at < SCIENTIFIC_WIDTH; ++at) magnitude = magnitude * 10 + (field[at] - '0');
  // 0.d1d2... times 10^p is d1.d2... times 10^(p-1).
  appendExponent(number, negative ? -magnitude - 1 : magnitude - 1);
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

NumberText typedValue(double value) { return fixedText(value, 5, true); }

NumberText coordinate(double value) { return fixedText(value, 5, false); }

NumberText powerOfTen(int exponent) {
  constexpr int LONGEST_WHOLE = 6;     // "1000000"
  constexpr int LONGEST_FRACTION = 5;  // "0.00001"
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
