#include "recio/console_output.hpp"

#include <cstring>

#include "byte_stream.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"

namespace recio {
namespace {

constexpr char LINE_END[] = {'\r', '\n'};

ConsoleOutput theConsoleOutput;

[[noreturn]] void raiseWriteFailure(const detail::StreamState& state) {
  throw RuntimeError("IO-09", detail::detailText(state));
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
  detail::StreamState state;
  platform::Handle out = platform::standardOutput();
  if (length > 0) {
    detail::writeAll(out, characters, length, state);
    if (state.status != detail::StreamStatus::ok) raiseWriteFailure(state);
  }
  if (!held) {
    detail::writeAll(out, LINE_END, sizeof LINE_END, state);
    if (state.status != detail::StreamStatus::ok) raiseWriteFailure(state);
  }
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
    if (pending_ == CONSOLE_BUFFER_SIZE) {
      detail::StreamState state;
      detail::writeAll(platform::standardOutput(), buffer_, pending_, state);
      pending_ = 0;
      if (state.status != detail::StreamStatus::ok) raiseWriteFailure(state);
    }
  }
}

void ConsoleOutput::flush() noexcept {
  if (!buffered_ || pending_ == 0) return;
  detail::StreamState state;
  detail::writeAll(platform::standardOutput(), buffer_, pending_, state);
  pending_ = 0;  // bytes the system did not take are lost
}

void ConsoleOutput::writeOut() {
  if (!buffered_ || pending_ == 0) return;
  detail::StreamState state;
  detail::writeAll(platform::standardOutput(), buffer_, pending_, state);
  pending_ = 0;
  if (state.status != detail::StreamStatus::ok) raiseWriteFailure(state);
}

}  // namespace recio
