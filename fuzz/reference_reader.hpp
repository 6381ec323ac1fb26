// A model of the value reader, written from the reading rules: how standard
// input is cut into records (a file or pipe, or a terminal in canonical
// mode), and what one readInteger or readReal makes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One record, and what followed it on its line beyond the record limit.
struct Record {
  std::string characters;
  // Something followed the limit; beyond is its first character, or -1
  // when all that followed at a terminal was the line end or the input's end.
  bool cut = false;
  int beyond = -1;
  bool cutHoldsItem = false;  // a file or pipe: the cut-off part is not all blanks and tabs
};

// The records standard input delivers, in order; end of file follows them.
using RecordList = std::vector<Record>;

// A file or pipe holding these bytes.
RecordList streamRecords(std::string_view bytes);

// A terminal in canonical mode (no echo, no signals, no input translation,
// Ctrl-D the end-of-file character) after these bytes were typed. Each read
// request of size bytes returns at most that many bytes of one line; an
// empty result is end of input. The bytes must end with an end-of-file
// character at the start of a line.
struct TerminalInput {
  explicit TerminalInput(std::string_view typed);
  std::string read(std::size_t size);

  struct Line {
    std::string characters;
    bool endOfFileMark;  // Ctrl-D ended the line, not LF
  };
  std::vector<Line> lines;
  std::size_t line = 0;
  std::size_t at = 0;  // in lines[line]
};

// The records the reader makes of what the terminal returns, up to the
// first end of file.
RecordList terminalRecords(TerminalInput& input);

enum class ReadKind { integer, real };

enum class OutcomeKind {
  stored,     // a value was stored
  unchanged,  // a null value: the variable keeps its value
  failed,     // a RuntimeError with identifier
  open,       // the rules leave the outcome open; any allowed outcome will do
};

struct ReadOutcome {
  OutcomeKind kind = OutcomeKind::unchanged;
  std::int32_t integer = 0;
  double real = 0.0;
  std::string identifier;
};

struct ReaderModel {
  RecordList records;
  std::size_t nextRecord = 0;
  std::string record;
  Record limit;  // the current record's cut
  std::size_t scan = 0;
  bool ended = false;  // end of file met: final
  bool lost = false;   // an open outcome may have consumed records: later reads are open too
};

ReadOutcome modelRead(ReaderModel& model, ReadKind kind);

std::string describe(const ReadOutcome& outcome);

}  // namespace fuzz
