// The value reader: records from a console or from a file or pipe, the scan
// of one list-directed value, and the hand-over to the number conversions.
#include "recio/console_input.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "byte_lanes.hpp"
#include "decimal_input.hpp"
#include "keyboard_interrupt.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"

namespace recio {
namespace {

constexpr char CTRL_Z = 0x1A;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr std::size_t END_OF_INPUT = SIZE_MAX;

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// The bytes that end or may end a line in a file or pipe. All three lie at
// or below Ctrl-Z, so one comparison lets every printable byte through.
bool isLineControl(char c) noexcept {
  return static_cast<unsigned char>(c) <= CTRL_Z && (c == LF || c == CR || c == CTRL_Z);
}

// The count of bytes at p, at most size, before the first LF, CR or Ctrl-Z:
// eight at a time up to the first control byte, then one by one.
std::size_t ordinaryBytes(const char* p, std::size_t size) noexcept {
  std::size_t n = 0;
  while (n + 8 <= size) {
    std::uint64_t controls = detail::lanesBelow(detail::loadLanes(p + n), CTRL_Z + 1);
    if (controls != 0) {
      n += static_cast<std::size_t>(detail::firstMarkedLane(controls));
      break;
    }
    n += 8;
  }
  while (n < size && !isLineControl(p[n])) ++n;
  return n;
}

// The bytes that end a number token: blank, tab, comma, slash and ")". All
// lie below 64, so a mask over those byte values tells with one test: the
// scan of a token takes no branch that depends on which digit or sign it meets.
constexpr std::uint64_t NUMBER_TOKEN_ENDS = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                            std::uint64_t{1} << ',' | std::uint64_t{1} << '/' |
                                            std::uint64_t{1} << ')';

bool endsNumberToken(char c) noexcept {
  auto byte = static_cast<unsigned char>(c);
  return byte < 64 && ((NUMBER_TOKEN_ENDS >> byte) & 1) != 0;
}

[[noreturn]] void raiseConversion(detail::ConversionError error, ErrorId rangeError) {
  raise(error == detail::ConversionError::badForm ? ErrorId::IO_07 : rangeError);
}

}  // namespace

ConsoleInput::ConsoleInput(int fd) : fd_(fd) {}

ConsoleInput::ConsoleInput(int fd, void (*beforeWait)()) : fd_(fd), beforeWait_(beforeWait) {}

ConsoleInput::~ConsoleInput() = default;

void ConsoleInput::readInteger(std::int32_t& variable) {
  if (!locateNumber()) return;
  const char* first;
  const char* last;
  numberToken(first, last);
  std::int32_t value;
  auto error = detail::convertInteger(first, last, value);
  if (error != detail::ConversionError::none) raiseConversion(error, ErrorId::IO_37);
  refuseCutItem(scanPosition_);
  variable = value;
}

void ConsoleInput::readReal(double& variable) {
  if (!locateNumber()) return;
  // One pass finds both the form and the end of the token: the scan stops at
  // the first byte that cannot continue a real, and that byte has to end the
  // token. A token that goes on from there breaks the form, as it would if it
  // had been delimited first and scanned whole.
  const char* record = text_;
  const char* end;
  detail::DecimalNumber number =
      detail::scanDecimalPrefix(record + scanPosition_, record + recordLength_, end);
  scanPosition_ = static_cast<std::size_t>(end - record);
  if (number.error != detail::ConversionError::none ||
      (scanPosition_ < recordLength_ && !endsNumberToken(*end))) {
    raise(ErrorId::IO_07);
  }
  double value;
  auto error = detail::decimalToDouble(number, value);
  if (error != detail::ConversionError::none) raiseConversion(error, ErrorId::IO_38);
  refuseCutItem(scanPosition_);
  variable = value;
}

void ConsoleInput::connect() {
  if (!kindKnown_) {
    platform::HandleKind kind = platform::HandleKind::unknown;
    if (int error = platform::queryHandleKind(fd_, kind))
      raise(ErrorId::IO_09, platform::errorText(error));
    interactive_ = kind == platform::HandleKind::character;
    diskFile_ = kind == platform::HandleKind::disk;
    kindKnown_ = true;
  }
  if (!record_) {
    record_.reset(new (std::nothrow) char[RECORD_LIMIT + 1]);
    if (!record_) raise(ErrorId::MO_02);
    record_[0] = '\0';
    text_ = record_.get();
  }
}

inline bool ConsoleInput::locateNumber() {
  if (!record_) connect();  // the record exists only once the kind is known
  nextRecord();
  for (;;) {
    skipToNextItem();
    skipBlanks();
    bool repeated = skipRepeatCount();
    if (repeated) refuseCutItem(scanPosition_);
    if (scanPosition_ < recordLength_) break;
    if (repeated) return false;  // "r*" ends the line: null value
  }

  const char* record = text_;
  char c = record[scanPosition_];
  char following = record[scanPosition_ + 1];  // at the end, the byte that ends the record
  if (c == '.' && (following == 'T' || following == 't' || following == 'F' || following == 'f')) {
    raise(ErrorId::IO_11);  // a logical constant
  }
  if (detail::isDigit(c) || c == '+' || c == '-' || c == '.') return true;
  switch (c) {
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case '\'':
      raise(ErrorId::IO_11);  // a logical or character constant
    case '(':
      readComplexConstant();
      raise(ErrorId::IO_11);
    case ',':
    case ' ':  // only right after "r*"
    case '/':
      return false;
    default:
      raise(ErrorId::IO_07);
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
  if (text_[scanPosition_] != ',') raise(ErrorId::IO_07);
  ++scanPosition_;
  skipBlanks();
  skipToNextItem();
  convertComplexPart();
  skipBlanks();
  if (text_[scanPosition_] != ')') raise(ErrorId::IO_07);
}

void ConsoleInput::convertComplexPart() {
  const char* first;
  const char* last;
  numberToken(first, last);
  double value;
  auto error = detail::convertReal(first, last, value);
  if (error != detail::ConversionError::none) raiseConversion(error, ErrorId::IO_38);
}

// An optional sign and digits followed by "*" form a repeat count. A read
// fills one variable, so the count only has to be at least 1: a "*" alone,
// a zero or a negative count raises IO-07. Inline, as nextStreamRecord:
// each has one caller and runs on every read.
inline bool ConsoleInput::skipRepeatCount() {
  // The byte that ends the record is neither a sign, a digit nor "*".
  const char* record = text_;
  std::size_t p = scanPosition_;
  bool negative = record[p] == '-';
  p += static_cast<std::size_t>(negative | (record[p] == '+'));  // signs come in no set order
  std::size_t digits = p;
  while (detail::isDigit(record[p])) ++p;
  if (record[p] != '*') return false;
  bool atLeastOne = std::any_of(record + digits, record + p, [](char c) { return c != '0'; });
  if (negative || !atLeastOne) raise(ErrorId::IO_07);
  scanPosition_ = p + 1;
  return true;
}

void ConsoleInput::skipBlanks() noexcept {
  while (scanPosition_ < recordLength_ && isBlank(text_[scanPosition_])) ++scanPosition_;
}

// Passes over the end of the record and over empty and blank lines, but
// never over a cut-off part of a line that held more than blanks.
inline void ConsoleInput::skipToNextItem() {
  while (scanPosition_ == recordLength_) {
    if (cutHoldsItem_) raise(ErrorId::IO_07);
    nextRecord();
    skipBlanks();
  }
}

void ConsoleInput::numberToken(const char*& first, const char*& last) noexcept {
  const char* record = text_;
  std::size_t end = scanPosition_;
  while (end < recordLength_ && !endsNumberToken(record[end])) ++end;
  first = record + scanPosition_;
  last = record + end;
  scanPosition_ = end;
}

// A line longer than a record must not give a value that it did not hold:
// an item that reaches the limit is taken only when the line did not go on
// with a character that would have continued it.
void ConsoleInput::refuseCutItem(std::size_t itemEnd) {
  if (!cut_ || itemEnd < RECORD_LIMIT) return;
  if (remainderContinuesItem()) raise(ErrorId::IO_07);
}

bool ConsoleInput::remainderContinuesItem() {
  if (!interactive_) return !endsNumberToken(cutFirst_);
  // The remainder is still with the console: its first piece is read now
  // and kept as the next record. The item has been taken from the record
  // already, so the record may be overwritten.
  carriedCount_ = readRequest(record_.get(), RECORD_LIMIT);
  pieceCarried_ = true;
  if (carriedCount_ == 0 || carriedCount_ == END_OF_INPUT) return false;
  // A piece that only ends the line, or the input, holds nothing more.
  char c = record_[0];
  bool endsLine = (c == LF && platform::CONSOLE_LINE_END_IS_LF) ||
                  (c == CR && (carriedCount_ == 1 || record_[1] == LF));
  return !endsLine && c != CTRL_Z && !endsNumberToken(c);
}

inline void ConsoleInput::nextRecord() {
  if (atEnd_) endOfFile();
  cut_ = false;
  cutHoldsItem_ = false;
  if (!interactive_) {
    nextStreamRecord();
  } else {
    text_ = record_.get();
    std::size_t count = pieceCarried_ ? carriedCount_ : readRequest(record_.get(), RECORD_LIMIT);
    pieceCarried_ = false;
    takeInteractivePiece(completeTerminalLine(count));
  }
  scanPosition_ = 0;
}

void ConsoleInput::endOfFile() {
  atEnd_ = true;
  raise(ErrorId::IO_09, "end of file");
}

// At a terminal that may hand over a line in pieces, the count bytes in
// record_ are the first piece: further requests add to them until the line
// is complete, that is, until they hold its LF, reach RECORD_LIMIT bytes
// (the rest of a longer line stays with the terminal) or meet the end of
// the input. A Ctrl-Z ends the input wherever it comes, so the line need
// not be waited for. An end of input after a piece delivers the piece, and
// the next read meets the end without asking the terminal again.
std::size_t ConsoleInput::completeTerminalLine(std::size_t count) {
  if (!platform::CONSOLE_LINE_END_IS_LF || count == 0 || count == END_OF_INPUT) return count;
  char* record = record_.get();
  std::size_t examined = 0;
  for (;;) {
    for (; examined < count; ++examined) {
      if (record[examined] == LF || record[examined] == CTRL_Z) return count;
    }
    if (count == RECORD_LIMIT) return count;
    std::size_t more = readRequest(record + count, RECORD_LIMIT - count);
    if (more == 0 || more == END_OF_INPUT) {
      atEnd_ = true;
      return count;
    }
    count += more;
  }
}

// The bytes of one line at a terminal, as completeTerminalLine gathered
// them: one typed line, or a piece of a line longer than RECORD_LIMIT.
void ConsoleInput::takeInteractivePiece(std::size_t count) {
  char* record = record_.get();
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
  record[length] = '\0';
  recordLength_ = length;
  cut_ = length == RECORD_LIMIT;  // no line end: the line goes on
}

// Lines from the read-ahead block: LF or CR LF ends a line, a line is cut
// to RECORD_LIMIT characters, and a Ctrl-Z byte stays unread so that it
// ends the input at the next request. A line that lies whole in the block
// and ends with LF is read where it lies, its LF ending the record; any
// other line is put together in record_ and ended with a zero, with LF, CR,
// Ctrl-Z and bytes past the limit taken one by one.
inline void ConsoleInput::nextStreamRecord() {
  std::size_t available = blockFill_ - blockPosition_;
  std::size_t n = ordinaryBytes(block_ + blockPosition_, available);
  if (n < available && block_[blockPosition_ + n] == LF) {
    text_ = block_ + blockPosition_;
    recordLength_ = n;
    blockPosition_ += n + 1;
    return;
  }
  text_ = record_.get();
  std::size_t length = 0;
  bool pendingCr = false;  // a CR that the next byte decides on
  for (;;) {
    if (blockPosition_ == blockFill_) {
      std::size_t count = readRequest(block_, READ_AHEAD_SIZE);
      blockPosition_ = 0;
      blockFill_ = count == END_OF_INPUT ? 0 : count;
      if (blockFill_ == 0) {
        if (length == 0) endOfFile();
        break;
      }
    }
    if (!pendingCr) {
      const char* from = block_ + blockPosition_;
      std::size_t run =
          ordinaryBytes(from, std::min(blockFill_ - blockPosition_, RECORD_LIMIT - length));
      std::memcpy(record_.get() + length, from, run);
      length += run;
      blockPosition_ += run;
      if (blockPosition_ == blockFill_) continue;
    }
    char c = block_[blockPosition_];
    if (c == LF) {
      ++blockPosition_;
      break;  // a pending CR goes with the line end
    }
    if (pendingCr) {
      pendingCr = false;
      appendByte(CR, length);
    }
    if (c == CTRL_Z) {
      if (length == 0) endOfFile();
      break;
    }
    ++blockPosition_;
    if (c == CR) {
      pendingCr = true;
    } else {
      appendByte(c, length);  // past the limit
    }
  }
  record_[length] = '\0';
  recordLength_ = length;
}

void ConsoleInput::appendByte(char c, std::size_t& length) noexcept {
  if (length < RECORD_LIMIT) {
    record_[length++] = c;
  } else {
    noteCutOff(c);
  }
}

void ConsoleInput::noteCutOff(char c) noexcept {
  if (!cut_) cutFirst_ = c;
  cut_ = true;
  if (!isBlank(c)) cutHoldsItem_ = true;
}

// Returns the count of bytes delivered (0 at end of input), or END_OF_INPUT
// when the read failed because the writer has gone; raises on any other
// failure. A read cut short by a signal is repeated, unless a console
// interrupt is pending: then the waiting operation is abandoned.
std::size_t ConsoleInput::readRequest(char* buffer, std::size_t size) {
  if (interactive_ && beforeWait_ != nullptr) beforeWait_();
  for (;;) {
    std::size_t count = 0;
    int error = platform::readBytes(fd_, buffer, size,
                                    diskFile_ ? nullptr : &detail::interruptPending, count);
    if (error == 0) return count;
    switch (platform::errorKind(error)) {
      case platform::ErrorKind::brokenPipe:  // the writing end has gone
        return END_OF_INPUT;
      case platform::ErrorKind::interrupted:
        if (detail::interruptPending.load()) throw detail::OperationInterrupted{};
        continue;
      default:
        raise(ErrorId::IO_09, platform::errorText(error));
    }
  }
}

}  // namespace recio
