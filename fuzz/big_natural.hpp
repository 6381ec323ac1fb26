// Non-negative integers of fixed capacity for the exact references of the
// fuzz targets: schoolbook arithmetic on 32-bit limbs, nothing clever, so
// that it shares no method with the library it checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fuzz {

inline constexpr int BIG_LIMB_CAPACITY = 112;  // 3584 bits: 2^1024 * 5^1074 needs about 2550

struct BigNatural {
  std::array<std::uint32_t, BIG_LIMB_CAPACITY> limbs{};  // least significant first
  int size = 0;                                          // limbs in use; the top one is nonzero
};

BigNatural bigFromUnsigned(std::uint64_t value);
bool isZero(const BigNatural& number);
int bitLength(const BigNatural& number);
std::uint64_t lowBits(const BigNatural& number);  // the value modulo 2^64

void multiplySmall(BigNatural& number, std::uint32_t factor);
void addSmall(BigNatural& number, std::uint32_t addend);
std::uint32_t divideSmall(BigNatural& number, std::uint32_t divisor);  // returns the remainder
void multiplyByPower(BigNatural& number, std::uint32_t base, long exponent);
void shiftLeft(BigNatural& number, int bits);
void shiftRightOne(BigNatural& number);
void subtract(BigNatural& number, const BigNatural& subtrahend);  // number >= subtrahend

// -1, 0 or 1 as a is less than, equal to or greater than b.
int compare(const BigNatural& a, const BigNatural& b);

// The decimal digits, most significant first; "0" for zero.
std::string decimalText(BigNatural number);

}  // namespace fuzz
