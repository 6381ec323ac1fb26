// Reading one typed value from standard input (or any descriptor), in free
// form: one value per read, each read starting on a new line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "recio/record.hpp"

namespace recio {

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd);  // standard input is ConsoleInput(0)
  // beforeWait runs before each wait for a line at a terminal (the run's
  // reader writes out the console text with it); it may raise.
  ConsoleInput(int fd, void (*beforeWait)());
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;
  ~ConsoleInput();

  // Each stores one value, or leaves the variable unchanged for a null
  // value; every failure raises RuntimeError and leaves it unchanged.
  void readInteger(std::int32_t& variable);
  void readReal(double& variable);

 private:
  void connect();
  // Moves the scan position to the start of the value's number and returns
  // true, or returns false for a null value; raises for anything else.
  bool locateNumber();
  void readComplexConstant();
  void convertComplexPart();
  bool skipRepeatCount();
  void skipBlanks() noexcept;
  void skipToNextItem();
  void numberToken(const char*& first, const char*& last) noexcept;
  // Raises "IO-07" when the item ending at itemEnd runs up to the limit of
  // a cut line and the line went on with a character that continues it.
  void refuseCutItem(std::size_t itemEnd);
  bool remainderContinuesItem();
  // Replaces the record with the next line; raises "IO-09" at end of file
  // or on failure.
  void nextRecord();
  std::size_t completeTerminalLine(std::size_t count);
  void takeInteractivePiece(std::size_t count);
  void nextStreamRecord();
  void appendByte(char c, std::size_t& length) noexcept;
  void noteCutOff(char c) noexcept;
  std::size_t readRequest(char* buffer, std::size_t size);  // SIZE_MAX at end of input
  [[noreturn]] void endOfFile();

  static constexpr std::size_t READ_AHEAD_SIZE = 128;  // a file or pipe is read in blocks

  int fd_;
  void (*beforeWait_)() = nullptr;
  bool kindKnown_ = false;
  bool interactive_ = false;
  bool diskFile_ = false;           // never keeps a read waiting
  bool atEnd_ = false;              // end of input met: the next record is end of file
  std::unique_ptr<char[]> record_;  // RECORD_LIMIT + 1 bytes, made at the first read, where a
                                    // record is put together
  // The record: in record_, or where it lies in block_. The byte after it
  // ends it, a zero or an LF; neither can continue or start an item.
  const char* text_ = nullptr;
  std::size_t recordLength_ = 0;
  std::size_t scanPosition_ = 0;
  // The record holds only the first RECORD_LIMIT characters of its line.
  // From a file or pipe the rest was cut off: cutFirst_ is its first
  // character, cutHoldsItem_ tells whether any of it is not a blank or tab.
  // At a terminal the rest is still with the console, to be the next record.
  bool cut_ = false;
  char cutFirst_ = 0;
  bool cutHoldsItem_ = false;
  // At a terminal: the next piece of a split line, already read into
  // record_ (its byte count) when a cut item had to look at it.
  bool pieceCarried_ = false;
  std::size_t carriedCount_ = 0;
  char block_[READ_AHEAD_SIZE];
  std::size_t blockFill_ = 0;
  std::size_t blockPosition_ = 0;
};

}  // namespace recio
