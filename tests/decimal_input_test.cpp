// Number token conversion: the integer and real forms, the exact rounding
// of reals, and the power-of-five table, checked against the exact
// reference that the fuzz targets use too; and the eight-byte tests that
// the scans use, against their one-byte definitions.
#include "decimal_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "big_natural.hpp"
#include "byte_lanes.hpp"
#include "power_tables.hpp"
#include "reference_numbers.hpp"

namespace {

using recio::detail::ConversionError;

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// ---------------------------------------------------------------------------
// The exact reference shared with the fuzz targets (fuzz/reference_numbers).

// The decimal value of a token: the first 19 significant digits, the rest
// as zeros.
struct ReferenceDecimal {
  std::uint64_t digits;  // the significant digits kept
  long exponent;         // value = digits * 10^exponent
};

ReferenceDecimal referenceOf(const std::string& significand, long pointExponent) {
  // significand: digits, leading zeros allowed; value = significand * 10^pointExponent.
  std::size_t start = significand.find_first_not_of('0');
  if (start == std::string::npos) return {0, 0};
  std::string kept = significand.substr(start);
  long dropped = 0;
  if (kept.size() > 19) {
    dropped = static_cast<long>(kept.size() - 19);
    kept.resize(19);
  }
  return {std::stoull(kept), pointExponent + dropped};
}

// Checks the conversion against the decimal rounded to 53 bits with ties
// to even, out of range above the largest double or below 2^-1022.
void expectCorrectlyRounded(const std::string& token, const ReferenceDecimal& reference,
                            bool negative, ConversionError error, double value) {
  SCOPED_TRACE(token);
  const fuzz::RealTokenResult expected =
      fuzz::referenceRoundDecimal(negative, reference.digits, reference.exponent);
  if (expected.verdict == fuzz::TokenVerdict::outOfRange) {
    EXPECT_EQ(error, ConversionError::outOfRange);
    return;
  }
  ASSERT_EQ(error, ConversionError::none);
  EXPECT_EQ(bitsOf(value), bitsOf(expected.value));
}

// ---------------------------------------------------------------------------
// Integers.

struct IntegerCase {
  const char* token;
  ConversionError error;
  std::int32_t value;
};

TEST(ConvertInteger, FormsOverflowAndPrecedence) {
  const IntegerCase cases[] = {
      {"12", ConversionError::none, 12},
      {"+12", ConversionError::none, 12},
      {"007", ConversionError::none, 7},
      {"-0", ConversionError::none, 0},
      {"-12", ConversionError::none, -12},
      {"2147483647", ConversionError::none, 2147483647},
      {"-2147483648", ConversionError::none, INT32_MIN},
      {"0000000000002147483647", ConversionError::none, 2147483647},
      {"2147483648", ConversionError::outOfRange, 0},
      {"-2147483649", ConversionError::outOfRange, 0},
      {"99999999999999999999", ConversionError::outOfRange, 0},
      {"12345678901x", ConversionError::badForm, 0},
      {"99999999999999999999.", ConversionError::badForm, 0},
      {"12.0", ConversionError::badForm, 0},
      {"1E2", ConversionError::badForm, 0},
      {"12a", ConversionError::badForm, 0},
      {"+", ConversionError::badForm, 0},
      {"-", ConversionError::badForm, 0},
      {"", ConversionError::badForm, 0},
      {"+-1", ConversionError::badForm, 0},
      {".5", ConversionError::badForm, 0},
      {"1 2", ConversionError::badForm, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    std::int32_t value = -77;
    EXPECT_EQ(recio::detail::convertInteger(c.token, c.token + std::strlen(c.token), value),
              c.error);
    EXPECT_EQ(value, c.error == ConversionError::none ? c.value : -77);
  }
}

// ---------------------------------------------------------------------------
// Reals: forms and values.

struct RealCase {
  std::string token;
  ConversionError error;
  double value;
};

void checkRealCases(const std::vector<RealCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    double value = 42.0;
    ConversionError error =
        recio::detail::convertReal(c.token.data(), c.token.data() + c.token.size(), value);
    EXPECT_EQ(error, c.error);
    // Bits, not values: minus zero and the last bit count.
    EXPECT_EQ(bitsOf(value), bitsOf(c.error == ConversionError::none ? c.value : 42.0))
        << "got " << value;
  }
}

constexpr auto OK = ConversionError::none;
constexpr auto BAD = ConversionError::badForm;
constexpr auto RANGE = ConversionError::outOfRange;

TEST(ConvertReal, FormsOfTheToken) {
  checkRealCases({
      {"1.5", OK, 1.5},
      {"1", OK, 1.0},
      {".5", OK, 0.5},
      {"5.", OK, 5.0},
      {"12", OK, 12.0},
      {"+7.25", OK, 7.25},
      {"1.5E2", OK, 150.0},
      {"1.5e2", OK, 150.0},
      {"1.5D2", OK, 150.0},
      {"1.5d2", OK, 150.0},
      {"1.5Q2", OK, 150.0},
      {"1.5q2", OK, 150.0},
      {"1.5E+2", OK, 150.0},
      {"1.5+2", OK, 150.0},
      {"1.5-2", OK, 0.015},
      {"1-3", OK, 0.001},
      {"-.5E-3", OK, -0.0005},
      {"5.E2", OK, 500.0},
      {".5D-0", OK, 0.5},
      {"1E0000000000000000002", OK, 100.0},
      {".", BAD, 0},
      {"+", BAD, 0},
      {"-", BAD, 0},
      {"", BAD, 0},
      {"-.E5", BAD, 0},
      {"E5", BAD, 0},
      {"1E", BAD, 0},
      {"1.5E+", BAD, 0},
      {"1.5+", BAD, 0},
      {"1.5E+-2", BAD, 0},
      {"1.5.2", BAD, 0},
      {"1.5E2.0", BAD, 0},
      {"0x10", BAD, 0},
      {"1.5F2", BAD, 0},
      {"1.5E2x", BAD, 0},
      {"1E99999999999", BAD, 0},
      {"1E2147483648", BAD, 0},
      {"1E-2147483649", BAD, 0},
      {"0E99999999999", BAD, 0},  // the form is checked before the zero
      {"inf", BAD, 0},
      {"nan", BAD, 0},
      {std::string("1\0", 2), BAD, 0},
  });
}

TEST(ConvertReal, RangeAndZeros) {
  checkRealCases({
      {"1.7E308", OK, 1.7E308},
      {"3E-308", OK, 3E-308},
      {"1.8E308", RANGE, 0},
      {"1E309", RANGE, 0},
      {"-1E309", RANGE, 0},
      {"1E-308", RANGE, 0},  // would be subnormal
      {"1E-400", RANGE, 0},
      {"4.9E-324", RANGE, 0},
      {"1E2147483647", RANGE, 0},
      {"1E-2147483648", RANGE, 0},
      {"0E5000", OK, 0.0},
      {"0.000", OK, 0.0},
      {"-0", OK, -0.0},
      {"-0.0E5", OK, -0.0},
      {"+0E-2147483648", OK, 0.0},
      {"-000.000D2147483647", OK, -0.0},
  });
}

TEST(ConvertReal, RoundsCorrectlyAtTheEdges) {
  checkRealCases({
      // Halfway between two doubles: ties go to the even mantissa.
      {"9007199254740993", OK, 9007199254740992.0},
      {"9007199254740995", OK, 9007199254740996.0},
      {"4503599627370496.5", OK, 4503599627370496.0},
      {"4503599627370497.5", OK, 4503599627370498.0},
      {"18014398509481986", OK, 18014398509481984.0},
      {"18014398509481990", OK, 18014398509481992.0},
      {"0.5000000000000000555111512312578270211815834045410156250", OK, 0.5},
      // Just off halfway.
      {"9007199254740993.001", OK, 9007199254740994.0},
      {"4503599627370496.501", OK, 4503599627370497.0},
      {"4503599627370496.500000001", OK, 4503599627370496.0},  // truncated to the tie
      // Only the first 19 significant digits count, no rounding of the rest.
      {"9007199254740993.0001", OK, 9007199254740992.0},
      {"9007199254740993.0000000000000000000001E-10", OK, 9007199254740993E-10},
      {"1.234567890123456789012345", OK, 1.234567890123456789},
      {"1234567890123456789012", OK, 1234567890123456789000.0},
      {"0.0001234567890123456789999", OK, 0.0001234567890123456789},
      {"12345678901234567899999E-3", OK, 12345678901234567890.0},
      // 17 and 25 significant digits.
      {"3.1415926535897932", OK, 3.1415926535897932},
      {"2.7182818284590452353602875", OK, 2.718281828459045235},
      {"123456789012345678901234.5E-5", OK, 1234567890123456789.0},
      // Near the largest double.
      {"1.7976931348623157E308", OK, DBL_MAX},
      {"1.7976931348623158E308", OK, DBL_MAX},
      {"1.797693134862315807E308", OK, DBL_MAX},
      {"-1.797693134862315807E308", OK, -DBL_MAX},
      {"1.797693134862315808E308", RANGE, 0},
      {"1.7976931348623159E308", RANGE, 0},
      // Near 2^-1022: what rounds up to it in 53 bits is kept.
      {"2.2250738585072014E-308", OK, 0x1p-1022},
      {"2.2250738585072013E-308", OK, 0x1p-1022},
      {"2.225073858507201260E-308", OK, 0x1p-1022},
      {"2.225073858507201259E-308", RANGE, 0},
      {"2.2250738585072011E-308", RANGE, 0},
      {"-2.2250738585072012E-308", RANGE, 0},
      {"2.2250738585072019E-308", OK, 0x1.0000000000001p-1022},
      // Exponent sums that do not fit 32 bits.
      {"0.0000000001E2147483647", RANGE, 0},
      {"10000000000E-2147483648", RANGE, 0},
      {"123456789012345678901234567890E2147483630", RANGE, 0},
  });
}

TEST(ConvertReal, LongMantissasKeepTheirPoint) {
  std::string zeros(400, '0');
  std::string nines(300, '9');
  checkRealCases({
      {"0." + zeros + "1E401", OK, 1.0},
      {"1" + zeros + "E-400", OK, 1.0},
      {zeros + "25" + ".5", OK, 25.5},
      {"1" + nines + "E-300", OK, 1.999999999999999999},
      {"0." + zeros + nines + "E400", OK, 0.9999999999999999999},
      {"1" + zeros + "E-92", OK, 1E308},
      {"1" + zeros + "E-91", RANGE, 0},
  });
}

// The conversion against the reference over random tokens of every shape.
TEST(ConvertReal, AgreesWithExactReferenceOnRandomTokens) {
  std::mt19937_64 random(20240611);
  const char* exponentMarks[] = {"E", "e", "D", "d", "Q", "q", ""};
  for (int round = 0; round < 60000; ++round) {
    int length = 1 + static_cast<int>(random() % 26);
    std::string digits;
    int leadingZeros = random() % 4 == 0 ? static_cast<int>(random() % 5) : 0;
    digits.append(static_cast<std::size_t>(leadingZeros), '0');
    for (int i = 0; i < length; ++i) digits.push_back(static_cast<char>('0' + random() % 10));
    if (random() % 3 == 0) digits.append(random() % 6, '0');
    auto pointAt = static_cast<long>(random() % (digits.size() + 1));
    long exponent = static_cast<long>(random() % 700) - 350;
    bool negative = random() % 2 == 0;

    std::string token = negative ? "-" : (random() % 2 == 0 ? "+" : "");
    token += digits.substr(0, static_cast<std::size_t>(pointAt));
    if (pointAt < static_cast<long>(digits.size()) || random() % 2 == 0) token += ".";
    token += digits.substr(static_cast<std::size_t>(pointAt));
    const char* mark = exponentMarks[random() % 7];
    token += mark;
    if (exponent >= 0 && (*mark == '\0' || random() % 2 == 0)) token += "+";
    token += std::to_string(exponent);

    long fractionDigits = static_cast<long>(digits.size()) - pointAt;
    ReferenceDecimal reference = referenceOf(digits, exponent - fractionDigits);
    double value = 0;
    ConversionError error =
        recio::detail::convertReal(token.data(), token.data() + token.size(), value);
    expectCorrectlyRounded(token, reference, negative, error, value);

    // With at most 19 significant digits the library's strtod rounds the same
    // decimal, correctly too, wherever its result is a normal double.
    std::size_t significant =
        digits.size() - std::min(digits.size(), digits.find_first_not_of('0'));
    if (significant <= 19 && error == ConversionError::none && *mark != '\0') {
      std::string plain = token;
      plain[plain.find(mark)] = 'e';
      double libraryValue = std::strtod(plain.c_str(), nullptr);
      if (std::isnormal(libraryValue) || libraryValue == 0.0) {
        EXPECT_EQ(bitsOf(value), bitsOf(libraryValue)) << token;
      }
    }
    if (HasFailure()) break;
  }
}

// Decimals placed at, just below and just above the midpoints between
// neighbouring doubles: the cases where the rounding is hardest to decide.
TEST(ConvertReal, AgreesWithExactReferenceNearMidpoints) {
  std::mt19937_64 random(977);
  for (int round = 0; round < 20000; ++round) {
    std::uint64_t m = (std::uint64_t{1} << 52) | (random() & ((std::uint64_t{1} << 52) - 1));
    // Binary exponents over the whole normal range, and often where the
    // midpoints have few enough digits to be written exactly.
    long b = random() % 2 == 0 ? static_cast<long>(random() % 2046) - 1074
                               : static_cast<long>(random() % 8) - 4;
    // The midpoint (2m + 1) * 2^(b - 1) as exact decimal digits * 10^e.
    fuzz::BigNatural midpoint = fuzz::bigFromUnsigned(2 * m + 1);
    long e = 0;
    if (b - 1 >= 0) {
      fuzz::shiftLeft(midpoint, static_cast<int>(b - 1));
    } else {
      fuzz::multiplyByPower(midpoint, 5, 1 - b);
      e = b - 1;
    }
    std::string exact = fuzz::decimalText(midpoint);
    std::string kept = exact.substr(0, std::min<std::size_t>(exact.size(), 19));
    long keptExponent = e + static_cast<long>(exact.size() - kept.size());

    // The kept digits, and one unit of their last place more and less.
    std::string more = kept;
    std::size_t i = more.size();
    while (i > 0 && more[i - 1] == '9') more[--i] = '0';
    if (i == 0) {
      more.insert(0, 1, '1');
    } else {
      ++more[i - 1];
    }
    std::string less = kept;
    i = less.size();
    while (less[i - 1] == '0') less[--i] = '9';
    --less[i - 1];
    for (const std::string& candidate : {kept, more, less}) {
      std::string token = candidate + "E" + std::to_string(keptExponent);
      double value = 0;
      ConversionError error =
          recio::detail::convertReal(token.data(), token.data() + token.size(), value);
      expectCorrectlyRounded(token, referenceOf(candidate, keptExponent), false, error, value);
    }
    if (HasFailure()) break;
  }
}

// ---------------------------------------------------------------------------
// The truncated powers of five: each entry t must satisfy
// t <= 5^q * 2^(127 - floor(log2(5^q))) < t + 1, with 2^127 <= t < 2^128.

// high * 2^64 + low as a big natural.
fuzz::BigNatural bigOf128(std::uint64_t high, std::uint64_t low) {
  fuzz::BigNatural big = fuzz::bigFromUnsigned(high);
  fuzz::shiftLeft(big, 32);
  fuzz::addSmall(big, static_cast<std::uint32_t>(low >> 32));
  fuzz::shiftLeft(big, 32);
  fuzz::addSmall(big, static_cast<std::uint32_t>(low));
  return big;
}

TEST(PowerOfFiveTable, MatchesExactPowers) {
  using fuzz::compare;
  using fuzz::multiplyByPower;
  using fuzz::shiftLeft;
  for (int q = recio::detail::POWER_OF_FIVE_MIN; q <= recio::detail::POWER_OF_FIVE_MAX; ++q) {
    SCOPED_TRACE(q);
    recio::detail::PowerOfFive entry = recio::detail::truncatedPowerOfFive(q);
    ASSERT_NE(entry.high >> 63, 0u);
    fuzz::BigNatural t = bigOf128(entry.high, entry.low);
    fuzz::BigNatural tPlusOne = t;
    fuzz::addSmall(tPlusOne, 1);
    int scale = 127 - recio::detail::floorLog2PowerOfFive(q);
    fuzz::BigNatural power = fuzz::bigFromUnsigned(1);
    if (q >= 0) {
      // t * 2^-scale <= 5^q < (t + 1) * 2^-scale, equal up to 5^55
      multiplyByPower(power, 5, q);
      if (scale >= 0) {
        shiftLeft(power, scale);
        EXPECT_EQ(compare(t, power), 0);
      } else {
        shiftLeft(t, -scale);
        shiftLeft(tPlusOne, -scale);
        EXPECT_LE(compare(t, power), 0);
        EXPECT_GT(compare(tPlusOne, power), 0);
        if (q <= recio::detail::EXACT_POWER_OF_FIVE_MAX) {
          EXPECT_EQ(compare(t, power), 0);
        }
      }
    } else {
      // t * 5^-q <= 2^scale < (t + 1) * 5^-q
      shiftLeft(power, scale);
      multiplyByPower(t, 5, -q);
      multiplyByPower(tPlusOne, 5, -q);
      EXPECT_LE(compare(t, power), 0);
      EXPECT_GT(compare(tPlusOne, power), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// The eight-bytes-at-a-time tests against their one-byte definitions: every
// byte value in every lane among digits, and random words.
TEST(ByteLanes, AgreeWithTheirBytewiseDefinitions) {
  using namespace recio::detail;
  auto firstBelow = [](const char* bytes, unsigned n) {
    for (int i = 0; i < 8; ++i) {
      if (static_cast<unsigned char>(bytes[i]) < n) return i;
    }
    return 8;
  };
  auto check = [&](const char* bytes) {
    std::uint64_t word = loadLanes(bytes);
    for (unsigned n : {0x1Bu, 0x30u, 0x80u}) {
      std::uint64_t marks = lanesBelow(word, n);
      int expected = firstBelow(bytes, n);
      ASSERT_EQ(marks == 0 ? 8 : firstMarkedLane(marks), expected) << std::hex << word << " " << n;
    }
    bool digits = std::all_of(bytes, bytes + 8, [](char c) { return c >= '0' && c <= '9'; });
    ASSERT_EQ(allDigits(word), digits) << std::string(bytes, 8);
    if (digits) {
      ASSERT_EQ(eightDigitsValue(word), std::stoul(std::string(bytes, 8)));
    }
  };
  char bytes[8];
  for (int lane = 0; lane < 8; ++lane) {
    for (int byte = 0; byte < 256; ++byte) {
      std::memcpy(bytes, "90817263", 8);
      bytes[lane] = static_cast<char>(byte);
      check(bytes);
    }
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    for (char& c : bytes) {
      // Mostly digits, so that all-digit words and late first marks occur.
      c = random() % 4 != 0 ? static_cast<char>('0' + random() % 10) : static_cast<char>(random());
    }
    check(bytes);
  }
}

}  // namespace
