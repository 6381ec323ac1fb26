/*
 * Moves output bytes to a system handle: writeAll loops over system writes and records why it
 * stopped in a StreamState, putBytes either writes directly (no buffer) or fills the buffer and
 * writes it out each time it is full, and writeOut empties the buffer. A failure stays in the
 * stream's state, and raiseStreamFailure later turns it into a raised error.
 */
#include "byte_stream.hpp"

#include <cstring>

#include "keyboard_interrupt.hpp"
#include "recio/errors.hpp"

namespace recio::detail {

const char* detailText(const StreamState& state) noexcept {
  switch (state.status) {
    case StreamStatus::ok:
      return "";
    case StreamStatus::diskFull:
      return "disk full";
    case StreamStatus::outOfMemory:
      return "out of memory";
    case StreamStatus::systemError:
    case StreamStatus::interrupted:
      break;
  }
  // systemError and interrupted both take the system's text for the recorded error code.
  return platform::errorText(state.error);
}

void raiseStreamFailure(const StreamState& state) {
  if (state.status == StreamStatus::interrupted) throw OperationInterrupted{};
  raise(ErrorId::IO_09, detailText(state));
}

std::size_t writeAll(platform::Handle handle, bool mayWait, const char* bytes, std::size_t size,
                     StreamState& state) noexcept {
  std::size_t taken = 0;
  while (taken < size) {
    std::size_t put = 0;
    int error = platform::writeBytes(handle, bytes + taken, size - taken,
                                     mayWait ? &interruptPending : nullptr, put);
    if (error != 0) {
      if (platform::errorKind(error) == platform::ErrorKind::interrupted) {
        // A call cut short by a signal is retried only while no keyboard interrupt is pending.
        if (!interruptPending.load()) continue;
        state = {StreamStatus::interrupted, error};
        return taken;
      }
      state = {StreamStatus::systemError, error};
      return taken;
    }
    // No error but zero bytes taken is recorded as disk full, which ends the loop instead of
    // repeating forever.
    if (put == 0) {
      state = {StreamStatus::diskFull, 0};
      return taken;
    }
    taken += put;
  }
  return taken;
}

void putBytes(ByteStream& stream, const char* bytes, std::size_t size) noexcept {
  if (stream.buffer == nullptr) {
    if (size > 0)
      stream.taken += writeAll(stream.handle, stream.mayWait, bytes, size, stream.state);
    return;
  }
  while (size > 0) {
    std::size_t room = stream.capacity - stream.pending;
    std::size_t take = size < room ? size : room;
    std::memcpy(stream.buffer + stream.pending, bytes, take);
    stream.pending += take;
    bytes += take;
    size -= take;
    if (stream.pending == stream.capacity) {
      writeOut(stream);
      // After a failed write-out the rest of the bytes are dropped; state keeps the reason.
      if (stream.state.status != StreamStatus::ok) return;
    }
  }
}

void writeOut(ByteStream& stream) noexcept {
  if (stream.pending == 0) return;
  stream.taken +=
      writeAll(stream.handle, stream.mayWait, stream.buffer, stream.pending, stream.state);
  // Reset even on failure, so bytes the system did not take are lost.
  stream.pending = 0;
}

}  // namespace recio::detail
