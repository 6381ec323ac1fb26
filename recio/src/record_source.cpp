#include "record_source.hpp"

#include <algorithm>
#include <cstring>

#include "keyboard_interrupt.hpp"
#include "platform.hpp"
#include "recio/errors.hpp"

namespace recio::detail {

RecordSource::RecordSource(int fd, bool interactive, bool diskFile, void (*beforeWait)()) noexcept
    : fd_(fd),
      interactive_(interactive),
      diskFile_(diskFile),
      beforeWait_(beforeWait),
      special_(interactive),
      text_(record_) {
  record_[0] = '\0';
}

// At a terminal, at the end of the input, or after a cut record.
void RecordSource::nextSpecialRecord() {
  if (atEnd_) endOfFile();
  cut_ = false;
  cutHoldsItem_ = false;
  special_ = interactive_;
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
  // At a terminal the rest is still with the terminal: its first piece is
  // read now and kept as the next record. The item has been taken from the
  // record already, so the record may be overwritten.
  carriedCount_ = readRequest(record_, RECORD_LIMIT);
  pieceCarried_ = true;
  if (carriedCount_ == 0 || carriedCount_ == END_OF_INPUT) return false;
  // A piece that only ends the line, or the input, holds nothing more.
  char c = record_[0];
  bool endsLine = (c == LF && platform::CONSOLE_LINE_END_IS_LF) ||
                  (c == CR && (carriedCount_ == 1 || record_[1] == LF));
  return !endsLine && c != CTRL_Z && !endsNumberToken(c);
}

// A byte past the limit is dropped, and what it was is noted for the cut.
void RecordSource::appendByte(char c, std::size_t& length) noexcept {
  if (length < RECORD_LIMIT) {
    record_[length++] = c;
    return;
  }
  if (!cut_) cutFirst_ = c;
  cut_ = true;
  special_ = true;
  if (c != ' ' && c != '\t') cutHoldsItem_ = true;
}

// ---------------------------------------------------------------------------
// A terminal.

void RecordSource::nextTerminalRecord() {
  text_ = record_;
  std::size_t count = pieceCarried_ ? carriedCount_ : readRequest(record_, RECORD_LIMIT);
  pieceCarried_ = false;
  takeTerminalLine(completeTerminalLine(count));
}

// At a terminal that may hand over a line in pieces, the count bytes in
// record_ are the first piece: further requests add to them until they
// hold the line's LF, reach RECORD_LIMIT bytes (the rest of a longer line
// stays with the terminal) or meet the end of the input. A Ctrl-Z ends the
// input wherever it comes, so the line need not be waited for. An end of
// input after a piece delivers the piece, and the next record is the end
// of file without asking the terminal again.
std::size_t RecordSource::completeTerminalLine(std::size_t count) {
  if (!platform::CONSOLE_LINE_END_IS_LF || count == 0 || count == END_OF_INPUT) return count;
  std::size_t examined = 0;
  for (;;) {
    for (; examined < count; ++examined) {
      if (record_[examined] == LF || record_[examined] == CTRL_Z) return count;
    }
    if (count == RECORD_LIMIT) return count;
    std::size_t more = readRequest(record_ + count, RECORD_LIMIT - count);
    if (more == 0 || more == END_OF_INPUT) {
      atEnd_ = true;
      return count;
    }
    count += more;
  }
}

// The count bytes of a terminal line in record_: the first of these that
// applies decides. A Ctrl-Z ends the input; CR LF, a CR as the last byte,
// or (on Linux) an LF ends the record; without any, all bytes are the
// record, and a record of RECORD_LIMIT bytes is cut.
void RecordSource::takeTerminalLine(std::size_t count) {
  if (count == 0 || count == END_OF_INPUT) endOfFile();
  std::size_t length = count;
  for (std::size_t i = 0; i < count; ++i) {
    char c = record_[i];
    if (c == CTRL_Z) endOfFile();
    if (c == CR && (i + 1 == count || record_[i + 1] == LF)) {
      length = i;
      break;
    }
    if (c == LF && platform::CONSOLE_LINE_END_IS_LF) {
      length = i;
      break;
    }
  }
  record_[length] = '\0';
  length_ = length;
  cut_ = length == RECORD_LIMIT;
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
  atEnd_ = true;
  special_ = true;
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
    int error =
        platform::readBytes(fd_, buffer, size, diskFile_ ? nullptr : &interruptPending, count);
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
