// The seam to the operating system. Only platform_*.cpp include system
// headers; everything else in recio reaches the system through here.
// Error codes are the system's own (errno on Linux, GetLastError on
// Windows); errorText turns one into the detail text of a report.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace recio::platform {

using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

enum class HandleKind { character, disk, pipe, unknown };

// Outcome of one system call that moves bytes: count bytes moved, or
// error != 0 with the system's code.
struct Transfer {
  std::size_t count;
  int error;
};

// On this platform a console line ends with LF alone (a terminal in
// canonical mode) rather than CR LF.
extern const bool CONSOLE_LINE_END_IS_LF;

// The system's codes for a name that is too long and an invalid argument.
extern const int NAME_TOO_LONG_ERROR;
extern const int INVALID_ARGUMENT_ERROR;

// The longest full path of a file, in characters.
extern const std::size_t FULL_PATH_LIMIT;

Handle standardInput() noexcept;
Handle standardOutput() noexcept;
Handle standardError() noexcept;

// Passes bytes of the standard handles unchanged (no line-end translation).
void prepareStandardHandles() noexcept;

// Kind of an open handle; false with error set when it cannot be queried.
bool queryHandleKind(Handle handle, HandleKind& kind, int& error) noexcept;

// One read request; it does not retry. It does not begin to wait once
// abandon is set: an interrupt that came just before the wait ends it as
// surely as one that comes during it (both give an interrupted error).
Transfer readBytes(Handle handle, void* buffer, std::size_t size,
                   const std::atomic<bool>& abandon) noexcept;
// One write call; it does not retry.
Transfer writeBytes(Handle handle, const void* bytes, std::size_t size) noexcept;

bool isEndOfInputError(int error) noexcept;   // a read failed because the writer is gone
bool isInterruptedError(int error) noexcept;  // a call was cut short by a signal
bool isBadHandleError(int error) noexcept;    // the handle is not a valid open handle
const char* errorText(int error) noexcept;    // detail text for a system error

// Files.
bool fileExists(const char* name) noexcept;
bool fileIsReadOnly(const char* name, int& error) noexcept;  // false with error when unreadable
// Joins a relative name to the current directory; false when no full path
// of at most capacity - 1 characters can be formed.
bool fullPath(const char* name, char* out, std::size_t capacity, int& error) noexcept;
// Opens an existing file, or with create also makes a missing one. Never
// waits (a FIFO without a reader is refused). A file opened for reading
// and writing is held so that no other connection, of this process or of
// another, can open it for writing meanwhile; others may still read it.
Handle openFile(const char* path, bool readWrite, bool create, int& error) noexcept;
// Moves to offset and sets the end of the file there.
bool truncateFile(Handle handle, std::uint64_t offset, int& error) noexcept;
bool closeFile(Handle handle, int& error) noexcept;

// Value of the environment variable whose name equals name without regard
// to ASCII letter case; nullptr when there is none.
const char* findEnvironment(const char* name) noexcept;

// Round to nearest, no floating-point traps.
void setFloatingPointEnvironment() noexcept;

// Calls routine (from signal context: it may only touch atomics) on each
// Ctrl-C and Ctrl-Break. Interrupted system calls are not restarted, so a
// waiting read returns. A write to a pipe without reader fails instead of
// killing the process.
void installInterruptHandler(void (*routine)()) noexcept;

// The fallback report channel when standard output is not a valid handle
// (on Linux: standard error).
void showMessage(const char* text, std::size_t length) noexcept;

}  // namespace recio::platform
