// The value reader: the kind of its input decided and its buffers made at
// the first read, then each read handed to the value scan (value_scan.hpp),
// which takes its lines from the record source (record_source.hpp).
#include "recio/console_input.hpp"

#include <new>

#include "platform.hpp"
#include "recio/errors.hpp"
#include "value_scan.hpp"

namespace recio {

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {}

ConsoleInput::ConsoleInput(int fd, void (*beforeWait)()) : fd_(fd), beforeWait_(beforeWait) {}

ConsoleInput::~ConsoleInput() = default;

// Made at the first read: a character device is read as a terminal; a disk
// file, a pipe or a handle of unknown kind as a file or pipe.
detail::ValueScan& ConsoleInput::firstScan() {
  platform::HandleKind kind = platform::HandleKind::unknown;
  if (int error = platform::queryHandleKind(fd_, kind))
    raise(ErrorId::IO_09, platform::errorText(error));
  scan_.reset(new (std::nothrow)
                  detail::ValueScan(fd_, kind == platform::HandleKind::character,
                                    kind == platform::HandleKind::disk, beforeWait_));
  if (!scan_) raise(ErrorId::MO_02);
  return *scan_;
}

void ConsoleInput::readInteger(std::int32_t& variable) {
  (scan_ ? *scan_ : firstScan()).readInteger(variable);
}

void ConsoleInput::readReal(double& variable) { (scan_ ? *scan_ : firstScan()).readReal(variable); }

}  // namespace recio
