// The Iw.m, Fw.d and Dw.d renderers and the decimal expansion behind them.

#include "recio/fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decimal_expansion.hpp"
#include "reference_numbers.hpp"

namespace {

using recio::renderExponentField;
using recio::renderFixedField;
using recio::renderIntegerField;
using recio::detail::DecimalExpansion;
using recio::detail::expandDecimal;

constexpr double INF = std::numeric_limits<double>::infinity();
const double NEGATIVE_NAN = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
const double POSITIVE_NAN = std::copysign(std::numeric_limits<double>::quiet_NaN(), 1.0);

// Renders into a buffer with guard bytes after the field, and checks that the
// renderer wrote exactly w characters and nothing past them.
template <typename Render, typename Value>
std::string renderField(Render render, Value value, unsigned w, unsigned d) {
  constexpr char GUARD = '#';
  constexpr unsigned GUARD_LENGTH = 16;
  std::vector<char> buffer(w + GUARD_LENGTH, GUARD);
  render(buffer.data(), value, w, d);
  for (unsigned i = w; i < w + GUARD_LENGTH; ++i) {
    EXPECT_EQ(buffer[i], GUARD) << "wrote past the field of width " << w;
  }
  return std::string(buffer.data(), w);
}

std::string field(int blanks, const std::string& rest) { return std::string(blanks, ' ') + rest; }

// ---------------------------------------------------------------------------
// Integer fields.

struct IntegerCase {
  unsigned w;
  unsigned m;
  std::int32_t value;
  std::string expected;
};

TEST(IntegerField, RendersTheTable) {
  const IntegerCase cases[] = {
      {3, 1, 6, field(2, "6")},
      {3, 1, 94, field(1, "94")},
      {3, 1, 0, field(2, "0")},
      {3, 1, -5, field(1, "-5")},
      {3, 1, -99, field(0, "-99")},
      {3, 1, -100, "***"},
      {3, 1, 1000, "***"},
      {5, 1, -2147483648, "*****"},
      {11, 1, -2147483648, field(0, "-2147483648")},
      {10, 1, 2147483647, field(0, "2147483647")},
      // Minimum digits: zeros in front, the sign before them.
      {5, 3, 7, field(2, "007")},
      {5, 3, -7, field(1, "-007")},
      {5, 3, 12345, "12345"},
      {4, 4, -7, "****"},  // no room for the sign
      {4, 0, 0, field(4, "")},
      {4, 0, 3, field(3, "3")},
      {4, 2, 0, field(2, "00")},
      {0, 1, 5, ""},
      {0, 0, 0, ""},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(renderField(renderIntegerField, c.value, c.w, c.m), c.expected)
        << "I" << c.w << "." << c.m << " of " << c.value;
  }
}

// ---------------------------------------------------------------------------
// Fixed and exponent fields: the tables.

struct RealCase {
  unsigned w;
  unsigned d;
  double value;
  std::string expected;
};

TEST(FixedField, RendersTheTable) {
  const RealCase cases[] = {
      {10, 5, 0.5, field(3, "0.50000")},
      {10, 5, -0.5, field(2, "-0.50000")},
      {10, 5, 1234.5, field(0, "1234.50000")},
      {10, 5, -999.5, field(0, "-999.50000")},
      {10, 5, 0.0, field(3, "0.00000")},
      {10, 5, -0.0, field(3, "0.00000")},
      {10, 5, 0.015625, field(3, "0.01563")},
      {10, 5, -0.015625, field(2, "-0.01563")},
      {10, 5, 0.999999, field(3, "1.00000")},
      {10, 5, -0.000004, field(3, "0.00000")},
      {10, 5, -0.00000762939453125, field(2, "-0.00001")},
      {10, 5, 10000.0, "**********"},
      {10, 5, -1000.0, "**********"},
      {10, 5, INF, field(7, "inf")},
      {10, 5, -INF, field(6, "-inf")},
      {10, 5, NEGATIVE_NAN, field(6, "-nan")},
      {10, 5, POSITIVE_NAN, field(7, "nan")},
      {7, 5, -0.5, field(0, "-.50000")},
      {6, 5, -0.5, "******"},
      // The edges of F10.5.
      {10, 5, 9999.999994, "9999.99999"},
      {10, 5, 9999.999995, "**********"},  // rounds up to 10000.00000
      {10, 5, -999.999994, "-999.99999"},
      {10, 5, -999.999995, "**********"},
      // No places after the point: the point stays.
      {5, 0, 2.5, field(3, "3.")},
      {5, 0, 0.5, field(3, "1.")},
      {5, 0, 0.4999, field(3, "0.")},
      {5, 0, -0.4999, field(3, "0.")},
      {2, 0, 0.25, field(0, "0.")},
      {1, 0, 0.25, "."},
      // Text of exactly w characters, and the zero that goes only when needed.
      {6, 5, 0.0, field(0, ".00000")},
      {7, 5, 0.0, field(0, "0.00000")},
      {6, 5, 0.5, field(0, ".50000")},
      // Twenty significant digits at most; the places after them are zeros.
      {30, 25, 0.1, field(3, "0.1000000000000000055500000")},
      {30, 2, 123456789012345678901234.0, field(3, "123456789012345685800000.00")},
      {40, 30, 1.0 / 3.0, field(8, "0.333333333333333314830000000000")},
      // Narrow, zero and infinite fields.
      {2, 5, 1.0, "**"},
      {0, 5, 1.0, ""},
      {2, 5, -INF, "**"},
      {3, 5, NEGATIVE_NAN, "***"},
      {4, 5, NEGATIVE_NAN, "-nan"},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(renderField(renderFixedField, c.value, c.w, c.d), c.expected)
        << "F" << c.w << "." << c.d << " of " << c.value;
  }
}

TEST(ExponentField, RendersTheTable) {
  const RealCase cases[] = {
      {20, 10, 1.0, field(4, "0.1000000000D+01")},
      {20, 10, -1.0, field(3, "-0.1000000000D+01")},
      {20, 10, 0.05, field(4, "0.5000000000D-01")},
      {20, 10, 123456789.0, field(4, "0.1234567890D+09")},
      {20, 10, 0.0, field(4, "0.0000000000D+00")},
      {20, 10, -0.0, field(4, "0.0000000000D+00")},
      {20, 10, 3.0517578125E-05, field(4, "0.3051757813D-04")},
      {20, 10, 9.99999999996, field(4, "0.1000000000D+02")},
      {20, 10, 1.0000000001E-100, field(4, "0.1000000000D-99")},
      {20, 10, 1E-100, field(4, "0.1000000000-099")},
      {20, 10, 1E-200, field(4, "0.1000000000-199")},
      {20, 10, 1E+99, field(4, "0.1000000000+100")},
      {20, 10, -1E+150, field(3, "-0.1000000000+151")},
      {20, 10, 9.99999999996E+98, "********************"},
      {20, 10, INF, field(17, "inf")},
      {20, 10, -INF, field(16, "-inf")},
      {20, 10, NEGATIVE_NAN, field(16, "-nan")},
      // The neighbours of the bounds of the letter form.
      {20, 10, std::nextafter(1E-100, 1.0), field(4, "0.1000000000D-99")},
      {20, 10, std::nextafter(1E-100, 0.0), field(4, "0.1000000000-099")},
      {20, 10, std::nextafter(1E+99, 0.0), "********************"},
      {20, 10, 9.9999999994E+98, field(4, "0.9999999999D+99")},
      {20, 10, -9.9999999994E+98, field(3, "-0.9999999999D+99")},
      // The whole range of exponents.
      {20, 10, std::numeric_limits<double>::max(), field(4, "0.1797693135+309")},
      {20, 10, std::numeric_limits<double>::denorm_min(), field(4, "0.4940656458-323")},
      {20, 10, -std::numeric_limits<double>::min(), field(3, "-0.2225073859-307")},
      // No mantissa digits: asterisks whatever the value.
      {10, 0, 1.0, "**********"},
      {10, 0, 0.0, "**********"},
      {10, 0, INF, "**********"},
      // Text one too long loses its leading zero; two too long does not fit.
      {15, 10, 1.0, ".1000000000D+01"},
      {16, 10, -1.0, "-.1000000000D+01"},
      {14, 10, 1.0, "**************"},
      {7, 1, 0.96, field(0, "0.1D+01")},
      {6, 1, 0.96, ".1D+01"},
      // More than twenty digits wanted: zeros after the twentieth.
      {32, 25, 0.1, field(1, "0.1000000000000000055500000D+00")},
      {32, 25, 2.0 / 3.0, field(1, "0.6666666666666666296600000D+00")},
      {3, 1, -INF, "***"},
      {0, 10, 1.0, ""},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(renderField(renderExponentField, c.value, c.w, c.d), c.expected)
        << "D" << c.w << "." << c.d << " of " << c.value;
  }
}

// ---------------------------------------------------------------------------
// The decimal expansion.

struct ExpansionCase {
  double value;
  int wanted;
  bool negative;
  std::string digits;
  int exponent;
};

TEST(DecimalExpansion, RoundsToTheWantedDigits) {
  const ExpansionCase cases[] = {
      // Nothing wanted: zero, without a sign.
      {123.456, -1, false, "0", 0},
      {-7.0, -3, false, "0", 0},
      // No digit wanted: D1 alone decides between zero and one unit above.
      {650.0, 0, false, "1", 3},
      {-650.0, 0, true, "1", 3},
      {-450.0, 0, false, "0", 0},
      {0.005, 0, false, "1", -2},  // 0.005000000000000000104...
      // A half rounds away from zero.
      {2.5, 1, false, "3", 0},
      {-2.5, 1, true, "3", 0},
      {0.125, 2, false, "13", -1},
      // Only D(N+1) decides: the largest double below 0.5.
      {0.49999999999999994, 1, false, "5", -1},
      {0.49999999999999994, 0, false, "0", 0},
      {0.49999999999999994, 17, false, "49999999999999994", -1},
      {0.49999999999999994, 16, false, "4999999999999999", -1},
      // A carry through nines moves the exponent.
      {99.5, 2, false, "10", 2},
      {0.99951171875, 3, false, "100", 0},
      {-9999999.5, 7, true, "1000000", 7},
      {99.5, 3, false, "995", 1},
      // At most twenty digits.
      {0.1, 25, false, "10000000000000000555", -1},
      {0.1, 20, false, "10000000000000000555", -1},
      {0.1, 19, false, "1000000000000000056", -1},
      {std::numeric_limits<double>::max(), 21, false, "17976931348623157081", 308},
      {std::numeric_limits<double>::denorm_min(), 30, false, "49406564584124654418", -324},
      {99999999999999999999.0, 20, false, "10000000000000000000", 20},  // 1e20 exactly
      // Zero of either sign.
      {0.0, 5, false, "0", 0},
      {-0.0, 5, false, "0", 0},
  };
  for (const ExpansionCase& c : cases) {
    const DecimalExpansion expansion = expandDecimal(c.value, c.wanted);
    const std::string where = std::to_string(c.value) + " to " + std::to_string(c.wanted);
    EXPECT_EQ(expansion.negative, c.negative) << where;
    EXPECT_EQ(std::string(expansion.digits, static_cast<std::size_t>(expansion.digitCount)),
              c.digits)
        << where;
    EXPECT_EQ(expansion.exponent, c.exponent) << where;
  }
}

// ---------------------------------------------------------------------------
// The exact reference shared with the fuzz targets (fuzz/reference_numbers).

using fuzz::ExactDecimal;
using fuzz::exactDecimalOf;
using fuzz::referenceExponentField;
using fuzz::referenceFixedField;
using fuzz::RoundedDecimal;
using fuzz::roundedExpansion;

// The length of the Fw.d text of a finite value when the field is wide
// enough for it (more than 255 when no field is).
long naturalFixedLength(double value, unsigned d) {
  constexpr unsigned WIDEST = 255;
  const std::string text = referenceFixedField(value, WIDEST, d);
  if (text.find_first_not_of('*') == std::string::npos) return WIDEST + 1;
  return static_cast<long>(WIDEST - text.find_first_not_of(' '));
}

// ---------------------------------------------------------------------------
// Values for the comparison with the reference.

class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t bits() { return random_(); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return between(1, 100) <= percent; }

  double fromBits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double withSign(double value) { return chance(50) ? -value : value; }

  // Any finite double, every bit pattern equally likely.
  double anyFinite() {
    for (;;) {
      const double value = fromBits(bits());
      if (std::isfinite(value)) return value;
    }
  }
  // A double whose binary exponent lies in [low, high].
  double binaryExponentBetween(int low, int high) {
    const auto biased = static_cast<std::uint64_t>(between(low, high) + 1023);
    return fromBits((bits() & 0x800FFFFFFFFFFFFFull) | (biased << 52));
  }
  double subnormal() { return fromBits(bits() & 0x800FFFFFFFFFFFFFull); }
  // k / 2^n with k odd: n decimal places, the last one a 5.
  double exactTie(int& places) {
    places = between(1, 60);
    const int kBits = between(1, 30);
    const auto k = static_cast<double>((bits() >> (64 - kBits)) | 1);
    return withSign(std::ldexp(k, -places));
  }
  // A power of ten, or a few representable steps from one.
  double nearPowerOfTen() {
    double value = std::pow(10.0, between(-323, 308));
    for (int steps = between(-3, 3); steps != 0; steps += steps < 0 ? 1 : -1) {
      value = std::nextafter(value, steps < 0 ? 0.0 : INF);
    }
    return withSign(value);
  }
  double nearLetterFormBound() {
    double value = chance(50) ? 1E-100 : 1E+99;
    for (int steps = between(-40, 40); steps != 0; steps += steps < 0 ? 1 : -1) {
      value = std::nextafter(value, steps < 0 ? 0.0 : INF);
    }
    if (chance(30)) value *= 0.9999999999999;  // just below 1e99 or 1e-100 by more
    return withSign(value);
  }
  // j * 10^k with j of up to six digits: exact for the smaller k.
  double shortDecimal(int& digits) {
    const int j = between(1, 999999);
    digits = static_cast<int>(std::to_string(j).size());
    return withSign(j * std::pow(10.0, between(0, 30)));
  }
  double integer() {
    const auto k = static_cast<double>(bits() >> between(11, 63));
    return withSign(std::ldexp(k, chance(70) ? 0 : between(1, 40)));
  }

 private:
  std::mt19937_64 random_;
};

struct Sample {
  double value;
  ExactDecimal exact;
  // Where the value or the exact value next to it has its last nonzero
  // digit, so that rounding there meets a tie or a run of nines or zeros:
  int boundaryPlaces = -1;  // places after the point for Fw.d, or -1
  int boundaryDigits = -1;  // significant digits for Dw.d and the expansion, or -1
};

std::vector<Sample> makeSamples() {
  ValueSource source(0x5EEDF1E1D5ull);
  std::vector<Sample> samples;
  auto add = [&](double value, int boundaryPlaces = -1, int boundaryDigits = -1) {
    samples.push_back({value, exactDecimalOf(value), boundaryPlaces, boundaryDigits});
  };
  // The value and both its neighbours, with the boundary of the value.
  auto addWithNeighbours = [&](double value, int boundaryPlaces, int boundaryDigits) {
    add(value, boundaryPlaces, boundaryDigits);
    add(std::nextafter(value, INF), boundaryPlaces, boundaryDigits);
    add(std::nextafter(value, -INF), boundaryPlaces, boundaryDigits);
  };
  for (int i = 0; i < 1500; ++i) add(source.anyFinite());
  for (int i = 0; i < 1500; ++i) add(source.binaryExponentBetween(-30, 40));
  for (int i = 0; i < 300; ++i) add(source.binaryExponentBetween(-80, 90));
  for (int i = 0; i < 200; ++i) add(source.subnormal());
  for (int i = 0; i < 200; ++i) add(source.binaryExponentBetween(1000, 1023));
  for (int i = 0; i < 200; ++i) add(source.binaryExponentBetween(-1022, -1000));
  for (int i = 0; i < 400; ++i) add(source.nearPowerOfTen());
  for (int i = 0; i < 300; ++i) add(source.nearLetterFormBound());
  for (int i = 0; i < 400; ++i) add(source.integer());
  for (int i = 0; i < 1500; ++i) {
    int places = 0;
    const double tie = source.exactTie(places);
    const int tieDigits = static_cast<int>(exactDecimalOf(tie).digits.size());
    addWithNeighbours(tie, places - 1, tieDigits - 1);
  }
  for (int i = 0; i < 500; ++i) {
    int digits = 0;
    const double value = source.shortDecimal(digits);
    addWithNeighbours(value, 0, digits);
  }
  return samples;
}

const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = makeSamples();
  return all;
}

TEST(DecimalExpansion, AgreesWithTheExactReference) {
  ValueSource source(11);
  for (const Sample& sample : samples()) {
    const ExactDecimal& exact = sample.exact;
    std::vector<int> counts = {source.between(-2, 25), source.between(1, 12)};
    if (!exact.zero) {
      const int length = static_cast<int>(exact.digits.size());
      counts.push_back(length - 1);  // rounds at the last exact digit
      counts.push_back(length);
    }
    if (sample.boundaryDigits >= 0) {
      counts.push_back(sample.boundaryDigits);
      counts.push_back(sample.boundaryDigits - 1);
    }
    for (const int wanted : counts) {
      const RoundedDecimal expected = roundedExpansion(exact, wanted);
      const DecimalExpansion actual = expandDecimal(sample.value, wanted);
      const std::string where = "value bits " +
                                std::to_string(std::bit_cast<std::uint64_t>(sample.value)) +
                                ", wanted " + std::to_string(wanted);
      ASSERT_EQ(actual.negative, expected.negative) << where;
      ASSERT_EQ(std::string(actual.digits, static_cast<std::size_t>(actual.digitCount)),
                expected.digits)
          << where;
      ASSERT_EQ(actual.exponent, expected.exponent) << where;
    }
  }
}

// The fast ways to the scaled integer (the 64-bit product, the truncated
// power of five with its interval check) against the big-integer way, which
// they fall back to only in rare cases: at every scale an expansion or a
// fixed field asks for.
TEST(ScaledFloor, FastWaysAgreeWithBigIntegers) {
  using recio::detail::Uint128;
  for (const Sample& sample : samples()) {
    const recio::detail::DecodedDouble decoded = recio::detail::decodeDouble(sample.value);
    if (decoded.kind != recio::detail::ValueKind::FINITE) continue;
    const int estimate = recio::detail::estimateDecimalExponent(decoded);
    for (int n = 0; n <= recio::detail::MAX_SIGNIFICANT_DIGITS; ++n) {
      const int q = n - estimate;
      const Uint128 fast = recio::detail::scaledFloor(decoded, q);
      const Uint128 exact = recio::detail::scaledFloorExact(decoded, q);
      ASSERT_TRUE(fast == exact) << "value bits " << std::bit_cast<std::uint64_t>(sample.value)
                                 << ", q " << q;
    }
  }
}

std::string describe(char letter, unsigned w, unsigned d, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%u.%u of %a", letter, w, d, value);
  return text;
}

unsigned clampWidth(long width) { return static_cast<unsigned>(std::clamp(width, 0L, 255L)); }

// Iw.m by its rules: at least m digits (none for zero when m is 0), the
// sign before them, right-justified in w, asterisks when they do not fit.
std::string modelIntegerField(std::int32_t value, unsigned w, unsigned m) {
  std::string text;
  if (value != 0 || m != 0) {
    const std::int64_t wide = value;
    text = std::to_string(wide < 0 ? -wide : wide);
    if (text.size() < m) text.insert(0, m - text.size(), '0');
    if (value < 0) text.insert(0, 1, '-');
  }
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

TEST(IntegerField, EveryWidthAndMinimumAgreesWithTheRules) {
  // Every width up to 40 and every minimum up to past the width, for the
  // values at each digit count's bounds, the extremes and a sample: the
  // runs of blanks and zeros take every length the renderer fills in
  // pieces (none, under 4, under 8, up to 16, more).
  std::vector<std::int32_t> values = {0, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::int32_t>(v));
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  ValueSource source(44);
  for (int i = 0; i < 20; ++i) values.push_back(static_cast<std::int32_t>(source.bits()));
  for (std::int32_t value : values) {
    for (unsigned w = 0; w <= 40; ++w) {
      for (unsigned m = 0; m <= w + 2; ++m) {
        ASSERT_EQ(renderField(renderIntegerField, value, w, m), modelIntegerField(value, w, m))
            << "I" << w << "." << m << " of " << value;
      }
    }
  }
}

TEST(FixedField, AgreesWithTheExactReference) {
  ValueSource source(22);
  for (const Sample& sample : samples()) {
    std::vector<unsigned> placeCounts = {static_cast<unsigned>(source.between(0, 12)),
                                         static_cast<unsigned>(source.between(0, 40))};
    if (sample.boundaryPlaces >= 0)
      placeCounts.push_back(static_cast<unsigned>(sample.boundaryPlaces));
    if (source.chance(5)) placeCounts.push_back(static_cast<unsigned>(source.between(0, 255)));
    for (const unsigned d : placeCounts) {
      const long natural = naturalFixedLength(sample.value, d);
      const unsigned widths[] = {clampWidth(natural + source.between(-2, 3)),
                                 clampWidth(natural - 1),
                                 static_cast<unsigned>(source.between(0, 255))};
      for (const unsigned w : widths) {
        ASSERT_EQ(renderField(renderFixedField, sample.value, w, d),
                  referenceFixedField(sample.value, w, d))
            << describe('F', w, d, sample.value);
      }
    }
  }
}

TEST(ExponentField, AgreesWithTheExactReference) {
  ValueSource source(33);
  for (const Sample& sample : samples()) {
    std::vector<unsigned> digitCounts = {10, static_cast<unsigned>(source.between(0, 25))};
    if (!sample.exact.zero) {  // rounds at the last exact digit
      digitCounts.push_back(static_cast<unsigned>(sample.exact.digits.size() - 1));
    }
    if (sample.boundaryDigits >= 1) {
      digitCounts.push_back(static_cast<unsigned>(sample.boundaryDigits));
      digitCounts.push_back(static_cast<unsigned>(sample.boundaryDigits - 1));
    }
    if (source.chance(5)) digitCounts.push_back(static_cast<unsigned>(source.between(0, 250)));
    for (const unsigned d : digitCounts) {
      const long natural = static_cast<long>(d) + 7;
      const unsigned widths[] = {clampWidth(natural + source.between(-2, 3)),
                                 clampWidth(natural - 1), clampWidth(natural - 2)};
      for (const unsigned w : widths) {
        ASSERT_EQ(renderField(renderExponentField, sample.value, w, d),
                  referenceExponentField(sample.value, w, d))
            << describe('D', w, d, sample.value);
      }
    }
  }
}

}  // namespace
