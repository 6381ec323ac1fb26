#include "byte_stream.hpp"

#include "recio/errors.hpp"
#include "run_status.hpp"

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
  return platform::errorText(state.error);
}

std::size_t writeAll(platform::Handle handle, const char* bytes, std::size_t size,
                     StreamState& state) noexcept {
  std::size_t taken = 0;
  while (taken < size) {
    platform::Transfer put = platform::writeBytes(handle, bytes + taken, size - taken);
    if (put.error != 0) {
      if (platform::isInterruptedError(put.error)) {
        if (!interruptPending.load()) continue;
        state = {StreamStatus::interrupted, put.error};
        return taken;
      }
      state = {StreamStatus::systemError, put.error};
      return taken;
    }
    if (put.count == 0) {
      state = {StreamStatus::diskFull, 0};
      return taken;
    }
    taken += put.count;
  }
  return taken;
}

void raiseStreamFailure(const StreamState& state) {
  if (state.status == StreamStatus::interrupted) throw OperationInterrupted{};
  throw RuntimeError("IO-09", detailText(state));
}

}  // namespace recio::detail
