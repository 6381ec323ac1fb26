#include "record_source.hpp"

#include <algorithm>
#include <cstring>

#include "keyboard_interrupt.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"

namespace recio::detail {

RecordSource::RecordSource(int fd, bool interactive, bool diskFile, void (*beforeWait)(),
                           const ByteSource& source) noexcept
    : fd_(fd),
      interactive_(interactive),
      diskFile_(diskFile),
      beforeWait_(beforeWait),
      source_(source),
      text_(record_) {
  record_[0] = '\0';
  setState(false, false);
}

// The one place where the state is set, so that special_ never falls out of
// step with interactive_, atEnd_ and cut_.
void RecordSource::setState(bool atEnd, bool cut) noexcept {
  atEnd_ = atEnd;
  cut_ = cut;
  if (!cut) cutHoldsItem_ = false;
  special_ = interactive_ || atEnd || cut;
}

// At a terminal, at the end of the input, or after a cut record.
void RecordSource::nextSpecialRecord() {
  if (atEnd_ && pastRecordCount_ == 0) endOfFile();
  setState(atEnd_, false);
  if (interactive_) {
    nextTerminalRecord();
  } else {
    nextStreamRecord();
  }
}

// ---------------------------------------------------------------------------
// The cut, for both ways of reading.

// The line was cut and the item reached the limit: does the rest of the
// line begin with a character that continues the item?
bool RecordSource::restOfLineContinuesItem() {
  // From a file or pipe the dropped rest of the line began with cutFirst_.
  if (!interactive_) return !endsNumberToken(cutFirst_);
  // At a terminal the rest is the next record: its first bytes are read now
  // and kept for it. A CR that no read marked as a line end needs the byte
  // after it, which tells a line end from a character.
  while (!atEnd_ && (pastRecordCount_ == 0 ||
                     (pastRecordCount_ == 1 && pastRecord_[0] == CR && !pastRecordEndsLine_))) {
    std::size_t more = readTerminal(pastRecord_ + pastRecordCount_, RECORD_LIMIT - pastRecordCount_,
                                    pastRecordEndsLine_);
    if (more == 0 || more == END_OF_INPUT) {
      setState(true, cut_);
    } else {
      pastRecordCount_ += more;
    }
  }
  if (pastRecordCount_ == 0) return false;  // the input ends with the cut
  // A rest that only ends the line, or the input, holds nothing more.
  char c = pastRecord_[0];
  bool endsLine = (c == LF && terminal_.lineEndIsLf) ||
                  (c == CR && (pastRecordCount_ == 1 || pastRecord_[1] == LF)) ||
                  (pastRecordCount_ == 1 && pastRecordEndsLine_);
  return !endsLine && c != CTRL_Z && !endsNumberToken(c);
}

// A byte past the limit is dropped, and what it was is noted for the cut.
void RecordSource::appendByte(char c, std::size_t& length) noexcept {
  if (length < RECORD_LIMIT) {
    record_[length++] = c;
    return;
  }
  if (!cut_) {
    cutFirst_ = c;
    setState(atEnd_, true);
  }
  if (c != ' ' && c != '\t') cutHoldsItem_ = true;
}

// ---------------------------------------------------------------------------
// A terminal.

namespace {

// Where the line in bytes[from, count) ends: the index of its first Ctrl-Z
// or line end, or count while the bytes hold none. A line ends with LF at a
// Linux terminal (lineEndIsLf) and with CR LF at a Windows console; a CR
// directly before the LF goes with it either way. At a Windows console a
// line begins with LF only when the limit took the CR of a CR LF into the
// record before it (or the user typed Ctrl-J first): the console hands
// that LF over alone, as a record of its own. readEndedLine: the last byte
// ended a read in line mode and is a line-end character, so that it ends
// the line, whichever character it is, unless an end comes before it.
std::size_t terminalLineEnd(const char* bytes, std::size_t from, std::size_t count,
                            bool lineEndIsLf, bool readEndedLine) {
  for (std::size_t i = from; i < count; ++i) {
    char c = bytes[i];
    if (c == CTRL_Z) return i;
    if (c == CR && i + 1 < count && bytes[i + 1] == LF) return i;
    if (c == LF && (lineEndIsLf || i == 0)) return i;
  }
  return readEndedLine ? count - 1 : count;
}

// Whether c, the last byte of a read in line mode, is one of the terminal's
// line-end characters: CR, LF where a line ends with LF alone, or its own
// EOL or EOL2 character. (A Windows console ends the read of a line at its
// CR LF; an LF alone there is no line end.)
bool endsLineInLineMode(char c, const platform::TerminalSettings& terminal) {
  return c == CR || (c == LF && terminal.lineEndIsLf) ||
         (c != 0 && (c == terminal.otherLineEnds[0] || c == terminal.otherLineEnds[1]));
}

}  // namespace

// One read of the terminal, and how the terminal is set now: readEndedLine
// tells whether the read, in line mode, ended with a line-end character.
std::size_t RecordSource::readTerminal(char* buffer, std::size_t size, bool& readEndedLine) {
  std::size_t count = readRequest(buffer, size);
  readEndedLine = false;
  if (count == 0 || count == END_OF_INPUT) return count;
  platform::TerminalSettings now;
  if (source_.queryTerminal(fd_, now) != 0) now = {};  // no terminal to ask: no line mode
  terminal_ = now;
  readEndedLine = terminal_.lineMode && endsLineInLineMode(buffer[count - 1], terminal_);
  return count;
}

// The record starts with the bytes read past the last one; the terminal
// adds to them until they hold a line.
void RecordSource::nextTerminalRecord() {
  text_ = record_;
  std::size_t count = pastRecordCount_;
  std::memcpy(record_, pastRecord_, count);
  bool readEndedLine = count > 0 && pastRecordEndsLine_;
  pastRecordCount_ = 0;
  pastRecordEndsLine_ = false;
  count = completeTerminalLine(count, readEndedLine);
  takeTerminalLine(count, readEndedLine);
}

// The count bytes in record_ are the start of a line: further requests add
// to them until they hold its line end or a Ctrl-Z, reach RECORD_LIMIT
// bytes (the rest of a longer line is the next record) or meet the end of
// the input. A Ctrl-Z ends the input wherever it comes, so the line need
// not be waited for. An end of input after a piece delivers the piece, and
// the next record is the end of file without asking the terminal again.
// readEndedLine tells of the last of the count bytes, as readTerminal does.
std::size_t RecordSource::completeTerminalLine(std::size_t count, bool& readEndedLine) {
  std::size_t from = 0;
  while (count < RECORD_LIMIT && !atEnd_ &&
         terminalLineEnd(record_, from, count, terminal_.lineEndIsLf, readEndedLine) == count) {
    from = count == 0 ? 0 : count - 1;  // a CR at the end may be followed by its LF
    std::size_t more = readTerminal(record_ + count, RECORD_LIMIT - count, readEndedLine);
    if (more == 0 || more == END_OF_INPUT) {
      if (count == 0) endOfFile();
      setState(true, cut_);
    } else {
      count += more;
    }
  }
  return count;
}

// The count bytes in record_, gathered by completeTerminalLine, hold the
// record: up to its line end, whose bytes are taken with it; without one,
// all bytes, but for a CR as the last of them (the record filled up, or the
// input ended), which ends the line. A Ctrl-Z before the line end ends the
// input. The bytes after the line end are kept for the next record, and a
// record of RECORD_LIMIT characters is cut.
void RecordSource::takeTerminalLine(std::size_t count, bool readEndedLine) {
  std::size_t end = terminalLineEnd(record_, 0, count, terminal_.lineEndIsLf, readEndedLine);
  std::size_t length = end;
  std::size_t taken = count;
  if (end < count) {
    char c = record_[end];
    if (c == CTRL_Z) endOfFile();
    if (c == LF && !terminal_.lineEndIsLf && end == 0) {
      length = taken = 1;  // the LF of a Windows console's split CR LF, alone
    } else if (c == CR && end + 1 < count && record_[end + 1] == LF) {
      taken = end + 2;
    } else {
      taken = end + 1;  // LF, or a line-end character that ended a read
    }
  } else if (record_[count - 1] == CR) {
    length = count - 1;
  }
  pastRecordCount_ = count - taken;
  pastRecordEndsLine_ = pastRecordCount_ > 0 && readEndedLine;
  std::memcpy(pastRecord_, record_ + taken, pastRecordCount_);
  record_[length] = '\0';
  length_ = length;
  setState(atEnd_, length == RECORD_LIMIT);
}

// ---------------------------------------------------------------------------
// A file or pipe.

// A line that lies whole in the block and ends with LF is read where it
// lies, its LF ending the record; any other is put together in record_.
void RecordSource::nextStreamRecordSlowly() {
  std::size_t available = blockFill_ - blockPosition_;
  std::size_t n = ordinaryBytes(block_ + blockPosition_, available);
  if (n < available && block_[blockPosition_ + n] == LF) {
    text_ = block_ + blockPosition_;
    length_ = n;
    blockPosition_ += n + 1;
    return;
  }
  assembleStreamRecord();
}

// A line that crosses the block, holds a CR or Ctrl-Z, or ends the input:
// put together in record_ and ended with a zero, with LF, CR, Ctrl-Z and
// bytes past the limit taken one by one. A Ctrl-Z stays unread, so that it
// ends the input at the next request.
void RecordSource::assembleStreamRecord() {
  text_ = record_;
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
      std::memcpy(record_ + length, from, run);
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
  length_ = length;
}

// ---------------------------------------------------------------------------
// Read requests.

void RecordSource::endOfFile() {
  pastRecordCount_ = 0;
  pastRecordEndsLine_ = false;
  setState(true, cut_);
  raise(ErrorId::IO_09, "end of file");
}

// Returns the count of bytes delivered (0 at end of input), or END_OF_INPUT
// when the read failed because the writer has gone; raises on any other
// failure. A read cut short by a signal is repeated, unless a keyboard
// interrupt is pending: then the waiting operation is abandoned.
std::size_t RecordSource::readRequest(char* buffer, std::size_t size) {
  if (interactive_ && beforeWait_ != nullptr) beforeWait_();
  for (;;) {
    std::size_t count = 0;
    int error = source_.read(fd_, buffer, size, diskFile_ ? nullptr : &interruptPending, count);
    if (error == 0) return count;
    switch (platform::errorKind(error)) {
      case platform::ErrorKind::brokenPipe:  // the writing end has gone
        return END_OF_INPUT;
      case platform::ErrorKind::interrupted:
        if (interruptPending.load()) throw OperationInterrupted{};
        continue;
      default:
        raise(ErrorId::IO_09, platform::errorText(error));
    }
  }
}

}  // namespace recio::detail
