// The one big integer of the number conversions: a non-negative integer of
// fixed capacity in 64-bit limbs, least significant first. It computes the
// table of powers of five while compiling, the rare exact quotients of the
// field digits, and the rare exact midpoint comparisons of the decimal input.
// Every operation is constexpr and uses only Uint128, so every target gets
// the same bits.
#pragma once

#include <bit>
#include <cstdint>

#include "wide_integer.hpp"

namespace recio::detail {

// 1280 bits. The largest values it holds: 2^1024 while the table of negative
// powers is made (17 limbs); a digit quotient's denominator, 5^308 * 2^360
// (1076 bits, 17 limbs, and one limb more while it is divided); a midpoint
// comparison's side, below 2^830 (13 limbs).
inline constexpr int BIG_INTEGER_LIMBS = 20;

struct BigInteger {
  std::uint64_t limbs[BIG_INTEGER_LIMBS]{};  // only [0, size) is meaningful
  int size = 0;                              // the top limb in use is nonzero
};

constexpr BigInteger bigFromSmall(std::uint64_t value) noexcept {
  BigInteger big;
  big.limbs[0] = value;
  big.size = value != 0 ? 1 : 0;
  return big;
}

constexpr std::uint64_t limbAt(const BigInteger& big, int index) noexcept {
  return index < big.size ? big.limbs[index] : 0;
}

constexpr int bitLength(const BigInteger& big) noexcept {
  return big.size == 0 ? 0 : (big.size - 1) * 64 + std::bit_width(big.limbs[big.size - 1]);
}

// The 64 bits of high:low that start `shift` bits below the top of high, 0 <= shift < 64.
constexpr std::uint64_t funnelShiftLeft(std::uint64_t high, std::uint64_t low, int shift) noexcept {
  return shift == 0 ? high : (high << shift) | (low >> (64 - shift));
}

// The 64 bits of high:low that start `shift` bits above the bottom of low, 0 <= shift < 64.
constexpr std::uint64_t funnelShiftRight(std::uint64_t high, std::uint64_t low,
                                         int shift) noexcept {
  return shift == 0 ? low : (low >> shift) | (high << (64 - shift));
}

constexpr void multiplyBySmall(BigInteger& big, std::uint64_t factor) noexcept {
  std::uint64_t carry = 0;
  for (int i = 0; i < big.size; ++i) {
    const Uint128 product = multiplyWide(big.limbs[i], factor) + carry;
    big.limbs[i] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  if (carry != 0) big.limbs[big.size++] = carry;
}

// Divides in place and returns the remainder; divisor nonzero.
constexpr std::uint64_t divideBySmall(BigInteger& big, std::uint64_t divisor) noexcept {
  std::uint64_t remainder = 0;
  for (int i = big.size - 1; i >= 0; --i) {
    const Uint128 part = fromHighLow(remainder, big.limbs[i]);
    big.limbs[i] = static_cast<std::uint64_t>(part / divisor);
    remainder = static_cast<std::uint64_t>(part % divisor);
  }
  while (big.size > 0 && big.limbs[big.size - 1] == 0) --big.size;
  return remainder;
}

inline constexpr int MAX_POW5_EXPONENT = 27;  // 5^27 is the largest power of five in 64 bits

constexpr std::uint64_t smallPowerOfFive(int exponent) noexcept {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 5;
  return power;
}

constexpr void multiplyByPowerOfFive(BigInteger& big, int exponent) noexcept {
  constexpr std::uint64_t LARGEST = smallPowerOfFive(MAX_POW5_EXPONENT);
  for (; exponent >= MAX_POW5_EXPONENT; exponent -= MAX_POW5_EXPONENT) {
    multiplyBySmall(big, LARGEST);
  }
  if (exponent > 0) multiplyBySmall(big, smallPowerOfFive(exponent));
}

constexpr void shiftLeft(BigInteger& big, int bits) noexcept {
  if (big.size == 0 || bits <= 0) return;
  const int limbShift = bits / 64;
  const int bitShift = bits % 64;
  int newSize = big.size + limbShift;
  if (bitShift != 0) {
    const std::uint64_t overflow = big.limbs[big.size - 1] >> (64 - bitShift);
    if (overflow != 0) big.limbs[newSize++] = overflow;
  }
  for (int i = big.size - 1; i > 0; --i) {
    big.limbs[i + limbShift] = funnelShiftLeft(big.limbs[i], big.limbs[i - 1], bitShift);
  }
  big.limbs[limbShift] = big.limbs[0] << bitShift;
  for (int i = 0; i < limbShift; ++i) big.limbs[i] = 0;
  big.size = newSize;
}

// The low 128 bits of floor(big / 2^bits), bits >= 0.
constexpr Uint128 shiftRightToWide(const BigInteger& big, int bits) noexcept {
  const int limbShift = bits / 64;
  const int bitShift = bits % 64;
  const std::uint64_t low =
      funnelShiftRight(limbAt(big, limbShift + 1), limbAt(big, limbShift), bitShift);
  const std::uint64_t high =
      funnelShiftRight(limbAt(big, limbShift + 2), limbAt(big, limbShift + 1), bitShift);
  return fromHighLow(high, low);
}

// -1, 0 or 1 as a is less than, equal to or greater than b.
constexpr int compare(const BigInteger& a, const BigInteger& b) noexcept {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// The low 128 bits of floor(numerator / denominator), denominator nonzero:
// schoolbook long division with 64-bit digits (Knuth's algorithm D). The
// numerator has fewer than BIG_INTEGER_LIMBS limbs.
constexpr Uint128 divideToWide(const BigInteger& numerator,
                               const BigInteger& denominator) noexcept {
  const int n = denominator.size;
  const int numeratorSize = numerator.size;
  if (numeratorSize < n) return 0;

  Uint128 quotient = 0;
  if (n == 1) {
    const std::uint64_t divisor = denominator.limbs[0];
    std::uint64_t remainder = 0;
    for (int i = numeratorSize - 1; i >= 0; --i) {
      const Uint128 part = fromHighLow(remainder, numerator.limbs[i]);
      const auto digit = static_cast<std::uint64_t>(part / divisor);
      remainder = static_cast<std::uint64_t>(part - multiplyWide(digit, divisor));
      quotient = (quotient << 64) | digit;
    }
    return quotient;
  }

  // Normalize so that the top digit of the divisor has its top bit set.
  const int shift = std::countl_zero(denominator.limbs[n - 1]);
  std::uint64_t v[BIG_INTEGER_LIMBS]{};
  std::uint64_t u[BIG_INTEGER_LIMBS]{};
  for (int i = n - 1; i > 0; --i) {
    v[i] = funnelShiftLeft(denominator.limbs[i], denominator.limbs[i - 1], shift);
  }
  v[0] = denominator.limbs[0] << shift;
  u[numeratorSize] = funnelShiftLeft(0, numerator.limbs[numeratorSize - 1], shift);
  for (int i = numeratorSize - 1; i > 0; --i) {
    u[i] = funnelShiftLeft(numerator.limbs[i], numerator.limbs[i - 1], shift);
  }
  u[0] = numerator.limbs[0] << shift;

  constexpr Uint128 BASE = Uint128{1} << 64;
  for (int j = numeratorSize - n; j >= 0; --j) {
    // Estimate the quotient digit from the top two digits, then correct it
    // with the third so that it is at most one too large.
    const Uint128 top = fromHighLow(u[j + n], u[j + n - 1]);
    Uint128 estimate = top / v[n - 1];
    Uint128 rest = top - estimate * v[n - 1];
    while (estimate >= BASE || estimate * v[n - 2] > ((rest << 64) | u[j + n - 2])) {
      --estimate;
      rest += v[n - 1];
      if (rest >= BASE) break;
    }
    // Subtract estimate * v from u[j .. j+n]; the estimate is below 2^64 now.
    auto digit = static_cast<std::uint64_t>(estimate);
    std::uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      const Uint128 product = multiplyWide(digit, v[i]) + borrow;  // cannot overflow
      const auto productLow = static_cast<std::uint64_t>(product);
      borrow = static_cast<std::uint64_t>(product >> 64) + (u[i + j] < productLow ? 1 : 0);
      u[i + j] -= productLow;
    }
    const bool negative = u[j + n] < borrow;
    u[j + n] -= borrow;
    if (negative) {  // one too large: add v back
      --digit;
      std::uint64_t carry = 0;
      for (int i = 0; i < n; ++i) {
        const Uint128 sum = Uint128{u[i + j]} + v[i] + carry;
        u[i + j] = static_cast<std::uint64_t>(sum);
        carry = static_cast<std::uint64_t>(sum >> 64);
      }
      u[j + n] += carry;
    }
    quotient = (quotient << 64) | digit;
  }
  return quotient;
}

}  // namespace recio::detail
