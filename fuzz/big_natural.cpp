/*
 * Fixed-capacity natural numbers on 32-bit limbs, least significant first, with schoolbook
 * arithmetic by small factors, shifts, subtraction, comparison and decimal text. Every operation
 * ends by trimming, so the top limb in use is nonzero and zero has size 0. This lets compare order
 * values by size alone when sizes differ. Growth goes through grow, which fails rather than pass
 * the capacity.
 */
#include "big_natural.hpp"

#include <algorithm>

#include "check.hpp"

namespace fuzz {
namespace {

// Restores the rule that the top used limb is nonzero; a value of zero ends with size 0.
void trim(BigNatural& number) {
  while (number.size > 0 && number.limbs[number.size - 1] == 0) --number.size;
}

// Zeroes the newly used limbs, since trim may have left old values above size; it never shrinks
// the number.
void grow(BigNatural& number, int size) {
  if (size > BIG_LIMB_CAPACITY) fail("reference big integer out of capacity");
  for (int i = number.size; i < size; ++i) number.limbs[i] = 0;
  number.size = std::max(number.size, size);
}

}  // namespace

BigNatural bigFromUnsigned(std::uint64_t value) {
  BigNatural number;
  number.limbs[0] = static_cast<std::uint32_t>(value);
  number.limbs[1] = static_cast<std::uint32_t>(value >> 32);
  // Both halves are stored, then trim drops the zero ones: 5 ends with size 1, 0 with size 0.
  number.size = 2;
  trim(number);
  return number;
}

bool isZero(const BigNatural& number) { return number.size == 0; }

int bitLength(const BigNatural& number) {
  if (number.size == 0) return 0;
  int bits = 32 * (number.size - 1);
  // Adds the bit length of the top limb: size 2 with top limb 5 gives 32 + 3 = 35.
  for (std::uint32_t top = number.limbs[number.size - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

std::uint64_t lowBits(const BigNatural& number) {
  std::uint64_t value = number.size > 0 ? number.limbs[0] : 0;
  if (number.size > 1) value |= std::uint64_t{number.limbs[1]} << 32;
  return value;
}

void multiplySmall(BigNatural& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < number.size; ++i) {
    const std::uint64_t product = std::uint64_t{number.limbs[i]} * factor + carry;
    number.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) {
    grow(number, number.size + 1);
    number.limbs[number.size - 1] = static_cast<std::uint32_t>(carry);
  }
  trim(number);
}

void addSmall(BigNatural& number, std::uint32_t addend) {
  std::uint64_t carry = addend;
  // Stops once the carry is gone, growing by a limb when it passes the top: 0xFFFFFFFF + 1 becomes
  // the limbs {0, 1}.
  for (int i = 0; carry != 0; ++i) {
    if (i == number.size) grow(number, number.size + 1);
    const std::uint64_t sum = std::uint64_t{number.limbs[i]} + carry;
    number.limbs[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
}

std::uint32_t divideSmall(BigNatural& number, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = number.size - 1; i >= 0; --i) {
    // The remainder is below the divisor, so the quotient digit always fits in 32 bits.
    const std::uint64_t part = (remainder << 32) | number.limbs[i];
    number.limbs[i] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  trim(number);
  return static_cast<std::uint32_t>(remainder);
}

void multiplyByPower(BigNatural& number, std::uint32_t base, long exponent) {
  while (exponent > 0) {
    std::uint32_t chunk = 1;
    // Packs as many factors of base into one 32-bit multiplier as fit: for base 5 that is 13, as
    // 5^14 exceeds 2^32 - 1.
    for (; exponent > 0 && std::uint64_t{chunk} * base <= UINT32_MAX; --exponent) chunk *= base;
    multiplySmall(number, chunk);
  }
}

void shiftLeft(BigNatural& number, int bits) {
  if (number.size == 0 || bits <= 0) return;
  const int limbShift = bits / 32;
  const int bitShift = bits % 32;
  const int oldSize = number.size;
  grow(number, oldSize + limbShift + (bitShift != 0 ? 1 : 0));
  // Works from the top down so each source limb is read before its own slot is overwritten; a
  // shift of 36 bits moves one limb and 4 bits.
  for (int i = number.size - 1; i >= 0; --i) {
    const int source = i - limbShift;
    const std::uint64_t high = source >= 0 && source < oldSize ? number.limbs[source] : 0;
    const std::uint64_t low =
        bitShift != 0 && source - 1 >= 0 && source - 1 < oldSize ? number.limbs[source - 1] : 0;
    number.limbs[i] = static_cast<std::uint32_t>(((high << 32 | low) << bitShift) >> 32);
  }
  trim(number);
}

void shiftRightOne(BigNatural& number) {
  for (int i = 0; i < number.size; ++i) {
    // Each limb takes its upper neighbour's lowest bit as its new top bit.
    const std::uint32_t above = i + 1 < number.size ? number.limbs[i + 1] : 0;
    number.limbs[i] = (number.limbs[i] >> 1) | (above << 31);
  }
  trim(number);
}

void subtract(BigNatural& number, const BigNatural& subtrahend) {
  // The loop runs over the minuend's limbs only, which covers the subtrahend because it is not
  // larger.
  if (compare(number, subtrahend) < 0) fail("reference big integer subtraction below zero");
  std::int64_t borrow = 0;
  for (int i = 0; i < number.size; ++i) {
    const std::int64_t other = i < subtrahend.size ? subtrahend.limbs[i] : 0;
    std::int64_t difference = std::int64_t{number.limbs[i]} - other - borrow;
    borrow = difference < 0 ? 1 : 0;
    if (difference < 0) difference += std::int64_t{1} << 32;
    number.limbs[i] = static_cast<std::uint32_t>(difference);
  }
  trim(number);
}

int compare(const BigNatural& a, const BigNatural& b) {
  // Sound only because both sizes are trimmed.
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

std::string decimalText(BigNatural number) {
  if (isZero(number)) return "0";
  std::string reversed;
  while (!isZero(number)) {
    // Each division gives nine digits, least significant first and zero-padded; the padding of the
    // top group is stripped below before reversing.
    std::uint32_t chunk = divideSmall(number, 1000000000);
    for (int i = 0; i < 9; ++i) {
      reversed += static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace fuzz
