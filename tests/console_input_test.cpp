// The value reader over real descriptors: pipes, regular files, sockets and
// pseudo-terminals in canonical mode.
#include "recio/console_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_interrupt.hpp"
#include "recio/errors.hpp"

namespace {

// ---------------------------------------------------------------------------
// Sources of input bytes.

// A non-canonical terminal hands over whatever has been typed, several
// lines and pieces in one read.
enum class Mode { pipe, file, terminal, nonCanonicalTerminal };

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::pipe:
      return "pipe";
    case Mode::file:
      return "file";
    case Mode::terminal:
      return "terminal";
    case Mode::nonCanonicalTerminal:
      return "non-canonical terminal";
  }
  return "?";
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(put, 0);
    done += static_cast<std::size_t>(put);
  }
}

// A terminal in canonical mode with no echo, no signal characters and no
// input translation: the bytes written to the master arrive unchanged,
// line by line; Ctrl-D (VEOF) ends a line without a line end, or the input
// when typed at the start of a line.
void openTerminal(int& master, int& slave, bool canonical = true) {
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios settings{};
  ASSERT_EQ(tcgetattr(slave, &settings), 0);
  settings.c_iflag = 0;
  settings.c_oflag = 0;
  settings.c_lflag = canonical ? ICANON : 0;
  settings.c_cc[VEOF] = 0x04;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
}

// Holds the bytes ready to be read from a descriptor of the given kind,
// followed by the end of the input.
struct Source {
  int readFd = -1;
  int otherFd = -1;  // the terminal's master

  Source(Mode mode, const std::string& bytes) {
    switch (mode) {
      case Mode::pipe: {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        writeAll(ends[1], bytes);
        close(ends[1]);
        readFd = ends[0];
        break;
      }
      case Mode::file: {
        char name[] = "/tmp/console_input_test_XXXXXX";
        readFd = mkstemp(name);
        if (readFd < 0) std::abort();
        unlink(name);
        writeAll(readFd, bytes);
        lseek(readFd, 0, SEEK_SET);
        break;
      }
      case Mode::terminal:
        // Ctrl-D after the text ends the input, as a user would end it.
        openTerminal(otherFd, readFd);
        writeAll(otherFd, bytes + "\x04");
        break;
      case Mode::nonCanonicalTerminal:
        // Ctrl-D is a character here: Ctrl-Z ends the input.
        openTerminal(otherFd, readFd, false);
        writeAll(otherFd, bytes + "\x1A");
        break;
    }
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (readFd >= 0) close(readFd);
    if (otherFd >= 0) close(otherFd);
  }
};

// ---------------------------------------------------------------------------
// One read and its expected outcome.

enum class Kind { integer, real };

struct Step {
  Kind kind;
  std::string expect;  // "stored", "null", or the identifier raised
  double value = 0;    // the value stored
  std::string detail = "";
};

Step storesInteger(std::int32_t value) {
  return {Kind::integer, "stored", static_cast<double>(value)};
}
Step storesReal(double value) { return {Kind::real, "stored", value}; }
Step nullValue(Kind kind) { return {kind, "null"}; }
Step fails(Kind kind, const char* identifier, const char* detail = "") {
  return {kind, identifier, 0, detail};
}
Step endOfFile(Kind kind = Kind::integer) { return fails(kind, "IO-09", "end of file"); }

constexpr std::int32_t UNTOUCHED_INTEGER = -123456;
constexpr double UNTOUCHED_REAL = -98.75;

void expectStep(recio::ConsoleInput& input, const Step& step) {
  std::int32_t integer = UNTOUCHED_INTEGER;
  double real = UNTOUCHED_REAL;
  std::string identifier = "returned";
  std::string detail;
  try {
    if (step.kind == Kind::integer) {
      input.readInteger(integer);
    } else {
      input.readReal(real);
    }
  } catch (const recio::RuntimeError& error) {
    identifier = error.identifier();
    detail = error.detail();
  }
  bool untouched = integer == UNTOUCHED_INTEGER && std::bit_cast<std::uint64_t>(real) ==
                                                       std::bit_cast<std::uint64_t>(UNTOUCHED_REAL);
  if (step.expect == "stored") {
    EXPECT_EQ(identifier, "returned");
    if (step.kind == Kind::integer) {
      EXPECT_EQ(integer, static_cast<std::int32_t>(step.value));
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(real), std::bit_cast<std::uint64_t>(step.value))
          << "read " << real << ", expected " << step.value;
    }
  } else if (step.expect == "null") {
    EXPECT_EQ(identifier, "returned");
    EXPECT_TRUE(untouched);
  } else {
    EXPECT_EQ(identifier, step.expect);
    EXPECT_EQ(detail, step.detail);
    EXPECT_TRUE(untouched);
  }
}

struct Script {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

void runScripts(const std::vector<Script>& scripts, std::initializer_list<Mode> modes) {
  for (Mode mode : modes) {
    for (const auto& script : scripts) {
      SCOPED_TRACE(std::string(modeName(mode)) + ": " + script.name);
      Source source(mode, script.bytes);
      recio::ConsoleInput input(source.readFd);
      for (std::size_t i = 0; i < script.steps.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        expectStep(input, script.steps[i]);
      }
    }
  }
}

constexpr Kind INTEGER = Kind::integer;
constexpr Kind REAL = Kind::real;

// ---------------------------------------------------------------------------
// Typed answers: one line each, the same on a terminal and from a pipe.

struct Typed {
  const char* text;  // the line, without its line end
  Step step;
};

TEST(ConsoleInput, TypedValuesOnALine) {
  const Typed cases[] = {
      // The forms of number tokens are the converter's (decimal_input_test);
      // here, that the reader hands over the whole token and reports each
      // outcome of its conversion.
      {"12", storesInteger(12)},
      {"  +12", storesInteger(12)},
      {"\t-5\t", storesInteger(-5)},
      {"2147483648", fails(INTEGER, "IO-37")},
      {"12a", fails(INTEGER, "IO-07")},
      {".5", fails(INTEGER, "IO-07")},
      {"1.5", storesReal(1.5)},
      {".5", storesReal(0.5)},
      {"1.5-2", storesReal(0.015)},
      {"1E309", fails(REAL, "IO-38")},
      {"E5", fails(REAL, "IO-07")},

      // Repeat counts, null values and the end of a number token.
      {"3*7", storesInteger(7)},
      {"3*7", storesReal(7.0)},
      {"+2*-4", storesInteger(-4)},
      {"99999999999*7", storesInteger(7)},  // a huge count is held, not an error
      {"3*", nullValue(INTEGER)},
      {"3* 7", nullValue(INTEGER)},
      {"3*,7", nullValue(REAL)},
      {"3*/", nullValue(INTEGER)},
      {"0*7", fails(INTEGER, "IO-07")},
      {"-1*7", fails(INTEGER, "IO-07")},
      {"*7", fails(REAL, "IO-07")},
      {"-*7", fails(REAL, "IO-07")},
      {"3*\t7", fails(INTEGER, "IO-07")},
      {"3*3*7", fails(INTEGER, "IO-07")},
      {"3 *7", storesInteger(3)},
      {"+2*-4", storesReal(-4.0)},
      {"99999999999*7", storesReal(7.0)},
      {"3*", nullValue(REAL)},
      {"3* 7", nullValue(REAL)},
      {"3*,7", nullValue(INTEGER)},
      {"3*/", nullValue(REAL)},
      {"3*.5", storesReal(0.5)},
      {"0*7", fails(REAL, "IO-07")},
      {"-1*7", fails(REAL, "IO-07")},
      {"3*\t7", fails(REAL, "IO-07")},
      {"3*3*7", fails(REAL, "IO-07")},
      {"3*1E999", fails(REAL, "IO-38")},
      {"3*2147483648", fails(INTEGER, "IO-37")},
      {"3*T", fails(REAL, "IO-11")},
      {",", nullValue(INTEGER)},
      {"  ,  7", nullValue(INTEGER)},
      {"/", nullValue(REAL)},
      {"5,6", storesInteger(5)},
      {"5 6", storesInteger(5)},
      {"5/", storesInteger(5)},
      {"5)", storesInteger(5)},
      {"5\t6", storesReal(5.0)},
      {"1,5", storesReal(1.0)},
      {"1, 000", storesInteger(1)},
      // A real whose form stops before its token ends: the form decides,
      // before any value, and a byte that ends the token ends the real.
      {"1.5x", fails(REAL, "IO-07")},
      {"1.5E2x", fails(REAL, "IO-07")},
      {"1E999x", fails(REAL, "IO-07")},
      {"-2.5E1/7", storesReal(-25.0)},
      {"2.5)", storesReal(2.5)},
      {"2.5\t,x", storesReal(2.5)},
      {"7.*", fails(REAL, "IO-07")},

      // Constants of other kinds and characters that start no value.
      {"T", fails(INTEGER, "IO-11")},
      {"f", fails(REAL, "IO-11")},
      {".true.", fails(INTEGER, "IO-11")},
      {".F", fails(REAL, "IO-11")},
      {".t", fails(REAL, "IO-11")},
      {".f", fails(INTEGER, "IO-11")},
      {"3*.T", fails(REAL, "IO-11")},
      {".x", fails(REAL, "IO-07")},
      {".", fails(REAL, "IO-07")},
      {"'12'", fails(INTEGER, "IO-11")},
      {"3*T", fails(INTEGER, "IO-11")},
      {"(1,2)", fails(REAL, "IO-11")},
      {"( 1.5 , -2E3 )", fails(INTEGER, "IO-11")},
      {"(1 2)", fails(REAL, "IO-07")},
      {"(1,2", fails(REAL, "IO-07")},
      {"(1,2/", fails(REAL, "IO-07")},
      {"(,2)", fails(REAL, "IO-07")},
      {"(1E999,2)", fails(REAL, "IO-38")},
      {"(1,x)", fails(REAL, "IO-07")},
      {"abc", fails(INTEGER, "IO-07")},
      {"#5", fails(INTEGER, "IO-07")},
      {")", fails(REAL, "IO-07")},
      {"*", fails(INTEGER, "IO-07")},
      {"\"5\"", fails(INTEGER, "IO-07")},
      {"+T", fails(INTEGER, "IO-07")},
  };
  for (Mode mode : {Mode::pipe, Mode::terminal}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(modeName(mode)) + ": \"" + c.text + "\"");
      Source source(mode, std::string(c.text) + "\n");
      recio::ConsoleInput input(source.readFd);
      expectStep(input, c.step);
    }
  }
}

// ---------------------------------------------------------------------------
// Lines and records, in both kinds of input.

TEST(ConsoleInput, LinesInEveryKindOfInput) {
  runScripts(
      {
          {"empty and blank lines are passed over",
           "\n   \n\t \n7\n8\n",
           {storesInteger(7), storesInteger(8)}},
          {"a value after the first on a line is never read",
           "5 6\n7\n",
           {storesInteger(5), storesInteger(7)}},
          {"a null value leaves the rest of its line",
           "3*\n, 9\n4\n",
           {nullValue(INTEGER), nullValue(INTEGER), storesInteger(4)}},
          {"a complex constant across lines", "(1.5\n\n  ,\n\n 2)\n", {fails(REAL, "IO-11")}},
          {"a complex constant cut by the end of input",
           "(1.5,\n",
           {fails(REAL, "IO-09", "end of file")}},
          {"nothing at all", "", {endOfFile()}},
          {"end of file is final", "", {endOfFile(), endOfFile(REAL)}},
          {"blank lines up to the end", "  \n\n", {endOfFile(REAL)}},
          {"CR LF line ends", "5\r\n6\r\n", {storesInteger(5), storesInteger(6)}},
          {"a CR inside a line is a character", "5\r6\n", {fails(INTEGER, "IO-07")}},
          {"a zero byte is a character",
           std::string("5\0"
                       "6\n",
                       4),
           {fails(INTEGER, "IO-07")}},
          {"a zero byte inside a real",
           std::string("2.5\0"
                       "\n",
                       5),
           {fails(REAL, "IO-07")}},
          {"a zero byte cannot start a value", std::string("\0\n", 2), {fails(INTEGER, "IO-07")}},
      },
      {Mode::pipe, Mode::file, Mode::terminal});
}

TEST(ConsoleInput, FileAndPipeRecords) {
  const std::string blanks126(126, ' ');
  runScripts(
      {
          {"a last line without a line end", "12", {storesInteger(12), endOfFile()}},
          {"a last line ending in a lone CR", "12\r", {storesInteger(12), endOfFile()}},
          {"a CR LF split between two blocks",
           blanks126 + "7\r\n8\n",
           {storesInteger(7), storesInteger(8)}},
          {"a CR ending a block before a character",
           blanks126 + "5\r6\n",
           {fails(INTEGER, "IO-07")}},
          {"a CR pending over a CR", "5\r\r\n", {fails(INTEGER, "IO-07")}},
          {"a line longer than a record is cut: a token cut apart is refused",
           std::string(1020, ' ') + "12345678\n9\n",
           {fails(INTEGER, "IO-07"), storesInteger(9)}},
          {"a cut line ends at its LF, however long",
           std::string(5000, '1') + "\n9\n",
           {fails(INTEGER, "IO-07"), storesInteger(9)}},
          {"a CR cut off after a token would have continued it",
           std::string(1023, ' ') + "1\r\r5\n",
           {fails(INTEGER, "IO-07")}},
          {"a CR before the LF of a cut line is the line end",
           std::string(1023, ' ') + "1\r\n2\n",
           {storesInteger(1), storesInteger(2)}},
          {"Ctrl-Z after characters, then the end", "12\x1A", {storesInteger(12), endOfFile()}},
          {"Ctrl-Z stays unread and ends the input",
           "12\x1A"
           "34\n56\n",
           {storesInteger(12), endOfFile(), endOfFile()}},
          {"Ctrl-Z at the start of a line", "7\n\x1A\n8\n", {storesInteger(7), endOfFile()}},
          {"a pending CR before Ctrl-Z is kept", "\r\x1A", {fails(INTEGER, "IO-07"), endOfFile()}},
          {"one read over many blocks of empty lines",
           std::string(300, '\n') + "42\n",
           {storesReal(42.0)}},
          {"a LF alone is an empty line", "\n\n\r\n6\n", {storesInteger(6)}},
          {"a tab, then the CR LF that ends the line",
           "\t5\t\r\n6\n",
           {storesInteger(5), storesInteger(6)}},
          {"a short last block is read to its end, not to an LF the block held before",
           "1\n234\n" + std::string(120, ' ') + "9\n25\n3",
           {storesInteger(1), storesInteger(234), storesInteger(9), storesInteger(25),
            storesInteger(3), endOfFile()}},
      },
      {Mode::pipe, Mode::file});
}

// ---------------------------------------------------------------------------
// A terminal hands over one line per request, and a long line in pieces.

TEST(ConsoleInput, TerminalRecords) {
  const std::string digits1500(1500, '7');
  runScripts(
      {
          {"a typed line", "12\n", {storesInteger(12)}},
          {"Ctrl-D at the start of a line", "\x04", {endOfFile()}},
          {"Ctrl-D after characters ends the line without a line end",
           "12\x04",
           {storesInteger(12)}},
          {"a CR as the last byte", "12\r\x04", {storesInteger(12)}},
          {"CR LF", "3.5\r\n", {storesReal(3.5)}},
          {"Ctrl-Z after characters", "12\x1A\n", {endOfFile()}},
          {"Ctrl-Z alone", "\x1A\n", {endOfFile(REAL)}},
          {"a line of 1500 digits: a number cut apart, not an overflow",
           digits1500 + "\n",
           {fails(INTEGER, "IO-07")}},
          // Long lines at a terminal: TerminalLinesInOneRead, in both modes.
      },
      {Mode::terminal});
}

// Every line is a record, whether the terminal hands it over on its own
// (canonical) or with others in one read (non-canonical, everything typed
// at once): the bytes read past a line wait for the next record.
TEST(ConsoleInput, TerminalLinesInOneRead) {
  const std::string digits1500(1500, '7');
  runScripts(
      {
          {"several answers",
           "6\n15\n1.339\n",
           {storesInteger(6), storesInteger(15), storesReal(1.339), endOfFile()}},
          {"empty lines and a second value among them",
           "\n\n7 8\n\n9\n",
           {storesInteger(7), storesInteger(9), endOfFile()}},
          {"CR LF line ends", "3.5\r\n4\r\n", {storesReal(3.5), storesInteger(4), endOfFile()}},
          {"Ctrl-Z after a line and characters", "5\n12\x1A\n", {storesInteger(5), endOfFile()}},
          {"a long line continues into the next record",
           std::string(1020, ' ') + "1234 5678\n9\n",
           {storesInteger(1234), storesInteger(5678), storesInteger(9), endOfFile()}},
          {"a token split apart is refused; its rest is the next record",
           std::string(1020, ' ') + "12345678\n9\n",
           {fails(INTEGER, "IO-07"), storesInteger(5678), storesInteger(9)}},
          {"the rest of a long line is a record of its own",
           digits1500 + "\n5\n",
           {fails(INTEGER, "IO-07"), fails(INTEGER, "IO-37"), storesInteger(5)}},
          // With LF line ends, a LF left over by a full request is an empty line.
          {"a line that fills the record exactly",
           std::string(1021, ' ') + "42\r\n7\n",
           {storesInteger(42), storesInteger(7), endOfFile()}},
      },
      {Mode::terminal, Mode::nonCanonicalTerminal});
}

// ---------------------------------------------------------------------------
// No value is taken from, or skipped past, the cut of a line longer than a
// record. From a file or pipe the rest of the line is gone; at a terminal it
// is the next record.

TEST(ConsoleInput, NoValueFromACutLine) {
  const std::string blanks(1200, ' ');
  auto at = [&](std::size_t column, const std::string& text) {
    return blanks.substr(0, column) + text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Step> fromFile;
    std::vector<Step> atTerminal;
  };
  const Case cases[] = {
      {"a real cut apart", at(1020, "1.339\n7\n"), {fails(REAL, "IO-07")}, {fails(REAL, "IO-07")}},
      {"a value wholly beyond the cut",
       at(1030, "9\n7\n"),
       {fails(INTEGER, "IO-07")},
       {storesInteger(9), storesInteger(7)}},
      {"zeros running past the cut",
       std::string(1100, '0') + "7\n",
       {fails(INTEGER, "IO-07")},
       {fails(INTEGER, "IO-07")}},
      {"a repeat count whose value is cut off",
       at(1022, "3*1.5\n"),
       {fails(REAL, "IO-07")},
       {fails(REAL, "IO-07")}},
      {"a repeat count followed by a blank at the cut",
       at(1021, "3* 1.5\n7\n"),
       {nullValue(REAL), storesReal(7)},
       {nullValue(REAL), storesReal(1.5)}},
      {"a token ending with the record, a blank cut off",
       at(1021, "123 45\n7\n"),
       {storesInteger(123), storesInteger(7)},
       {storesInteger(123), storesInteger(45)}},
      {"a comma cut off",
       at(1022, "12,3\n"),
       {storesInteger(12)},
       {storesInteger(12), nullValue(INTEGER)}},
      {"a slash cut off",
       at(1022, "12/3\n"),
       {storesInteger(12)},
       {storesInteger(12), nullValue(INTEGER)}},
      {"a parenthesis cut off",
       at(1022, "12)3\n"),
       {storesInteger(12)},
       {storesInteger(12), fails(INTEGER, "IO-07")}},
      {"a tab cut off",
       at(1022, "12\t3\n"),
       {storesInteger(12)},
       {storesInteger(12), storesInteger(3)}},
      {"a CR cut off after a token",
       at(1023, "5\r6\n"),
       {fails(INTEGER, "IO-07")},
       {fails(INTEGER, "IO-07")}},
      {"only blanks cut off", at(1100, "\n7\n"), {storesInteger(7)}, {storesInteger(7)}},
      {"a cut line of blanks whose rest holds a character",
       at(1024, "  x\n7\n"),
       {fails(INTEGER, "IO-07"), storesInteger(7)},
       {fails(INTEGER, "IO-07"), storesInteger(7)}},
      {"a line of exactly one record",
       at(1022, "42\n7\n"),
       {storesInteger(42), storesInteger(7)},
       {storesInteger(42), storesInteger(7)}},
  };
  for (const Case& c : cases) {
    runScripts({{c.name, c.bytes, c.fromFile}}, {Mode::pipe, Mode::file});
    runScripts({{c.name, c.bytes, c.atTerminal}}, {Mode::terminal, Mode::nonCanonicalTerminal});
  }
}

// ---------------------------------------------------------------------------
// A number whose digits reach the 1024th character of a line that goes on
// is refused as cut apart ("IO-07"), whatever it would convert to: a long
// run of digits is never an overflow ("IO-37", "IO-38") for being cut. Runs
// of digits of many lengths, starting at many columns around the limit,
// each followed by one kind of ending, read as an integer and as a real from
// a pipe, a file and a terminal, against a model of the rules written here.

std::uint64_t testSeed() {
  const char* given = std::getenv("ZAREV_TEST_SEED");
  return given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device{}();
}

// What a read of the number token at column start of line (without its line
// end) must give, by the rules: the cut first, then the token's form, then
// its value.
Step expectedForDigitRun(Kind kind, const std::string& line, std::size_t start, std::size_t end) {
  constexpr std::size_t LIMIT = 1024;
  auto endsItem = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; };
  if (end >= LIMIT && line.size() > LIMIT && !endsItem(line[LIMIT])) return fails(kind, "IO-07");
  if (end < line.size() && !endsItem(line[end])) return fails(kind, "IO-07");
  bool negative = line[start] == '-';
  std::size_t digits = line[start] == '-' || line[start] == '+' ? start + 1 : start;
  std::size_t significant = line.find_first_not_of('0', digits);
  if (significant == std::string::npos || significant >= end) significant = end;
  std::size_t count = end - significant;
  if (kind == Kind::integer) {
    if (count > 10) return fails(kind, "IO-37");
    std::int64_t value = count == 0 ? 0 : std::stoll(line.substr(significant, count));
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return fails(kind, "IO-37");
    return storesInteger(static_cast<std::int32_t>(value));
  }
  // A real is read from its first 19 significant digits, the rest as zeros,
  // and rounded correctly (strtod rounds correctly).
  std::size_t kept = std::min<std::size_t>(count, 19);
  std::string exact = (negative ? "-" : "") +
                      (count == 0 ? std::string("0") : line.substr(significant, kept)) + "e" +
                      std::to_string(count - kept);
  double value = std::strtod(exact.c_str(), nullptr);
  if (std::isinf(value)) return fails(kind, "IO-38");
  return storesReal(value);
}

TEST(ConsoleInput, ADigitRunReachingTheLimitIsCutApartWhateverItsValue) {
  const std::uint64_t seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ZAREV_TEST_SEED=" + std::to_string(seed) +
               " repeats it)");
  std::mt19937_64 random(seed);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char* const endings[] = {"", " 5", ",", "/", ")", "\t9", "x", "#", "  "};
  for (int round = 0; round < 300; ++round) {
    // The column where the run starts and where it ends: mostly right
    // around the limit, sometimes anywhere in the record, up to 1500 digits.
    std::size_t start = 1023 - below(below(4) == 0 ? 1024 : 64);
    std::size_t length =
        below(3) == 0 ? 1 + below(1500)
                      : std::max<std::ptrdiff_t>(1, 1024 - static_cast<std::ptrdiff_t>(start) +
                                                        static_cast<std::ptrdiff_t>(below(17)) - 8);
    std::string sign = below(3) == 0 ? (below(2) == 0 ? "-" : "+") : "";
    std::string digits(length, '0');
    bool zeros = below(4) == 0;
    if (!zeros) {
      for (char& d : digits) d = static_cast<char>('0' + below(10));
    }
    std::string line = std::string(start, ' ') + sign + digits + endings[below(std::size(endings))];
    std::size_t end = start + sign.size() + length;
    for (Kind kind : {INTEGER, REAL}) {
      Step step = expectedForDigitRun(kind, line, start, end);
      std::string name = "round " + std::to_string(round) + ": " + std::to_string(start) +
                         " blanks, " + sign + std::to_string(length) + " digits" +
                         (zeros ? " (zeros)" : "") + ", line of " + std::to_string(line.size());
      runScripts({{name.c_str(), line + "\n", {step}}}, {Mode::pipe, Mode::file, Mode::terminal});
    }
  }
}

// ---------------------------------------------------------------------------
// Failures of the descriptor itself.

TEST(ConsoleInput, DescriptorFailures) {
  {
    SCOPED_TRACE("a descriptor that is not open");
    recio::ConsoleInput input(999);
    expectStep(input, fails(INTEGER, "IO-09", "Bad file number"));
  }
  {
    SCOPED_TRACE("a directory: the refill fails");
    int fd = open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    recio::ConsoleInput input(fd);
    expectStep(input, fails(REAL, "IO-09", "Permission denied"));
    close(fd);
  }
  {
    SCOPED_TRACE("a socket reset after characters of a line");
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    writeAll(ends[0], "12");
    writeAll(ends[1], "x");  // left unread: closing its reader resets the connection
    close(ends[0]);
    recio::ConsoleInput input(ends[1]);
    expectStep(input, fails(INTEGER, "IO-09", "I/O error"));
    close(ends[1]);
  }
  {
    SCOPED_TRACE("/dev/null is a character device, always at its end");
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    recio::ConsoleInput input(fd);
    expectStep(input, endOfFile(REAL));
    close(fd);
  }
  {
    SCOPED_TRACE("a terminal whose other side is gone");
    int master = -1;
    int slave = -1;
    openTerminal(master, slave);
    close(slave);
    recio::ConsoleInput input(master);
    expectStep(input, fails(INTEGER, "IO-09", "I/O error"));
    close(master);
  }
}

// ---------------------------------------------------------------------------
// A read waiting for input, cut short by a signal.

std::atomic<bool> markInterrupt{false};

void onSignal(int) {
  if (markInterrupt.load()) recio::detail::interruptPending.store(true);
}

// Signals the reading thread every 20 ms, as often as told or until
// stopped, then writes the bytes and closes the pipe.
struct Interrupter {
  int writeFd;
  pthread_t reader = pthread_self();
  std::atomic<bool> stop{false};
  std::thread thread;

  Interrupter(int fd, int signals, std::string bytes) : writeFd(fd) {
    thread = std::thread([this, signals, bytes] {
      for (int i = 0; i < signals && !stop.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_kill(reader, SIGUSR1);
      }
      writeAll(writeFd, bytes);
      close(writeFd);
    });
  }
  ~Interrupter() {
    stop.store(true);
    thread.join();
  }
};

class InterruptedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read fails with EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
    ASSERT_EQ(pipe(ends_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    close(ends_[0]);
    markInterrupt.store(false);
    recio::detail::interruptPending.store(false);
  }
  struct sigaction previous_ {};
  int ends_[2] = {-1, -1};
};

TEST_F(InterruptedRead, IsRepeatedWhenNoInterruptIsPending) {
  recio::ConsoleInput input(ends_[0]);
  std::int32_t value = 0;
  {
    Interrupter interrupter(ends_[1], 5, "7\n");
    input.readInteger(value);
  }
  EXPECT_EQ(value, 7);
}

TEST_F(InterruptedRead, IsAbandonedWhenAnInterruptIsPending) {
  markInterrupt.store(true);
  recio::ConsoleInput input(ends_[0]);
  std::int32_t value = 0;
  bool abandoned = false;
  {
    // Ends the wait with a value should the read never give up.
    Interrupter interrupter(ends_[1], 200, "1\n");
    try {
      input.readInteger(value);
    } catch (const recio::detail::OperationInterrupted&) {
      abandoned = true;
    }
  }
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(value, 0);
}

}  // namespace
