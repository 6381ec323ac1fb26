// The value reader: records from a console or from a file or pipe, the scan
// of one list-directed value, and the hand-over to the number conversions.
#include "recio/console_input.hpp"

#include <cstdint>
#include <new>

#include "decimal_input.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"
#include "run_status.hpp"

namespace recio {
namespace {

constexpr char CTRL_Z = 0x1A;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr std::size_t END_OF_INPUT = SIZE_MAX;

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool endsNumberToken(char c) noexcept {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')';
}

[[noreturn]] void raise(const char* identifier, const char* detail = "") {
  throw RuntimeError(identifier, detail);
}

[[noreturn]] void raiseConversion(detail::ConversionError error, const char* rangeIdentifier) {
  raise(error == detail::ConversionError::badForm ? "IO-07" : rangeIdentifier);
}

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {}

ConsoleInput::~ConsoleInput() = default;

void ConsoleInput::readInteger(std::int32_t& variable) {
  const char* first;
  const char* last;
  if (!locateNumber(first, last)) return;
  std::int32_t value;
  auto error = detail::convertInteger(first, last, value);
  if (error != detail::ConversionError::none) raiseConversion(error, "IO-37");
  variable = value;
}

void ConsoleInput::readReal(double& variable) {
  const char* first;
  const char* last;
  if (!locateNumber(first, last)) return;
  double value;
  auto error = detail::convertReal(first, last, value);
  if (error != detail::ConversionError::none) raiseConversion(error, "IO-38");
  variable = value;
}

void ConsoleInput::connect() {
  if (!kindKnown_) {
    platform::HandleKind kind = platform::HandleKind::unknown;
    int error = 0;
    if (!platform::queryHandleKind(fd_, kind, error)) raise("IO-09", platform::errorText(error));
    interactive_ = kind == platform::HandleKind::character;
    kindKnown_ = true;
  }
  if (!record_) {
    record_.reset(new (std::nothrow) char[RECORD_LIMIT + 1]);
    if (!record_) raise("MO-02");
    record_[0] = '\0';
  }
}

bool ConsoleInput::locateNumber(const char*& first, const char*& last) {
  connect();
  repeatCount_ = 0;
  nextRecord();
  for (;;) {
    skipToNextItem();
    skipBlanks();
    bool repeated = skipRepeatCount();
    if (scanPosition_ < recordLength_) break;
    if (repeated) return false;  // "r*" ends the line: null value
  }

  const char* record = record_.get();
  char c = record[scanPosition_];
  char following = record[scanPosition_ + 1];  // the terminating zero at the end
  if (c == '.' && (following == 'T' || following == 't' || following == 'F' || following == 'f')) {
    raise("IO-11");  // a logical constant
  }
  if (isDigit(c) || c == '+' || c == '-' || c == '.') {
    numberToken(first, last);
    return true;
  }
  switch (c) {
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case '\'':
      raise("IO-11");  // a logical or character constant
    case '(':
      readComplexConstant();
      raise("IO-11");
    case ',':
    case ' ':  // only right after "r*"
    case '/':
      return false;
    default:
      raise("IO-07");
  }
}

// After "(": two real parts separated by a comma, then ")". The comma and
// the second part may be on following lines.
void ConsoleInput::readComplexConstant() {
  ++scanPosition_;
  skipBlanks();
  convertComplexPart();
  skipBlanks();
  skipToNextItem();
  if (record_[scanPosition_] != ',') raise("IO-07");
  ++scanPosition_;
  skipBlanks();
  skipToNextItem();
  convertComplexPart();
  skipBlanks();
  if (record_[scanPosition_] != ')') raise("IO-07");
}

void ConsoleInput::convertComplexPart() {
  const char* first;
  const char* last;
  numberToken(first, last);
  double value;
  auto error = detail::convertReal(first, last, value);
  if (error != detail::ConversionError::none) raiseConversion(error, "IO-38");
}

// An optional sign and digits followed by "*" form a repeat count, which
// must be at least 1. Larger counts than 2147483647 are held at that value.
bool ConsoleInput::skipRepeatCount() {
  const char* record = record_.get();
  std::size_t p = scanPosition_;
  bool negative = false;
  if (p < recordLength_ && (record[p] == '+' || record[p] == '-')) {
    negative = record[p] == '-';
    ++p;
  }
  std::int32_t count = 0;
  for (; p < recordLength_ && isDigit(record[p]); ++p) {
    auto digit = static_cast<std::int32_t>(record[p] - '0');
    if (__builtin_mul_overflow(count, 10, &count) || __builtin_add_overflow(count, digit, &count)) {
      count = INT32_MAX;
    }
  }
  if (p >= recordLength_ || record[p] != '*') return false;
  if (negative || count < 1) raise("IO-07");
  repeatCount_ = count;
  scanPosition_ = p + 1;
  return true;
}

void ConsoleInput::skipBlanks() noexcept {
  while (scanPosition_ < recordLength_ && isBlank(record_[scanPosition_])) ++scanPosition_;
}

// Passes over the end of the record and over empty and blank lines.
void ConsoleInput::skipToNextItem() {
  while (scanPosition_ == recordLength_) {
    nextRecord();
    skipBlanks();
  }
}

void ConsoleInput::numberToken(const char*& first, const char*& last) noexcept {
  const char* record = record_.get();
  std::size_t end = scanPosition_;
  while (end < recordLength_ && !endsNumberToken(record[end])) ++end;
  first = record + scanPosition_;
  last = record + end;
  scanPosition_ = end;
}

void ConsoleInput::nextRecord() {
  if (atEnd_) endOfFile();
  if (interactive_) {
    nextInteractiveRecord();
  } else {
    nextStreamRecord();
  }
  record_[recordLength_] = '\0';
  scanPosition_ = 0;
}

void ConsoleInput::endOfFile() {
  atEnd_ = true;
  raise("IO-09", "end of file");
}

// One read request; the console hands over one typed line, or a piece of
// a line longer than the request.
void ConsoleInput::nextInteractiveRecord() {
  char* record = record_.get();
  std::size_t count = readRequest(record, RECORD_LIMIT);
  if (count == 0 || count == END_OF_INPUT) endOfFile();
  std::size_t length = count;
  for (std::size_t i = 0; i < count; ++i) {
    char c = record[i];
    if (c == CTRL_Z) endOfFile();
    if (c == CR && (i + 1 == count || record[i + 1] == LF)) {
      length = i;
      break;
    }
    if (c == LF && platform::CONSOLE_LINE_END_IS_LF) {
      length = i;
      break;
    }
  }
  recordLength_ = length;
}

// Bytes one at a time from the read-ahead block: LF or CR LF ends a line, a
// line is cut to RECORD_LIMIT characters, and a Ctrl-Z byte stays unread so
// that it ends the input at the next request.
void ConsoleInput::nextStreamRecord() {
  char* record = record_.get();
  std::size_t length = 0;
  bool pendingCr = false;
  for (;;) {
    if (blockPosition_ == blockFill_) {
      std::size_t count = readRequest(block_, BLOCK_SIZE);
      blockPosition_ = 0;
      blockFill_ = count == END_OF_INPUT ? 0 : count;
      if (blockFill_ == 0) {
        if (length == 0) endOfFile();
        break;
      }
    }
    char c = block_[blockPosition_];
    if (c == LF) {
      ++blockPosition_;
      break;
    }
    if (pendingCr) {
      pendingCr = false;
      if (length < RECORD_LIMIT) record[length++] = CR;
    }
    if (c == CTRL_Z) {
      if (length == 0) endOfFile();
      break;
    }
    ++blockPosition_;
    if (c == CR) {
      pendingCr = true;
    } else if (length < RECORD_LIMIT) {
      record[length++] = c;
    }
  }
  recordLength_ = length;
}

// Returns the count of bytes delivered (0 at end of input), or END_OF_INPUT
// when the read failed because the writer has gone; raises on any other
// failure. A read cut short by a signal is repeated, unless a console
// interrupt is pending: then the waiting operation is abandoned.
std::size_t ConsoleInput::readRequest(char* buffer, std::size_t size) {
  for (;;) {
    // An interrupt that came before the read began would otherwise wait
    // for the next line.
    if (detail::interruptPending.load()) throw detail::OperationInterrupted{};
    platform::Transfer got = platform::readBytes(fd_, buffer, size);
    if (got.error == 0) return got.count;
    if (platform::isEndOfInputError(got.error)) return END_OF_INPUT;
    if (!platform::isInterruptedError(got.error)) raise("IO-09", platform::errorText(got.error));
  }
}

}  // namespace recio
