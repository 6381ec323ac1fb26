// The value reader over arbitrary standard input: a file, a pipe or a
// terminal in canonical mode, reading integers and reals until end of file.
// Every read must store a value, leave the variable as it was, or raise one
// of IO-07, IO-09, IO-11, IO-37, IO-38; and each outcome must be the one the
// model of the reading rules predicts.
//
// Input: the first byte chooses the kind of standard input (bits 0-1) and
// the kinds of the successive reads (bits 2-7, used in turn: 1 = integer);
// the rest is what standard input holds.
#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.hpp"
#include "recio/console_input.hpp"
#include "recio/errors.hpp"
#include "reference_reader.hpp"

namespace {

using fuzz::expect;
using fuzz::fail;

// The terminal keeps at most 4095 characters of unread lines; typed input
// stays below that, so that no line is cut by the terminal itself.
constexpr std::size_t TERMINAL_INPUT_LIMIT = 4000;
constexpr int READ_LIMIT = 10000;  // every read takes a record at least

constexpr std::int32_t INTEGER_SENTINEL = 0x5EED1234;
constexpr std::uint64_t REAL_SENTINEL_BITS = 0x7FF4DEADBEEF1234ull;  // a NaN no read can make

enum class InputKind { file, pipe, terminal };

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      fail("harness: cannot write standard input: " + std::string(std::strerror(errno)));
    done += static_cast<std::size_t>(put);
  }
}

// A descriptor to read from holding the bytes; for a terminal the other end
// is returned in `keep` and stays open until the reads are done.
int openInput(InputKind kind, const std::string& bytes, int& keep) {
  keep = -1;
  switch (kind) {
    case InputKind::file: {
      const int fd = memfd_create("fuzz_reader_input", 0);
      if (fd < 0) fail("harness: memfd_create failed");
      writeAll(fd, bytes);
      if (lseek(fd, 0, SEEK_SET) != 0) fail("harness: lseek failed");
      return fd;
    }
    case InputKind::pipe: {
      int ends[2];
      if (pipe(ends) != 0) fail("harness: pipe failed");
      // The input is far below the capacity of a pipe: written at once,
      // without blocking, then the writer goes.
      if (fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) fail("harness: fcntl failed");
      writeAll(ends[1], bytes);
      close(ends[1]);
      return ends[0];
    }
    case InputKind::terminal: {
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        fail("harness: no pseudo-terminal");
      char name[128];
      if (ptsname_r(master, name, sizeof name) != 0) fail("harness: ptsname_r failed");
      const int slave = open(name, O_RDWR | O_NOCTTY);
      if (slave < 0) fail("harness: cannot open the terminal");
      // Canonical mode, and nothing else: every byte but LF and Ctrl-D is an
      // ordinary character of a line.
      termios modes;
      if (tcgetattr(slave, &modes) != 0) fail("harness: tcgetattr failed");
      modes.c_iflag = 0;
      modes.c_oflag = 0;
      modes.c_lflag = ICANON;
      for (cc_t& c : modes.c_cc) c = 0;
      modes.c_cc[VEOF] = 0x04;
      modes.c_cc[VMIN] = 1;
      if (tcsetattr(slave, TCSANOW, &modes) != 0) fail("harness: tcsetattr failed");
      writeAll(master, bytes);
      keep = master;
      return slave;
    }
  }
  return -1;
}

bool allowedIdentifier(const std::string& identifier) {
  return identifier == "IO-07" || identifier == "IO-09" || identifier == "IO-11" ||
         identifier == "IO-37" || identifier == "IO-38";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::ByteSource source{data, size};
  const std::uint8_t control = fuzz::takeByte(source);
  const int kindBits = control & 3;
  const InputKind kind = kindBits == 0   ? InputKind::file
                         : kindBits == 1 ? InputKind::pipe
                                         : InputKind::terminal;
  std::string bytes = fuzz::restOf(source);

  fuzz::ReaderModel model;
  if (kind == InputKind::terminal) {
    if (bytes.size() > TERMINAL_INPUT_LIMIT) bytes.resize(TERMINAL_INPUT_LIMIT);
    bytes += "\x04\x04";  // ends a last line, then end of input
    fuzz::TerminalInput typed(bytes);
    model.records = fuzz::terminalRecords(typed);
  } else {
    model.records = fuzz::streamRecords(bytes);
  }

  int keep = -1;
  const int fd = openInput(kind, bytes, keep);
  {
    recio::ConsoleInput input(fd);
    for (int read = 0;; ++read) {
      expect(read < READ_LIMIT, [] { return std::string("the reads never reach end of file"); });
      const bool wantsInteger = ((control >> (2 + read % 6)) & 1) != 0;
      std::int32_t integer = INTEGER_SENTINEL;
      double real;
      std::memcpy(&real, &REAL_SENTINEL_BITS, sizeof real);

      fuzz::ReadOutcome actual;
      std::string detail;
      try {
        if (wantsInteger) {
          input.readInteger(integer);
        } else {
          input.readReal(real);
        }
        const bool changed =
            wantsInteger ? integer != INTEGER_SENTINEL : fuzz::bitsOf(real) != REAL_SENTINEL_BITS;
        actual.kind = changed ? fuzz::OutcomeKind::stored : fuzz::OutcomeKind::unchanged;
        actual.integer = integer;
        actual.real = real;
      } catch (const recio::RuntimeError& error) {
        actual.kind = fuzz::OutcomeKind::failed;
        actual.identifier = error.identifier();
        detail = error.detail();
        expect(allowedIdentifier(actual.identifier),
               [&] { return "read " + std::to_string(read) + " raised " + actual.identifier; });
        expect(integer == INTEGER_SENTINEL && fuzz::bitsOf(real) == REAL_SENTINEL_BITS, [&] {
          return "read " + std::to_string(read) + " raised " + actual.identifier +
                 " but changed the variable";
        });
      }

      const fuzz::ReadOutcome expected =
          fuzz::modelRead(model, wantsInteger ? fuzz::ReadKind::integer : fuzz::ReadKind::real);
      auto report = [&] {
        return "read " + std::to_string(read) + (wantsInteger ? " (integer)" : " (real)") +
               ": library " + fuzz::describe(actual) + ", model " + fuzz::describe(expected) +
               "; record " + std::to_string(model.nextRecord) + " of " +
               std::to_string(model.records.size()) + ": \"" + fuzz::printable(model.record) + "\"";
      };
      if (expected.kind != fuzz::OutcomeKind::open) {
        bool same = false;
        if (expected.kind == fuzz::OutcomeKind::failed) {
          same =
              actual.kind == fuzz::OutcomeKind::failed && actual.identifier == expected.identifier;
        } else if (expected.kind == fuzz::OutcomeKind::unchanged) {
          same = actual.kind == fuzz::OutcomeKind::unchanged;
        } else if (wantsInteger) {
          // A stored value equal to the sentinel looks unchanged.
          same = actual.kind != fuzz::OutcomeKind::failed && integer == expected.integer;
        } else {
          same = actual.kind == fuzz::OutcomeKind::stored &&
                 fuzz::bitsOf(real) == fuzz::bitsOf(expected.real);
        }
        expect(same, report);
      }
      if (actual.kind == fuzz::OutcomeKind::failed && actual.identifier == "IO-09") {
        expect(detail == "end of file", [&] { return "IO-09 with detail \"" + detail + "\""; });
        expect(model.lost || model.ended, report);
        break;
      }
    }
  }
  close(fd);
  if (keep >= 0) close(keep);
  return 0;
}
