// The record: how one line of input arrives, for the value scan
// (value_scan.hpp) to take its value from.
//
// The rules this room owns:
// - A file or pipe is read in requests of READ_AHEAD_SIZE bytes. LF or CR LF
//   ends a line; a lone CR is a character; Ctrl-Z ends the input (after
//   the characters before it on their line, which are a record); a last
//   line without a line end is read like any other.
// - A terminal hands over typed lines in reads of any grouping: a piece of
//   a line (Ctrl-D in mid-line, a key at a time in non-canonical mode), a
//   line, several lines, or a line and a piece of the next (a paste, keys
//   typed ahead). Every line is a record, in order: a record is complete
//   at its line end (LF on Linux, CR LF at a Windows console:
//   platform::CONSOLE_LINE_END_IS_LF), at RECORD_LIMIT characters, or at
//   the end of the input, and the bytes read past it are kept for the next
//   record. A terminal in line mode hands over at most one line a read, so
//   a read that ends with one of its line-end characters (LF, its EOL or
//   EOL2 character, or CR) ended the line there, whatever the character.
//   A read that hands over nothing is the end of the input.
// - The cut: a record holds at most RECORD_LIMIT characters. From a file or
//   pipe the rest of a longer line is dropped; at a terminal it is the next
//   record. Either way no item is taken from a cut: see itemGoesOnPastCut
//   and cutHidesItem, where both ways of reading are side by side.
// - The end of the input is final: once met, every later record is the end
//   of file ("IO-09 ... end of file"); a failing read is "IO-09" with the
//   system's text. A waiting read gives way to the keyboard interrupt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "byte_lanes.hpp"
#include "platform.hpp"
#include "recio/record.hpp"

namespace recio::detail {

// Where a record source takes its bytes from and learns how its terminal is
// set: the system, or in a test a script of reads.
struct ByteSource {
  int (*read)(platform::Handle handle, void* buffer, std::size_t size,
              const std::atomic<bool>* abandon, std::size_t& count) noexcept;
  int (*queryTerminal)(platform::Handle handle, platform::TerminalSettings& settings) noexcept;
};

inline constexpr ByteSource SYSTEM_BYTES = {platform::readBytes, platform::queryTerminal};

class RecordSource {
 public:
  // fd is read as a terminal when interactive, as a file or pipe otherwise;
  // a disk file never keeps a read waiting. beforeWait, when given, runs
  // before each wait at a terminal.
  RecordSource(int fd, bool interactive, bool diskFile, void (*beforeWait)(),
               const ByteSource& source = SYSTEM_BYTES) noexcept;

  // Replaces the record with the next line; raises at the end of the input
  // or on failure.
  void next();

  // The record: length() characters at text(). The byte after them, a
  // zero or an LF, can neither start nor continue an item.
  const char* text() const noexcept { return text_; }
  std::size_t length() const noexcept { return length_; }

  // Whether an item of the record that ends at itemEnd was cut: it reaches
  // the limit and the line went on with a character that would have
  // continued it (anything but a blank, tab, comma, slash or ")").
  bool itemGoesOnPastCut(std::size_t itemEnd) {
    return cut_ && itemEnd >= RECORD_LIMIT && restOfLineContinuesItem();
  }
  // At the end of the record: whether the dropped part of its line held
  // more than blanks, an item that no read will see.
  bool cutHidesItem() const noexcept { return cutHoldsItem_; }

 private:
  static constexpr std::size_t READ_AHEAD_SIZE = 128;
  static constexpr std::size_t END_OF_INPUT = SIZE_MAX;

  void setState(bool atEnd, bool cut) noexcept;
  bool restOfLineContinuesItem();
  void nextSpecialRecord();
  void nextTerminalRecord();
  std::size_t completeTerminalLine(std::size_t count, bool& readEndedLine);
  void takeTerminalLine(std::size_t count, bool readEndedLine);
  std::size_t readTerminal(char* buffer, std::size_t size, bool& readEndedLine);
  void nextStreamRecord();
  void nextStreamRecordSlowly();
  void assembleStreamRecord();
  void appendByte(char c, std::size_t& length) noexcept;
  std::size_t readRequest(char* buffer, std::size_t size);
  [[noreturn]] void endOfFile();

  int fd_;
  bool interactive_;
  bool diskFile_;
  void (*beforeWait_)();
  ByteSource source_;
  // At a terminal: how it was set at the last read.
  platform::TerminalSettings terminal_;
  // The state that decides what next() does, set by setState alone.
  // special_: next() has more to do than take a line of a file or pipe (at
  // a terminal, at the end of the input, or after a cut), so that the
  // common read tests one flag. atEnd_: the end of the input was met; at a
  // terminal the bytes already read past the record are still its last
  // record. cut_: the line went on past RECORD_LIMIT characters; from a
  // file or pipe the rest was dropped (cutFirst_ is its first character and
  // cutHoldsItem_ tells whether any of it is not a blank or tab), at a
  // terminal the rest is the next record.
  bool special_ = false;
  bool atEnd_ = false;
  bool cut_ = false;
  char cutFirst_ = 0;
  bool cutHoldsItem_ = false;
  const char* text_;  // in record_, or where the line lies in block_
  std::size_t length_ = 0;
  // At a terminal: bytes read already past the end of the record (the rest
  // of a read that held more than its line, or what a cut item had to look
  // at), the start of the next record. pastRecordEndsLine_: their last byte
  // ended a read in line mode and is a line-end character, the end of the
  // line.
  std::size_t pastRecordCount_ = 0;
  bool pastRecordEndsLine_ = false;
  char pastRecord_[RECORD_LIMIT];
  std::size_t blockFill_ = 0;
  std::size_t blockPosition_ = 0;
  // The block, and the slack that the eight-byte steps of nextStreamRecord
  // and ordinaryBytes may look at past its last byte; all of it is set.
  char block_[READ_AHEAD_SIZE + 7] = {};
  char record_[RECORD_LIMIT + 1];  // where a record is put together
};

// The bytes that may end a line in a file or pipe. All three lie at or
// below Ctrl-Z, so one comparison lets every printable byte through.
inline constexpr char CTRL_Z = 0x1A;
inline constexpr char CR = 0x0D;
inline constexpr char LF = 0x0A;

inline bool isLineControl(char c) noexcept {
  return static_cast<unsigned char>(c) <= CTRL_Z && (c == LF || c == CR || c == CTRL_Z);
}

// The bytes that end an item's token, and so a cut item: blank, tab, comma,
// slash and ")". All lie below 64, so a mask over those byte values tells
// with one test: the scan of a token takes no branch that depends on which
// digit or sign it meets.
inline constexpr std::uint64_t NUMBER_TOKEN_ENDS =
    std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' | std::uint64_t{1} << ',' |
    std::uint64_t{1} << '/' | std::uint64_t{1} << ')';

inline bool endsNumberToken(char c) noexcept {
  auto byte = static_cast<unsigned char>(c);
  return byte < 64 && ((NUMBER_TOKEN_ENDS >> byte) & 1) != 0;
}

// The count of bytes at p, at most size, before the first LF, CR or Ctrl-Z,
// eight at a time. p lies in the block: a step may look at up to seven
// bytes past size, in the block's slack.
inline std::size_t ordinaryBytes(const char* p, std::size_t size) noexcept {
  std::size_t n = 0;
  while (n < size) {
    std::uint64_t controls = lanesBelow(loadLanes(p + n), CTRL_Z + 1);
    if (controls == 0) {
      n += 8;
      continue;
    }
    n += static_cast<std::size_t>(firstMarkedLane(controls));
    if (n >= size || isLineControl(p[n])) break;
    ++n;  // a tab or another control byte of the line
  }
  return std::min(n, size);
}

inline void RecordSource::next() {
  if (special_) {
    nextSpecialRecord();
    return;
  }
  nextStreamRecord();
}

// The common line: whole in the block, ended by LF, and with no other byte
// at or below Ctrl-Z before it (no tab, CR or Ctrl-Z), so the first such
// byte that the eight-byte steps meet is its LF. It is read where it lies.
// A step may look at up to seven bytes past the block's fill, in its
// slack: a byte met there is no part of the line, and takes the line, like
// any other, to nextStreamRecordSlowly.
inline void RecordSource::nextStreamRecord() {
  const char* line = block_ + blockPosition_;
  std::size_t available = blockFill_ - blockPosition_;
  for (std::size_t n = 0; n < available; n += 8) {
    std::uint64_t controls = lanesBelow(loadLanes(line + n), CTRL_Z + 1);
    if (controls == 0) continue;
    n += static_cast<std::size_t>(firstMarkedLane(controls));
    if (n >= available || line[n] != LF) break;
    text_ = line;
    length_ = n;
    blockPosition_ += n + 1;
    return;
  }
  nextStreamRecordSlowly();
}

}  // namespace recio::detail
