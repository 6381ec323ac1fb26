// The value scan: one list-directed value from the records of a
// RecordSource (record_source.hpp), handed to the number conversions
// (decimal_input.hpp).
//
// The rules this room owns:
// - Every read starts on a new line; empty lines and lines of blanks and
//   tabs are passed over; what follows the value on its line is ignored.
// - Items are separated by blanks, tabs or a comma. "r*" is a repeat count
//   (r at least 1, else "IO-07"); "r*" that ends the line or comes before a
//   blank or comma, a lone comma and a slash are null values: the variable
//   keeps its value.
// - A number token runs to the next blank, tab, comma, slash or ")"; its
//   form and value are decided by the conversions ("IO-07", "IO-37",
//   "IO-38").
// - Logical, character and complex constants are recognised only to be
//   refused ("IO-11"); any other byte that starts an item is "IO-07".
// - No value is taken from a cut line (RecordSource::itemGoesOnPastCut,
//   cutHidesItem): a token cut apart is "IO-07", whatever its conversion
//   says (a run of digits cut at the limit would overflow first).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decimal_input.hpp"
#include "recio/errors.hpp"
#include "record_source.hpp"

namespace recio::detail {

class ValueScan {
 public:
  ValueScan(int fd, bool interactive, bool diskFile, void (*beforeWait)()) noexcept
      : record_(fd, interactive, diskFile, beforeWait) {}

  // Each stores one value, or leaves the variable unchanged for a null
  // value; every failure raises RuntimeError and leaves it unchanged.
  void readInteger(std::int32_t& variable);
  void readReal(double& variable);

 private:
  // What stands where a value is looked for: a number, at the scan
  // position, or a null value, which leaves the variable as it is.
  enum class Found { number, nullValue };

  // Moves the scan position to the start of the value's item and tells
  // whether it is a number or a null value; raises for anything else. A
  // repeat count is not looked for: see skipRepeatCount.
  [[gnu::always_inline]] inline Found locateNumber();
  // The item at the scan position, which starts with neither a digit nor a
  // sign.
  Found classifyItem();
  // Where the item at the scan position does not read as a number: passes
  // a repeat count and returns true, returns false when there is none, or
  // raises for a count below 1.
  bool skipRepeatCount();
  Found locateNumberAfterRepeatCount();
  // Stores the real at the scan position and returns true, or returns false
  // when its token breaks the real form; raises for a real out of range.
  [[gnu::always_inline]] inline bool takeReal(double& variable);
  [[gnu::noinline]] void readRealAfterRepeatCount(double& variable);
  void skipBlanks() noexcept;
  void skipToNextItem();
  void readComplexConstant();
  void convertComplexPart();
  void numberToken(const char*& first, const char*& last) noexcept;
  // Raises "IO-07" when the item that ends at itemEnd was cut.
  void refuseCutItem(std::size_t itemEnd);
  // Raises for a token that did not convert: "IO-07" when it was cut
  // (tokenEnd at the limit, the line going on), otherwise the conversion's
  // own error.
  [[noreturn]] void refuseConversion(ConversionError error, ErrorId rangeError,
                                     std::size_t tokenEnd);

  RecordSource record_;
  std::size_t scanPosition_ = 0;
};

}  // namespace recio::detail
