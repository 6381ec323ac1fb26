// The platform seam on Linux: POSIX calls only.
#include <fcntl.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <fenv.h>
#endif
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.hpp"
#include "platform_posix.hpp"

namespace recio::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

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

// The keyboard interrupts: Ctrl-C and Ctrl-\\.
sigset_t interruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  return signals;
}

// Takes the exclusive lock that keeps other connections from writing a
// regular file while this one is open; the lock belongs to the open file
// description, so even a second connection of this process is refused.
// A file system that cannot lock is no refusal.
int lockForWriting(int descriptor) {
  struct flock whole;
  std::memset(&whole, 0, sizeof whole);
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(descriptor, F_OFD_SETLK, &whole) == 0) return 0;
  if (errno == EINVAL && flock(descriptor, LOCK_EX | LOCK_NB) == 0) return 0;  // an old kernel
  if (errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK) {
    return EACCES;  // held by another connection: "Permission denied"
  }
  return 0;  // ENOLCK, EOPNOTSUPP, EINVAL: no lock to be had here
}

// Opens without waiting: a FIFO would otherwise block the open until its
// other end is opened. Blocking mode is restored for the transfers where
// it matters; a regular file never waits either way.
int openWithoutWaiting(const char* path, int flags, struct stat& status) {
  int descriptor = open(path, flags | O_NONBLOCK, 0666);
  if (descriptor < 0) return descriptor;
  int failed = fstat(descriptor, &status);
  if (failed == 0 && !S_ISREG(status.st_mode)) {
    int mode = fcntl(descriptor, F_GETFL);
    failed = mode < 0 ? -1 : fcntl(descriptor, F_SETFL, mode & ~O_NONBLOCK);
  }
  if (failed != 0) {
    int saved = errno;
    close(descriptor);
    errno = saved;
    return -1;
  }
  return descriptor;
}

}  // namespace

int queryHandleKind(Handle handle, HandleKind& kind) noexcept {
  return queryDescriptorKind(fd(handle), kind);
}

// The interrupt signals are held back from the check of abandon until
// ppoll waits, which lets them in atomically: an interrupt in between is
// delivered inside ppoll and ends the wait.
int readBytes(Handle handle, void* buffer, std::size_t size, const std::atomic<bool>* abandon,
              std::size_t& count) noexcept {
  count = 0;
  if (abandon != nullptr) {
    sigset_t signals = interruptSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);
    if (abandon->load()) {
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      return EINTR;
    }
    struct pollfd input = {fd(handle), POLLIN, 0};
    int ready = ppoll(&input, 1, nullptr, &previous);
    int saved = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (ready < 0) return saved;
    // Input is ready, so the read does not wait (an interrupt from here on
    // still cuts it short).
  }
  ssize_t got = read(fd(handle), buffer, size);
  if (got < 0) return errno;
  count = static_cast<std::size_t>(got);
  return 0;
}

int writeBytes(Handle handle, const void* bytes, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  ssize_t put = write(fd(handle), bytes, size);
  if (put < 0) return errno;
  count = static_cast<std::size_t>(put);
  return 0;
}

bool identifyStandardHandle(Handle handle, FileIdentity& identity) noexcept {
  struct stat status;
  if (fstat(fd(handle), &status) != 0) return false;
  OpenFile file;
  describeOpenFile(fd(handle), status, file);
  identity = file.identity;
  return file.identified;
}

int openFile(const char* path, bool readWrite, bool create, OpenFile& file) noexcept {
  int access = readWrite ? O_RDWR : O_RDONLY;
  // A FIFO is opened for writing only, once: for reading and writing it
  // would be its own reader and swallow the records, and a second open
  // after a first would let a waiting reader see an end between the two.
  // Without a reader the open is refused (ENXIO) instead of waiting.
  struct stat named;
  if (readWrite) {
    if (stat(path, &named) == 0) {
      if (S_ISFIFO(named.st_mode)) access = O_WRONLY;
    } else if (errno == ENOENT && !create) {
      return ENOENT;  // nothing to open as an existing file
    }
  }
  int flags = access | O_CLOEXEC | O_NOCTTY;
  if (create && access != O_WRONLY) flags |= O_CREAT;
  struct stat status;
  int descriptor = openWithoutWaiting(path, flags, status);
  if (descriptor >= 0) {
    int refusal = 0;
    if (S_ISFIFO(status.st_mode) && access == O_RDWR) {
      refusal = EAGAIN;  // the name became a FIFO between the two looks
    } else if (S_ISDIR(status.st_mode)) {
      refusal = EISDIR;  // a directory opens for reading, but is no record file
    } else if (S_ISREG(status.st_mode) && readWrite) {
      refusal = lockForWriting(descriptor);
    }
    if (refusal != 0) {
      close(descriptor);
      return refusal;
    }
    descriptor = moveAboveStandard(descriptor);
  }
  if (descriptor < 0) return errno;
  describeOpenFile(descriptor, status, file);
  return 0;
}

void setFloatingPointEnvironment() noexcept {
#if defined(__x86_64__)
  // Set directly, so that the program needs no maths library. Doubles live
  // in the SSE unit: MXCSR 0x1F80 is round to nearest, the six exceptions
  // masked, their flags clear, subnormals neither flushed to zero nor read
  // as zero. The x87 unit gets the same rounding and masks, flags clear.
  _mm_setcsr(0x1F80);
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~0x0C00u) | 0x003Fu);
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
#else
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void installInterruptHandler(void (*routine)()) noexcept {
  interruptRoutine = routine;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns with EINTR
  for (int signal : {SIGINT, SIGQUIT}) {
    struct sigaction inherited;
    if (sigaction(signal, &action, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      sigaction(signal, &inherited, nullptr);  // started ignored: it stays ignored
    }
  }
  // A write to a pipe without reader, or one past the file-size limit,
  // fails like any other write (EPIPE, EFBIG) instead of ending the process
  // between two system calls.
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

void showInMessageBoxOrOnStandardError(const char* text, std::size_t length) noexcept {
  while (length > 0) {
    ssize_t put = write(STDERR_FILENO, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

}  // namespace recio::platform
