#include "recio/console_output.hpp"

#include <cstring>

#include "byte_stream.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"

namespace recio {
namespace {

constexpr char LINE_END[] = {'\r', '\n'};

ConsoleOutput theConsoleOutput;

detail::StreamState writeBytes(const char* bytes, std::size_t size) noexcept {
  detail::StreamState state;
  detail::writeAll(platform::standardOutput(), bytes, size, state);
  return state;
}

void raiseOnFailure(const detail::StreamState& state) {
  if (state.status != detail::StreamStatus::ok) detail::raiseStreamFailure(state);
}

}  // namespace

ConsoleOutput& consoleOutput() noexcept { return theConsoleOutput; }

void flushConsoleOutput() noexcept { theConsoleOutput.flush(); }

void ConsoleOutput::prepare() noexcept {
  platform::prepareStandardHandles();
  platform::HandleKind kind;
  int error = 0;
  // When the kind cannot be told, the stream stays unbuffered.
  buffered_ = platform::queryHandleKind(platform::standardOutput(), kind, error) &&
              kind != platform::HandleKind::character;
  pending_ = 0;
}

void ConsoleOutput::writeRecord(const char* characters, std::size_t length, bool held) {
  if (buffered_) {
    put(characters, length);
    if (!held) put(LINE_END, sizeof LINE_END);
    return;
  }
  // Unbuffered: the characters in one write, the line end in a second.
  if (length > 0) raiseOnFailure(writeBytes(characters, length));
  if (!held) raiseOnFailure(writeBytes(LINE_END, sizeof LINE_END));
}

// Appends to the buffer; a full buffer is written out and the rest of the
// bytes start the emptied one.
void ConsoleOutput::put(const char* bytes, std::size_t size) {
  while (size > 0) {
    std::size_t room = CONSOLE_BUFFER_SIZE - pending_;
    std::size_t take = size < room ? size : room;
    std::memcpy(buffer_ + pending_, bytes, take);
    pending_ += take;
    bytes += take;
    size -= take;
    if (pending_ == CONSOLE_BUFFER_SIZE) raiseOnFailure(writeBuffer());
  }
}

void ConsoleOutput::flush() noexcept { writeBuffer(); }

void ConsoleOutput::writeOut() { raiseOnFailure(writeBuffer()); }

// Writes out the pending bytes; afterwards the buffer is empty in every
// case, and bytes the system did not take are lost.
detail::StreamState ConsoleOutput::writeBuffer() noexcept {
  if (pending_ == 0) return {};
  detail::StreamState state = writeBytes(buffer_, pending_);
  pending_ = 0;
  return state;
}

}  // namespace recio
