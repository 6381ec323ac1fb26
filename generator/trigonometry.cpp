#include "trigonometry.hpp"

#include <bit>
#include <cstdint>

namespace zarev {
namespace {

// A number carried as hi + lo, |lo| at most half an ulp of hi.
struct DoubleDouble {
  double hi;
  double lo;
};

#include "trigonometry_tables.inc"

// a + b exactly, given |a| >= |b| or a == 0.
DoubleDouble quickTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// a + b exactly.
DoubleDouble twoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// a as a 26-bit high part plus the rest (Veltkamp).
DoubleDouble split(double a) {
  const double scaled = 134217729.0 * a;  // 2^27 + 1
  const double high = scaled - (scaled - a);
  return {high, a - high};
}

// a * b exactly (Dekker), for |a|, |b| well inside the range of doubles.
DoubleDouble twoProduct(double a, double b) {
  const double product = a * b;
  const DoubleDouble x = split(a);
  const DoubleDouble y = split(b);
  return {product, ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble sum = twoSum(a.hi, b.hi);
  const DoubleDouble low = twoSum(a.lo, b.lo);
  sum = quickTwoSum(sum.hi, sum.lo + low.hi);
  return quickTwoSum(sum.hi, sum.lo + low.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble product = twoProduct(a.hi, b.hi);
  return quickTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble negated(DoubleDouble a) { return {-a.hi, -a.lo}; }

// sin r for |r| <= pi/4: r + r z (S1 + z S2 + ... + z^14 S15), z = r^2.
DoubleDouble sineOfReduced(DoubleDouble r) {
  const DoubleDouble z = multiply(r, r);
  DoubleDouble sum = SINE_TERMS[14];
  for (int n = 13; n >= 0; --n) sum = add(multiply(sum, z), SINE_TERMS[n]);
  return add(r, multiply(multiply(r, z), sum));
}

// cos r for |r| <= pi/4: 1 + z (C1 + z C2 + ... + z^14 C15), z = r^2.
DoubleDouble cosineOfReduced(DoubleDouble r) {
  const DoubleDouble z = multiply(r, r);
  DoubleDouble sum = COSINE_TERMS[14];
  for (int n = 13; n >= 0; --n) sum = add(multiply(sum, z), COSINE_TERMS[n]);
  return add({1.0, 0.0}, multiply(z, sum));
}

// 2^n for a normal result.
double powerOfTwo(int n) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + n) << 52);
}

// Natural numbers of 32-bit words, least significant word first.
int bitAt(const std::uint32_t* words, int count, int position) {
  if (position < 0 || position >= 32 * count) return 0;
  return static_cast<int>(words[position / 32] >> (position % 32) & 1);
}

// The bits from low to low + width - 1 (width at most 64) as a number;
// bits outside the words count as zeros.
std::uint64_t bitsFrom(const std::uint32_t* words, int count, int low, int width) {
  auto word = [&](int i) { return i >= 0 && i < count ? std::uint64_t{words[i]} : 0; };
  const int index = low >= 0 ? low / 32 : -((31 - low) / 32);  // rounded down
  const int shift = low - 32 * index;                          // 0 to 31
  std::uint64_t value = (word(index) | word(index + 1) << 32) >> shift;
  if (shift != 0) value |= word(index + 2) << (64 - shift);
  return width == 64 ? value : value & ((std::uint64_t{1} << width) - 1);
}

// product (aCount + bCount words) = a * b.
void multiplyWords(const std::uint32_t* a, int aCount, const std::uint32_t* b, int bCount,
                   std::uint32_t* product) {
  for (int i = 0; i < aCount + bCount; ++i) product[i] = 0;
  for (int i = 0; i < aCount; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < bCount; ++j) {
      const std::uint64_t sum = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    product[i + bCount] = static_cast<std::uint32_t>(carry);
  }
}

int highestBitBelow(const std::uint32_t* words, int count, int position) {
  do --position;
  while (position >= 0 && bitAt(words, count, position) == 0);
  return position;
}

// The words of 2/pi taken for one argument: the first is the one whose
// product with the argument's significand can still change k mod 4.
constexpr int WINDOW = 10;

// For a finite |x| >= pi/4: r = |x| - k pi/2 with |r| <= pi/4, and k mod 4.
//
// |x| = m 2^e with m an integer below 2^53. The bits of 2/pi worth 2^-i
// for 2^(e-i) >= 4 add multiples of 4 to |x| 2/pi, and the bits past the
// window add less than 2^(53-t) to its fraction (t its fraction bits, at
// least 286); the fraction of a double is never below 2^-62, so it keeps
// well over 128 correct bits.
int reduce(double absolute, DoubleDouble& r) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(absolute);
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                  << 52;
  const int exponent = static_cast<int>(bits >> 52) - 1075;
  const int first = exponent >= 2 ? (exponent - 2) / 32 : 0;

  // product = m * (2/pi in words first .. first + WINDOW - 1), t fraction bits.
  std::uint32_t window[WINDOW];
  for (int i = 0; i < WINDOW; ++i) window[i] = TWO_OVER_PI[first + WINDOW - 1 - i];
  const std::uint32_t m[2] = {static_cast<std::uint32_t>(significand),
                              static_cast<std::uint32_t>(significand >> 32)};
  constexpr int PRODUCT = WINDOW + 2;
  std::uint32_t product[PRODUCT];
  multiplyWords(m, 2, window, WINDOW, product);
  const int t = 32 * (first + WINDOW) - exponent;

  // k is |x| 2/pi rounded to the nearest integer; with a fraction of one
  // half or more the rest is negative: its bits are those of -product.
  int quadrant = bitAt(product, PRODUCT, t) + 2 * bitAt(product, PRODUCT, t + 1);
  const bool negative = bitAt(product, PRODUCT, t - 1) == 1;
  if (negative) {
    ++quadrant;
    std::uint64_t carry = 1;
    for (std::uint32_t& word : product) {
      const std::uint64_t sum = std::uint64_t{~word} + carry;
      word = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }

  // The fraction's 128 leading bits times pi/2.
  const int top = highestBitBelow(product, PRODUCT, t);
  if (top < 0) {
    r = {0.0, 0.0};
    return quadrant & 3;
  }
  std::uint32_t fraction[4];
  for (int i = 0; i < 4; ++i) {
    fraction[i] = static_cast<std::uint32_t>(bitsFrom(product, PRODUCT, top - 127 + 32 * i, 32));
  }
  std::uint32_t piOverTwo[4];
  for (int i = 0; i < 4; ++i) piOverTwo[i] = PI_OVER_TWO[3 - i];
  std::uint32_t rest[8];
  multiplyWords(fraction, 4, piOverTwo, 4, rest);

  // rest 2^(top - 127 - t - 127) is r: its first 106 bits, rounded, as hi + lo.
  const int restTop = bitAt(rest, 8, 255) == 1 ? 255 : 254;
  const int scale = top - 254 - t;
  const double high = static_cast<double>(bitsFrom(rest, 8, restTop - 52, 53));
  const double low = static_cast<double>(bitsFrom(rest, 8, restTop - 105, 53) +
                                         static_cast<std::uint64_t>(bitAt(rest, 8, restTop - 106)));
  r = quickTwoSum(high * powerOfTwo(restTop - 52 + scale), low * powerOfTwo(restTop - 105 + scale));
  if (negative) r = negated(r);
  return quadrant & 3;
}

// The largest double below pi/4: up to it, r is the argument itself.
constexpr double QUARTER_PI = std::bit_cast<double>(0x3FE921FB54442D18ULL);

// For a finite |x| >= the limit of the small arguments: k mod 4 and r.
int reduceArgument(double absolute, DoubleDouble& r) {
  if (absolute <= QUARTER_PI) {
    r = {absolute, 0.0};
    return 0;
  }
  return reduce(absolute, r);
}

// Infinities and NaNs: the NaN of an invalid operation, or the NaN itself.
double notANumber(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t quiet = std::uint64_t{1} << 51;
  if ((bits & ((quiet << 1) - 1)) == 0) return std::bit_cast<double>(0xFFF8000000000000ULL);
  return std::bit_cast<double>(bits | quiet);
}

bool isFinite(double x) { return (std::bit_cast<std::uint64_t>(x) >> 52 & 0x7FF) != 0x7FF; }

double absoluteValue(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63));
}

}  // namespace

double sine(double x) {
  if (!isFinite(x)) return notANumber(x);
  const double absolute = absoluteValue(x);
  // sin x = x (1 - x^2/6 + ...): below 2^-26 the correction is under half
  // an ulp of x, even at a power of two.
  if (absolute < 0x1p-26) return x;
  DoubleDouble r;
  const int quadrant = reduceArgument(absolute, r);
  DoubleDouble value = quadrant & 1 ? cosineOfReduced(r) : sineOfReduced(r);
  if (quadrant & 2) value = negated(value);
  const double rounded = value.hi + value.lo;
  return x < 0 ? -rounded : rounded;
}

double cosine(double x) {
  if (!isFinite(x)) return notANumber(x);
  const double absolute = absoluteValue(x);
  // cos x = 1 - x^2/2 + ...: below 2^-27 the correction is under half an
  // ulp below 1.
  if (absolute < 0x1p-27) return 1.0;
  DoubleDouble r;
  const int quadrant = reduceArgument(absolute, r);
  DoubleDouble value = quadrant & 1 ? sineOfReduced(r) : cosineOfReduced(r);
  if (quadrant == 1 || quadrant == 2) value = negated(value);
  return value.hi + value.lo;
}

double arcTangent(double y, double x) {
  if (!isFinite(x) || !isFinite(y)) return notANumber(isFinite(x) ? y : x);
  if (std::bit_cast<std::uint64_t>(y) >> 63) return -arcTangent(-y, x);
  constexpr double PI = std::bit_cast<double>(0x400921FB54442D18ULL);
  constexpr double HALF_PI = std::bit_cast<double>(0x3FF921FB54442D18ULL);
  const double across = absoluteValue(x);
  const double largest = across > y ? across : y;
  if (largest == 0) return std::bit_cast<std::uint64_t>(x) >> 63 ? PI : 0.0;
  // The point scaled into the unit square, one coordinate 1 in size, so
  // that no product below can overflow.
  const double u = x / largest;
  const double v = y / largest;
  // A first guess within 0.004 of the angle: atan t is t (pi/4 + 0.273 (1
  // - t)) within 0.004 for t in [0, 1], taken in the octant of the point.
  auto guess = [](double t) { return t * (QUARTER_PI + 0.273 * (1 - t)); };
  double angle = across >= y ? guess(v) : HALF_PI - guess(across / largest);
  if (u < 0) angle = PI - angle;
  // Newton's step for u sin a - v cos a = 0 moves the error e to e - tan
  // e, about -e^3/3: 0.004 becomes 2e-8, then less than an ulp; a third
  // step settles the rounding.
  for (int step = 0; step < 3; ++step) {
    const double s = sine(angle);
    const double c = cosine(angle);
    angle -= (u * s - v * c) / (u * c + v * s);
  }
  return angle;
}

}  // namespace zarev
