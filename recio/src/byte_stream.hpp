// The byte level under the console output stream and the record files: a
// handle with an optional buffer, the one writer of both, and the status
// each records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform.hpp"

namespace recio::detail {

// Every line ends with CR LF, on the console and in the files.
inline constexpr char LINE_END[] = {'\r', '\n'};

enum class StreamStatus {
  ok,
  diskFull,     // the system took no more bytes; detail "disk full"
  outOfMemory,  // no memory for a buffer; detail "out of memory"
  systemError,  // a system call failed; detail from its error code
  interrupted,  // a waiting write gave way to a keyboard interrupt
};

struct StreamState {
  StreamStatus status = StreamStatus::ok;
  int error = 0;  // the system's code for systemError
};

// Detail text of a report for the recorded failure.
const char* detailText(const StreamState& state) noexcept;

// Raises the failure that state records: "IO-09" with its detail, or, for
// an interrupted write, abandons the operation for the keyboard interrupt.
[[noreturn]] void raiseStreamFailure(const StreamState& state);

// Writes all bytes: continues after a partial write, retries a call cut
// short by a signal unless an interrupt is pending. A handle that mayWait
// (anything but a disk file) never keeps the write waiting once an
// interrupt is pending: what it does not take at once is abandoned as
// interrupted. Returns the bytes taken; on failure state records why.
std::size_t writeAll(platform::Handle handle, bool mayWait, const char* bytes, std::size_t size,
                     StreamState& state) noexcept;

// An output handle and its buffer. Without a buffer every put is one
// write; with one, bytes collect in it and go out whenever it is full and
// when it is written out.
struct ByteStream {
  platform::Handle handle = platform::NO_HANDLE;
  bool mayWait = true;     // false for a disk file, which never keeps a write waiting
  char* buffer = nullptr;  // nullptr: unbuffered
  std::size_t capacity = 0;
  std::size_t pending = 0;  // bytes in the buffer not yet written
  std::uint64_t taken = 0;  // bytes the system has taken, where the buffer's bytes belong
  StreamState state;
};

// Puts bytes into the stream; a failure stops it and stays in state.
void putBytes(ByteStream& stream, const char* bytes, std::size_t size) noexcept;

// putBytes, with the common case inline: the bytes fit in the buffer
// without filling it.
inline void putBytesInline(ByteStream& stream, const char* bytes, std::size_t size) noexcept {
  if (stream.buffer != nullptr && size < stream.capacity - stream.pending) {
    std::memcpy(stream.buffer + stream.pending, bytes, size);
    stream.pending += size;
    return;
  }
  putBytes(stream, bytes, size);
}

// Writes out the buffer. Afterwards it is empty in every case: bytes the
// system did not take are lost, and state tells why.
void writeOut(ByteStream& stream) noexcept;

}  // namespace recio::detail
