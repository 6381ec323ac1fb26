// The record source over a script of reads in place of the system's, so
// that the bytes can be grouped into reads every way: each rule of a record
// checked directly, for a file or pipe and for a terminal (in line mode or
// not, with the line ends of a Linux terminal or of a Windows console).
#include "record_source.hpp"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recio/errors.hpp"

namespace {

using recio::RECORD_LIMIT;
using recio::detail::ByteSource;
using recio::detail::RecordSource;
using recio::platform::TerminalSettings;

constexpr char CTRL_Z = 0x1A;

// ---------------------------------------------------------------------------
// The script.

// One read as the script hands it over: bytes (what a request of fewer
// bytes cannot take stays for the next request, as a terminal and a pipe
// keep it), or an error code. An empty read is the end of the input; so is
// every request past the last read.
struct Read {
  std::string bytes;
  int error = 0;
};

struct Script {
  std::vector<Read> reads;
  std::size_t next = 0;
  TerminalSettings terminal;
  bool terminalAnswers = true;  // false: the handle is no terminal to ask
  int requests = 0;
};

Script* script = nullptr;

int scriptedRead(recio::platform::Handle, void* buffer, std::size_t size, const std::atomic<bool>*,
                 std::size_t& count) noexcept {
  count = 0;
  ++script->requests;
  if (script->next == script->reads.size()) return 0;
  Read& read = script->reads[script->next];
  if (read.error != 0) {
    ++script->next;
    return read.error;
  }
  count = std::min(size, read.bytes.size());
  std::memcpy(buffer, read.bytes.data(), count);
  read.bytes.erase(0, count);
  if (read.bytes.empty()) ++script->next;
  return 0;
}

int scriptedTerminal(recio::platform::Handle, TerminalSettings& settings) noexcept {
  if (!script->terminalAnswers) return ENOTTY;
  settings = script->terminal;
  return 0;
}

constexpr ByteSource SCRIPTED = {scriptedRead, scriptedTerminal};

int waits = 0;
void countWait() { ++waits; }

// How the script's reads are taken.
enum class Path { stream, terminal, lineMode, windowsConsole, windowsLineMode };

const char* pathName(Path path) {
  switch (path) {
    case Path::stream:
      return "file or pipe";
    case Path::terminal:
      return "terminal, not in line mode";
    case Path::lineMode:
      return "terminal in line mode";
    case Path::windowsConsole:
      return "Windows console, not in line mode";
    case Path::windowsLineMode:
      return "Windows console in line mode";
  }
  return "?";
}

// What reading every record gives: the records in order, then how the
// input ended ("IO-09 end of file", or the failure).
struct Outcome {
  std::vector<std::string> records;
  std::string end;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "{";
  for (const std::string& record : outcome.records) out << testing::PrintToString(record) << ", ";
  return out << "then " << outcome.end << "}";
}

struct Reading {
  Script script;
  RecordSource source;

  Reading(Path path, std::vector<Read> reads, char eol = 0, char eol2 = 0)
      : source(0, path != Path::stream, false, countWait, SCRIPTED) {
    script.reads = std::move(reads);
    script.terminal.lineMode = path == Path::lineMode || path == Path::windowsLineMode;
    script.terminal.lineEndIsLf = path != Path::windowsConsole && path != Path::windowsLineMode;
    script.terminal.otherLineEnds[0] = eol;
    script.terminal.otherLineEnds[1] = eol2;
    ::script = &script;
  }

  // The next record, or "" with the report in raised.
  bool next(std::string& record, std::string& raised) {
    ::script = &script;
    try {
      source.next();
    } catch (const recio::RuntimeError& error) {
      raised = error.identifier() + " " + error.detail();
      return false;
    }
    record.assign(source.text(), source.length());
    // The byte after the record can neither start nor continue an item.
    char after = source.text()[source.length()];
    EXPECT_TRUE(after == '\0' || after == '\n') << int{after};
    return true;
  }

  Outcome all() {
    Outcome outcome;
    std::string record;
    while (next(record, outcome.end)) {
      outcome.records.push_back(record);
      if (outcome.records.size() > 10000) break;
    }
    return outcome;
  }
};

Outcome readAll(Path path, std::vector<Read> reads, char eol = 0, char eol2 = 0) {
  return Reading(path, std::move(reads), eol, eol2).all();
}

std::vector<Read> reads(std::initializer_list<const char*> texts) {
  std::vector<Read> out;
  for (const char* text : texts) out.push_back({text});
  return out;
}

std::vector<Read> readsOf(const std::vector<std::string>& pieces) {
  std::vector<Read> out;
  for (const std::string& piece : pieces) out.push_back({piece});
  return out;
}

const std::string END = "IO-09 end of file";

std::uint64_t testSeed() {
  const char* given = std::getenv("ZAREV_TEST_SEED");
  return given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device{}();
}

// Every way of cutting bytes into reads of at least one byte: 2^(n-1).
std::vector<std::vector<std::string>> everySplit(const std::string& bytes) {
  std::vector<std::vector<std::string>> splits;
  std::size_t gaps = bytes.empty() ? 0 : bytes.size() - 1;
  for (std::uint32_t mask = 0; mask < (std::uint32_t{1} << gaps); ++mask) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      pieces.back() += bytes[i];
      if (i < gaps && (mask >> i & 1) != 0) pieces.emplace_back();
    }
    splits.push_back(pieces);
  }
  return splits;
}

std::vector<std::string> randomSplit(std::mt19937_64& random, const std::string& bytes) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  std::size_t most = random() % 3 == 0 ? 2000 : 1 + random() % 40;
  while (at < bytes.size()) {
    std::size_t size = 1 + random() % most;
    pieces.push_back(bytes.substr(at, size));
    at += size;
  }
  return pieces;
}

// ---------------------------------------------------------------------------
// Each rule, as a table of bytes and the records they make. Each row is
// read in one read, and then in every other grouping of its bytes.

struct Row {
  const char* name;
  std::vector<Path> paths;
  std::string bytes;
  std::vector<std::string> records;
  std::string end = END;
};

const std::vector<Path> ALL_PATHS = {Path::stream, Path::terminal, Path::windowsConsole};
const std::vector<Path> TERMINALS = {Path::terminal};

std::vector<Row> rows() {
  return {
      {"LF ends a line", {Path::stream, Path::terminal}, "12\n\n 3 \n", {"12", "", " 3 "}},
      {"CR LF ends a line", ALL_PATHS, "12\r\n\r\n3\r\n", {"12", "", "3"}},
      {"a CR before CR LF is a character", ALL_PATHS, "1\r\r\n", {"1\r"}},
      {"a lone CR is a character", {Path::stream, Path::terminal}, "5\r6\n", {"5\r6"}},
      {"a last line without a line end", {Path::stream, Path::terminal}, "1\n2", {"1", "2"}},
      {"Ctrl-Z after characters: they are a record from a file",
       {Path::stream},
       std::string("1\n12") + CTRL_Z + "3\n4\n",
       {"1", "12"}},
      {"Ctrl-Z after characters: the end of the input at a terminal",
       {Path::terminal},
       std::string("1\n12") + CTRL_Z + "3\n4\n",
       {"1"}},
      {"Ctrl-Z at the start of a line",
       {Path::stream, Path::terminal, Path::windowsConsole},
       std::string("1\r\n") + CTRL_Z + "2\r\n",
       {"1"}},
      {"a CR that ends the input ends the line at a terminal",
       {Path::terminal},
       "1\n7\r",
       {"1", "7"}},
      {"a CR that ends a file is dropped with it", {Path::stream}, "1\n7\r", {"1", "7"}},
      {"a lone CR that ends a file is no record", {Path::stream}, "1\n\r", {"1"}},
      {"a lone CR that ends the input is an empty record at a terminal",
       {Path::terminal},
       "1\n\r",
       {"1", ""}},
      {"an LF alone is a character at a Windows console",
       {Path::windowsConsole},
       "1\n2\r\n",
       {"1\n2"}},
      {"an LF at the start of a Windows console's record is a record of its own",
       {Path::windowsConsole},
       "\n5\r\n",
       {"\n", "5"}},
      {"zero bytes and other controls are characters",
       ALL_PATHS,
       std::string("a\0b\tc\x1b\r\n", 8),
       {std::string("a\0b\tc\x1b", 6)}},
  };
}

TEST(RecordSource, EachRuleHoldsForEverySplitOfTheBytes) {
  for (const Row& row : rows()) {
    for (Path path : row.paths) {
      SCOPED_TRACE(std::string(row.name) + ", " + pathName(path));
      Outcome expected{row.records, row.end};
      EXPECT_EQ(readAll(path, readsOf({row.bytes})), expected);
      for (const auto& split : everySplit(row.bytes)) {
        EXPECT_EQ(readAll(path, readsOf(split)), expected) << testing::PrintToString(split);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Generated lines, against a model of the rules written here.

// Lines of digits, blanks, CRs, Ctrl-Zs now and then, each ended by LF or
// CR LF, the last one sometimes without a line end.
std::string randomInput(std::mt19937_64& random) {
  const std::string alphabet = "0123456789 .,x\t\r";
  std::string bytes;
  int lines = static_cast<int>(random() % 8);
  for (int line = 0; line < lines; ++line) {
    std::size_t length = random() % 6 == 0 ? 1000 + random() % 1200 : random() % 12;
    for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    if (random() % 30 == 0) bytes += CTRL_Z;
    bytes += random() % 3 == 0 ? "\r\n" : "\n";
  }
  if (random() % 3 == 0) bytes += "7";
  return bytes;
}

// The records that the bytes make, by the rules. From a file: LF ends a
// line, a CR directly before it goes with it; a Ctrl-Z ends the input, the
// characters before it on its line (a CR among them) being a record; a last
// line without a line end is read like any other, but for a last CR, and a
// lone CR is no line at all; a longer line is its first RECORD_LIMIT
// characters. At a terminal: a record is complete at its line end (LF, or
// CR LF), at RECORD_LIMIT characters (a CR that fills it up is its line
// end) or at the end of the input (a last CR is the line end); a Ctrl-Z
// before the line end ends the input, and the characters before it are no
// record.
Outcome model(Path path, const std::string& bytes) {
  Outcome outcome{{}, END};
  if (path != Path::stream) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::string window = bytes.substr(at, RECORD_LIMIT);
      std::size_t i = 0;
      while (i < window.size() && window[i] != CTRL_Z && window[i] != '\n' &&
             !(window[i] == '\r' && i + 1 < window.size() && window[i + 1] == '\n')) {
        ++i;
      }
      if (i < window.size()) {
        if (window[i] == CTRL_Z) return outcome;
        outcome.records.push_back(window.substr(0, i));
        at += i + (window[i] == '\r' ? 2 : 1);
        continue;
      }
      if (window.back() == '\r') window.pop_back();
      outcome.records.push_back(window);
      at += RECORD_LIMIT;
    }
    return outcome;
  }
  std::string line;
  for (char c : bytes) {
    if (c == CTRL_Z) {
      if (!line.empty()) outcome.records.push_back(line.substr(0, RECORD_LIMIT));
      return outcome;
    }
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      outcome.records.push_back(line.substr(0, RECORD_LIMIT));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) outcome.records.push_back(line.substr(0, RECORD_LIMIT));
  return outcome;
}

TEST(RecordSource, GeneratedInputReadsAsTheRulesSayHoweverGrouped) {
  const std::uint64_t seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ZAREV_TEST_SEED=" + std::to_string(seed) +
               " repeats it)");
  std::mt19937_64 random(seed);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = randomInput(random);
    for (Path path : {Path::stream, Path::terminal}) {
      SCOPED_TRACE(std::string(pathName(path)) + ", bytes " + testing::PrintToString(bytes));
      Outcome expected = model(path, bytes);
      EXPECT_EQ(readAll(path, readsOf({bytes})), expected);
      std::vector<std::string> split = randomSplit(random, bytes);
      EXPECT_EQ(readAll(path, readsOf(split)), expected) << testing::PrintToString(split);
    }
  }
}

// ---------------------------------------------------------------------------
// A terminal in line mode: each read holds at most one line, and a read that
// ends with a line-end character ended its line there.

TEST(RecordSource, InLineModeAReadThatEndsWithALineEndCharacterEndsTheLine) {
  struct Case {
    const char* name;
    Path path;
    std::vector<Read> reads;
    char eol, eol2;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"stty eol x: 1.3x then 39", Path::lineMode, reads({"1.3x", "39\n"}), 'x', 0, {"1.3", "39"}},
      {"stty eol2 ;", Path::lineMode, reads({"6;", "1;", ";"}), 0, ';', {"6", "1", ""}},
      {"stty -icrnl eol ^M: Enter is CR",
       Path::lineMode,
       reads({"6\r", "1\r", "1.339\r"}),
       '\r',
       0,
       {"6", "1", "1.339"}},
      {"a CR last, with no EOL set", Path::lineMode, reads({"6\r", "1\r\n"}), 0, 0, {"6", "1"}},
      {"an EOL character in mid-read is a character",
       Path::lineMode,
       reads({"1x2x"}),
       'x',
       0,
       {"1x2"}},
      {"Ctrl-D pieces, then the EOL", Path::lineMode, reads({"1.", "3", "39x"}), 'x', 0, {"1.339"}},
      {"a piece then LF", Path::lineMode, reads({"12", "\n"}), 'x', 0, {"12"}},
      {"a read of two lines (typed ahead before the terminal went to line mode)",
       Path::lineMode,
       reads({"1\n2x", "3\n"}),
       'x',
       0,
       {"1", "2", "3"}},
      {"an EOL that is no line end outside line mode",
       Path::terminal,
       reads({"1.3x", "39\n"}),
       'x',
       0,
       {"1.3x39"}},
      {"a CR that waits for its LF outside line mode",
       Path::terminal,
       reads({"6\r", "\n1\n"}),
       0,
       0,
       {"6", "1"}},
      {"a Windows console in line mode: CR last ends the line",
       Path::windowsLineMode,
       reads({"6\r", "1\r\n"}),
       0,
       0,
       {"6", "1"}},
      {"a Windows console not in line mode: the CR waits for its LF",
       Path::windowsConsole,
       reads({"6\r", "\n1\r\n"}),
       0,
       0,
       {"6", "1"}},
      {"a Windows console in line mode: LF last is no line end",
       Path::windowsLineMode,
       reads({"6\n", "1\r\n"}),
       0,
       0,
       {"6\n1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.path, c.reads, c.eol, c.eol2), (Outcome{c.records, END}));
  }
}

TEST(RecordSource, InLineModeGeneratedLinesAreTheRecordsHoweverPieced) {
  const std::uint64_t seed = testSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ZAREV_TEST_SEED=" + std::to_string(seed) +
               " repeats it)");
  std::mt19937_64 random(seed);
  const std::string alphabet = "0123456789 .,xy;\t\r";
  for (int round = 0; round < 500; ++round) {
    char eol = "\0x\r"[random() % 3];
    char eol2 = "\0;"[random() % 2];
    auto endsLine = [&](char c) {
      return c == '\n' || c == '\r' || (c != 0 && (c == eol || c == eol2));
    };
    std::vector<std::string> ends = {"\n", "\r\n", "\r"};
    if (eol != 0) ends.push_back(std::string(1, eol));
    if (eol2 != 0) ends.push_back(std::string(1, eol2));
    // Each line is what the terminal hands over up to its line end, in
    // pieces (Ctrl-D) that end with no line-end character.
    std::vector<Read> script;
    std::vector<std::string> records;
    int lines = 1 + static_cast<int>(random() % 6);
    for (int line = 0; line < lines; ++line) {
      std::string text;
      std::size_t length = random() % 10;
      for (std::size_t i = 0; i < length; ++i) {
        // An EOL or EOL2 character in mid-line would have ended it; a CR is
        // a character there.
        char c = alphabet[random() % alphabet.size()];
        if (c == '\r' || !endsLine(c)) text += c;
      }
      std::string end = ends[random() % ends.size()];
      // A CR directly before an LF goes with it.
      bool crGoes = end == "\n" && !text.empty() && text.back() == '\r';
      records.push_back(crGoes ? text.substr(0, text.size() - 1) : text);
      std::string typed = text + end;
      std::size_t at = 0;
      while (at < text.size() && random() % 3 == 0) {
        std::size_t cut = at + 1 + random() % (text.size() - at);
        if (cut >= text.size() || endsLine(text[cut - 1])) break;
        script.push_back({typed.substr(at, cut - at)});
        at = cut;
      }
      script.push_back({typed.substr(at)});
    }
    SCOPED_TRACE("eol " + std::to_string(eol) + ", eol2 " + std::to_string(eol2));
    std::vector<std::string> shown;
    for (const Read& read : script) shown.push_back(read.bytes);
    EXPECT_EQ(readAll(Path::lineMode, script, eol, eol2), (Outcome{records, END}))
        << testing::PrintToString(shown);
  }
}

// ---------------------------------------------------------------------------
// Bytes read past a line end wait for the next record, and are not read
// again.

TEST(RecordSource, BytesReadPastALineEndAreTheStartOfTheNext) {
  for (Path path : {Path::terminal, Path::lineMode}) {
    SCOPED_TRACE(pathName(path));
    Reading run(path, reads({"6\n1", "5\n1.339\n1.0", "86\n"}));
    EXPECT_EQ(run.all(), (Outcome{{"6", "15", "1.339", "1.086"}, END}));
    EXPECT_EQ(run.script.requests, 4);  // three reads and the end of the input
  }
}

TEST(RecordSource, AtATerminalEachReadIsWaitedForAfterTheWaitHook) {
  for (Path path : {Path::stream, Path::terminal}) {
    SCOPED_TRACE(pathName(path));
    waits = 0;
    Reading run(path, reads({"1\n", "2\n3\n"}));
    run.all();
    EXPECT_EQ(waits, path == Path::stream ? 0 : run.script.requests);
  }
}

// ---------------------------------------------------------------------------
// The cut at RECORD_LIMIT characters.

TEST(RecordSource, ALongerLineIsCutFromAFileAndContinuesAtATerminal) {
  std::string line = std::string(RECORD_LIMIT - 1, '1') + "23456";
  for (Path path : {Path::stream, Path::terminal, Path::lineMode}) {
    SCOPED_TRACE(pathName(path));
    std::vector<std::string> expected = {line.substr(0, RECORD_LIMIT)};
    if (path != Path::stream) expected.push_back("3456");
    expected.push_back("9");
    EXPECT_EQ(readAll(path, readsOf({line + "\n", "9\n"})), (Outcome{expected, END}));
  }
}

TEST(RecordSource, AnItemCutApartIsToldForBothWaysOfReading) {
  struct Case {
    std::string rest;  // the line after its first RECORD_LIMIT characters
    bool goesOn;       // the item at the limit goes on past the cut
    bool hidesItem;    // a file's dropped rest held an item
  };
  const std::vector<Case> cases = {
      {"5\n", true, true},    {" 5\n", false, true},  {",\n", false, true}, {"\n", false, false},
      {"  \n", false, false}, {"\r\n", false, false}, {"/\n", false, true}, {"x\n", true, true},
  };
  for (const Case& c : cases) {
    for (Path path : {Path::stream, Path::terminal, Path::lineMode}) {
      SCOPED_TRACE(testing::PrintToString(c.rest) + ", " + pathName(path));
      std::string bytes = std::string(RECORD_LIMIT, '1') + c.rest;
      for (const auto& split : {std::vector<std::string>{bytes},
                                std::vector<std::string>{bytes.substr(0, RECORD_LIMIT),
                                                         c.rest.substr(0, 1), c.rest.substr(1)}}) {
        std::vector<Read> script = readsOf(split);
        script.erase(std::remove_if(script.begin(), script.end(),
                                    [](const Read& read) { return read.bytes.empty(); }),
                     script.end());
        Reading run(path, script);
        std::string record, raised;
        ASSERT_TRUE(run.next(record, raised)) << raised;
        EXPECT_EQ(record.size(), RECORD_LIMIT);
        EXPECT_FALSE(run.source.itemGoesOnPastCut(RECORD_LIMIT - 1));
        EXPECT_EQ(run.source.itemGoesOnPastCut(RECORD_LIMIT), c.goesOn);
        if (path == Path::stream) {
          EXPECT_EQ(run.source.cutHidesItem(), c.hidesItem);
        }
      }
    }
  }
}

TEST(RecordSource, AtALineModeTerminalARestOfOnlyTheEolCharacterHoldsNothing) {
  Reading run(Path::lineMode, readsOf({std::string(RECORD_LIMIT, '1'), "x", "2\n"}), 'x');
  std::string record, raised;
  ASSERT_TRUE(run.next(record, raised));
  EXPECT_FALSE(run.source.itemGoesOnPastCut(RECORD_LIMIT));
  EXPECT_EQ(run.all(), (Outcome{{"", "2"}, END}));
}

TEST(RecordSource, AWindowsConsoleLineOf1023CharactersLeavesItsLfAlone) {
  std::string line(RECORD_LIMIT - 1, '7');
  for (Path path : {Path::windowsConsole, Path::windowsLineMode}) {
    SCOPED_TRACE(pathName(path));
    EXPECT_EQ(readAll(path, readsOf({line + "\r\n", "5\r\n"})), (Outcome{{line, "\n", "5"}, END}));
  }
}

// ---------------------------------------------------------------------------
// The end of the input, and failing reads.

TEST(RecordSource, TheEndOfTheInputIsFinalOnceMet) {
  for (Path path : {Path::stream, Path::terminal, Path::lineMode}) {
    SCOPED_TRACE(pathName(path));
    // After the end, the script would hand over more: it is never asked.
    Reading run(path, {{"1\n"}, {""}, {"2\n"}});
    EXPECT_EQ(run.all(), (Outcome{{"1"}, END}));
    int requests = run.script.requests;
    std::string record, raised;
    EXPECT_FALSE(run.next(record, raised));
    EXPECT_EQ(raised, END);
    EXPECT_EQ(run.script.requests, requests);
  }
}

TEST(RecordSource, APieceBeforeTheEndOfTheInputIsARecordAndTheEndIsNotAskedAgain) {
  Reading run(Path::lineMode, {{"1.3"}, {""}, {"9\n"}});
  EXPECT_EQ(run.all(), (Outcome{{"1.3"}, END}));
  EXPECT_EQ(run.script.requests, 2);
}

TEST(RecordSource, AFailingReadIsReportedAndAGoneWriterIsTheEnd) {
  for (Path path : {Path::stream, Path::terminal}) {
    SCOPED_TRACE(pathName(path));
    EXPECT_EQ(readAll(path, {{"1\n"}, {"", EIO}}), (Outcome{{"1"}, "IO-09 I/O error"}));
    EXPECT_EQ(readAll(path, {{"1\n2"}, {"", EPIPE}}), (Outcome{{"1", "2"}, END}));
  }
}

TEST(RecordSource, AHandleThatIsNoTerminalToAskIsReadOutsideLineMode) {
  Reading run(Path::lineMode, reads({"1.3x", "39\n"}), 'x');
  run.script.terminalAnswers = false;
  EXPECT_EQ(run.all(), (Outcome{{"1.3x39"}, END}));
}

}  // namespace
