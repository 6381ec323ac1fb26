// Exact fixed-width numeric fields: Iw.m, Fw.d and Dw.d.
#pragma once

#include <cstdint>

namespace recio {

// Each writes exactly w characters to out and never fails.
void renderIntegerField(char* out, std::int32_t value, unsigned w, unsigned m);
void renderFixedField(char* out, double value, unsigned w, unsigned d);
void renderExponentField(char* out, double value, unsigned w, unsigned d);

inline constexpr int MAX_SIGNIFICANT_DIGITS = 20;

// The significant decimal digits of a finite double, rounded to a wanted
// count: the magnitude is D1.D2...Dn times 10 to the power exponent.
struct DecimalExpansion {
  bool negative = false;
  int digitCount = 1;                     // n, 1..20
  char digits[MAX_SIGNIFICANT_DIGITS]{};  // '0'..'9', D1 not '0' unless the value is zero
  int exponent = 0;                       // s
};

// wanted may be 0 or negative; more than 20 is taken as 20. An infinity or a
// NaN has no expansion and gives zero.
DecimalExpansion expandDecimal(double value, int wanted);

namespace detail {

// The big integers of the exact digit generation hold at most this many
// 64-bit limbs.
inline constexpr int MAX_WIDE_LIMBS = 18;

struct WideQuotient {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The low 128 bits of floor(numerator / denominator) for big integers given
// as limbs, least significant first. Each has at most MAX_WIDE_LIMBS limbs;
// the denominator is not zero.
WideQuotient divideWide(const std::uint64_t* numerator, int numeratorSize,
                        const std::uint64_t* denominator, int denominatorSize);

}  // namespace detail

}  // namespace recio
