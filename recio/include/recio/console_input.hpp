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
  // Filled in by the implementation; see console_input.cpp.
  enum class Outcome { record, endOfFile };
  void connect();
  Outcome nextRecord();
  Outcome nextInteractiveRecord();
  Outcome nextStreamRecord();
  bool refillBlock();

  int fd_;
  bool connected_ = false;
  bool interactive_ = false;
  std::unique_ptr<char[]> record_;  // RECORD_LIMIT + 1 bytes, made at the first read
  std::size_t recordLength_ = 0;
  std::size_t scanPosition_ = 0;
  std::int32_t repeatCount_ = 0;
  char block_[BLOCK_SIZE];
  std::size_t blockFill_ = 0;
  std::size_t blockPosition_ = 0;
};

namespace detail {

// Outcome of converting one number token.
enum class ConversionError {
  none,
  badForm,     // "IO-07": the token breaks the number form
  outOfRange,  // "IO-37" for an integer, "IO-38" for a real
};

// Convert the number token [first, last) by the reading rules.
ConversionError convertInteger(const char* first, const char* last, std::int32_t& value) noexcept;
ConversionError convertReal(const char* first, const char* last, double& value) noexcept;

}  // namespace detail
}  // namespace recio
