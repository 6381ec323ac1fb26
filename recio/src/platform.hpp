// The seam to the operating system. Only platform_*.cpp include system
// headers; everything else in recio reaches the system through here.
//
// One convention for every call that can fail: it returns 0 on success or
// the system's own error code (errno on Linux, GetLastError on Windows),
// and hands its result back through its last parameter. errorKind sorts a
// code into the conditions the library tells apart; errorText gives the
// detail text of a report for it, from the one table below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace recio::platform {

using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

enum class HandleKind { character, disk, pipe, unknown };

// The system's error conditions, as the reports name them.
enum class ErrorKind : unsigned char {
  noSuchFile,          // a missing file or directory, an invalid name
  permissionDenied,    // access denied, a file held by another connection, a directory
  noSpace,             // the disk is full
  readOnlyFileSystem,  // a write-protected medium
  unavailable,         // a device not ready
  noDevice,            // no such device: a FIFO without a reader, an invalid drive
  tooManyFiles,        // too many open files
  badHandle,           // the handle is not a valid open handle
  noMemory,            // not enough memory
  fileExists,          // the file already exists
  invalidArgument,     // an invalid parameter, a name too long
  brokenPipe,          // the other end of a pipe has gone
  interrupted,         // a call cut short by a keyboard interrupt
  other,               // anything else
};

// The detail text of each condition, in the order of ErrorKind.
inline constexpr const char* ERROR_TEXTS[] = {
    "No such file or directory",
    "Permission denied",
    "No space left on device",
    "Read-only file system",
    "Resource unavailable, try again",
    "No such device",
    "Too many open files",
    "Bad file number",
    "Not enough memory",
    "File exists",
    "Invalid argument",
    "Broken pipe",
    "I/O error",
    "I/O error",
};
static_assert(std::size(ERROR_TEXTS) == static_cast<std::size_t>(ErrorKind::other) + 1,
              "every error condition has its text");

ErrorKind errorKind(int error) noexcept;

inline const char* errorText(ErrorKind kind) noexcept {
  return ERROR_TEXTS[static_cast<std::size_t>(kind)];
}

inline const char* errorText(int error) noexcept { return errorText(errorKind(error)); }

// How a line typed at a console ends, for each platform; the one place that
// says it. LF alone at a POSIX terminal, where one read may hand over only
// a piece of a line (Ctrl-D in mid-line, a key at a time in non-canonical
// mode): a line is complete at its LF. CR LF at a Windows console.
#if defined(_WIN32)
inline constexpr bool CONSOLE_LINE_END_IS_LF = false;
#else
inline constexpr bool CONSOLE_LINE_END_IS_LF = true;
#endif

// How the terminal behind a handle hands over what is typed, as it is set
// at the moment of asking. In line mode (a POSIX terminal in canonical
// mode, a Windows console with line input) one read hands over at most one
// line, so a read that ends with a line-end character ended the line
// there. Beside LF and CR, a POSIX terminal may have two line-end
// characters of its own, EOL and EOL2 ("stty eol x"); 0 stands for none.
struct TerminalSettings {
  bool lineEndIsLf = CONSOLE_LINE_END_IS_LF;  // a test may describe the other platform
  bool lineMode = false;
  char otherLineEnds[2] = {0, 0};
};

// Fails for a handle that is no terminal (a device such as /dev/null).
int queryTerminal(Handle handle, TerminalSettings& settings) noexcept;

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

int queryHandleKind(Handle handle, HandleKind& kind) noexcept;

// One read request and one write call; neither retries. A read's count 0
// is the end of the input. A handle that may keep the call waiting (a
// terminal, a pipe or FIFO, a socket) comes with abandon, the mark of a
// keyboard interrupt: while it is clear the call waits for the handle, and
// an interrupt that sets it ends the wait whenever it comes, just before
// the wait as surely as during it (an interrupted error); once it is set
// the call never waits: it moves what the handle takes at once, or fails as
// interrupted. A disk file never keeps a call waiting and comes with
// nullptr.
int readBytes(Handle handle, void* buffer, std::size_t size, const std::atomic<bool>* abandon,
              std::size_t& count) noexcept;
int writeBytes(Handle handle, const void* bytes, std::size_t size, const std::atomic<bool>* abandon,
               std::size_t& count) noexcept;

// Files.
bool fileExists(const char* name) noexcept;
// Whether the running user may read but not write the existing file name.
int fileIsReadOnly(const char* name, bool& readOnly) noexcept;
// Joins a relative name to the current directory into out; fails when no
// full path of at most capacity - 1 characters can be formed.
int fullPath(const char* name, char* out, std::size_t capacity) noexcept;
// What tells one file from another, whatever names lead to it: the device
// (volume) and the file's number on it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// A file as openFile hands it over: its handle, its kind, and its identity
// when it has one that matters (a device has none: both outputs may go to
// /dev/null; a Windows console or pipe has none to give).
struct OpenFile {
  Handle handle = NO_HANDLE;
  HandleKind kind = HandleKind::unknown;
  bool identified = false;
  FileIdentity identity;
};
// The identity of the file behind a standard handle, as openFile would
// give it for the same file; false for a handle that is closed or has none
// that matters (a terminal or another device).
bool identifyStandardHandle(Handle handle, FileIdentity& identity) noexcept;
// Opens an existing file, or with create also makes a missing one. Never
// waits: a FIFO is opened once, for writing only, and refused when it has
// no reader. A file opened for reading and writing is held so that no other
// connection, of this process or of another, can open it for writing
// meanwhile; others may still read it.
int openFile(const char* path, bool readWrite, bool create, OpenFile& file) noexcept;
// Cuts off the whole content of a file opened by openFile and not yet
// written: its end is set at its position, still the start.
int cutFile(Handle handle) noexcept;
int closeFile(Handle handle) noexcept;

// Value of the environment variable whose name equals name without regard
// to letter case; nullptr when there is none. One rule on both platforms:
// letters are folded as the system folds the names of its environment,
// ASCII letters on Linux (whose environment has no case rule of its own),
// the system code page's letters (CharUpperA) on Windows.
const char* findEnvironment(const char* name) noexcept;

// Round to nearest, no floating-point traps.
void setFloatingPointEnvironment() noexcept;

// Calls routine (from signal context: it may only touch atomics) on each
// Ctrl-C and Ctrl-Break. Interrupted system calls are not restarted, and a
// read or write of readBytes or writeBytes whose abandon mark the routine
// has set gives way, whether it waits already or is about to. A keyboard
// signal that the program was started with ignored (a background job of a
// script) stays ignored; one that it was started with blocked is
// unblocked, as it is handled.
void installInterruptHandler(void (*routine)()) noexcept;

// A write to a pipe without reader, or past the file-size limit, fails like
// any other write (and is reported) instead of ending the process: on
// Linux SIGPIPE and SIGXFSZ are ignored.
void ignoreWriteFailureSignals() noexcept;

// Shows a report when standard output is not a valid handle: on Windows in
// a system-modal message box with an empty title, which the run waits on
// until it is closed; elsewhere on standard error, written as writeBytes
// writes with abandon.
void showReportWithoutStandardOutput(const char* text, std::size_t length,
                                     const std::atomic<bool>* abandon) noexcept;

}  // namespace recio::platform
