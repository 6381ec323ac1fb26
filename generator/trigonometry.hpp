// Sine and cosine of a double, with the same bits on every processor and
// system the program is built for.
//
// Each result is the exact sine or cosine rounded once to the nearest
// double: the value is carried to a relative error below 2^-100 and then
// rounded, which gives the correctly rounded double unless the exact value
// lies within that distance of a midpoint between two doubles.
//
// - The argument is reduced to r = |x| - k*pi/2, |r| <= pi/4, exactly
//   enough for every double: |x| times 2/pi is formed in integers from 1280
//   bits of 2/pi, only the bits that matter to k mod 4 and the fraction, and
//   the fraction times pi/2 (128 bits) becomes r as a pair of doubles.
// - sin r and cos r come from their Taylor series, 16 terms, evaluated in
//   pairs of doubles (hi + lo) with error-free sums and products.
// - Only IEEE double additions and multiplications rounded to nearest, and
//   integer arithmetic: no fused multiply-add, no wider formats, so the
//   result is the same wherever doubles are IEEE doubles.
//
// sin(-0) is -0, sin(x) is x and cos(x) is 1 for |x| < 2^-26 (respectively
// 2^-27), which is the rounded value there. An infinity gives the NaN of an
// invalid operation (sign bit set); a NaN gives itself, made quiet.
//
// The arctangent is not correctly rounded, but built on the same ground:
// Newton's steps on the sine and cosine above, with IEEE operations alone,
// so that it too has the same bits everywhere.
#pragma once

namespace zarev {

double sine(double x);
double cosine(double x);

// The angle of the point (x, y) from the positive x axis in radians, in
// [-pi, pi], as atan2 gives it, within a few units in the last place; the
// sign of y is the sign of the angle. For finite x and y; a NaN when
// either is not finite.
double arcTangent(double y, double x);

}  // namespace zarev
