// Fixed formats and the formatted write: a format description and a list
// of values become one or more records handed to a destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace recio {

// One element of a write's value list: an integer or a double.
struct OutputValue {
  constexpr OutputValue(std::int32_t value) : isInteger(true), integer(value) {}
  constexpr OutputValue(double value) : isInteger(false), real(value) {}
  bool isInteger;
  std::int32_t integer = 0;
  double real = 0.0;
};

// Where finished records go: the console or a record file. The record
// buffer belongs to the destination; its size is the longest record.
class RecordDestination {
 public:
  virtual std::span<char> recordBuffer() = 0;
  virtual void writeRecord(const char* characters, std::size_t length, bool held) = 0;

 protected:
  ~RecordDestination() = default;
};

// FormatItem, FormatDescription and parseFormat (consteval) are defined
// here by the formatted-write unit.

}  // namespace recio
