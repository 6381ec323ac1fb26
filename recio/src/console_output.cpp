#include "recio/console_output.hpp"

#include "byte_stream.hpp"
#include "platform.hpp"
#include "recio/record.hpp"
#include "run_steps.hpp"

namespace recio {
namespace {

constexpr std::size_t CONSOLE_BUFFER_SIZE = 128;

ConsoleOutput theConsoleOutput;
char consoleBuffer[CONSOLE_BUFFER_SIZE];
char consoleRecord[RECORD_LIMIT];
detail::ByteStream console;
// A write to standard output gave way to a keyboard interrupt: the console
// text is abandoned, and nothing more is written to the output that held
// the run up.
bool abandoned = false;

void noteAbandoned() noexcept {
  if (console.state.status == detail::StreamStatus::interrupted) abandoned = true;
}

void raiseOnFailure() {
  noteAbandoned();
  if (console.state.status != detail::StreamStatus::ok) {
    detail::StreamState failure = console.state;
    console.state = {};
    detail::raiseStreamFailure(failure);
  }
}

// What is still buffered goes out, unless standard output was abandoned.
void writeOutUnlessAbandoned() noexcept {
  if (abandoned) {
    console.pending = 0;
  } else {
    detail::writeOut(console);
    noteAbandoned();
  }
}

}  // namespace

ConsoleOutput& consoleOutput() noexcept { return theConsoleOutput; }

void detail::prepareConsoleOutput() noexcept {
  platform::prepareStandardHandles();
  console = {};
  console.handle = platform::standardOutput();
  // When the kind cannot be told, the stream stays unbuffered.
  platform::HandleKind kind;
  if (platform::queryHandleKind(console.handle, kind) != 0) return;
  console.mayWait = kind != platform::HandleKind::disk;
  if (kind != platform::HandleKind::character) {
    console.buffer = consoleBuffer;
    console.capacity = CONSOLE_BUFFER_SIZE;
  }
}

std::span<char> ConsoleOutput::recordBuffer() { return consoleRecord; }

// Unbuffered, the characters go out in one write and the line end in a
// second; buffered, both join the buffer.
void ConsoleOutput::writeRecord(const char* characters, std::size_t length, bool held) {
  detail::putBytes(console, characters, length);
  raiseOnFailure();
  if (!held) detail::putBytes(console, detail::LINE_END, sizeof detail::LINE_END);
  raiseOnFailure();
}

void detail::flushConsoleOutput() noexcept {
  writeOutUnlessAbandoned();
  console.state = {};
}

void detail::writeOutConsoleOutput() {
  writeOutUnlessAbandoned();
  raiseOnFailure();
}

}  // namespace recio
