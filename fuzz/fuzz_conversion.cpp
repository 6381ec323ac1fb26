// The number token conversions against an exact reference of this file's
// own (big integers): integers with their overflow rule, reals correctly
// rounded (ties to even) from their first 19 significant digits, and IO-07,
// IO-37 and IO-38 exactly where the reading rules put them.
//
// Input: the first byte chooses what the rest is:
//   0, 1  a token, converted both as an integer and as a real;
//   2     a scanned decimal (sign, digits, power of ten) for decimalToDouble;
//   3     a token built near the midpoint between two neighbouring doubles,
//         where the rounding is hardest to get right.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "big_natural.hpp"
#include "check.hpp"
#include "decimal_input.hpp"
#include "reference_numbers.hpp"

namespace {

using fuzz::expect;
using recio::detail::ConversionError;

constexpr std::int32_t INTEGER_SENTINEL = 0x5EED1234;
constexpr std::uint64_t REAL_SENTINEL_BITS = 0x7FF4DEADBEEF1234ull;
constexpr std::uint64_t NINETEEN_DIGITS = 10000000000000000000ull;  // 10^19

fuzz::TokenVerdict verdictOf(ConversionError error) {
  switch (error) {
    case ConversionError::none:
      return fuzz::TokenVerdict::value;
    case ConversionError::badForm:
      return fuzz::TokenVerdict::badForm;
    case ConversionError::outOfRange:
      return fuzz::TokenVerdict::outOfRange;
  }
  fuzz::fail("unknown conversion error");
}

const char* nameOf(fuzz::TokenVerdict verdict) {
  switch (verdict) {
    case fuzz::TokenVerdict::value:
      return "value";
    case fuzz::TokenVerdict::badForm:
      return "bad form";
    case fuzz::TokenVerdict::outOfRange:
      return "out of range";
  }
  return "?";
}

double sentinelReal() {
  double value;
  std::memcpy(&value, &REAL_SENTINEL_BITS, sizeof value);
  return value;
}

// A token in a heap block of its own size, so that a read past its end is
// caught by the address sanitizer.
struct TokenCopy {
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

TokenCopy copyOf(const std::string& token) {
  TokenCopy copy{std::make_unique<char[]>(token.size()), token.size()};
  if (!token.empty()) std::memcpy(copy.bytes.get(), token.data(), token.size());
  return copy;
}

// digits * 10^exponent with the trailing zeros of digits moved into the exponent.
void normalize(std::uint64_t& digits, std::int64_t& exponent) {
  while (digits != 0 && digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
}

void checkIntegerToken(const std::string& token) {
  const TokenCopy copy = copyOf(token);
  std::int32_t value = INTEGER_SENTINEL;
  const ConversionError error =
      recio::detail::convertInteger(copy.bytes.get(), copy.bytes.get() + copy.size, value);
  const fuzz::IntegerTokenResult expected = fuzz::referenceIntegerToken(token);
  auto report = [&] {
    return "integer token \"" + fuzz::printable(token) + "\": library " + nameOf(verdictOf(error)) +
           " " + std::to_string(value) + ", reference " + nameOf(expected.verdict) + " " +
           std::to_string(expected.value);
  };
  expect(verdictOf(error) == expected.verdict, report);
  if (expected.verdict == fuzz::TokenVerdict::value) {
    expect(value == expected.value, report);
  } else {
    expect(value == INTEGER_SENTINEL, report);
  }
}

void checkRealToken(const std::string& token) {
  const TokenCopy copy = copyOf(token);
  const char* first = copy.bytes.get();
  const char* last = first + copy.size;
  double value = sentinelReal();
  const ConversionError error = recio::detail::convertReal(first, last, value);
  const fuzz::RealTokenResult expected = fuzz::referenceRealToken(token);
  auto report = [&] {
    return "real token \"" + fuzz::printable(token) + "\": library " + nameOf(verdictOf(error)) +
           " " + fuzz::hexBits(value) + ", reference " + nameOf(expected.verdict) + " " +
           fuzz::hexBits(expected.value) + (expected.valueOpen ? " (value open)" : "");
  };
  const fuzz::TokenVerdict verdict = verdictOf(error);
  if (expected.valueOpen) {
    // Over 255 significant digits: only the form is fixed.
    expect((verdict == fuzz::TokenVerdict::badForm) ==
               (expected.verdict == fuzz::TokenVerdict::badForm),
           report);
  } else {
    expect(verdict == expected.verdict, report);
    if (verdict == fuzz::TokenVerdict::value) {
      expect(fuzz::bitsOf(value) == fuzz::bitsOf(expected.value), report);
    }
  }
  if (verdict != fuzz::TokenVerdict::value) {
    expect(fuzz::bitsOf(value) == REAL_SENTINEL_BITS, report);
  } else {
    expect(value == 0.0 || std::isnormal(value), report);
  }

  // The scan alone: the form, the sign, and the decimal it keeps.
  const recio::detail::DecimalNumber scanned = recio::detail::scanDecimal(first, last);
  auto scanReport = [&] {
    return report() + "; scanned " + (scanned.negative ? "-" : "+") +
           std::to_string(scanned.mantissa) + "E" + std::to_string(scanned.exponent) +
           ", reference " + std::to_string(expected.keptDigits) + "E" +
           std::to_string(expected.keptExponent);
  };
  expect((scanned.error == ConversionError::badForm) ==
             (expected.verdict == fuzz::TokenVerdict::badForm),
         scanReport);
  expect(scanned.error != ConversionError::outOfRange, scanReport);
  if (scanned.error == ConversionError::none && !expected.valueOpen) {
    expect(scanned.negative == expected.negative, scanReport);
    std::uint64_t digits = scanned.mantissa;
    std::int64_t exponent = scanned.exponent;
    std::uint64_t expectedDigits = expected.keptDigits;
    std::int64_t expectedExponent = expected.keptExponent;
    normalize(digits, exponent);
    normalize(expectedDigits, expectedExponent);
    expect(digits == expectedDigits && (digits == 0 || exponent == expectedExponent), scanReport);
  }
}

void checkScannedDecimal(fuzz::ByteSource& source) {
  const std::uint8_t flags = fuzz::takeByte(source);
  recio::detail::DecimalNumber number{};
  number.negative = (flags & 1) != 0;
  number.mantissa = fuzz::takeUnsigned(source, 8) % NINETEEN_DIGITS;
  if ((flags & 2) != 0) number.mantissa %= std::uint64_t{1} << (fuzz::takeByte(source) % 64);
  const auto raw = static_cast<std::int16_t>(fuzz::takeUnsigned(source, 2));
  // Mostly around the double range, sometimes anywhere.
  number.exponent =
      (flags & 4) != 0 ? static_cast<std::int64_t>(fuzz::takeUnsigned(source, 8)) : raw % 420;
  number.error = ConversionError::none;
  double value = sentinelReal();
  const ConversionError error = recio::detail::decimalToDouble(number, value);
  const fuzz::RealTokenResult expected =
      fuzz::referenceRoundDecimal(number.negative, number.mantissa, number.exponent);
  auto report = [&] {
    return std::string("decimal ") + (number.negative ? "-" : "+") +
           std::to_string(number.mantissa) + "E" + std::to_string(number.exponent) + ": library " +
           nameOf(verdictOf(error)) + " " + fuzz::hexBits(value) + ", reference " +
           nameOf(expected.verdict) + " " + fuzz::hexBits(expected.value);
  };
  expect(verdictOf(error) == expected.verdict, report);
  if (expected.verdict == fuzz::TokenVerdict::value) {
    expect(fuzz::bitsOf(value) == fuzz::bitsOf(expected.value), report);
  } else {
    expect(fuzz::bitsOf(value) == REAL_SENTINEL_BITS, report);
  }
}

// A token whose decimal lies at, or a few units of its 19th digit from, the
// midpoint between a double and the next one up.
std::string midpointToken(fuzz::ByteSource& source) {
  const std::uint64_t bits = fuzz::takeUnsigned(source, 8);
  const std::uint8_t shape = fuzz::takeByte(source);
  const std::uint8_t placement = fuzz::takeByte(source);
  const std::uint8_t letter = fuzz::takeByte(source);
  // m * 2^e with 53 bits of m: a normal double, or, with the exponent codes
  // of zero and infinity, the binade below the normals and the one above
  // the largest double, where the range limits lie. Often near those limits.
  std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if ((shape & 0xC0) == 0x40) biased = biased & 3;
  if ((shape & 0xC0) == 0x80) biased = 0x7FF - (biased & 3);
  // The midpoint (2m + 1) * 2^(e - 1) as exact decimal digits * 10^pointExponent.
  const int e = biased - 1075;
  fuzz::BigNatural midpoint = fuzz::bigFromUnsigned(2 * significand + 1);
  long pointExponent = 0;
  if (e - 1 >= 0) {
    fuzz::shiftLeft(midpoint, e - 1);
  } else {
    fuzz::multiplyByPower(midpoint, 5, 1 - e);
    pointExponent = e - 1;
  }
  std::string digits = fuzz::decimalText(midpoint);
  // Keep 19 digits (or fewer), then move the last kept one by -2 .. +2.
  const std::size_t keep = std::min<std::size_t>(digits.size(), 10 + (shape & 15) % 10);
  pointExponent += static_cast<long>(digits.size() - keep);
  digits.resize(keep);
  static const int STEPS[] = {-1, 0, 1, -2};
  int step = STEPS[(shape >> 4) & 3];
  for (; step > 0; --step) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
    } else {
      ++digits[i - 1];
    }
  }
  for (; step < 0; ++step) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '0') digits[--i] = '9';
    if (i == 0) break;
    --digits[i - 1];
  }
  // Digits past the 19th only move the point; add a few that must not count.
  const int extra = placement & 7;
  for (int i = 0; i < extra; ++i) digits += static_cast<char>('0' + (placement + i * 7) % 10);
  pointExponent -= extra;
  // Place the point somewhere inside or around the digits.
  const int pointAt = static_cast<int>(placement >> 3) % static_cast<int>(digits.size() + 1);
  std::string token = (letter & 0x80) != 0 ? "-" : "";
  token += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
           digits.substr(static_cast<std::size_t>(pointAt));
  const long exponent = pointExponent + static_cast<long>(digits.size()) - pointAt;
  static const char* const MARKS[] = {"E", "e", "D", "d", "Q", "q", ""};
  const char* mark = MARKS[letter % 7];
  token += mark;
  if (exponent >= 0 && (*mark == '\0' || (letter & 0x40) != 0)) token += "+";
  token += std::to_string(exponent);
  return token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::ByteSource source{data, size};
  switch (fuzz::takeByte(source) % 4) {
    case 0:
    case 1: {
      const std::string token = fuzz::restOf(source);
      checkIntegerToken(token);
      checkRealToken(token);
      break;
    }
    case 2:
      checkScannedDecimal(source);
      break;
    default: {
      const std::string token = midpointToken(source);
      checkRealToken(token);
      checkIntegerToken(token);
      break;
    }
  }
  return 0;
}
