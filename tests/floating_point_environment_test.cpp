// The floating-point environment of a run, set over one that a library or a
// parent process may have left otherwise: round to nearest, no exception
// trapping, no flag raised, subnormals kept.
#include <fenv.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "platform.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// Operands the compiler cannot fold.
volatile double one = 1.0;
volatile double zero = 0.0;
volatile double smallestSubnormal = 0x1p-1074;
volatile double smallestNormal = 0x1p-1022;

TEST(FloatingPointEnvironment, IsSetWhateverWasThereBefore) {
  fesetround(FE_UPWARD);
  feraiseexcept(FE_INEXACT | FE_OVERFLOW);
#if defined(__x86_64__)
  // Flush to zero and denormals as zero on, the division trap unmasked.
  _mm_setcsr((_mm_getcsr() | 0x8040u) & ~0x0200u);
#endif
  feenableexcept(FE_DIVBYZERO);

  recio::platform::setFloatingPointEnvironment();

  EXPECT_EQ(fegetround(), FE_TONEAREST);
  EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(fegetexcept(), 0);  // nothing traps
#if defined(__x86_64__)
  EXPECT_EQ(_mm_getcsr(), 0x1F80u);
#endif
  // Nearest: 1 + 2^-53 is a tie that goes to the even 1, upward it would not.
  EXPECT_EQ(one + 0x1p-53, 1.0);
  // A division by zero yields an infinity and the run goes on.
  EXPECT_EQ(one / zero, std::bit_cast<double>(0x7FF0000000000000ULL));
  // Subnormals are read and made as such.
  EXPECT_EQ(smallestSubnormal * 2.0, 0x1p-1073);
  EXPECT_EQ(smallestNormal * 0.5, 0x1p-1023);
  feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
