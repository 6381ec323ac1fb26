// Reading one typed value from standard input (or any descriptor), in free
// form: one value per read, each read starting on a new line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace recio {

inline constexpr std::size_t RECORD_LIMIT = 1024;  // most characters one record holds
inline constexpr std::size_t BLOCK_SIZE = 128;     // read-ahead block for a file or pipe

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd);  // standard input is ConsoleInput(0)
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;
  ~ConsoleInput();

  // Each stores one value, or leaves the variable unchanged for a null
  // value; every failure raises RuntimeError and leaves it unchanged.
  void readInteger(std::int32_t& variable);
  void readReal(double& variable);

 private:
  void connect();
  // Sets first/last to the number token of the value and returns true, or
  // returns false for a null value; raises for anything else.
  bool locateNumber(const char*& first, const char*& last);
  void readComplexConstant();
  void convertComplexPart();
  bool skipRepeatCount();
  void skipBlanks() noexcept;
  void skipToNextItem();
  void numberToken(const char*& first, const char*& last) noexcept;
  // Replaces the record with the next line; raises "IO-09" at end of file
  // or on failure.
  void nextRecord();
  void nextInteractiveRecord();
  void nextStreamRecord();
  std::size_t readRequest(char* buffer, std::size_t size);  // SIZE_MAX at end of input
  [[noreturn]] void endOfFile();

  int fd_;
  bool kindKnown_ = false;
  bool interactive_ = false;
  bool atEnd_ = false;              // end of file met: final
  std::unique_ptr<char[]> record_;  // RECORD_LIMIT + 1 bytes, made at the first read
  std::size_t recordLength_ = 0;
  std::size_t scanPosition_ = 0;
  std::int32_t repeatCount_ = 0;
  char block_[BLOCK_SIZE];
  std::size_t blockFill_ = 0;
  std::size_t blockPosition_ = 0;
};

}  // namespace recio
