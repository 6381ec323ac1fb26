#include "reference_reader.hpp"

#include <algorithm>
#include <cstdio>

#include "check.hpp"
#include "reference_numbers.hpp"

namespace fuzz {
namespace {

constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char CTRL_D = 0x04;
constexpr char CTRL_Z = 0x1A;
constexpr std::size_t RECORD_CHARACTERS = 1024;

// A raised condition of the model.
struct Raise {
  const char* identifier;
};
// An outcome the rules leave open.
struct Open {};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool endsToken(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; }

bool atEnd(const ReaderModel& m) { return m.scan >= m.record.size(); }
char current(const ReaderModel& m) { return atEnd(m) ? '\0' : m.record[m.scan]; }

void nextRecord(ReaderModel& m) {
  if (m.ended || m.nextRecord == m.records.size()) {
    m.ended = true;
    throw Raise{"IO-09"};
  }
  m.limit = m.records[m.nextRecord++];
  m.record = m.limit.characters;
  m.scan = 0;
}

// No value is taken from the cut of a line: an item that runs up to the
// limit is refused when the line went on with a character continuing it.
void refuseCutItem(const ReaderModel& m) {
  if (m.limit.cut && m.scan == RECORD_CHARACTERS && m.limit.beyond >= 0 &&
      !endsToken(static_cast<char>(m.limit.beyond))) {
    throw Raise{"IO-07"};
  }
}

void skipBlanks(ReaderModel& m) {
  while (!atEnd(m) && isBlankOrTab(m.record[m.scan])) ++m.scan;
}

// Step 2: past the end of the record, on to the next non-blank line.
void onToNextLine(ReaderModel& m) {
  while (atEnd(m)) {
    if (m.limit.cutHoldsItem) throw Raise{"IO-07"};  // never skip past a cut
    nextRecord(m);
    skipBlanks(m);
  }
}

// Step 4: "r*" at the scan position. True when one was taken.
bool takeRepeatCount(ReaderModel& m) {
  std::size_t p = m.scan;
  bool negative = false;
  if (p < m.record.size() && (m.record[p] == '+' || m.record[p] == '-'))
    negative = m.record[p++] == '-';
  std::uint64_t magnitude = 0;  // held at 2^40
  for (; p < m.record.size() && isDigit(m.record[p]); ++p) {
    magnitude = std::min<std::uint64_t>(
        magnitude * 10 + static_cast<std::uint64_t>(m.record[p] - '0'), std::uint64_t{1} << 40);
  }
  if (p >= m.record.size() || m.record[p] != '*') return false;
  // A count beyond the 32-bit range is accumulated without a check: open.
  if (negative ? magnitude > (std::uint64_t{1} << 31) : magnitude > 0x7FFFFFFFu) throw Open{};
  if (negative || magnitude < 1) throw Raise{"IO-07"};
  m.scan = p + 1;
  return true;
}

std::string numberToken(ReaderModel& m) {
  const std::size_t start = m.scan;
  while (!atEnd(m) && !endsToken(m.record[m.scan])) ++m.scan;
  return m.record.substr(start, m.scan - start);
}

// A real part of a complex constant: its value matters only for IO-38.
void complexPart(ReaderModel& m) {
  const RealTokenResult part = referenceRealToken(numberToken(m));
  if (part.verdict == TokenVerdict::badForm) throw Raise{"IO-07"};
  if (part.valueOpen) throw Open{};
  if (part.verdict == TokenVerdict::outOfRange) {
    refuseCutItem(m);  // a number cut apart is refused before its range
    throw Raise{"IO-38"};
  }
}

void complexConstant(ReaderModel& m) {
  ++m.scan;  // "("
  skipBlanks(m);
  complexPart(m);
  skipBlanks(m);
  onToNextLine(m);
  if (current(m) != ',') throw Raise{"IO-07"};
  ++m.scan;
  skipBlanks(m);
  onToNextLine(m);
  complexPart(m);
  skipBlanks(m);
  if (current(m) != ')') throw Raise{"IO-07"};
  throw Raise{"IO-11"};
}

ReadOutcome readOne(ReaderModel& m, ReadKind kind) {
  ReadOutcome unchanged;
  nextRecord(m);
  for (;;) {
    onToNextLine(m);
    skipBlanks(m);
    const bool repeated = takeRepeatCount(m);
    if (repeated) refuseCutItem(m);
    if (!atEnd(m)) break;
    if (repeated) return unchanged;
  }
  const char c = m.record[m.scan];
  const char following = m.scan + 1 < m.record.size() ? m.record[m.scan + 1] : '\0';
  if (c == '.' && (following == 'T' || following == 't' || following == 'F' || following == 'f')) {
    throw Raise{"IO-11"};
  }
  if (isDigit(c) || c == '+' || c == '-' || c == '.') {
    const std::string token = numberToken(m);
    ReadOutcome stored;
    stored.kind = OutcomeKind::stored;
    if (kind == ReadKind::integer) {
      const IntegerTokenResult result = referenceIntegerToken(token);
      if (result.verdict == TokenVerdict::badForm) throw Raise{"IO-07"};
      if (result.verdict == TokenVerdict::outOfRange) {
        refuseCutItem(m);  // a number cut apart is refused before its range
        throw Raise{"IO-37"};
      }
      refuseCutItem(m);
      stored.integer = result.value;
      return stored;
    }
    const RealTokenResult result = referenceRealToken(token);
    if (result.verdict == TokenVerdict::badForm) throw Raise{"IO-07"};
    if (result.valueOpen) {
      ReadOutcome open;  // no further record is read either way
      open.kind = OutcomeKind::open;
      return open;
    }
    if (result.verdict == TokenVerdict::outOfRange) {
      refuseCutItem(m);  // a number cut apart is refused before its range
      throw Raise{"IO-38"};
    }
    refuseCutItem(m);
    stored.real = result.value;
    return stored;
  }
  switch (c) {
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case '\'':
      throw Raise{"IO-11"};
    case '(':
      complexConstant(m);
      break;
    case ',':
    case ' ':
    case '/':
      return unchanged;
    default:
      break;
  }
  throw Raise{"IO-07"};
}

}  // namespace

RecordList streamRecords(std::string_view bytes) {
  RecordList records;
  std::size_t at = 0;
  for (;;) {
    Record record;
    bool pendingCr = false;
    bool delivered = false;
    auto append = [&](char c) {
      if (record.characters.size() < RECORD_CHARACTERS) {
        record.characters += c;
        return;
      }
      if (!record.cut) record.beyond = static_cast<unsigned char>(c);
      record.cut = true;
      if (!isBlankOrTab(c)) record.cutHoldsItem = true;
    };
    while (at < bytes.size()) {
      const char c = bytes[at];
      if (c == LF) {
        ++at;
        delivered = true;
        break;
      }
      if (pendingCr) {
        pendingCr = false;
        append(CR);
      }
      if (c == CTRL_Z) {
        if (record.characters.empty()) return records;  // end of file; the Ctrl-Z stays
        delivered = true;
        break;
      }
      ++at;
      if (c == CR) {
        pendingCr = true;
      } else {
        append(c);
      }
    }
    if (!delivered) {  // the bytes ran out
      if (!record.characters.empty()) records.push_back(record);
      return records;
    }
    records.push_back(record);
  }
}

TerminalInput::TerminalInput(std::string_view typed) {
  // The typed bytes as lines: the characters and whether Ctrl-D ended them
  // (its character is not delivered) rather than LF (which is).
  std::string pending;
  for (char c : typed) {
    if (c == CTRL_D) {
      lines.push_back({pending, true});
      pending.clear();
    } else {
      pending += c;
      if (c == LF) {
        lines.push_back({pending, false});
        pending.clear();
      }
    }
  }
  if (!pending.empty()) fail("TerminalInput: the typed bytes do not end a line");
}

std::string TerminalInput::read(std::size_t size) {
  while (line < lines.size()) {
    const Line& current = lines[line];
    const std::size_t left = current.characters.size() - at;
    if (left > size) {
      at += size;
      return current.characters.substr(at - size, size);
    }
    std::string rest = current.characters.substr(at);
    ++line;
    at = 0;
    // A line that Ctrl-D ended with nothing left of it is an empty result.
    if (!rest.empty() || current.endOfFileMark) return rest;
  }
  return "";
}

namespace {

// The first character after a cut, from the piece that the next record
// begins with; -1 when that piece only ends the line, or the input.
int firstBeyond(const std::string& piece) {
  if (piece.empty()) return -1;
  const char c = piece[0];
  if (c == LF || c == CTRL_Z || (c == CR && (piece.size() == 1 || piece[1] == LF))) return -1;
  return static_cast<unsigned char>(c);
}

}  // namespace

RecordList terminalRecords(TerminalInput& input) {
  RecordList records;
  std::string piece = input.read(RECORD_CHARACTERS);
  for (;;) {
    if (piece.empty()) return records;
    // A record is the line up to its LF, RECORD_CHARACTERS bytes of it, or
    // what came before the end of the input, however many pieces it took.
    // The terminal is in line mode: a piece that ends with a CR (Ctrl-D
    // typed after it) ends the line there.
    std::string bytes = piece;
    bool endOfInput = false;
    while (bytes.find_first_of(std::string{LF, CTRL_Z}) == std::string::npos &&
           bytes.size() < RECORD_CHARACTERS && bytes.back() != CR) {
      std::string more = input.read(RECORD_CHARACTERS - bytes.size());
      if (more.empty()) {
        endOfInput = true;
        break;
      }
      bytes += more;
    }
    std::size_t length = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == CTRL_Z) return records;
      // The line end: LF on this terminal; CR LF and a CR that ends the
      // bytes are taken as line ends too.
      if (c == CR && (i + 1 == bytes.size() || bytes[i + 1] == LF)) {
        length = i;
        break;
      }
      if (c == LF) {
        length = i;
        break;
      }
    }
    Record record;
    record.characters = bytes.substr(0, length);
    if (endOfInput) {
      records.push_back(record);
      return records;
    }
    piece = input.read(RECORD_CHARACTERS);
    if (length == RECORD_CHARACTERS) {
      record.cut = true;
      record.beyond = firstBeyond(piece);
    }
    records.push_back(record);
  }
}

ReadOutcome modelRead(ReaderModel& model, ReadKind kind) {
  ReadOutcome open;
  open.kind = OutcomeKind::open;
  if (model.lost) return open;
  try {
    return readOne(model, kind);
  } catch (const Raise& raised) {
    ReadOutcome failed;
    failed.kind = OutcomeKind::failed;
    failed.identifier = raised.identifier;
    return failed;
  } catch (const Open&) {
    model.lost = true;
    return open;
  }
}

std::string describe(const ReadOutcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::stored: {
      char text[96];
      std::snprintf(text, sizeof text, "stored integer %d / real %a", outcome.integer,
                    outcome.real);
      return text;
    }
    case OutcomeKind::unchanged:
      return "unchanged";
    case OutcomeKind::failed:
      return "raised " + outcome.identifier;
    case OutcomeKind::open:
      return "open";
  }
  return "?";
}

}  // namespace fuzz
