// The console output stream: the program's console text on standard output.
// Unbuffered on a character device, so every line is on the screen at once;
// otherwise (a file, a pipe) collected in a small buffer and written out
// when it is full, before each wait for a typed line at a terminal, before
// a report and at the end of the run. runProgram prepares it.
#pragma once

#include <cstddef>
#include <span>

#include "recio/format.hpp"

namespace recio {

class ConsoleOutput final : public RecordDestination {
 public:
  std::span<char> recordBuffer() override;
  // Writes one line: its characters, then CR LF unless held. Raises "IO-09".
  void writeRecord(const char* characters, std::size_t length, bool held) override;
};

// The run's console output stream.
ConsoleOutput& consoleOutput() noexcept;

}  // namespace recio
