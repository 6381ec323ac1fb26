// The formatted write over arbitrary value lists and formats: the program's
// own formats, formats drawn from random items (written out as text, read
// with tryParseFormat and compared with the description they must give),
// and arbitrary format texts. Each write must hand on exactly the records
// the model of the walk predicts, never longer than the record buffer, and
// may raise only IO-10, IO-27 or FM-19, exactly where the model does.
//
// Input: a control byte (bits 0-2: 0-4 drawn items, 5-6 a format text,
// 7 a program format), the record limit, the value count, a byte that may
// give one value the wrong kind, then the format's bytes, then the values'.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "recio/errors.hpp"
#include "recio/format.hpp"
#include "reference_format.hpp"

namespace {

using fuzz::expect;
using fuzz::fail;
using recio::FormatDescription;
using recio::parseFormat;

// Formats of the kind the program writes.
constexpr FormatDescription PROGRAM_FORMATS[] = {
    parseFormat("(3D20.10,I5)"),
    parseFormat("(2X,I3,1X,I4,3(F10.5))"),
    parseFormat("('    8')"),
    parseFormat("('    1    1    1    1    1    1    1    1')"),
    parseFormat("('| Z ||NEQ||   X    ||   Y    ||   Z    |')"),
    parseFormat("(/'*** Program Zarev (pirKel NON-SPIN version)'"
                "/'*** for A2B4 type molecule (e. g. C2H4)')"),
    parseFormat("(/'   Input Distance(angstrom), A - A = ? '\\)"),
    parseFormat("(//'     ***********************************************')"),
    parseFormat("('     ***********************************************'/)"),
    parseFormat("(A,'  A-A =',1X,F18.10,'  A-B =',1X,F18.10,'  B-A-B =',1X,F15.10)"),
    parseFormat("(A2,3(1X,F18.10))"),
};

constexpr double COST_LIMIT = 200000;  // items visited by one write, roughly

// Keeps each record handed on. The buffer is exactly as long as a record
// may be, so that the address sanitizer sees any step past it.
struct RecordingDestination final : recio::RecordDestination {
  explicit RecordingDestination(std::size_t size)
      : limit(size), buffer(std::make_unique<char[]>(size)) {
    std::memset(buffer.get(), '#', size);
  }
  std::span<char> recordBuffer() override { return {buffer.get(), limit}; }
  void writeRecord(const char* characters, std::size_t length, bool held) override {
    expect(length <= limit, [&] {
      return "a record of " + std::to_string(length) + " characters for a buffer of " +
             std::to_string(limit);
    });
    records.push_back({std::string(characters, length), held});
  }

  std::size_t limit;
  std::unique_ptr<char[]> buffer;
  std::vector<fuzz::ModelRecord> records;
};

// A value of the kind; characters are kept in texts, which must not
// reallocate while the values are in use.
recio::OutputValue drawValue(fuzz::ByteSource& source, recio::ValueKind kind,
                             std::vector<std::string>& texts) {
  const std::uint8_t shape = fuzz::takeByte(source);
  switch (kind) {
    case recio::ValueKind::integer:
      if (shape < 96) return recio::OutputValue(static_cast<std::int32_t>(shape) - 48);
      return recio::OutputValue(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(fuzz::takeUnsigned(source, 4))));
    case recio::ValueKind::character:
      texts.push_back(fuzz::takeText(source, shape % 12));
      return recio::OutputValue(std::string_view(texts.back()));
    case recio::ValueKind::real:
      break;
  }
  if (shape < 96) return recio::OutputValue((static_cast<double>(shape) - 48) / 8);
  return recio::OutputValue(fuzz::takeDouble(source));
}

std::string describeRecords(const std::vector<fuzz::ModelRecord>& records) {
  std::string text;
  for (const auto& record : records) {
    text += "\n    \"" + fuzz::printable(record.characters) + "\"" + (record.held ? " held" : "");
  }
  return text;
}

void checkWrite(const FormatDescription& description, const fuzz::FormatTree& tree,
                const std::string& text, fuzz::ByteSource& source, std::size_t limit,
                std::size_t valueCount, std::uint8_t wrongKind) {
  if (fuzz::walkCost(tree, valueCount) > COST_LIMIT) return;
  // Which kinds the fields want, then values of those kinds (one maybe not).
  const std::vector<recio::OutputValue> probes(valueCount, recio::OutputValue(std::int32_t{0}));
  const fuzz::ModelWrite wanted = fuzz::modelWrite(tree, probes, limit, true);
  std::vector<recio::OutputValue> values;
  std::vector<std::string> texts;
  texts.reserve(valueCount);
  for (std::size_t i = 0; i < valueCount; ++i) {
    auto kind = i < wanted.kindWanted.size()
                    ? wanted.kindWanted[i]
                    : static_cast<recio::ValueKind>(fuzz::takeByte(source) % 3);
    if (wrongKind < 40 && i == wrongKind % valueCount) {
      kind = static_cast<recio::ValueKind>((static_cast<int>(kind) + 1 + wrongKind % 2) % 3);
    }
    values.push_back(drawValue(source, kind, texts));
  }

  const fuzz::ModelWrite expected = fuzz::modelWrite(tree, values, limit, false);
  RecordingDestination destination(limit);
  std::string identifier;
  try {
    recio::writeFormatted(destination, description, values);
  } catch (const recio::RuntimeError& error) {
    identifier = error.identifier();
    expect(identifier == "IO-10" || identifier == "IO-27" || identifier == "FM-19", [&] {
      return "the write raised " + identifier + " for format " + fuzz::printable(text);
    });
  }
  expect(identifier == expected.identifier && destination.records == expected.records, [&] {
    return "format " + fuzz::printable(text) + ", record limit " + std::to_string(limit) + ", " +
           std::to_string(values.size()) + " values: library raised \"" + identifier + "\" after" +
           describeRecords(destination.records) + "\n  model raised \"" + expected.identifier +
           "\" after" + describeRecords(expected.records);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  fuzz::ByteSource source{data, size};
  const std::uint8_t control = fuzz::takeByte(source);
  const std::uint8_t limitByte = fuzz::takeByte(source);
  const std::size_t limit = limitByte < 200 ? limitByte : 1024;
  const std::size_t valueCount = fuzz::takeByte(source) % 25;
  const std::uint8_t wrongKind = fuzz::takeByte(source);

  const int mode = control & 7;
  if (mode <= 4) {
    // Drawn items, written out and read back.
    const fuzz::FormatTree tree = fuzz::generateFormat(source);
    const std::string text = fuzz::formatText(tree);
    const recio::FormatParse parse = recio::tryParseFormat(text);
    expect(parse.syntax == recio::FormatSyntax::ok, [&] {
      return "format " + fuzz::printable(text) + " refused: fault " +
             std::to_string(static_cast<int>(parse.syntax)) + " at " + std::to_string(parse.offset);
    });
    expect(parse.description == fuzz::describeFormat(tree),
           [&] { return "format " + fuzz::printable(text) + " read into another description"; });
    checkWrite(parse.description, tree, text, source, limit, valueCount, wrongKind);
  } else if (mode <= 6) {
    // Any text: refused with a place inside it, or read into a description
    // that its own spelling reads back into.
    const std::string text = fuzz::takeText(source, fuzz::takeByte(source));
    const recio::FormatParse parse = recio::tryParseFormat(text);
    if (parse.syntax != recio::FormatSyntax::ok) {
      expect(parse.offset <= text.size(),
             [&] { return "fault offset past the text " + fuzz::printable(text); });
      return 0;
    }
    const fuzz::FormatTree tree = fuzz::treeOfDescription(parse.description);
    const std::string spelled = fuzz::formatText(tree);
    const recio::FormatParse again = recio::tryParseFormat(spelled);
    expect(again.syntax == recio::FormatSyntax::ok && again.description == parse.description &&
               fuzz::describeFormat(tree) == parse.description,
           [&] {
             return "format " + fuzz::printable(text) + " does not read back as " +
                    fuzz::printable(spelled);
           });
    checkWrite(parse.description, tree, text, source, limit, valueCount, wrongKind);
  } else {
    const std::size_t index = fuzz::takeByte(source) % std::size(PROGRAM_FORMATS);
    const FormatDescription& description = PROGRAM_FORMATS[index];
    const fuzz::FormatTree tree = fuzz::treeOfDescription(description);
    checkWrite(description, tree, fuzz::formatText(tree), source, limit, valueCount, wrongKind);
  }
  return 0;
}
