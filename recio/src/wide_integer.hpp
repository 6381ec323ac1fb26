// An unsigned 128-bit integer for the exact number conversions.
//
// Uint128 is the compiler's unsigned __int128 where it has one, and
// PortableUint128 otherwise (or when RECIO_PORTABLE_UINT128 is defined): a
// pair of 64-bit halves whose operators mirror the built-in type exactly,
// with wrap-around modulo 2^128. Products and quotients are made of 64-bit
// arithmetic, with 32-bit pieces where a 64-bit product would overflow, so
// the results are the same bits on every platform.
//
// Code written against Uint128 uses the built-in operators, explicit
// static_cast to narrower integers (which keeps the low bits), and the two
// helpers below, which are cheap on both types:
//   multiplyWide(a, b)     the full 128-bit product of two 64-bit values,
//   fromHighLow(high, low) high * 2^64 + low.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace recio::detail {

// The integers a 128-bit value narrows to by a cast (bool tests all bits instead).
template <typename T>
concept NarrowInteger = std::integral<T> && !std::same_as<T, bool>;

struct PortableUint128 {
  std::uint64_t high = 0;  // bits 127..64
  std::uint64_t low = 0;   // bits 63..0

  constexpr PortableUint128() noexcept = default;

  // high * 2^64 + low.
  constexpr PortableUint128(std::uint64_t highHalf, std::uint64_t lowHalf) noexcept
      : high(highHalf), low(lowHalf) {}

  // Any integer converts implicitly, a negative one modulo 2^128, as it does
  // to the built-in type.
  template <std::integral T>
  constexpr PortableUint128(T value) noexcept : low(static_cast<std::uint64_t>(value)) {
    if constexpr (std::is_signed_v<T>) high = value < 0 ? ~std::uint64_t{0} : 0;
  }

  // The low bits, as a cast of the built-in type keeps them.
  template <NarrowInteger T>
  explicit constexpr operator T() const noexcept {
    return static_cast<T>(low);
  }

  // Nonzero: all 128 bits count.
  explicit constexpr operator bool() const noexcept { return (high | low) != 0; }

  // --- the 64-bit building blocks ---

  // The full product of two 64-bit values, from four 32x32->64-bit products.
  static constexpr PortableUint128 multiply(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t MASK = 0xFFFF'FFFF;
    const std::uint64_t a0 = a & MASK;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & MASK;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = p10 + (p00 >> 32);  // cannot overflow
    const std::uint64_t middleLow = (middle & MASK) + p01;
    return {p11 + (middle >> 32) + (middleLow >> 32), (middleLow << 32) | (p00 & MASK)};
  }

  struct DivisionResult;
  struct NarrowDivisionResult;

  // (highHalf * 2^64 + lowHalf) / divisor for highHalf < divisor, so the quotient fits in
  // 64 bits: long division in base 2^32 with two-digit quotient estimates
  // (the divisor normalized so its top bit is set).
  static constexpr NarrowDivisionResult divideNarrow(std::uint64_t highHalf, std::uint64_t lowHalf,
                                                     std::uint64_t divisor) noexcept;

  // Quotient and remainder, divisor nonzero.
  static constexpr DivisionResult divide(PortableUint128 dividend, std::uint64_t divisor) noexcept;
  static constexpr DivisionResult divide(PortableUint128 dividend,
                                         PortableUint128 divisor) noexcept;

  // --- operators ---

  friend constexpr bool operator==(PortableUint128, PortableUint128) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(PortableUint128 a, PortableUint128 b) noexcept {
    if (a.high != b.high) return a.high <=> b.high;
    return a.low <=> b.low;
  }

  friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) noexcept {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
  }
  friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) noexcept {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
  }
  // The product modulo 2^128.
  friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) noexcept {
    PortableUint128 product = multiply(a.low, b.low);
    product.high += a.high * b.low + a.low * b.high;
    return product;
  }
  friend constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b) noexcept;
  friend constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b) noexcept;

  friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) noexcept {
    return {a.high & b.high, a.low & b.low};
  }
  friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) noexcept {
    return {a.high | b.high, a.low | b.low};
  }
  friend constexpr PortableUint128 operator^(PortableUint128 a, PortableUint128 b) noexcept {
    return {a.high ^ b.high, a.low ^ b.low};
  }
  friend constexpr PortableUint128 operator~(PortableUint128 a) noexcept {
    return {~a.high, ~a.low};
  }
  friend constexpr PortableUint128 operator-(PortableUint128 a) noexcept {
    return PortableUint128{} - a;
  }
  friend constexpr PortableUint128 operator+(PortableUint128 a) noexcept { return a; }

  // Shifts by 0 to 127 bits.
  friend constexpr PortableUint128 operator<<(PortableUint128 a, int bits) noexcept {
    if (bits == 0) return a;
    if (bits >= 64) return {a.low << (bits - 64), 0};
    return {(a.high << bits) | (a.low >> (64 - bits)), a.low << bits};
  }
  friend constexpr PortableUint128 operator>>(PortableUint128 a, int bits) noexcept {
    if (bits == 0) return a;
    if (bits >= 64) return {0, a.high >> (bits - 64)};
    return {a.high >> bits, (a.low >> bits) | (a.high << (64 - bits))};
  }

  constexpr PortableUint128& operator+=(PortableUint128 b) noexcept { return *this = *this + b; }
  constexpr PortableUint128& operator-=(PortableUint128 b) noexcept { return *this = *this - b; }
  constexpr PortableUint128& operator*=(PortableUint128 b) noexcept { return *this = *this * b; }
  constexpr PortableUint128& operator/=(PortableUint128 b) noexcept { return *this = *this / b; }
  constexpr PortableUint128& operator%=(PortableUint128 b) noexcept { return *this = *this % b; }
  constexpr PortableUint128& operator&=(PortableUint128 b) noexcept { return *this = *this & b; }
  constexpr PortableUint128& operator|=(PortableUint128 b) noexcept { return *this = *this | b; }
  constexpr PortableUint128& operator^=(PortableUint128 b) noexcept { return *this = *this ^ b; }
  constexpr PortableUint128& operator<<=(int bits) noexcept { return *this = *this << bits; }
  constexpr PortableUint128& operator>>=(int bits) noexcept { return *this = *this >> bits; }

  constexpr PortableUint128& operator++() noexcept { return *this += 1; }
  constexpr PortableUint128& operator--() noexcept { return *this -= 1; }
  constexpr PortableUint128 operator++(int) noexcept {
    const PortableUint128 before = *this;
    ++*this;
    return before;
  }
  constexpr PortableUint128 operator--(int) noexcept {
    const PortableUint128 before = *this;
    --*this;
    return before;
  }
};

struct PortableUint128::DivisionResult {
  PortableUint128 quotient;
  PortableUint128 remainder;
};

struct PortableUint128::NarrowDivisionResult {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

constexpr PortableUint128::NarrowDivisionResult PortableUint128::divideNarrow(
    std::uint64_t highHalf, std::uint64_t lowHalf, std::uint64_t divisor) noexcept {
  constexpr std::uint64_t BASE = std::uint64_t{1} << 32;
  constexpr std::uint64_t MASK = BASE - 1;
  // Normalize: shift divisor and dividend left until the divisor's top bit is set.
  const int shift = std::countl_zero(divisor);
  const std::uint64_t v = divisor << shift;
  const std::uint64_t v1 = v >> 32;
  const std::uint64_t v0 = v & MASK;
  const std::uint64_t u32 = shift == 0 ? highHalf : (highHalf << shift) | (lowHalf >> (64 - shift));
  const std::uint64_t u10 = lowHalf << shift;
  const std::uint64_t u1 = u10 >> 32;
  const std::uint64_t u0 = u10 & MASK;

  // Each quotient digit: estimate from the top two digits of the partial
  // remainder and the divisor's top digit, then test the estimate against the
  // divisor's low digit too; with a divisor of two digits that makes it exact.
  auto digit = [&](std::uint64_t top, std::uint64_t next) {
    std::uint64_t estimate = top / v1;
    std::uint64_t rest = top - estimate * v1;
    while (estimate >= BASE || estimate * v0 > ((rest << 32) | next)) {
      --estimate;
      rest += v1;
      if (rest >= BASE) break;
    }
    return estimate;
  };
  const std::uint64_t q1 = digit(u32, u1);
  const std::uint64_t u21 = (u32 << 32) + u1 - q1 * v;  // the partial remainder, below v
  const std::uint64_t q0 = digit(u21, u0);
  const std::uint64_t remainder = ((u21 << 32) + u0 - q0 * v) >> shift;
  return {(q1 << 32) | q0, remainder};
}

constexpr PortableUint128::DivisionResult PortableUint128::divide(PortableUint128 dividend,
                                                                  std::uint64_t divisor) noexcept {
  if (dividend.high == 0) return {dividend.low / divisor, dividend.low % divisor};
  if (dividend.high < divisor) {
    const NarrowDivisionResult part = divideNarrow(dividend.high, dividend.low, divisor);
    return {part.quotient, part.remainder};
  }
  // Two digits of quotient: the high half alone, then the rest.
  const NarrowDivisionResult part = divideNarrow(dividend.high % divisor, dividend.low, divisor);
  return {{dividend.high / divisor, part.quotient}, part.remainder};
}

constexpr PortableUint128::DivisionResult PortableUint128::divide(
    PortableUint128 dividend, PortableUint128 divisor) noexcept {
  if (divisor.high == 0) return divide(dividend, divisor.low);
  if (dividend < divisor) return {0, dividend};
  // The quotient has at most 64 bits. Divide half the dividend by the top 64
  // bits of the normalized divisor; scaled back, that estimate is the
  // quotient or one above it. With one taken off it is the quotient or one
  // below, and the remainder settles which.
  const int shift = std::countl_zero(divisor.high);  // 0 to 63
  const std::uint64_t divisorTop = (divisor << shift).high;
  const PortableUint128 half = dividend >> 1;  // half.high < 2^63 <= divisorTop
  std::uint64_t quotient = divideNarrow(half.high, half.low, divisorTop).quotient >> (63 - shift);
  if (quotient != 0) --quotient;
  PortableUint128 remainder =
      dividend - multiply(quotient, divisor.low) - PortableUint128{quotient * divisor.high, 0};
  if (remainder >= divisor) {
    ++quotient;
    remainder -= divisor;
  }
  return {quotient, remainder};
}

constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b) noexcept {
  return PortableUint128::divide(a, b).quotient;
}

constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b) noexcept {
  return PortableUint128::divide(a, b).remainder;
}

// The type the conversions compute with, and its helpers. The helpers of
// each choice live in a namespace of their own: objects built with different
// choices never share an inline definition.
#if defined(__SIZEOF_INT128__) && !defined(RECIO_PORTABLE_UINT128)

inline namespace builtin_uint128 {

__extension__ typedef unsigned __int128 Uint128;

constexpr Uint128 multiplyWide(std::uint64_t a, std::uint64_t b) noexcept { return Uint128{a} * b; }

constexpr Uint128 fromHighLow(std::uint64_t high, std::uint64_t low) noexcept {
  return (Uint128{high} << 64) | low;
}

}  // namespace builtin_uint128

#else

inline namespace portable_uint128 {

using Uint128 = PortableUint128;

constexpr Uint128 multiplyWide(std::uint64_t a, std::uint64_t b) noexcept {
  return PortableUint128::multiply(a, b);
}

constexpr Uint128 fromHighLow(std::uint64_t high, std::uint64_t low) noexcept {
  return {high, low};
}

}  // namespace portable_uint128

#endif

}  // namespace recio::detail
