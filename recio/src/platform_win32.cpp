// The platform seam on Windows: Win32 calls on raw handles, no C runtime
// streams and so no text-mode translation anywhere.
//
// A Handle is a HANDLE cast to std::intptr_t, except for the descriptor
// numbers 0, 1 and 2, which stand for the standard input, output and error
// handles as GetStdHandle gives them at the moment of use. That keeps
// ConsoleInput(0) meaning standard input here as it does on POSIX systems.
// No real handle can take these values: kernel handles are multiples of
// four, and 0 is the null handle.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <float.h>
#include <windows.h>

#include <atomic>
#include <cfenv>
#include <cstring>

#include "platform.hpp"

namespace recio::platform {
namespace {

constexpr Handle STANDARD_INPUT = 0;
constexpr Handle STANDARD_OUTPUT = 1;
constexpr Handle STANDARD_ERROR = 2;

// The largest single transfer a ReadFile or WriteFile call is given.
constexpr std::size_t TRANSFER_LIMIT = 0x7FFFFFFF;

// Error codes from this value up are reported with the general text.
constexpr DWORD FIRST_GENERAL_ERROR = 256;

constexpr std::size_t MESSAGE_LIMIT = 1023;

HANDLE osHandle(Handle handle) {
  switch (handle) {
    case STANDARD_INPUT:
      return GetStdHandle(STD_INPUT_HANDLE);
    case STANDARD_OUTPUT:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case STANDARD_ERROR:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(handle);
  }
}

// The thread's last error as a seam error code; never 0, since 0 means
// success to the callers.
int lastError() {
  DWORD code = GetLastError();
  return code == ERROR_SUCCESS ? ERROR_GEN_FAILURE : static_cast<int>(code);
}

DWORD transferSize(std::size_t size) {
  return static_cast<DWORD>(size < TRANSFER_LIMIT ? size : TRANSFER_LIMIT);
}

// Upper case as the ANSI code page has it, the way the system compares
// environment names.
char foldCase(char c) {
  char folded[1] = {c};
  CharUpperBuffA(folded, 1);
  return folded[0];
}

// The environment block from the last lookup; the value handed out points
// into it and stays valid until the next lookup.
char* environmentBlock = nullptr;

void (*interruptRoutine)() = nullptr;

// The thread that runs the program, for the console control handler to
// end a transfer it waits in; a handle of its own, made at start-up.
HANDLE mainThread = nullptr;
// Set while the main thread is in a transfer that may wait, or about to
// begin one.
std::atomic<bool> transferWaiting{false};

// Runs a transfer that may wait (a pipe, a console), marked for the console
// control handler. The mark is set before the abandon mark is looked at, and
// the handler sets the abandon mark before it looks at this one, so that an
// interrupt either keeps the transfer from starting or finds it marked and
// cancels it (cancelWaitingTransfer).
template <class Transfer>
int markedTransfer(const std::atomic<bool>& abandon, Transfer transfer) {
  transferWaiting.store(true);
  int error = abandon.load() ? ERROR_OPERATION_ABORTED : transfer();
  transferWaiting.store(false);
  return error;
}

// Ends the main thread's waiting ReadFile or WriteFile, which then fails
// with ERROR_OPERATION_ABORTED. The transfer may be marked and not yet in
// its call: the cancel is tried again until it takes, or the transfer is
// over. (Wine writes to a Unix pipe that it was started with in one
// blocking call of its own, which no cancel finds: there the tries go on
// until the pipe is read.) Only atomics and the thread handle are touched
// here.
void cancelWaitingTransfer() {
  for (unsigned attempt = 0; transferWaiting.load(); ++attempt) {
    if (mainThread == nullptr || CancelSynchronousIo(mainThread) ||
        GetLastError() != ERROR_NOT_FOUND) {
      return;
    }
    if (attempt < 64) {
      SwitchToThread();
    } else {
      Sleep(1);
    }
  }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // the system's default
  interruptRoutine();
  cancelWaitingTransfer();
  return TRUE;
}

}  // namespace

const int NAME_TOO_LONG_ERROR = ERROR_FILENAME_EXCED_RANGE;
const int INVALID_ARGUMENT_ERROR = ERROR_INVALID_PARAMETER;
const std::size_t FULL_PATH_LIMIT = 258;

Handle standardInput() noexcept { return STANDARD_INPUT; }
Handle standardOutput() noexcept { return STANDARD_OUTPUT; }
Handle standardError() noexcept { return STANDARD_ERROR; }

// The standard handles are read and written with ReadFile and WriteFile,
// which never translate bytes; no C runtime descriptor with a text mode
// stands between them and the program, so nothing needs switching.
void prepareStandardHandles() noexcept {}

int queryHandleKind(Handle handle, HandleKind& kind) noexcept {
  SetLastError(ERROR_SUCCESS);
  DWORD type = GetFileType(osHandle(handle));
  switch (type) {
    case FILE_TYPE_CHAR:
      kind = HandleKind::character;
      return 0;
    case FILE_TYPE_DISK:
      kind = HandleKind::disk;
      return 0;
    case FILE_TYPE_PIPE:
      kind = HandleKind::pipe;
      return 0;
    default:
      // FILE_TYPE_UNKNOWN is also the answer for a handle that is not valid;
      // only the last error tells the two apart.
      if (GetLastError() != ERROR_SUCCESS) return lastError();
      kind = HandleKind::unknown;
      return 0;
  }
}

// A read that waits (for a console line, on an empty pipe) is cancelled by
// the console control handler; an interrupt already marked keeps it from
// starting.
int readBytes(Handle handle, void* buffer, std::size_t size, const std::atomic<bool>* abandon,
              std::size_t& count) noexcept {
  count = 0;
  DWORD got = 0;
  auto read = [&] {
    return ReadFile(osHandle(handle), buffer, transferSize(size), &got, nullptr) ? 0 : lastError();
  };
  int error = abandon == nullptr ? read() : markedTransfer(*abandon, read);
  if (error != 0) return error;
  count = got;
  return 0;
}

// A console reads in line mode while its line input is on; it has no
// line-end characters of its own.
int queryTerminal(Handle handle, TerminalSettings& settings) noexcept {
  DWORD mode = 0;
  if (!GetConsoleMode(osHandle(handle), &mode)) return lastError();
  settings.lineMode = (mode & ENABLE_LINE_INPUT) != 0;
  return 0;
}

// A write that waits (on a full pipe) is cancelled by the console control
// handler. Windows has no way to ask a pipe whether it would take the bytes
// at once, so once an interrupt is marked nothing is written to one; a
// console takes what it is given.
int writeBytes(Handle handle, const void* bytes, std::size_t size, const std::atomic<bool>* abandon,
               std::size_t& count) noexcept {
  count = 0;
  DWORD put = 0;
  HANDLE target = osHandle(handle);
  auto write = [&] {
    return WriteFile(target, bytes, transferSize(size), &put, nullptr) ? 0 : lastError();
  };
  int error = 0;
  if (abandon == nullptr) {
    error = write();
  } else if (abandon->load() && GetFileType(target) == FILE_TYPE_CHAR) {
    error = write();
  } else {
    error = markedTransfer(*abandon, write);
  }
  if (error != 0) return error;
  count = put;
  return 0;
}

ErrorKind errorKind(int error) noexcept {
  if (error < 0 || static_cast<DWORD>(error) >= FIRST_GENERAL_ERROR) return ErrorKind::other;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_CANNOT_MAKE:
      return ErrorKind::noSuchFile;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ErrorKind::permissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::noSpace;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::readOnlyFileSystem;
    case ERROR_NOT_READY:
      return ErrorKind::unavailable;
    case ERROR_INVALID_DRIVE:
      return ErrorKind::noDevice;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::tooManyFiles;
    case ERROR_INVALID_HANDLE:
      return ErrorKind::badHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
      return ErrorKind::noMemory;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::fileExists;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorKind::invalidArgument;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return ErrorKind::brokenPipe;
    case ERROR_OPERATION_ABORTED:  // a transfer an interrupt kept from starting or cancelled
      return ErrorKind::interrupted;
    default:
      return ErrorKind::other;
  }
}

bool fileExists(const char* name) noexcept {
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

int fileIsReadOnly(const char* name, bool& readOnly) noexcept {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE) return lastError();
  FindClose(search);
  readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return 0;
}

int fullPath(const char* name, char* out, std::size_t capacity) noexcept {
  DWORD length = GetFullPathNameA(name, transferSize(capacity), out, nullptr);
  if (length == 0) return lastError();
  // Otherwise the length is the size the path would need, terminator included.
  return length >= capacity ? ERROR_FILENAME_EXCED_RANGE : 0;
}

namespace {

// A console or a pipe has no identity to give.
bool identify(HANDLE handle, HandleKind kind, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (kind == HandleKind::character || !GetFileInformationByHandle(handle, &information)) {
    return false;
  }
  identity = {information.dwVolumeSerialNumber,
              (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return true;
}

}  // namespace

bool identifyStandardHandle(Handle handle, FileIdentity& identity) noexcept {
  HandleKind kind;
  return queryHandleKind(handle, kind) == 0 && identify(osHandle(handle), kind, identity);
}

int openFile(const char* path, bool readWrite, bool create, OpenFile& file) noexcept {
  // Reading and writing: others may only read the file meanwhile. Reading
  // only: others may read and write it.
  DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD share = readWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE opened = CreateFileA(path, access, share, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return lastError();
  Handle handle = reinterpret_cast<Handle>(opened);
  HandleKind kind;
  if (int error = queryHandleKind(handle, kind)) {
    CloseHandle(opened);
    return error;
  }
  file.handle = handle;
  file.kind = kind;
  file.identified = identify(opened, kind, file.identity);
  return 0;
}

int cutFile(Handle handle) noexcept { return SetEndOfFile(osHandle(handle)) ? 0 : lastError(); }

int closeFile(Handle handle) noexcept { return CloseHandle(osHandle(handle)) ? 0 : lastError(); }

const char* findEnvironment(const char* name) noexcept {
  if (environmentBlock != nullptr) FreeEnvironmentStringsA(environmentBlock);
  environmentBlock = GetEnvironmentStringsA();
  if (environmentBlock == nullptr) return nullptr;
  // Entries are NAME=value, each ended by a zero byte, the block by an empty
  // entry. A name may itself begin with "=" (the current directory of each
  // drive is kept that way), so the separator is sought from the second
  // character on.
  for (const char* entry = environmentBlock; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const char* separator = std::strchr(entry + 1, '=');
    if (separator == nullptr) continue;
    const char* a = entry;
    const char* b = name;
    while (a != separator && *b != '\0' && foldCase(*a) == foldCase(*b)) {
      ++a;
      ++b;
    }
    if (a == separator && *b == '\0') return separator + 1;
  }
  return nullptr;
}

void setFloatingPointEnvironment() noexcept {
  // Round to nearest, every exception masked (invalid, denormal, division by
  // zero, overflow, underflow, inexact); on the x87 also a 53-bit
  // significand, so that no extended precision leaks into doubles. The
  // precision field does not exist on x64.
  unsigned int current = 0;
#if defined(__i386__) || defined(_M_IX86)
  _controlfp_s(&current, _RC_NEAR | _PC_53 | _MCW_EM, _MCW_RC | _MCW_PC | _MCW_EM);
#else
  _controlfp_s(&current, _RC_NEAR | _MCW_EM, _MCW_RC | _MCW_EM);
#endif
  std::feclearexcept(FE_ALL_EXCEPT);
}

void installInterruptHandler(void (*routine)()) noexcept {
  // A console read is not restarted behind the program's back: nothing
  // else to set. GetCurrentThread gives a stand-in that means the calling
  // thread wherever it is used: the handler needs a real handle of this one.
  interruptRoutine = routine;
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, GetCurrentThread(), process, &mainThread, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    mainThread = nullptr;  // a waiting transfer then waits on
  }
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

// A write to a pipe without reader, or past a limit, simply fails here.
void ignoreWriteFailureSignals() noexcept {}

void showReportWithoutStandardOutput(const char* text, std::size_t length,
                                     const std::atomic<bool>*) noexcept {
  static char message[MESSAGE_LIMIT + 1];
  if (length > MESSAGE_LIMIT) length = MESSAGE_LIMIT;
  std::memcpy(message, text, length);
  message[length] = '\0';
  MessageBoxA(nullptr, message, "", MB_SYSTEMMODAL);
}

}  // namespace recio::platform
