// The Iw.m, Fw.d and Dw.d renderers and the decimal expansion over arbitrary
// values, widths 0..255 and digit counts 0..255: exactly w characters
// written and nothing around them, the text right-justified or all
// asterisks, and the same characters as the exact reference; the scaled
// integer behind an expansion the same by its fast ways and by big integers.
//
// Input: a control byte (bits 0-1: integer, fixed, exponent field or the
// expansion; bits 2-3: how the value is made), w, then d (or m, or the
// wanted digit count as a signed byte), then the value's bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "check.hpp"
#include "decimal_expansion.hpp"
#include "recio/fields.hpp"
#include "reference_numbers.hpp"

namespace {

using fuzz::expect;

constexpr std::size_t GUARD = 32;
constexpr char GUARD_BYTE = '\xA5';
constexpr char UNWRITTEN = '\x5A';

// A double from the value bytes, made in one of four ways so that rounding
// boundaries are met often.
double drawValue(fuzz::ByteSource& source, int shape) {
  switch (shape) {
    case 0:  // any bit pattern
      return fuzz::takeDouble(source);
    case 1: {  // an integer of up to 53 bits scaled by a power of ten
      const auto j =
          static_cast<double>(fuzz::takeUnsigned(source, 7) >> (fuzz::takeByte(source) % 56));
      const std::uint8_t scale = fuzz::takeByte(source);
      const double power = std::pow(10.0, scale % 40);
      const double value = (scale & 0x40) != 0 ? j / power : j * power;
      return (scale & 0x80) != 0 ? -value : value;
    }
    case 2: {  // an odd integer over a power of two: an exact tie at some place
      const auto k = static_cast<double>(fuzz::takeUnsigned(source, 4) | 1);
      const std::uint8_t scale = fuzz::takeByte(source);
      const double value = std::ldexp(k, -static_cast<int>(scale % 100));
      return (scale & 0x80) != 0 ? -value : value;
    }
    default: {  // a few steps from a power of ten, over the whole range
      const std::uint8_t power = fuzz::takeByte(source);
      const std::uint8_t steps = fuzz::takeByte(source);
      double value = std::pow(10.0, static_cast<int>(power) * 632 / 255 - 323);
      for (int i = 0; i < (steps & 7); ++i) {
        value = std::nextafter(value, (steps & 0x40) != 0 ? 0.0 : INFINITY);
      }
      return (steps & 0x80) != 0 ? -value : value;
    }
  }
}

template <typename Render>
void checkField(char letter, Render render, unsigned w, unsigned d, const std::string& expected,
                const std::string& what) {
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(w + 2 * GUARD);
  std::memset(buffer.get(), GUARD_BYTE, GUARD);
  std::memset(buffer.get() + GUARD, UNWRITTEN, w);
  std::memset(buffer.get() + GUARD + w, GUARD_BYTE, GUARD);
  render(buffer.get() + GUARD);
  const std::string field(buffer.get() + GUARD, w);
  auto report = [&] {
    return std::string(1, letter) + std::to_string(w) + "." + std::to_string(d) + " of " + what +
           ": \"" + fuzz::printable(field) + "\", expected \"" + expected + "\"";
  };
  for (std::size_t i = 0; i < GUARD; ++i) {
    expect(buffer[i] == GUARD_BYTE && buffer[GUARD + w + i] == GUARD_BYTE,
           [&] { return report() + " (wrote outside the field)"; });
  }
  // All asterisks, or blanks then text without blanks.
  const std::size_t text = field.find_first_not_of(' ');
  const bool asterisks = field.find_first_not_of('*') == std::string::npos;
  expect(asterisks || text == std::string::npos || field.find(' ', text) == std::string::npos,
         [&] { return report() + " (not right-justified)"; });
  expect(field == expected, report);
}

void checkExpansion(double value, int wanted) {
  const recio::detail::DecimalExpansion actual = recio::detail::expandDecimal(value, wanted);
  fuzz::RoundedDecimal expected;  // zero, also for an infinity or a NaN
  if (std::isfinite(value)) expected = fuzz::roundedExpansion(fuzz::exactDecimalOf(value), wanted);
  std::string digits;
  if (actual.digitCount >= 1 && actual.digitCount <= recio::detail::MAX_SIGNIFICANT_DIGITS) {
    digits.assign(actual.digits, static_cast<std::size_t>(actual.digitCount));
  }
  auto report = [&] {
    return "expansion of " + fuzz::hexBits(value) + " to " + std::to_string(wanted) + ": " +
           (actual.negative ? "-" : "+") + fuzz::printable(digits) + " E" +
           std::to_string(actual.exponent) + " (" + std::to_string(actual.digitCount) +
           " digits), expected " + (expected.negative ? "-" : "+") + expected.digits + " E" +
           std::to_string(expected.exponent);
  };
  expect(!digits.empty(), report);
  expect(digits.find_first_not_of("0123456789") == std::string::npos, report);
  expect(digits[0] != '0' || digits.find_first_not_of('0') == std::string::npos, report);
  // The same number: trailing zeros aside.
  std::string expectedDigits = expected.digits;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  while (expectedDigits.size() > 1 && expectedDigits.back() == '0') expectedDigits.pop_back();
  expect(actual.negative == expected.negative && digits == expectedDigits &&
             actual.exponent == expected.exponent,
         report);

  // The fast ways to the scaled integer behind it agree with the big
  // integers, which they fall back to only in rare cases.
  const recio::detail::DecodedDouble decoded = recio::detail::decodeDouble(value);
  if (decoded.kind == recio::detail::ValueKind::FINITE && wanted >= 0) {
    const int n = std::min(wanted, recio::detail::MAX_SIGNIFICANT_DIGITS);
    const int q = n - recio::detail::estimateDecimalExponent(decoded);
    expect(recio::detail::scaledFloor(decoded, q) == recio::detail::scaledFloorExact(decoded, q),
           [&] {
             return "scaled integer of " + fuzz::hexBits(value) + " at 10^" + std::to_string(q) +
                    ": the fast way and the big integers differ";
           });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzz::ByteSource source{data, size};
  const std::uint8_t control = fuzz::takeByte(source);
  const unsigned w = fuzz::takeByte(source);
  const std::uint8_t d = fuzz::takeByte(source);
  switch (control & 3) {
    case 0: {
      const auto value =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(fuzz::takeUnsigned(source, 4)));
      checkField(
          'I', [&](char* out) { recio::renderIntegerField(out, value, w, d); }, w, d,
          fuzz::referenceIntegerField(value, w, d), std::to_string(value));
      break;
    }
    case 1: {
      const double value = drawValue(source, (control >> 2) & 3);
      checkField(
          'F', [&](char* out) { recio::renderFixedField(out, value, w, d); }, w, d,
          fuzz::referenceFixedField(value, w, d), fuzz::hexBits(value));
      break;
    }
    case 2: {
      const double value = drawValue(source, (control >> 2) & 3);
      checkField(
          'D', [&](char* out) { recio::renderExponentField(out, value, w, d); }, w, d,
          fuzz::referenceExponentField(value, w, d), fuzz::hexBits(value));
      break;
    }
    default: {
      const double value = drawValue(source, (control >> 2) & 3);
      checkExpansion(value, static_cast<std::int8_t>(d));
      break;
    }
  }
  return 0;
}
