// The calls that the Linux and the WebAssembly sides of the platform seam
// make alike, through the POSIX interface both have: the standard
// descriptors and the system's limits, the errno table, the existence of a
// name and whether it may be written, the full path, the kind and identity
// of an open file, the cut of its content and its close, and the lookup in
// the environment.
#include "platform_posix.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.hpp"

extern char** environ;

namespace recio::platform {
namespace {

// The environment's names are compared with ASCII letters folded: Linux
// itself has no case rule for them.
char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int fd(Handle handle) { return static_cast<int>(handle); }

HandleKind kindOf(mode_t mode) {
  if (S_ISCHR(mode)) return HandleKind::character;
  if (S_ISREG(mode)) return HandleKind::disk;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return HandleKind::pipe;
  return HandleKind::unknown;
}

}  // namespace

const int NAME_TOO_LONG_ERROR = ENAMETOOLONG;
const int INVALID_ARGUMENT_ERROR = EINVAL;
const std::size_t FULL_PATH_LIMIT = PATH_MAX - 1;

Handle standardInput() noexcept { return STDIN_FILENO; }
Handle standardOutput() noexcept { return STDOUT_FILENO; }
Handle standardError() noexcept { return STDERR_FILENO; }

// Descriptors never translate bytes, and the WebAssembly host passes them
// as they are.
void prepareStandardHandles() noexcept {}

ErrorKind errorKind(int error) noexcept {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::noSuchFile;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return ErrorKind::permissionDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::noSpace;
    case EROFS:
      return ErrorKind::readOnlyFileSystem;
    case EAGAIN:
      return ErrorKind::unavailable;
    case ENXIO:
    case ENODEV:
      return ErrorKind::noDevice;
    case EMFILE:
    case ENFILE:
      return ErrorKind::tooManyFiles;
    case EBADF:
      return ErrorKind::badHandle;
    case ENOMEM:
      return ErrorKind::noMemory;
    case EEXIST:
      return ErrorKind::fileExists;
    case EINVAL:
    case ENAMETOOLONG:
      return ErrorKind::invalidArgument;
    case EPIPE:
      return ErrorKind::brokenPipe;
    case EINTR:
      return ErrorKind::interrupted;
    default:
      return ErrorKind::other;
  }
}

bool fileExists(const char* name) noexcept {
  struct stat status;
  return stat(name, &status) == 0;
}

int fullPath(const char* name, char* out, std::size_t capacity) noexcept {
  std::size_t nameLength = std::strlen(name);
  if (name[0] == '/') {
    if (nameLength >= capacity) return ENAMETOOLONG;
    std::memcpy(out, name, nameLength + 1);
    return 0;
  }
  if (getcwd(out, capacity) == nullptr) return errno == ERANGE ? ENAMETOOLONG : errno;
  std::size_t directoryLength = std::strlen(out);
  bool needsSeparator = directoryLength == 0 || out[directoryLength - 1] != '/';
  if (directoryLength + (needsSeparator ? 1 : 0) + nameLength >= capacity) return ENAMETOOLONG;
  if (needsSeparator) out[directoryLength++] = '/';
  std::memcpy(out + directoryLength, name, nameLength + 1);
  return 0;
}

int cutFile(Handle handle) noexcept { return ftruncate(fd(handle), 0) != 0 ? errno : 0; }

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

int queryDescriptorKind(int descriptor, HandleKind& kind) noexcept {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return errno;
  kind = kindOf(status.st_mode);
  return 0;
}

void describeOpenFile(int descriptor, const struct stat& status, OpenFile& file) noexcept {
  file.handle = descriptor;
  file.kind = kindOf(status.st_mode);
  file.identified = file.kind != HandleKind::character;
  file.identity = {static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
}

// The file is known to exist: the one question is whether this user may
// write it. A name that is gone meanwhile fails as access tells.
int fileIsReadOnly(const char* name, bool& readOnly) noexcept {
  if (access(name, W_OK) == 0) {
    readOnly = false;
    return 0;
  }
  if (errno == ENOENT || errno == ENOTDIR) return errno;
  readOnly = true;
  return 0;
}

int closeFile(Handle handle) noexcept { return close(fd(handle)) != 0 ? errno : 0; }

}  // namespace recio::platform
