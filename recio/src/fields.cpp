// Exact fixed-width numeric fields.
//
// A finite double is m * 2^e with an integer significand m. Its leading
// decimal digits are the integer floor(m * 2^e * 10^q) for a decimal scale q
// chosen so that the integer holds the digits wanted plus the one that decides
// the rounding. For moderate scales this integer comes from one 64x64->128-bit
// product or one 128/64-bit quotient; for the others from a fixed-size big
// integer. Floating-point arithmetic never touches a digit, so every platform
// writes the same bytes.

#include "recio/fields.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "wide_integer.hpp"

namespace recio {
namespace {

using detail::fromHighLow;
using detail::multiplyWide;
using detail::Uint128;

// ---------------------------------------------------------------------------
// Tables, built at compile time.

constexpr int MAX_POW5_EXPONENT = 27;  // 5^27 is the largest power of five in 64 bits

constexpr auto POW5 = [] {
  std::array<std::uint64_t, MAX_POW5_EXPONENT + 1> table{};
  table[0] = 1;
  for (int i = 1; i <= MAX_POW5_EXPONENT; ++i) table[i] = table[i - 1] * 5;
  return table;
}();

constexpr auto POW10 = [] {  // 10^0 .. 10^19
  std::array<std::uint64_t, 20> table{};
  table[0] = 1;
  for (int i = 1; i < 20; ++i) table[i] = table[i - 1] * 10;
  return table;
}();

constexpr auto POW10_WIDE = [] {  // 10^0 .. 10^22
  std::array<Uint128, 23> table{};
  table[0] = 1;
  for (int i = 1; i < 23; ++i) table[i] = table[i - 1] * 10;
  return table;
}();

constexpr auto DIGIT_PAIRS = [] {  // "00" "01" ... "99"
  std::array<char, 200> table{};
  for (int i = 0; i < 100; ++i) {
    table[2 * i] = static_cast<char>('0' + i / 10);
    table[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// The doubles nearest to 1e-100 and 1e99: between them (both excluded) an
// exponent field uses the letter form "D+nn".
constexpr double LETTER_FORM_LOWER = 0x1.bff2ee48e0530p-333;
constexpr double LETTER_FORM_UPPER = 0x1.d42aea2879f2ep+328;
constexpr std::uint64_t LETTER_FORM_LOWER_BITS = std::bit_cast<std::uint64_t>(LETTER_FORM_LOWER);
constexpr std::uint64_t LETTER_FORM_UPPER_BITS = std::bit_cast<std::uint64_t>(LETTER_FORM_UPPER);

constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;

// ---------------------------------------------------------------------------
// Decoding a double.

enum class ValueKind : std::uint8_t { ZERO, FINITE, INFINITE, NOT_A_NUMBER };

struct DecodedDouble {
  bool negative = false;  // the sign bit
  ValueKind kind = ValueKind::ZERO;
  std::uint64_t significand = 0;    // m, nonzero when FINITE
  int exponent = 0;                 // e: the magnitude is m * 2^e
  std::uint64_t magnitudeBits = 0;  // the bits without the sign: they order magnitudes
};

DecodedDouble decodeDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  DecodedDouble decoded;
  decoded.negative = (bits & SIGN_BIT) != 0;
  decoded.magnitudeBits = bits & ~SIGN_BIT;
  const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biasedExponent == 0x7FF) {
    decoded.kind = fraction == 0 ? ValueKind::INFINITE : ValueKind::NOT_A_NUMBER;
  } else if (biasedExponent == 0) {
    decoded.kind = fraction == 0 ? ValueKind::ZERO : ValueKind::FINITE;
    decoded.significand = fraction;  // subnormal
    decoded.exponent = -1074;
  } else {
    decoded.kind = ValueKind::FINITE;
    decoded.significand = fraction | (std::uint64_t{1} << 52);
    decoded.exponent = biasedExponent - 1075;
  }
  return decoded;
}

// floor(log2(magnitude)) of a finite nonzero value.
int floorLog2(const DecodedDouble& value) {
  return value.exponent + std::bit_width(value.significand) - 1;
}

// floor(log10(2^b)), exact for |b| <= 2620.
int floorLog10Pow2(int b) { return (b * 315653) >> 20; }

// The decimal exponent s of a magnitude in [2^b, 2^(b+1)) is this estimate or
// one more.
int estimateDecimalExponent(const DecodedDouble& value) { return floorLog10Pow2(floorLog2(value)); }

// ---------------------------------------------------------------------------
// A fixed-size big integer for the scales that 128 bits cannot hold.

// 1152 bits: m * 2^971 (1024 bits) and m * 5^345 (853 bits) fit with room to spare.
constexpr int BIG_LIMBS = detail::MAX_WIDE_LIMBS;
static_assert(BIG_LIMBS * 64 >= 1024 + 64);

struct BigInteger {
  std::uint64_t limbs[BIG_LIMBS];  // least significant first; only [0, size) is meaningful
  int size = 0;                    // the top limb in use is nonzero
};

BigInteger bigFromSmall(std::uint64_t value) {
  BigInteger big;
  big.limbs[0] = value;
  big.size = value != 0 ? 1 : 0;
  return big;
}

std::uint64_t limbAt(const BigInteger& big, int index) {
  return index < big.size ? big.limbs[index] : 0;
}

// The 64 bits of high:low that start `shift` bits below the top of high, 0 <= shift < 64.
std::uint64_t funnelShiftLeft(std::uint64_t high, std::uint64_t low, int shift) {
  return shift == 0 ? high : (high << shift) | (low >> (64 - shift));
}

// The 64 bits of high:low that start `shift` bits above the bottom of low, 0 <= shift < 64.
std::uint64_t funnelShiftRight(std::uint64_t high, std::uint64_t low, int shift) {
  return shift == 0 ? low : (low >> shift) | (high << (64 - shift));
}

void multiplyBySmall(BigInteger& big, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < big.size; ++i) {
    const Uint128 product = multiplyWide(big.limbs[i], factor) + carry;
    big.limbs[i] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  if (carry != 0) big.limbs[big.size++] = carry;
}

void multiplyByPowerOfFive(BigInteger& big, int exponent) {
  for (; exponent >= MAX_POW5_EXPONENT; exponent -= MAX_POW5_EXPONENT) {
    multiplyBySmall(big, POW5[MAX_POW5_EXPONENT]);
  }
  if (exponent > 0) multiplyBySmall(big, POW5[exponent]);
}

void shiftLeft(BigInteger& big, int bits) {
  if (big.size == 0 || bits == 0) return;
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

// The low 128 bits of floor(big / 2^bits).
Uint128 shiftRightToWide(const BigInteger& big, int bits) {
  const int limbShift = bits / 64;
  const int bitShift = bits % 64;
  const std::uint64_t low =
      funnelShiftRight(limbAt(big, limbShift + 1), limbAt(big, limbShift), bitShift);
  const std::uint64_t high =
      funnelShiftRight(limbAt(big, limbShift + 2), limbAt(big, limbShift + 1), bitShift);
  return fromHighLow(high, low);
}

// The low 128 bits of floor(numerator / denominator), denominator nonzero:
// schoolbook long division with 64-bit digits (Knuth's algorithm D).
Uint128 divideToWide(const BigInteger& numerator, const BigInteger& denominator) {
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
  std::uint64_t v[BIG_LIMBS];
  std::uint64_t u[BIG_LIMBS + 1];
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

// floor(m * 2^e * 10^q) with big integers.
Uint128 scaledFloorWide(const DecodedDouble& value, int q) {
  BigInteger numerator = bigFromSmall(value.significand);
  if (q >= 0) {  // m * 5^q * 2^(e+q)
    multiplyByPowerOfFive(numerator, q);
    const int shift = value.exponent + q;
    if (shift >= 0) {
      shiftLeft(numerator, shift);
      return shiftRightToWide(numerator, 0);
    }
    return shiftRightToWide(numerator, -shift);
  }
  // m * 2^(e-p) / 5^p with p = -q
  BigInteger denominator = bigFromSmall(1);
  multiplyByPowerOfFive(denominator, -q);
  const int shift = value.exponent + q;
  if (shift >= 0) {
    shiftLeft(numerator, shift);
  } else {
    shiftLeft(denominator, -shift);
  }
  return divideToWide(numerator, denominator);
}

// ---------------------------------------------------------------------------
// Exact digit generation.

// floor(|value| * 10^q) for a finite nonzero value. The caller picks q so
// that the result is below 10^22.
Uint128 scaledFloor(const DecodedDouble& value, int q) {
  const std::uint64_t m = value.significand;
  const int shift = value.exponent + q;  // value * 10^q = m * 5^q * 2^shift
  if (q >= 0 && q <= MAX_POW5_EXPONENT) {
    const Uint128 product = multiplyWide(m, POW5[q]);  // below 2^117
    if (shift < 0) return shift > -128 ? product >> -shift : 0;
    if (shift <= 10) return product << shift;
  } else if (q < 0 && -q <= MAX_POW5_EXPONENT) {
    const std::uint64_t divisor = POW5[-q];
    if (shift < 0) {
      const std::uint64_t quotient = m / divisor;
      return shift > -64 ? quotient >> -shift : 0;
    }
    if (shift <= 64) return (Uint128{m} << shift) / divisor;
  }
  return scaledFloorWide(value, q);
}

// The number of decimal digits of a positive value.
int countDigits(std::uint64_t value) {
  const int estimate = (std::bit_width(value) * 1233) >> 12;  // floor(log10) or one less
  return estimate + (value >= POW10[estimate] ? 1 : 0);
}

int countDigits(Uint128 value) {
  if ((value >> 64) == 0) return countDigits(static_cast<std::uint64_t>(value));
  int count = 20;
  while (count < 23 && value >= POW10_WIDE[count]) ++count;
  return count;
}

// Writes the last `count` decimal digits of value, leading zeros included,
// ending just before `end`.
void writeDigits(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &DIGIT_PAIRS[2 * (value % 100)], 2);
    value /= 100;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value % 10);
}

void writeDigits(char* end, Uint128 value, int count) {
  constexpr std::uint64_t CHUNK = POW10[19];
  if ((value >> 64) == 0) {
    writeDigits(end, static_cast<std::uint64_t>(value), std::min(count, 20));
    if (count > 20) std::memset(end - count, '0', static_cast<std::size_t>(count - 20));
    return;
  }
  writeDigits(end, static_cast<std::uint64_t>(value % CHUNK), std::min(count, 19));
  if (count > 19) writeDigits(end - 19, value / CHUNK, count - 19);
}

// Drops the last digit of a value with n+1 digits, rounding a half away from
// zero: only the dropped digit decides.
template <typename UInt>
UInt roundOffLastDigit(UInt value) {
  return value / 10 + (value % 10 >= 5 ? 1 : 0);
}

DecimalExpansion zeroExpansion() {
  DecimalExpansion zero;
  zero.digits[0] = '0';
  return zero;
}

// Rounds t = D1 D2 ... D(n+1) (truncated digits of a value whose decimal
// exponent is s) to n digits. With 64-bit t, n is at most 19.
template <typename UInt>
DecimalExpansion roundExpansion(UInt t, int n, int s, bool negative) {
  if (n == 0) {
    if (t < 5) return zeroExpansion();
    DecimalExpansion one;
    one.negative = negative;
    one.digits[0] = '1';
    one.exponent = s + 1;
    return one;
  }
  UInt rounded = roundOffLastDigit(t);
  if (rounded == static_cast<UInt>(POW10_WIDE[n])) {  // carry out of D1
    rounded = static_cast<UInt>(POW10_WIDE[n - 1]);
    ++s;
  }
  DecimalExpansion expansion;
  expansion.negative = negative;
  expansion.digitCount = n;
  expansion.exponent = s;
  writeDigits(expansion.digits + n, rounded, n);
  return expansion;
}

// The expansion of a finite value to `wanted` significant digits.
DecimalExpansion expandDecoded(const DecodedDouble& value, int wanted) {
  if (value.kind != ValueKind::FINITE || wanted < 0) return zeroExpansion();
  const int n = std::min(wanted, MAX_SIGNIFICANT_DIGITS);
  int s = estimateDecimalExponent(value);
  Uint128 t = scaledFloor(value, n - s);  // n+1 digits, or n+2 when s is one more
  if (t >= POW10_WIDE[n + 1]) {
    t /= 10;
    ++s;
  }
  if ((t >> 64) == 0) return roundExpansion(static_cast<std::uint64_t>(t), n, s, value.negative);
  return roundExpansion(t, n, s, value.negative);
}

// ---------------------------------------------------------------------------
// Field writers.

void fillField(char* out, unsigned w, char fill) { std::memset(out, fill, w); }

// "nan" or "inf", with "-" when the sign bit is set, right-justified.
void renderNonFinite(char* out, const DecodedDouble& value, unsigned w) {
  const char* text = value.kind == ValueKind::NOT_A_NUMBER ? "nan" : "inf";
  const unsigned length = value.negative ? 4 : 3;
  if (length > w) return fillField(out, w, '*');
  char* at = out + (w - length);
  fillField(out, w - length, ' ');
  if (value.negative) *at++ = '-';
  std::memcpy(at, text, 3);
}

// Starts a real field of width w for a text of length characters: "-" when
// negative, then a "0" before the point when hasLeadingZero. When the text
// is too long, that "0" is dropped (dropZero) if it helps; when it is still
// too long, the field becomes asterisks and nullptr is returned. Otherwise
// the blanks and the sign are written and the next place is returned.
char* startField(char* out, unsigned w, int length, bool negative, bool hasLeadingZero,
                 bool& dropZero) {
  dropZero = length > static_cast<int>(w) && hasLeadingZero;
  if (dropZero) --length;
  if (length > static_cast<int>(w)) {
    fillField(out, w, '*');
    return nullptr;
  }
  const auto blanks = static_cast<std::size_t>(static_cast<int>(w) - length);
  std::memset(out, ' ', blanks);
  char* at = out + blanks;
  if (negative) *at++ = '-';
  return at;
}

// Writes the fixed text of digits[0..count) whose first digit stands at the
// decimal place leadPlace (10^leadPlace), with d places after the point. The
// digits end at or before the last place. A value below 1 has a "0" before
// the point unless the field is too narrow for it.
void writeFixedText(char* out, unsigned w, unsigned d, bool negative, const char* digits, int count,
                    int leadPlace) {
  const int places = static_cast<int>(d);
  const bool belowOne = leadPlace < 0;
  const int integerLength = belowOne ? 1 : leadPlace + 1;
  const int length = (negative ? 1 : 0) + integerLength + 1 + places;
  bool dropZero = false;
  char* at = startField(out, w, length, negative, belowOne, dropZero);
  if (at == nullptr) return;
  if (belowOne) {
    if (!dropZero) *at++ = '0';
    *at++ = '.';
    const int leadingZeros = -leadPlace - 1;
    std::memset(at, '0', static_cast<std::size_t>(places));
    if (count > 0) std::memcpy(at + leadingZeros, digits, static_cast<std::size_t>(count));
    return;
  }
  const int integerDigits = std::min(count, integerLength);
  std::memcpy(at, digits, static_cast<std::size_t>(integerDigits));
  std::memset(at + integerDigits, '0', static_cast<std::size_t>(integerLength - integerDigits));
  at += integerLength;
  *at++ = '.';
  std::memset(at, '0', static_cast<std::size_t>(places));
  std::memcpy(at, digits + integerDigits, static_cast<std::size_t>(count - integerDigits));
}

}  // namespace

void renderIntegerField(char* out, std::int32_t value, unsigned w, unsigned m) {
  if (value == 0 && m == 0) return fillField(out, w, ' ');
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int digitCount = magnitude == 0 ? 1 : countDigits(std::uint64_t{magnitude});
  const unsigned shown = std::max(m, static_cast<unsigned>(digitCount));  // m'
  const unsigned length = shown + (negative ? 1 : 0);
  if (length > w) return fillField(out, w, '*');
  fillField(out, w - length, ' ');
  char* at = out + (w - length);
  if (negative) *at++ = '-';
  fillField(at, shown - static_cast<unsigned>(digitCount), '0');
  writeDigits(out + w, std::uint64_t{magnitude}, digitCount);
}

void renderFixedField(char* out, double value, unsigned w, unsigned d) {
  const DecodedDouble decoded = decodeDouble(value);
  if (decoded.kind == ValueKind::INFINITE || decoded.kind == ValueKind::NOT_A_NUMBER) {
    return renderNonFinite(out, decoded, w);
  }
  if (decoded.kind == ValueKind::ZERO) return writeFixedText(out, w, d, false, nullptr, 0, -1);

  // The value is below 10^(s+1) and keeps d places: n = d + s + 1 significant
  // digits, where the decimal exponent s is the estimate or one more.
  const int places = static_cast<int>(d);
  const int estimate = estimateDecimalExponent(decoded);
  if (estimate >= 0 && (decoded.negative ? 1 : 0) + estimate + 2 + places > static_cast<int>(w)) {
    return fillField(out, w, '*');  // too wide even before rounding
  }
  if (places + estimate + 2 < 0) {  // n < 0: rounds to zero
    return writeFixedText(out, w, d, false, nullptr, 0, -1);
  }

  char digits[MAX_SIGNIFICANT_DIGITS + 1];
  if (places + estimate + 1 < MAX_SIGNIFICANT_DIGITS) {
    // n <= 20: the digits down to the place after the last one shown.
    const Uint128 truncated = scaledFloor(decoded, places + 1);
    Uint128 rounded;
    if ((truncated >> 64) == 0) {
      rounded = roundOffLastDigit(static_cast<std::uint64_t>(truncated));
    } else {
      rounded = roundOffLastDigit(truncated);
    }
    if (rounded == 0) return writeFixedText(out, w, d, false, nullptr, 0, -1);
    const int count = countDigits(rounded);
    writeDigits(digits + count, rounded, count);
    return writeFixedText(out, w, d, decoded.negative, digits, count, count - 1 - places);
  }
  // n > 20: twenty significant digits, the places after them are zeros.
  const DecimalExpansion expansion = expandDecoded(decoded, MAX_SIGNIFICANT_DIGITS);
  writeFixedText(out, w, d, expansion.negative, expansion.digits, expansion.digitCount,
                 expansion.exponent);
}

void renderExponentField(char* out, double value, unsigned w, unsigned d) {
  if (d == 0) return fillField(out, w, '*');
  const DecodedDouble decoded = decodeDouble(value);
  if (decoded.kind == ValueKind::INFINITE || decoded.kind == ValueKind::NOT_A_NUMBER) {
    return renderNonFinite(out, decoded, w);
  }
  const bool letterForm =
      decoded.kind == ValueKind::ZERO || (decoded.magnitudeBits > LETTER_FORM_LOWER_BITS &&
                                          decoded.magnitudeBits < LETTER_FORM_UPPER_BITS);
  const DecimalExpansion expansion = expandDecoded(decoded, static_cast<int>(d));
  const int printed = decoded.kind == ValueKind::ZERO ? 0 : expansion.exponent + 1;
  const int printedMagnitude = printed < 0 ? -printed : printed;
  if (letterForm && printedMagnitude > 99) return fillField(out, w, '*');

  // [-]0.<d digits><exponent part of 4 characters>
  const int length = (expansion.negative ? 1 : 0) + 2 + static_cast<int>(d) + 4;
  bool dropZero = false;
  char* at = startField(out, w, length, expansion.negative, true, dropZero);
  if (at == nullptr) return;
  if (!dropZero) *at++ = '0';
  *at++ = '.';
  const auto digitCount = static_cast<std::size_t>(expansion.digitCount);
  std::memcpy(at, expansion.digits, digitCount);
  std::memset(at + digitCount, '0', d - digitCount);
  at += d;
  if (letterForm) {
    *at++ = 'D';
    *at++ = printed < 0 ? '-' : '+';
    writeDigits(at + 2, std::uint64_t(printedMagnitude), 2);
  } else {
    *at++ = printed < 0 ? '-' : '+';
    writeDigits(at + 3, std::uint64_t(printedMagnitude), 3);
  }
}

DecimalExpansion expandDecimal(double value, int wanted) {
  return expandDecoded(decodeDouble(value), wanted);
}

namespace detail {

WideQuotient divideWide(const std::uint64_t* numerator, int numeratorSize,
                        const std::uint64_t* denominator, int denominatorSize) {
  auto toBig = [](const std::uint64_t* limbs, int size) {
    BigInteger big;
    big.size = 0;
    for (int i = 0; i < size; ++i) {
      big.limbs[i] = limbs[i];
      if (limbs[i] != 0) big.size = i + 1;
    }
    return big;
  };
  const Uint128 quotient =
      divideToWide(toBig(numerator, numeratorSize), toBig(denominator, denominatorSize));
  return {static_cast<std::uint64_t>(quotient), static_cast<std::uint64_t>(quotient >> 64)};
}

}  // namespace detail

}  // namespace recio
