// The platform seam in WebAssembly (Emscripten): under Node, where the
// files are the real ones of the current directory, and in a web page,
// where they live in memory and the page plays the terminal.
//
// The standard handles are the host's business: three functions that the
// host supplies (web/host_library.js) tell their kind and move their
// bytes, so that the program sees a terminal, a pipe or a file as the host
// has it, byte for byte. Files go through the C library of the toolchain,
// which maps them to the host's file system. There are no signals to
// catch, no locks between processes and no floating-point traps.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.hpp"
#include "platform_posix.hpp"

// Supplied by the host. Each returns a negative errno on failure.
extern "C" {
// 0 a terminal, 1 a file, 2 a pipe, 3 anything else.
int zarev_standard_kind(int descriptor);
// The count of bytes read into buffer (0 at the end of the input).
int zarev_standard_read(int descriptor, void* buffer, std::size_t size);
// The count of bytes written from bytes.
int zarev_standard_write(int descriptor, const void* bytes, std::size_t size);
// 1 with the device and the index (inode) of the file behind the descriptor
// in deviceAndIndex, 0 when it has none that matters (a terminal or another
// device).
int zarev_standard_identity(int descriptor, double* deviceAndIndex);
}

namespace recio::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

bool isStandard(Handle handle) { return handle >= 0 && handle <= 2; }

// The largest single transfer handed to the host.
constexpr std::size_t TRANSFER_LIMIT = 0x40000000;

// The longest name of one directory entry: the host's file system takes
// longer ones cut to this length, where the system refuses them.
constexpr std::size_t NAME_LIMIT = NAME_MAX;

bool hasOverlongName(const char* path) {
  std::size_t run = 0;
  for (const char* c = path; *c != '\0'; ++c) {
    run = *c == '/' ? 0 : run + 1;
    if (run > NAME_LIMIT) return true;
  }
  return false;
}

int hostResult(int result, std::size_t& count) {
  if (result < 0) return -result;
  count = static_cast<std::size_t>(result);
  return 0;
}

}  // namespace

int queryHandleKind(Handle handle, HandleKind& kind) noexcept {
  if (isStandard(handle)) {
    int answer = zarev_standard_kind(fd(handle));
    if (answer < 0) return -answer;
    constexpr HandleKind KINDS[] = {HandleKind::character, HandleKind::disk, HandleKind::pipe,
                                    HandleKind::unknown};
    kind = answer < 3 ? KINDS[answer] : HandleKind::unknown;
    return 0;
  }
  return queryDescriptorKind(fd(handle), kind);
}

// No interrupt can arrive while a read or write waits here, so a read looks
// at abandon once, before it, and a write never finds it set.
int readBytes(Handle handle, void* buffer, std::size_t size, const std::atomic<bool>* abandon,
              std::size_t& count) noexcept {
  count = 0;
  if (abandon != nullptr && abandon->load()) return EINTR;
  if (size > TRANSFER_LIMIT) size = TRANSFER_LIMIT;
  if (isStandard(handle)) return hostResult(zarev_standard_read(fd(handle), buffer, size), count);
  ssize_t got = read(fd(handle), buffer, size);
  if (got < 0) return errno;
  count = static_cast<std::size_t>(got);
  return 0;
}

int writeBytes(Handle handle, const void* bytes, std::size_t size, const std::atomic<bool>*,
               std::size_t& count) noexcept {
  count = 0;
  if (size > TRANSFER_LIMIT) size = TRANSFER_LIMIT;
  if (isStandard(handle)) return hostResult(zarev_standard_write(fd(handle), bytes, size), count);
  ssize_t put = write(fd(handle), bytes, size);
  if (put < 0) return errno;
  count = static_cast<std::size_t>(put);
  return 0;
}

// Given as the toolchain's file system gives a file's identity (stat): the
// device in 32 bits, the index whole.
bool identifyStandardHandle(Handle handle, FileIdentity& identity) noexcept {
  double deviceAndIndex[2];
  if (!isStandard(handle) || zarev_standard_identity(fd(handle), deviceAndIndex) != 1) return false;
  identity = {static_cast<std::uint32_t>(static_cast<std::uint64_t>(deviceAndIndex[0])),
              static_cast<std::uint64_t>(deviceAndIndex[1])};
  return true;
}

// The host cannot open a file without waiting, nor tell whether a FIFO has
// a reader: a FIFO to be written is refused, as one without a reader is
// elsewhere, rather than opened for reading and writing, where it would
// swallow the records.
int openFile(const char* path, bool readWrite, bool create, OpenFile& file) noexcept {
  if (hasOverlongName(path)) return ENAMETOOLONG;
  struct stat named;
  if (readWrite && stat(path, &named) == 0 && S_ISFIFO(named.st_mode)) return ENXIO;
  int flags = readWrite ? O_RDWR : O_RDONLY;
  if (create) flags |= O_CREAT;
  int descriptor = open(path, flags, 0666);
  if (descriptor < 0) return errno;
  struct stat status;
  int refusal = fstat(descriptor, &status) != 0 ? errno : 0;
  if (refusal == 0 && S_ISDIR(status.st_mode)) {
    refusal = EISDIR;  // a directory opens for reading, but is no record file
  }
  if (refusal != 0) {
    close(descriptor);
    return refusal;
  }
  describeOpenFile(descriptor, status, file);
  return 0;
}

// WebAssembly rounds to nearest and never traps.
void setFloatingPointEnvironment() noexcept {}

// No keyboard interrupt reaches the program here.
void installInterruptHandler(void (*)()) noexcept {}

// A write that fails here fails as an error: no signal ends the program.
void ignoreWriteFailureSignals() noexcept {}

// The host does not tell how its terminal is set: no read is taken to end
// a line by its last byte alone.
int queryTerminal(Handle, TerminalSettings& settings) noexcept {
  settings.lineMode = false;
  return 0;
}

// No message box here: the report goes to standard error.
void showReportWithoutStandardOutput(const char* text, std::size_t length,
                                     const std::atomic<bool>*) noexcept {
  while (length > 0) {
    int put = zarev_standard_write(STDERR_FILENO, text, length);
    if (put <= 0) return;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

}  // namespace recio::platform
