// Writing raw bytes to a handle, and the status a stream records.
#pragma once

#include <cstddef>

#include "platform.hpp"

namespace recio::detail {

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

// Writes all bytes: continues after a partial write, retries a call cut
// short by a signal unless an interrupt is pending (then the write is
// abandoned as interrupted). Returns the bytes taken; on failure state
// records why.
std::size_t writeAll(platform::Handle handle, const char* bytes, std::size_t size,
                     StreamState& state) noexcept;

// Raises the failure that state records: "IO-09" with its detail, or, for
// an interrupted write, abandons the operation for the keyboard interrupt.
[[noreturn]] void raiseStreamFailure(const StreamState& state);

}  // namespace recio::detail
