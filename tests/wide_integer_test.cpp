// The portable 128-bit integer, checked operation by operation against the
// compiler's unsigned __int128 on edge values and on many random operands,
// and by identities that hold on every target.

#include "wide_integer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using recio::detail::PortableUint128;

constexpr std::uint64_t ALL = ~std::uint64_t{0};
constexpr std::uint64_t TOP = std::uint64_t{1} << 63;

std::string hex(PortableUint128 value) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%016llx'%016llx", static_cast<unsigned long long>(value.high),
                static_cast<unsigned long long>(value.low));
  return text;
}

// Values whose 32-bit pieces are each 0, 1, the top bit, all ones or
// random: they stress carries, borrows and the digit estimates of division.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t half() {
    constexpr std::uint32_t PIECES[] = {0, 1, 0x7FFF'FFFF, 0x8000'0000, 0xFFFF'FFFE, 0xFFFF'FFFF};
    auto piece = [&]() -> std::uint64_t {
      const auto pick = random_() % 8;
      return pick < std::size(PIECES) ? PIECES[pick] : static_cast<std::uint32_t>(random_());
    };
    const std::uint64_t high = piece();
    return (high << 32) | piece();
  }

  // A 128-bit value: of random bit length, or built from structured halves.
  PortableUint128 next() {
    if (random_() % 2 == 0) {
      const PortableUint128 full{random_(), random_()};
      return full >> static_cast<int>(random_() % 128);
    }
    return {half(), half()};
  }

  std::uint64_t word() { return random_() % 2 == 0 ? random_() >> (random_() % 64) : half(); }

 private:
  std::mt19937_64 random_;
};

const std::vector<PortableUint128>& edgeValues() {
  static const std::vector<PortableUint128> values = {
      {0, 0},
      {0, 1},
      {0, 2},
      {0, 3},
      {0, 10},
      {0, 0xFFFF'FFFF},
      {0, std::uint64_t{1} << 32},
      {0, TOP - 1},
      {0, TOP},
      {0, TOP + 1},
      {0, ALL - 1},
      {0, ALL},
      {1, 0},
      {1, 1},
      {1, ALL},
      {0xFFFF'FFFF, ALL},
      {TOP, 0},
      {TOP, 1},
      {TOP - 1, ALL},
      {ALL, 0},
      {ALL, ALL - 1},
      {ALL, ALL},
      {0, 10'000'000'000'000'000'000u},
      {0x4b3b4ca85a86c47a, 0x098a224000000000},  // 10^38
  };
  return values;
}

// The operand pairs every binary operation is checked on: all pairs of edge
// values, random pairs, and pairs q * v + r, v with r at both ends of its range.
std::vector<std::pair<PortableUint128, PortableUint128>> operandPairs() {
  std::vector<std::pair<PortableUint128, PortableUint128>> pairs;
  for (const PortableUint128 a : edgeValues()) {
    for (const PortableUint128 b : edgeValues()) pairs.emplace_back(a, b);
  }
  OperandSource source(0x128);
  for (int i = 0; i < 200'000; ++i) pairs.emplace_back(source.next(), source.next());
  for (int i = 0; i < 50'000; ++i) {
    PortableUint128 divisor = source.next();
    if (divisor == 0) divisor = 1;
    const PortableUint128 limit = ~PortableUint128{} / divisor;  // q * v + r must not overflow
    PortableUint128 quotient = source.next();
    if (quotient >= limit) quotient = limit - 1;
    const PortableUint128 remainders[] = {0, 1, divisor - 1, divisor >> 1};
    for (const PortableUint128 remainder : remainders) {
      if (remainder < divisor) pairs.emplace_back(quotient * divisor + remainder, divisor);
    }
  }
  return pairs;
}

// ---------------------------------------------------------------------------
// Identities, on every target.

TEST(PortableUint128, KnownValuesAtCompileTime) {
  constexpr auto powerOfTen = [](int exponent) {
    PortableUint128 power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
  };
  static_assert(powerOfTen(38) == PortableUint128{0x4b3b4ca85a86c47a, 0x098a224000000000});
  static_assert(powerOfTen(38) / powerOfTen(19) == powerOfTen(19));
  static_assert(powerOfTen(38) / powerOfTen(20) == powerOfTen(18));  // a 128-bit divisor
  static_assert(~PortableUint128{} / powerOfTen(19) == PortableUint128{1, 0xd83c94fb6d2ac34a});
  static_assert(~PortableUint128{} % powerOfTen(19) == 0x2ed503946aefffff);
  static_assert((PortableUint128{1} << 127 >> 127) == 1);
  static_assert(PortableUint128{-1} == PortableUint128{ALL, ALL});
  static_assert(static_cast<std::uint32_t>(PortableUint128{5, 0x1'0000'0007}) == 7);
  static_assert(!static_cast<bool>(PortableUint128{}) && static_cast<bool>(PortableUint128{1, 0}));
  static_assert(PortableUint128::multiply(ALL, ALL) == PortableUint128{ALL - 1, 1});
  constexpr auto threeToThe80 = [] {
    PortableUint128 power = 1;
    for (int i = 0; i < 80; ++i) power *= 3;  // wraps modulo 2^128
    return power;
  }();
  static_assert(threeToThe80 == PortableUint128{0x6f32f1ef8b18a2bc, 0x3cea59789c79d441});
  EXPECT_EQ(hex(powerOfTen(38)), "0x4b3b4ca85a86c47a'098a224000000000");
}

TEST(PortableUint128, DivisionAndArithmeticIdentities) {
  int failures = 0;
  for (const auto& [a, b] : operandPairs()) {
    std::string wrong;
    if (b != 0) {
      const PortableUint128 quotient = a / b;
      const PortableUint128 remainder = a % b;
      if (!(remainder < b)) wrong += " remainder not below the divisor;";
      if (quotient * b + remainder != a) wrong += " q * b + r != a;";
      if (b <= a && quotient == 0) wrong += " zero quotient;";
    }
    if ((a + b) - b != a) wrong += " (a + b) - b != a;";
    if (a - b + b != a) wrong += " (a - b) + b != a;";
    if (a * b != b * a) wrong += " a * b != b * a;";
    if (((a & b) | (a ^ b)) != (a | b)) wrong += " (a & b) | (a ^ b) != a | b;";
    if (!wrong.empty()) {
      ADD_FAILURE() << hex(a) << ", " << hex(b) << ":" << wrong;
      if (++failures == 20) return;
    }
  }
}

#if defined(__SIZEOF_INT128__)

// ---------------------------------------------------------------------------
// Against the built-in type.

__extension__ typedef unsigned __int128 Reference;

constexpr PortableUint128 toPortable(Reference value) {
  return {static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value)};
}

// Either choice of recio::detail::Uint128, or the portable type.
template <typename Wide>
constexpr Reference toReference(Wide value) {
  return (Reference{static_cast<std::uint64_t>(value >> 64)} << 64) |
         static_cast<std::uint64_t>(value);
}

std::string hex(Reference value) { return hex(toPortable(value)); }

// The conversions compute with the built-in type unless the build asks for
// the portable one.
#if defined(RECIO_PORTABLE_UINT128)
static_assert(std::is_same_v<recio::detail::Uint128, PortableUint128>);
#else
static_assert(std::is_same_v<recio::detail::Uint128, Reference>);
#endif

// One expression over every operator, evaluated at compile time on both types.
template <typename Wide>
constexpr Wide mixAll(Wide a, Wide b) {
  Wide x = a * b + (a >> 3) - (b << 5);
  x ^= (a / (b | 1)) + (x % ((b >> 70) | 7));
  x |= ~b & (a << 64);
  x -= -a;
  x %= (a | Wide{1} << 100);
  x /= (b >> 100) + 3;
  x <<= 7;
  x >>= 2;
  x &= ~(Wide{1} << 1);
  ++x;
  x++;
  --x;
  x--;
  x += b;
  x *= a | 1;
  return x + Wide{a < b} + Wide{a <= b} + Wide{a > b} + Wide{a >= b} + Wide{a == b} + Wide{a != b} +
         Wide{static_cast<bool>(a)};
}

constexpr Reference REFERENCE_A = (Reference{0x0123456789abcdef} << 64) | 0xfedcba9876543210;
constexpr Reference REFERENCE_B = (Reference{0x8000000000000001} << 64) | 0x00000000ffffffff;
static_assert(toReference(mixAll(toPortable(REFERENCE_A), toPortable(REFERENCE_B))) ==
              mixAll(REFERENCE_A, REFERENCE_B));
static_assert(toReference(mixAll(toPortable(REFERENCE_B), toPortable(REFERENCE_A))) ==
              mixAll(REFERENCE_B, REFERENCE_A));
static_assert(toReference(mixAll(toPortable(~Reference{0}), toPortable(Reference{2}))) ==
              mixAll(~Reference{0}, Reference{2}));

// Which part of the right operand divides, to skip zero divisors.
enum class Divisor : std::uint8_t { NONE, WHOLE, LOW_HALF };

struct BinaryCase {
  const char* name;
  PortableUint128 (*portable)(PortableUint128, PortableUint128);
  Reference (*reference)(Reference, Reference);
  Divisor divisor;
};

const BinaryCase BINARY_CASES[] = {
    {"+", [](PortableUint128 a, PortableUint128 b) { return a + b; },
     [](Reference a, Reference b) { return a + b; }, Divisor::NONE},
    {"-", [](PortableUint128 a, PortableUint128 b) { return a - b; },
     [](Reference a, Reference b) { return a - b; }, Divisor::NONE},
    {"*", [](PortableUint128 a, PortableUint128 b) { return a * b; },
     [](Reference a, Reference b) { return a * b; }, Divisor::NONE},
    {"/", [](PortableUint128 a, PortableUint128 b) { return a / b; },
     [](Reference a, Reference b) { return a / b; }, Divisor::WHOLE},
    {"%", [](PortableUint128 a, PortableUint128 b) { return a % b; },
     [](Reference a, Reference b) { return a % b; }, Divisor::WHOLE},
    {"&", [](PortableUint128 a, PortableUint128 b) { return a & b; },
     [](Reference a, Reference b) { return a & b; }, Divisor::NONE},
    {"|", [](PortableUint128 a, PortableUint128 b) { return a | b; },
     [](Reference a, Reference b) { return a | b; }, Divisor::NONE},
    {"^", [](PortableUint128 a, PortableUint128 b) { return a ^ b; },
     [](Reference a, Reference b) { return a ^ b; }, Divisor::NONE},
    {"+=", [](PortableUint128 a, PortableUint128 b) { return a += b; },
     [](Reference a, Reference b) { return a += b; }, Divisor::NONE},
    {"-=", [](PortableUint128 a, PortableUint128 b) { return a -= b; },
     [](Reference a, Reference b) { return a -= b; }, Divisor::NONE},
    {"*=", [](PortableUint128 a, PortableUint128 b) { return a *= b; },
     [](Reference a, Reference b) { return a *= b; }, Divisor::NONE},
    {"/=", [](PortableUint128 a, PortableUint128 b) { return a /= b; },
     [](Reference a, Reference b) { return a /= b; }, Divisor::WHOLE},
    {"%=", [](PortableUint128 a, PortableUint128 b) { return a %= b; },
     [](Reference a, Reference b) { return a %= b; }, Divisor::WHOLE},
    {"&=", [](PortableUint128 a, PortableUint128 b) { return a &= b; },
     [](Reference a, Reference b) { return a &= b; }, Divisor::NONE},
    {"|=", [](PortableUint128 a, PortableUint128 b) { return a |= b; },
     [](Reference a, Reference b) { return a |= b; }, Divisor::NONE},
    {"^=", [](PortableUint128 a, PortableUint128 b) { return a ^= b; },
     [](Reference a, Reference b) { return a ^= b; }, Divisor::NONE},
    // A 64-bit right operand, converted implicitly as the conversions use it.
    {"/ low half", [](PortableUint128 a, PortableUint128 b) { return a / b.low; },
     [](Reference a, Reference b) { return a / static_cast<std::uint64_t>(b); }, Divisor::LOW_HALF},
    {"% low half", [](PortableUint128 a, PortableUint128 b) { return a % b.low; },
     [](Reference a, Reference b) { return a % static_cast<std::uint64_t>(b); }, Divisor::LOW_HALF},
    {"* low half", [](PortableUint128 a, PortableUint128 b) { return a * b.low; },
     [](Reference a, Reference b) { return a * static_cast<std::uint64_t>(b); }, Divisor::NONE},
};

TEST(PortableUint128, BinaryOperatorsMatchTheBuiltIn) {
  const auto pairs = operandPairs();
  for (const BinaryCase& operation : BINARY_CASES) {
    int failures = 0;
    for (const auto& [a, b] : pairs) {
      const Reference x = toReference(a);
      const Reference y = toReference(b);
      if (operation.divisor == Divisor::WHOLE && b == 0) continue;
      if (operation.divisor == Divisor::LOW_HALF && b.low == 0) continue;
      const Reference got = toReference(operation.portable(a, b));
      const Reference want = operation.reference(x, y);
      if (got != want) {
        ADD_FAILURE() << hex(x) << " " << operation.name << " " << hex(y) << ": got " << hex(got)
                      << ", want " << hex(want);
        if (++failures == 10) break;
      }
    }
  }
}

TEST(PortableUint128, ComparisonsMatchTheBuiltIn) {
  int failures = 0;
  for (const auto& [a, b] : operandPairs()) {
    const Reference x = toReference(a);
    const Reference y = toReference(b);
    const std::array<bool, 6> got = {a == b, a != b, a<b, a <= b, a> b, a >= b};
    const std::array<bool, 6> want = {x == y, x != y, x<y, x <= y, x> y, x >= y};
    if (got != want) {
      ADD_FAILURE() << "comparing " << hex(x) << " with " << hex(y);
      if (++failures == 10) return;
    }
  }
  // Against small integers, converted implicitly.
  const PortableUint128 five{0, 5};
  EXPECT_TRUE(five == 5 && five < 6 && 4 < five && five != 0);
  EXPECT_TRUE(PortableUint128(1, 0) > 5 && !(PortableUint128(1, 5) == 5));
}

TEST(PortableUint128, ShiftsMatchTheBuiltIn) {
  std::vector<PortableUint128> values = edgeValues();
  OperandSource source(0x5A1F);
  for (int i = 0; i < 2000; ++i) values.push_back(source.next());
  for (const PortableUint128 a : values) {
    const Reference x = toReference(a);
    for (int bits = 0; bits < 128; ++bits) {
      PortableUint128 left = a;
      PortableUint128 right = a;
      left <<= bits;
      right >>= bits;
      ASSERT_EQ(toReference(a << bits), x << bits) << hex(x) << " << " << bits;
      ASSERT_EQ(toReference(a >> bits), x >> bits) << hex(x) << " >> " << bits;
      ASSERT_EQ(toReference(left), x << bits) << hex(x) << " <<= " << bits;
      ASSERT_EQ(toReference(right), x >> bits) << hex(x) << " >>= " << bits;
    }
  }
}

TEST(PortableUint128, UnaryOperatorsAndStepsMatchTheBuiltIn) {
  std::vector<PortableUint128> values = edgeValues();
  OperandSource source(0x0E);
  for (int i = 0; i < 20000; ++i) values.push_back(source.next());
  for (const PortableUint128 a : values) {
    const Reference x = toReference(a);
    ASSERT_EQ(toReference(~a), ~x) << hex(x);
    ASSERT_EQ(toReference(-a), -x) << hex(x);
    ASSERT_EQ(toReference(+a), x) << hex(x);

    PortableUint128 value = a;
    ASSERT_EQ(toReference(++value), x + 1) << "++" << hex(x);
    ASSERT_EQ(toReference(value), x + 1) << "++" << hex(x);
    value = a;
    ASSERT_EQ(toReference(--value), x - 1) << "--" << hex(x);
    ASSERT_EQ(toReference(value), x - 1) << "--" << hex(x);
    value = a;
    ASSERT_EQ(toReference(value++), x) << hex(x) << "++";
    ASSERT_EQ(toReference(value), x + 1) << hex(x) << "++";
    value = a;
    ASSERT_EQ(toReference(value--), x) << hex(x) << "--";
    ASSERT_EQ(toReference(value), x - 1) << hex(x) << "--";
  }
}

TEST(PortableUint128, ConversionsMatchTheBuiltIn) {
  // From integers of every kind, a negative one modulo 2^128.
  const std::int64_t signedValues[] = {0,
                                       1,
                                       -1,
                                       -2,
                                       42,
                                       std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max()};
  for (const std::int64_t value : signedValues) {
    EXPECT_EQ(toReference(PortableUint128{value}), static_cast<Reference>(value)) << value;
    const auto narrow = static_cast<std::int32_t>(value);
    EXPECT_EQ(toReference(PortableUint128{narrow}), static_cast<Reference>(narrow)) << narrow;
    const auto tiny = static_cast<signed char>(value);
    EXPECT_EQ(toReference(PortableUint128{tiny}), static_cast<Reference>(tiny)) << int{tiny};
    const auto unsignedValue = static_cast<std::uint64_t>(value);
    EXPECT_EQ(toReference(PortableUint128{unsignedValue}), Reference{unsignedValue}) << value;
    const auto unsignedNarrow = static_cast<std::uint32_t>(value);
    EXPECT_EQ(toReference(PortableUint128{unsignedNarrow}), Reference{unsignedNarrow}) << value;
  }
  EXPECT_EQ(toReference(PortableUint128{true}), Reference{1});
  EXPECT_EQ(toReference(PortableUint128{false}), Reference{0});
  EXPECT_EQ(toReference(PortableUint128(ALL, 7)), (Reference{ALL} << 64) | 7);

  // To integers: the low bits; to bool: any bit.
  std::vector<PortableUint128> values = edgeValues();
  OperandSource source(0xC0);
  for (int i = 0; i < 5000; ++i) values.push_back(source.next());
  for (const PortableUint128 a : values) {
    const Reference x = toReference(a);
    ASSERT_EQ(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(x)) << hex(x);
    ASSERT_EQ(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(x)) << hex(x);
    ASSERT_EQ(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(x)) << hex(x);
    ASSERT_EQ(static_cast<int>(a), static_cast<int>(x)) << hex(x);
    ASSERT_EQ(static_cast<std::int64_t>(a), static_cast<std::int64_t>(x)) << hex(x);
    ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(x)) << hex(x);
  }
}

// The 64x64-bit product and the helpers of recio::detail::Uint128, whichever
// type it is in this build.
TEST(PortableUint128, WideProductAndHelpersMatchTheBuiltIn) {
  std::vector<std::uint64_t> words = {0,       1,   2,       0xFFFF'FFFF, std::uint64_t{1} << 32,
                                      TOP - 1, TOP, ALL - 1, ALL};
  OperandSource source(0x6464);
  for (int i = 0; i < 1000; ++i) words.push_back(source.word());
  for (const std::uint64_t a : words) {
    for (const std::uint64_t b : words) {
      const Reference want = Reference{a} * b;
      ASSERT_EQ(toReference(PortableUint128::multiply(a, b)), want) << a << " * " << b;
      ASSERT_EQ(toReference(recio::detail::multiplyWide(a, b)), want) << a << " * " << b;
      ASSERT_EQ(toReference(recio::detail::fromHighLow(a, b)), (Reference{a} << 64) | b);
    }
  }
}

// The division of a two-word value by one word with a one-word quotient,
// the step under every division, including the digit-correction paths.
TEST(PortableUint128, NarrowDivisionMatchesTheBuiltIn) {
  std::vector<std::uint64_t> divisors = {1,
                                         2,
                                         3,
                                         10,
                                         0xFFFF'FFFF,
                                         std::uint64_t{1} << 32,
                                         (std::uint64_t{1} << 32) + 1,
                                         TOP - 1,
                                         TOP,
                                         TOP + 1,
                                         ALL - 1,
                                         ALL};
  OperandSource source(0xD1);
  for (int i = 0; i < 3000; ++i) divisors.push_back(source.word() | 1);
  int failures = 0;
  for (const std::uint64_t divisor : divisors) {
    const std::uint64_t highs[] = {0, divisor - 1, divisor >> 1, source.word() % divisor};
    const std::uint64_t lows[] = {0, ALL, source.word(), source.half()};
    for (const std::uint64_t high : highs) {
      for (const std::uint64_t low : lows) {
        const Reference dividend = (Reference{high} << 64) | low;
        const auto result = PortableUint128::divideNarrow(high, low, divisor);
        if (result.quotient != dividend / divisor || result.remainder != dividend % divisor) {
          ADD_FAILURE() << hex(dividend) << " / " << divisor << ": got " << result.quotient
                        << " remainder " << result.remainder;
          if (++failures == 10) return;
        }
      }
    }
  }
}

#else

TEST(PortableUint128, BuiltInReferenceUnavailable) {
  GTEST_SKIP() << "this compiler has no unsigned __int128 to compare with";
}

#endif

}  // namespace
