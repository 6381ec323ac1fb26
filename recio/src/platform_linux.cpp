// The platform seam on Linux: POSIX calls only.
#include <fcntl.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <fenv.h>
#endif
#include <limits.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.hpp"
#include "platform_posix.hpp"

namespace recio::platform {
namespace {

int fd(Handle handle) { return static_cast<int>(handle); }

void (*interruptRoutine)() = nullptr;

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
// other end is opened. This is where a FIFO without a reader is refused:
// opened for writing without waiting, it fails with ENXIO ("No such
// device"). Blocking mode is restored for the transfers where it matters;
// a regular file never waits either way.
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

// The calls that may wait on another party (a terminal, a pipe) and give
// way to a keyboard interrupt. While the main thread is inside one,
// waitingOn points at its abandon mark, and the signal handler, once the
// interrupt routine has set the mark, jumps out of the call (siglongjmp to
// waitEnd): whether the call has begun to wait or is just about to, so
// that no interrupt can land between the check of the mark and the wait
// and leave the call waiting. A result the jump drops (bytes read or
// written in the same instant) belongs to an operation that the interrupt
// abandons anyway.
sigjmp_buf waitEnd;
std::atomic<const std::atomic<bool>*> waitingOn{nullptr};
static_assert(std::atomic<const std::atomic<bool>*>::is_always_lock_free);

void onInterruptSignal(int) {
  interruptRoutine();
  const std::atomic<bool>* abandon = waitingOn.load();
  if (abandon != nullptr && abandon->load()) {
    waitingOn.store(nullptr);
    siglongjmp(waitEnd, 1);
  }
}

// One read (writing false) or write on descriptor that moves only what the
// descriptor takes or holds at once, as poll tells; a write takes no more
// than PIPE_BUF bytes, which a pipe that polls ready takes without waiting.
// Returns what read or write returns, or -1 with EINTR when nothing can move.
ssize_t transferAtOnce(bool writing, int descriptor, void* bytes, std::size_t size) {
  struct pollfd handle = {descriptor, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
  int ready = poll(&handle, 1, 0);
  if (ready <= 0) {
    if (ready == 0) errno = EINTR;
    return -1;
  }
  if (!writing) return read(descriptor, bytes, size);
  return write(descriptor, bytes, size < PIPE_BUF ? size : PIPE_BUF);
}

// One read (writing false) or write on descriptor, ended by an interrupt
// that sets abandon, as above. Once abandon is set nothing waits any more
// (transferAtOnce), also when it is set just before the call begins: then
// nothing has moved yet, so that the call made at once in its place never
// repeats bytes that went out. Returns what read or write returns, or -1
// with EINTR when the call gave way.
ssize_t transferGivingWay(bool writing, int descriptor, void* bytes, std::size_t size,
                          const std::atomic<bool>& abandon) {
  if (abandon.load()) return transferAtOnce(writing, descriptor, bytes, size);
  if (sigsetjmp(waitEnd, 1) != 0) {
    errno = EINTR;
    return -1;
  }
  waitingOn.store(&abandon);
  if (abandon.load()) {
    waitingOn.store(nullptr);
    return transferAtOnce(writing, descriptor, bytes, size);
  }
  ssize_t result = writing ? write(descriptor, bytes, size) : read(descriptor, bytes, size);
  int saved = errno;
  waitingOn.store(nullptr);
  errno = saved;
  return result;
}

}  // namespace

int queryHandleKind(Handle handle, HandleKind& kind) noexcept {
  return queryDescriptorKind(fd(handle), kind);
}

int readBytes(Handle handle, void* buffer, std::size_t size, const std::atomic<bool>* abandon,
              std::size_t& count) noexcept {
  count = 0;
  ssize_t got = abandon == nullptr ? read(fd(handle), buffer, size)
                                   : transferGivingWay(false, fd(handle), buffer, size, *abandon);
  if (got < 0) return errno;
  count = static_cast<std::size_t>(got);
  return 0;
}

int writeBytes(Handle handle, const void* bytes, std::size_t size, const std::atomic<bool>* abandon,
               std::size_t& count) noexcept {
  count = 0;
  ssize_t put = abandon == nullptr
                    ? write(fd(handle), bytes, size)
                    : transferGivingWay(true, fd(handle), const_cast<void*>(bytes), size, *abandon);
  if (put < 0) return errno;
  count = static_cast<std::size_t>(put);
  return 0;
}

// In canonical mode a read ends at the end of a line: at LF, at the EOL or
// EOL2 character where one is set (a character set to 0 is disabled), or
// at Ctrl-D, which hands over what was typed without a line end.
int queryTerminal(Handle handle, TerminalSettings& settings) noexcept {
  struct termios terminal;
  if (tcgetattr(fd(handle), &terminal) != 0) return errno;
  settings.lineMode = (terminal.c_lflag & ICANON) != 0;
  settings.otherLineEnds[0] = static_cast<char>(terminal.c_cc[VEOL]);
  settings.otherLineEnds[1] = static_cast<char>(terminal.c_cc[VEOL2]);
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
  action.sa_mask = interruptSignals();  // one handler at a time
  action.sa_flags = 0;                  // no SA_RESTART: a waiting read returns with EINTR
  // A signal handled here is also unblocked: a mask inherited with it
  // blocked would otherwise hold every Ctrl-C back for the whole run.
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : {SIGINT, SIGQUIT}) {
    struct sigaction inherited;
    if (sigaction(signal, &action, &inherited) != 0) continue;
    if (inherited.sa_handler == SIG_IGN) {
      sigaction(signal, &inherited, nullptr);  // started ignored: it stays ignored
    } else {
      sigaddset(&handled, signal);
    }
  }
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

// A write to a pipe without reader, or one past the file-size limit, fails
// like any other write (EPIPE, EFBIG) instead of ending the process between
// two system calls.
void ignoreWriteFailureSignals() noexcept {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

void showReportWithoutStandardOutput(const char* text, std::size_t length,
                                     const std::atomic<bool>* abandon) noexcept {
  while (length > 0) {
    std::size_t put = 0;
    int error = writeBytes(STDERR_FILENO, text, length, abandon, put);
    if (error == EINTR && !abandon->load()) continue;
    if (error != 0 || put == 0) return;
    text += put;
    length -= put;
  }
}

}  // namespace recio::platform
