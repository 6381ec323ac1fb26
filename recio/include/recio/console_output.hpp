// The console output stream: the program's console text on standard output.
// Unbuffered on a character device, so every line is on the screen at once;
// otherwise (a file, a pipe) collected in a small buffer and written out in
// whole bufferfuls, by flushConsoleOutput and at the end of the run.
#pragma once

#include <cstddef>
#include <span>

#include "recio/format.hpp"

namespace recio {

namespace detail {
struct StreamState;
}

inline constexpr std::size_t CONSOLE_BUFFER_SIZE = 128;
inline constexpr std::size_t CONSOLE_RECORD_LIMIT = 1024;

class ConsoleOutput final : public RecordDestination {
 public:
  // Decides, once, whether standard output is buffered.
  void prepare() noexcept;

  std::span<char> recordBuffer() override { return record_; }
  // Writes one line: its characters, then CR LF unless held. Raises "IO-09".
  void writeRecord(const char* characters, std::size_t length, bool held) override;

  // Writes out the buffer; a failure is only recorded.
  void flush() noexcept;
  // Writes out the buffer at the end of the run; a failure raises "IO-09".
  void writeOut();

 private:
  void put(const char* bytes, std::size_t size);
  detail::StreamState writeBuffer() noexcept;

  bool buffered_ = false;
  std::size_t pending_ = 0;
  char buffer_[CONSOLE_BUFFER_SIZE];
  char record_[CONSOLE_RECORD_LIMIT];
};

// The run's console output stream.
ConsoleOutput& consoleOutput() noexcept;

// Writes out whatever the console output stream still holds; raises nothing.
void flushConsoleOutput() noexcept;

}  // namespace recio
