// The big integer of the number conversions: its long division, whose rare
// steps (a digit estimate two too large, the add-back) need chosen limbs.
// Its products, shifts and comparison, over values of every length, against
// the exact reference of the fuzz targets.
#include "big_integer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "big_natural.hpp"

namespace {

// ---------------------------------------------------------------------------
// The long division of the big integers behind extreme magnitudes. Its rare
// steps (a digit estimate two too large, the add-back) need chosen limbs;
// each quotient is checked by multiplying back: q * v <= u < (q + 1) * v.

using Limbs = std::vector<std::uint64_t>;  // least significant first

// Schoolbook product in 32-bit halves.
std::vector<std::uint32_t> halves(const Limbs& limbs) {
  std::vector<std::uint32_t> result;
  for (const std::uint64_t limb : limbs) {
    result.push_back(static_cast<std::uint32_t>(limb));
    result.push_back(static_cast<std::uint32_t>(limb >> 32));
  }
  return result;
}

std::vector<std::uint32_t> multiply(const std::vector<std::uint32_t>& a,
                                    const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> product(a.size() + b.size() + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t sum = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    for (std::size_t k = i + b.size(); carry != 0; ++k) {
      const std::uint64_t sum = std::uint64_t{product[k]} + carry;
      product[k] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  return product;
}

// a < b for numbers of any length (leading zero halves allowed).
bool lessThan(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  for (std::size_t i = std::max(a.size(), b.size()); i-- > 0;) {
    const std::uint32_t x = i < a.size() ? a[i] : 0;
    const std::uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y;
  }
  return false;
}

void expectQuotient(const Limbs& numerator, const Limbs& denominator) {
  auto toBig = [](const Limbs& limbs) {
    recio::detail::BigInteger big;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      big.limbs[i] = limbs[i];
      if (limbs[i] != 0) big.size = static_cast<int>(i) + 1;
    }
    return big;
  };
  const recio::detail::Uint128 quotient =
      recio::detail::divideToWide(toBig(numerator), toBig(denominator));
  struct {
    std::uint64_t low, high;
  } q{static_cast<std::uint64_t>(quotient), static_cast<std::uint64_t>(quotient >> 64)};
  Limbs next = {q.low + 1, q.high + (q.low + 1 == 0 ? 1 : 0), q.low == ~0ull && q.high == ~0ull};
  const auto u = halves(numerator);
  const auto v = halves(denominator);
  std::string where = "numerator";
  for (const std::uint64_t limb : numerator) where.append(1, ' ').append(std::to_string(limb));
  where += ", denominator";
  for (const std::uint64_t limb : denominator) where.append(1, ' ').append(std::to_string(limb));
  EXPECT_FALSE(lessThan(u, multiply(halves({q.low, q.high}), v)))
      << "quotient too large: " << where;
  EXPECT_TRUE(lessThan(u, multiply(halves(next), v))) << "quotient too small: " << where;
}

TEST(BigIntegerDivision, QuotientsMultiplyBack) {
  constexpr std::uint64_t TOP = std::uint64_t{1} << 63;
  constexpr std::uint64_t ALL = ~std::uint64_t{0};
  // The add-back step, one-limb and two-limb divisors, and a numerator
  // shorter than the divisor.
  const std::pair<Limbs, Limbs> chosen[] = {
      {{0, 0, TOP, TOP - 1}, {1, 0, TOP}},
      {{0, 0, TOP, TOP - 1}, {1, 0, TOP, 0}},
      {{3, 0, TOP}, {1, 0, TOP >> 2}},
      {{0, ALL - 1, TOP}, {ALL, TOP}},
      {{ALL, ALL, ALL - 1}, {ALL, ALL}},
      {{12345, 678}, {10}},
      {{ALL, ALL}, {3}},
      {{5}, {1, 1}},
      {{}, {7}},
  };
  for (const auto& [numerator, denominator] : chosen) expectQuotient(numerator, denominator);

  // Limbs drawn from values that stress the digit estimate.
  std::mt19937_64 random(44);
  const std::uint64_t edges[] = {0, 1, 2, TOP - 1, TOP, TOP + 1, ALL - 1, ALL};
  auto limb = [&] { return random() % 3 == 0 ? random() : edges[random() % std::size(edges)]; };
  for (int i = 0; i < 20000; ++i) {
    const auto denominatorSize = static_cast<std::size_t>(1 + random() % 17);
    Limbs denominator(denominatorSize);
    for (auto& value : denominator) value = limb();
    if (denominator.back() == 0) denominator.back() = 1 + random() % 3;
    Limbs numerator(denominatorSize + random() % 2);  // the quotient stays below 2^128
    for (auto& value : numerator) value = limb();
    expectQuotient(numerator, denominator);
  }
}

// ---------------------------------------------------------------------------
// The midpoint comparison's arithmetic: a small number times a power of five
// and a power of two, built both ways, compared. Values of different
// lengths, of one length differing in any limb, and equal ones.

struct Built {
  recio::detail::BigInteger big;
  fuzz::BigNatural exact;
};

// small * 5^fives * 2^twos, the library's steps in the given order.
Built build(std::uint64_t small, int fives, int twos, bool shiftFirst) {
  Built built{recio::detail::bigFromSmall(small), fuzz::bigFromUnsigned(small)};
  if (shiftFirst) recio::detail::shiftLeft(built.big, twos);
  recio::detail::multiplyByPowerOfFive(built.big, fives);
  if (!shiftFirst) recio::detail::shiftLeft(built.big, twos);
  fuzz::multiplyByPower(built.exact, 5, fives);
  fuzz::shiftLeft(built.exact, twos);
  return built;
}

// The reference's reading of the library's limbs.
fuzz::BigNatural exactOf(const recio::detail::BigInteger& big) {
  fuzz::BigNatural exact;
  for (int i = big.size - 1; i >= 0; --i) {
    fuzz::shiftLeft(exact, 32);
    fuzz::addSmall(exact, static_cast<std::uint32_t>(big.limbs[i] >> 32));
    fuzz::shiftLeft(exact, 32);
    fuzz::addSmall(exact, static_cast<std::uint32_t>(big.limbs[i]));
  }
  return exact;
}

std::string decimalOf(const recio::detail::BigInteger& big) {
  return fuzz::decimalText(exactOf(big));
}

TEST(BigIntegerArithmetic, ProductsShiftsAndOrderMatchTheReference) {
  const std::uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 random(seed);
  constexpr std::uint64_t ALL = ~std::uint64_t{0};
  const std::uint64_t smalls[] = {0, 1, 2, 3, 5, ALL, ALL - 1, std::uint64_t{1} << 63};
  auto small = [&] { return random() % 2 == 0 ? random() : smalls[random() % std::size(smalls)]; };
  for (int round = 0; round < 20000; ++round) {
    // Within the capacity: 64 + 326 * log2(5) + 440 bits stay below 1280.
    const std::uint64_t value = small();
    const int fives = static_cast<int>(random() % 327);
    const int twos = static_cast<int>(random() % 441);
    const Built a = build(value, fives, twos, random() % 2 == 0);
    ASSERT_EQ(decimalOf(a.big), fuzz::decimalText(a.exact))
        << value << " 5^" << fives << " 2^" << twos;
    ASSERT_TRUE(a.big.size == 0 || a.big.limbs[a.big.size - 1] != 0);

    // Its partner: the same value built the other way round, a value of
    // nearby size, or one that differs from it in a single limb.
    Built b;
    switch (random() % 3) {
      case 0:
        b = build(value, fives, twos, random() % 2 == 0);
        break;
      case 1:
        b = build(small(), static_cast<int>(random() % 327), static_cast<int>(random() % 441),
                  random() % 2 == 0);
        break;
      default:
        b = a;
        if (b.big.size > 0) {
          const int limb = static_cast<int>(random() % static_cast<std::uint64_t>(b.big.size));
          const std::uint64_t bit = std::uint64_t{1} << (random() % 64);
          b.big.limbs[limb] ^= bit;
          while (b.big.size > 0 && b.big.limbs[b.big.size - 1] == 0) --b.big.size;
          b.exact = exactOf(b.big);  // checked against a's exact value by the comparison
        }
    }
    const int expected = fuzz::compare(a.exact, b.exact);
    ASSERT_EQ(recio::detail::compare(a.big, b.big), expected)
        << decimalOf(a.big) << " vs " << decimalOf(b.big);
    ASSERT_EQ(recio::detail::compare(b.big, a.big), -expected);
  }
}

}  // namespace
