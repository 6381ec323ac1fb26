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
  int digitCount = 1;                      // n, 1..20
  char digits[MAX_SIGNIFICANT_DIGITS]{};   // '0'..'9', D1 not '0' unless the value is zero
  int exponent = 0;                        // s
};

// wanted may be 0 or negative; more than 20 is taken as 20.
DecimalExpansion expandDecimal(double value, int wanted);

}  // namespace recio
