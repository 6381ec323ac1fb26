// The platform seam on Linux: POSIX calls only.
#include <fcntl.h>
#include <fenv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.hpp"

extern char** environ;

namespace recio::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void (*interruptRoutine)() = nullptr;

void onInterruptSignal(int) { interruptRoutine(); }

// Moves a descriptor off 0, 1 and 2: a standard handle that was closed at
// start-up must never be taken by a file, or console text would land in it.
int moveAboveStandard(int descriptor) {
  if (descriptor < 0 || descriptor > 2) return descriptor;
  int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(descriptor);
  errno = saved;
  return moved;
}

}  // namespace

const bool CONSOLE_LINE_END_IS_LF = true;
const int NAME_TOO_LONG_ERROR = ENAMETOOLONG;
const int INVALID_ARGUMENT_ERROR = EINVAL;

Handle standardInput() noexcept { return STDIN_FILENO; }
Handle standardOutput() noexcept { return STDOUT_FILENO; }

void prepareStandardHandles() noexcept {}  // POSIX descriptors never translate bytes

bool queryHandleKind(Handle handle, HandleKind& kind, int& error) noexcept {
  struct stat status;
  if (fstat(fd(handle), &status) != 0) {
    error = errno;
    return false;
  }
  if (S_ISCHR(status.st_mode)) {
    kind = HandleKind::character;
  } else if (S_ISREG(status.st_mode)) {
    kind = HandleKind::disk;
  } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    kind = HandleKind::pipe;
  } else {
    kind = HandleKind::unknown;
  }
  return true;
}

Transfer readBytes(Handle handle, void* buffer, std::size_t size) noexcept {
  ssize_t got = read(fd(handle), buffer, size);
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

Transfer writeBytes(Handle handle, const void* bytes, std::size_t size) noexcept {
  ssize_t put = write(fd(handle), bytes, size);
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

bool isEndOfInputError(int) noexcept { return false; }  // a closed pipe reads as 0 bytes
bool isInterruptedError(int error) noexcept { return error == EINTR; }
bool isBadHandleError(int error) noexcept { return error == EBADF; }

const char* errorText(int error) noexcept {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "No such file or directory";
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
      return "No space left on device";
    case EROFS:
      return "Read-only file system";
    case EAGAIN:
      return "Resource unavailable, try again";
    case ENXIO:
    case ENODEV:
      return "No such device";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EBADF:
      return "Bad file number";
    case ENOMEM:
      return "Not enough memory";
    case EEXIST:
      return "File exists";
    case EINVAL:
    case ENAMETOOLONG:
      return "Invalid argument";
    case EPIPE:
      return "Broken pipe";
    default:
      return "I/O error";
  }
}

bool fileExists(const char* name) noexcept {
  struct stat status;
  return stat(name, &status) == 0;
}

bool fileIsReadOnly(const char* name, int& error) noexcept {
  struct stat status;
  if (stat(name, &status) != 0) {
    error = errno;
    return false;
  }
  error = 0;
  return access(name, W_OK) != 0;
}

bool fullPath(const char* name, char* out, std::size_t capacity, int& error) noexcept {
  std::size_t nameLength = std::strlen(name);
  if (name[0] == '/') {
    if (nameLength >= capacity) {
      error = ENAMETOOLONG;
      return false;
    }
    std::memcpy(out, name, nameLength + 1);
    return true;
  }
  if (getcwd(out, capacity) == nullptr) {
    error = errno == ERANGE ? ENAMETOOLONG : errno;
    return false;
  }
  std::size_t directoryLength = std::strlen(out);
  bool needsSeparator = directoryLength == 0 || out[directoryLength - 1] != '/';
  if (directoryLength + (needsSeparator ? 1 : 0) + nameLength >= capacity) {
    error = ENAMETOOLONG;
    return false;
  }
  if (needsSeparator) out[directoryLength++] = '/';
  std::memcpy(out + directoryLength, name, nameLength + 1);
  return true;
}

Handle openFile(const char* path, bool readWrite, bool create, int& error) noexcept {
  int flags = (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  if (create) flags |= O_CREAT;
  int descriptor = open(path, flags, 0666);
  if (descriptor >= 0) descriptor = moveAboveStandard(descriptor);
  if (descriptor < 0) {
    error = errno;
    return NO_HANDLE;
  }
  // A directory opens for reading here; as a record file it is refused.
  struct stat status;
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(descriptor);
    error = EISDIR;
    return NO_HANDLE;
  }
  return descriptor;
}

bool truncateFile(Handle handle, std::uint64_t offset, int& error) noexcept {
  if (lseek(fd(handle), static_cast<off_t>(offset), SEEK_SET) < 0 ||
      ftruncate(fd(handle), static_cast<off_t>(offset)) != 0) {
    error = errno;
    return false;
  }
  return true;
}

bool closeFile(Handle handle, int& error) noexcept {
  if (close(fd(handle)) != 0) {
    error = errno;
    return false;
  }
  return true;
}

const char* findEnvironment(const char* name) noexcept {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* a = *entry;
    const char* b = name;
    while (*a != '\0' && *a != '=' && *b != '\0' && foldCase(*a) == foldCase(*b)) {
      ++a;
      ++b;
    }
    if (*a == '=' && *b == '\0') return a + 1;
  }
  return nullptr;
}

void setFloatingPointEnvironment() noexcept {
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
}

void installInterruptHandler(void (*routine)()) noexcept {
  interruptRoutine = routine;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
}

void showMessage(const char* text, std::size_t length) noexcept {
  while (length > 0) {
    ssize_t put = write(STDERR_FILENO, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

}  // namespace recio::platform
