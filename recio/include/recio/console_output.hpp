// The console output stream: the program's console text on standard output.
// Unbuffered on a character device, so every line is on the screen at once;
// otherwise (a file, a pipe) collected in a small buffer and written out in
// whole bufferfuls, before each wait for a typed line at a terminal, by
// flushConsoleOutput and at the end of the run.
#pragma once

#include <cstddef>
#include <span>

#include "recio/format.hpp"

namespace recio {

// The run's one console output stream; its state lives with it for the run.
class ConsoleOutput final : public RecordDestination {
 public:
  // Decides, once, whether standard output is buffered.
  void prepare() noexcept;

  std::span<char> recordBuffer() override;
  // Writes one line: its characters, then CR LF unless held. Raises "IO-09".
  void writeRecord(const char* characters, std::size_t length, bool held) override;

  // Writes out the buffer; a failure is only recorded.
  void flush() noexcept;
  // Writes out the buffer; a failure raises "IO-09".
  void writeOut();
};

// The run's console output stream.
ConsoleOutput& consoleOutput() noexcept;

// Writes out whatever the console output stream still holds; raises nothing.
void flushConsoleOutput() noexcept;

}  // namespace recio
