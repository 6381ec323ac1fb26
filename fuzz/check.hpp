// Shared by the fuzz targets: reporting a broken expectation, and taking
// typed values from the fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

// Reports what went wrong and aborts; the fuzzing engine keeps the input
// that led here.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Checks a condition; the description is built only when it fails.
template <typename Describe>
inline void expect(bool condition, Describe&& describe) {
  if (!condition) fail(describe());
}

// The fuzz input read from the front. Past its end every read gives zeros.
struct ByteSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

inline bool exhausted(const ByteSource& source) { return source.at >= source.size; }

inline std::uint8_t takeByte(ByteSource& source) {
  return source.at < source.size ? source.data[source.at++] : 0;
}

inline std::uint64_t takeUnsigned(ByteSource& source, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{takeByte(source)} << (8 * i);
  return value;
}

inline double takeDouble(ByteSource& source) {
  const std::uint64_t bits = takeUnsigned(source, 8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Up to `limit` bytes, fewer when the input ends first.
inline std::string takeText(ByteSource& source, std::size_t limit) {
  std::size_t available = source.at < source.size ? source.size - source.at : 0;
  std::size_t count = limit < available ? limit : available;
  std::string text(reinterpret_cast<const char*>(source.data + source.at), count);
  source.at += count;
  return text;
}

inline std::string restOf(ByteSource& source) { return takeText(source, source.size); }

inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Bytes made visible for a report: printable ones as they are, others as \xNN.
inline std::string printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

inline std::string hexBits(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (bits %016llX)", value,
                static_cast<unsigned long long>(bitsOf(value)));
  return text;
}

}  // namespace fuzz
