// Eight bytes at a time: a 64-bit word holds eight text bytes, the first in
// its lowest byte, and each test below looks at all eight lanes at once.
// Scanning a line or a run of digits this way takes one step per eight
// bytes instead of eight.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace recio::detail {

constexpr std::uint64_t LANE_ONES = 0x0101010101010101;  // 1 in every lane
constexpr std::uint64_t LANE_HIGH_BITS = 0x8080808080808080;

// The eight bytes at p, the first in the lowest lane.
inline std::uint64_t loadLanes(const char* p) noexcept {
  std::uint64_t word;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    word = 0;
    for (int i = 0; i < 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
  }
  return word;
}

// The high bit set in the first lane whose byte is below n (n <= 128), and
// perhaps in later lanes; zero when no lane is. A lane at or above 128 never
// counts, and the borrow of the subtraction only runs from a lane that does
// towards later lanes, so the lowest marked lane is always right.
constexpr std::uint64_t lanesBelow(std::uint64_t word, unsigned n) noexcept {
  return (word - LANE_ONES * n) & ~word & LANE_HIGH_BITS;
}

// The position (0 to 7) of the lowest marked lane of a nonzero mark.
constexpr int firstMarkedLane(std::uint64_t marks) noexcept { return std::countr_zero(marks) / 8; }

// Whether every lane holds a digit '0' to '9': each byte must be 0x3n with
// n + 6 still below 16. A carry out of a lane comes only from a byte that
// already fails.
constexpr bool allDigits(std::uint64_t word) noexcept {
  constexpr std::uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0;
  return ((word & HIGH_NIBBLES) | (((word + LANE_ONES * 6) & HIGH_NIBBLES) >> 4)) ==
         LANE_ONES * 0x33;
}

// The value of eight digits, the first the most significant, below 10^8.
// Neighbouring lanes are joined into pairs (10a + b < 100 stays in its
// lane), then the four pairs p0 p1 p2 p3 into p0 10^6 + p1 10^4 + p2 10^2 + p3
// with two multiplications that put their sums in bits 32 to 63.
constexpr std::uint32_t eightDigitsValue(std::uint64_t word) noexcept {
  std::uint64_t v = word - LANE_ONES * '0';
  v = v * 10 + (v >> 8);  // lanes 0, 2, 4, 6 hold the pairs
  constexpr std::uint64_t LANES_0_AND_4 = 0x000000FF000000FF;
  std::uint64_t outer = v & LANES_0_AND_4;          // p0 and p2
  std::uint64_t inner = (v >> 16) & LANES_0_AND_4;  // p1 and p3
  constexpr std::uint64_t OUTER_WEIGHTS = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t INNER_WEIGHTS = 1 + (std::uint64_t{10000} << 32);
  return static_cast<std::uint32_t>((outer * OUTER_WEIGHTS + inner * INNER_WEIGHTS) >> 32);
}

}  // namespace recio::detail
