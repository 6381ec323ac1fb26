/*
 * Tests the parser and the formatted write. FormatDescriptions parsed at compile time are checked
 * item by item with static_assert. Format texts are then read at run time: some must be refused
 * with a given fault and offset, and some spellings must read alike or differently. Whole writes
 * go into a RecordingDestination, which keeps each record handed on, and failing writes must raise
 * a given error identifier. The write with a format fixed at compile time is compared against the
 * run-time walk of the same format, and valuesSuit is checked against what the write raises. A
 * description is a flat item list in which a group takes a start item and an end item linked by
 * partner, plus one buffer holding all literal text back to back.
 */
#include "recio/format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "recio/errors.hpp"

namespace {

using recio::FormatDescription;
using recio::FormatItemKind;
using recio::FormatSyntax;
using recio::OutputValue;
using recio::parseFormat;
using recio::tryParseFormat;
using recio::ValueKind;

// ---------------------------------------------------------------------------
// Formats read while compiling.

constexpr FormatDescription ATOM_BOHR = parseFormat("(3D20.10,I5)");
// "3D20.10" is one item with count 3, not three items, so the repeat count lives on the item.
static_assert(ATOM_BOHR.itemCount == 2);
static_assert(ATOM_BOHR.items[0].kind == FormatItemKind::exponentField);
static_assert(ATOM_BOHR.items[0].count == 3 && ATOM_BOHR.items[0].width == 20 &&
              ATOM_BOHR.items[0].digits == 10);
static_assert(ATOM_BOHR.items[1].kind == FormatItemKind::integerField);
static_assert(ATOM_BOHR.items[1].count == 1 && ATOM_BOHR.items[1].width == 5 &&
              ATOM_BOHR.items[1].digits == 1);  // Iw is Iw.1
// With no group in the format, reversion goes back to item 0.
static_assert(ATOM_BOHR.reversionIndex == 0);

// Items are 2X, I3, 1X, I4, group start, F10.5 and group end, so the group costs two items of its
// own.
constexpr FormatDescription ATOM_ANGSTROM = parseFormat("(2X,I3,1X,I4,3(F10.5))");
static_assert(ATOM_ANGSTROM.itemCount == 7);
static_assert(ATOM_ANGSTROM.items[0].kind == FormatItemKind::skip &&
              ATOM_ANGSTROM.items[0].count == 2);
static_assert(ATOM_ANGSTROM.items[4].kind == FormatItemKind::groupStart);
// partner joins the group's start and end in both directions, so the walk can jump either way
// without searching.
static_assert(ATOM_ANGSTROM.items[4].count == 3 && ATOM_ANGSTROM.items[4].partner == 6);
static_assert(ATOM_ANGSTROM.items[5].kind == FormatItemKind::fixedField);
static_assert(ATOM_ANGSTROM.items[6].kind == FormatItemKind::groupEnd &&
              ATOM_ANGSTROM.items[6].partner == 4);
// Reversion points at the start item of the group, not at the field inside it, so the group's
// repeat count applies again.
static_assert(ATOM_ANGSTROM.reversionIndex == 4);

// The reversion point is the last top-level group, never a group inside it.
constexpr FormatDescription NESTED = parseFormat("(2(I1),'-',2(I2,(I3)),'e')");
// Items are 0 start, 1 I1, 2 end, 3 '-', 4 start, 5 I2, 6 start, 7 I3, 8 end, 9 end, 10 'e'; the
// outer second group is item 4.
static_assert(NESTED.reversionIndex == 4);
static_assert(NESTED.items[4].kind == FormatItemKind::groupStart && NESTED.items[4].partner == 9);
// The inner group was written with no count, and it reads as count 1.
static_assert(NESTED.items[6].kind == FormatItemKind::groupStart && NESTED.items[6].count == 1);

// A character field: A alone has width 0 (the value's length), Aw its w.
constexpr FormatDescription SYMBOL_LINE = parseFormat("(A,2A3,1X,F5.1)");
// A, 2A3, 1X and F5.1 make four items; 2A3 is a single item with count 2.
static_assert(SYMBOL_LINE.itemCount == 4);
static_assert(SYMBOL_LINE.items[0].kind == FormatItemKind::characterField &&
              SYMBOL_LINE.items[0].count == 1 && SYMBOL_LINE.items[0].width == 0);
static_assert(SYMBOL_LINE.items[1].kind == FormatItemKind::characterField &&
              SYMBOL_LINE.items[1].count == 2 && SYMBOL_LINE.items[1].width == 3);

constexpr FormatDescription APOSTROPHES = parseFormat("('it''s',\"say \"\"hi\"\"\")");
// 'it''s' gives the 4 characters it's and the double-quoted literal gives the 8 characters say
// "hi", so the shared text buffer holds 12. A doubled quote of the literal's own kind reads as
// one.
static_assert(APOSTROPHES.itemCount == 2 && APOSTROPHES.textLength == 12);
static_assert(std::string_view(APOSTROPHES.text.data(), APOSTROPHES.textLength) ==
              "it'ssay \"hi\"");

// ---------------------------------------------------------------------------
// Reading format texts.

struct SyntaxCase {
  const char* text;
  FormatSyntax expected;
};

// Lets gtest name a failing case by its format text.
std::ostream& operator<<(std::ostream& out, const SyntaxCase& c) { return out << c.text; }

class RejectedFormat : public testing::TestWithParam<SyntaxCase> {};

TEST_P(RejectedFormat, IsRefusedWithItsFault) {
  // Only the kind of fault is compared; the offset has a test of its own.
  EXPECT_EQ(tryParseFormat(GetParam().text).syntax, GetParam().expected);
}

// prefix, then piece times over, then suffix.
std::string repeated(std::string_view prefix, std::string_view piece, std::size_t times,
                     std::string_view suffix) {
  std::string text(prefix);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  text += suffix;
  return text;
}

// Thirty-two "1X," plus a final 1X make 33 items. The capacity test shows that 32 items still
// parse.
const std::string TOO_MANY_ITEMS = repeated("(", "1X,", 32, "1X)");
const std::string NO_ROOM_FOR_GROUP =
    repeated("(", "1X,", 32, "(1X))");  // its start is the 33rd item
// Thirty items, then the group start as the 31st and 1X as the 32nd, leave the group end as the
// 33rd.
const std::string NO_ROOM_FOR_GROUP_END = repeated("(", "1X,", 30, "(1X))");  // its end is the 33rd
// One literal character more than MAX_FORMAT_TEXT, which the capacity test shows fits exactly.
const std::string TOO_MUCH_TEXT = repeated("('", "a", recio::MAX_FORMAT_TEXT + 1, "')");
// Ten opening parentheses, the format's own included, are one level too deep; nine parse.
const std::string TOO_DEEP = repeated("", "(", 10, "I1))))))))))");

// The cases show several rules. E is unknown, and only D gives an exponent field. A bare count is
// no descriptor. A takes no digits part. A width or a digit count of 256 is too large, while 255
// is accepted. 4294967296 is one past the largest count that parses. A slash, a backslash or a
// literal needs no comma after it, but other items do, and a group must hold something.
INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedFormat,
    testing::Values(SyntaxCase{"", FormatSyntax::missingOpeningParenthesis},
                    SyntaxCase{"I5", FormatSyntax::missingOpeningParenthesis},
                    SyntaxCase{"(I5", FormatSyntax::unbalancedParentheses},
                    SyntaxCase{"(2(I5)", FormatSyntax::unbalancedParentheses},
                    SyntaxCase{"(I5,", FormatSyntax::unbalancedParentheses},
                    SyntaxCase{"(I5,3", FormatSyntax::unbalancedParentheses},
                    SyntaxCase{"(I5))", FormatSyntax::textAfterFormat},
                    SyntaxCase{"(I5) x", FormatSyntax::textAfterFormat},
                    SyntaxCase{"(Q5)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"(E10.3)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"(3)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"(X)", FormatSyntax::missingCount},
                    SyntaxCase{"(I)", FormatSyntax::missingWidth},
                    SyntaxCase{"(F.5)", FormatSyntax::missingWidth},
                    SyntaxCase{"(F10)", FormatSyntax::missingDigits},
                    SyntaxCase{"(D20.)", FormatSyntax::missingDigits},
                    SyntaxCase{"(I5.)", FormatSyntax::missingDigits},
                    SyntaxCase{"(0X)", FormatSyntax::zeroCount},
                    SyntaxCase{"(0/)", FormatSyntax::zeroCount},
                    SyntaxCase{"(0I5)", FormatSyntax::zeroCount},
                    SyntaxCase{"(0(I5))", FormatSyntax::zeroCount},
                    SyntaxCase{"(I0)", FormatSyntax::zeroWidth},
                    SyntaxCase{"(A0)", FormatSyntax::zeroWidth},
                    SyntaxCase{"(A256)", FormatSyntax::numberTooLarge},
                    SyntaxCase{"(A5.2)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"(0A)", FormatSyntax::zeroCount},
                    SyntaxCase{"(A A)", FormatSyntax::missingComma},
                    SyntaxCase{"(F0.0)", FormatSyntax::zeroWidth},
                    SyntaxCase{"(I256)", FormatSyntax::numberTooLarge},
                    SyntaxCase{"(F10.256)", FormatSyntax::numberTooLarge},
                    SyntaxCase{"(4294967296X)", FormatSyntax::numberTooLarge},
                    SyntaxCase{"(99999999999999999999999(I1))", FormatSyntax::numberTooLarge},
                    SyntaxCase{"(I3.4)", FormatSyntax::minimumOverWidth},
                    SyntaxCase{"(2'ab')", FormatSyntax::repeatNotAllowed},
                    SyntaxCase{"(2\\)", FormatSyntax::repeatNotAllowed},
                    SyntaxCase{"('abc)", FormatSyntax::unterminatedLiteral},
                    SyntaxCase{"('abc'')", FormatSyntax::unterminatedLiteral},
                    SyntaxCase{"(\"abc')", FormatSyntax::unterminatedLiteral},
                    SyntaxCase{"(I5 I5)", FormatSyntax::missingComma},
                    SyntaxCase{"('a'3X)", FormatSyntax::missingComma},
                    SyntaxCase{"(2(I1)I2)", FormatSyntax::missingComma},
                    SyntaxCase{"(I5,,I5)", FormatSyntax::misplacedComma},
                    SyntaxCase{"(,I5)", FormatSyntax::misplacedComma},
                    SyntaxCase{"(I5,)", FormatSyntax::misplacedComma},
                    SyntaxCase{"(/,)", FormatSyntax::misplacedComma},
                    SyntaxCase{"(,)", FormatSyntax::misplacedComma},
                    SyntaxCase{"(2())", FormatSyntax::emptyGroup},
                    SyntaxCase{"(I5,())", FormatSyntax::emptyGroup},
                    SyntaxCase{"(|5)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"(I5,~)", FormatSyntax::unknownDescriptor},
                    SyntaxCase{"('a'", FormatSyntax::unbalancedParentheses},
                    SyntaxCase{TOO_MANY_ITEMS.c_str(), FormatSyntax::tooManyItems},
                    SyntaxCase{NO_ROOM_FOR_GROUP.c_str(), FormatSyntax::tooManyItems},
                    SyntaxCase{NO_ROOM_FOR_GROUP_END.c_str(), FormatSyntax::tooManyItems},
                    SyntaxCase{TOO_MUCH_TEXT.c_str(), FormatSyntax::tooMuchText},
                    SyntaxCase{TOO_DEEP.c_str(), FormatSyntax::groupsTooDeep}));

// Offsets count from 0. In "(I5 I5)" offset 4 is the second I, not the blank before it. In
// "(1X,'abc" offset 8 is the end of the text, because the literal never closes.
TEST(FormatText, FaultOffsetPointsAtTheOffendingPlace) {
  EXPECT_EQ(tryParseFormat("(I5 I5)").offset, 4u);
  EXPECT_EQ(tryParseFormat("(I5,,I5)").offset, 4u);
  EXPECT_EQ(tryParseFormat("(1X,Q5)").offset, 4u);
  EXPECT_EQ(tryParseFormat("(1X,'abc").offset, 8u);
}

TEST(FormatText, CapacitiesAreUsableToTheLastPlace) {
  // Each capacity is filled exactly: 32 items, MAX_FORMAT_TEXT literal characters, nine levels of
  // parentheses.
  EXPECT_EQ(tryParseFormat(repeated("(", "1X,", 31, "1X)")).syntax, FormatSyntax::ok);
  EXPECT_EQ(tryParseFormat(repeated("('", "a", recio::MAX_FORMAT_TEXT, "')")).syntax,
            FormatSyntax::ok);
  EXPECT_EQ(tryParseFormat(repeated("", "(", 9, "I1)))))))))")).syntax, FormatSyntax::ok);
  // 4294967295, the largest value a 32-bit unsigned count holds, is kept whole.
  EXPECT_EQ(tryParseFormat("(4294967295X)").description.items[0].count, 4294967295u);
  EXPECT_EQ(tryParseFormat("(I255.255)").description.items[0].digits, 255u);
}

// Spellings that the notation allows read exactly as the plain one.
struct SpellingCase {
  const char* variant;
  const char* plain;
};

std::ostream& operator<<(std::ostream& out, const SpellingCase& c) { return out << c.variant; }

// Both spellings of a case, each required to parse.
struct ParsedPair {
  // Holds a whole parse result: fault kind, offset and description.
  recio::FormatParse variant;
  recio::FormatParse plain;
};

// EXPECT rather than ASSERT, so that both spellings are parsed and reported before the caller
// stops on HasFailure.
ParsedPair parseBoth(const SpellingCase& c) {
  ParsedPair pair{tryParseFormat(c.variant), tryParseFormat(c.plain)};
  EXPECT_EQ(pair.variant.syntax, FormatSyntax::ok);
  EXPECT_EQ(pair.plain.syntax, FormatSyntax::ok);
  return pair;
}

class EquivalentSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(EquivalentSpelling, ReadsAsThePlainForm) {
  ParsedPair pair = parseBoth(GetParam());
  // Stops here so that a description from a refused parse is never compared.
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(pair.variant.description == pair.plain.description);
}

// Blanks outside literals are dropped even inside numbers ("2 0" is 20), letters may be lower
// case, slash and backslash need no comma around them, and a double-quoted literal equals a
// single-quoted one with its apostrophe doubled.
INSTANTIATE_TEST_SUITE_P(
    Spellings, EquivalentSpelling,
    testing::Values(SpellingCase{"  ( 3D20.10 , I5 )  ", "(3D20.10,I5)"},
                    SpellingCase{"(3 D 2 0 . 1 0,I 5)", "(3D20.10,I5)"},
                    SpellingCase{"(3d20.10,i5,2x,f10.5)", "(3D20.10,I5,2X,F10.5)"},
                    SpellingCase{"('abc'/)", "('abc',/)"}, SpellingCase{"(I5/I5)", "(I5,/,I5)"},
                    SpellingCase{"(2/'a')", "(2/,'a')"},
                    SpellingCase{"(/3X,'abc'\\)", "(/,3X,'abc',\\)"},
                    SpellingCase{"('a'\\/)", "('a',\\,/)"}, SpellingCase{"(\"it's\")", "('it''s')"},
                    SpellingCase{"(a, 2 a 1 2)", "(A,2A12)"}, SpellingCase{" ( ) ", "()"}));

// The comparison above tells formats apart: texts that differ in one
// thing read differently, and so does a description or an item changed in
// any one member.
class DifferentSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(DifferentSpelling, ReadsDifferently) {
  ParsedPair pair = parseBoth(GetParam());
  ASSERT_FALSE(HasFailure());
  // Both orders are checked, so that a comparison looking at only one side's members would be
  // caught.
  EXPECT_FALSE(pair.variant.description == pair.plain.description);
  EXPECT_FALSE(pair.plain.description == pair.variant.description);
}

// "('ab','c')" and "('a','bc')" share the text buffer "abc" and differ only in where each literal
// starts and ends. "(2(I5),I5)" and "(2(I5),(I5))" differ in items and reversion point.
INSTANTIATE_TEST_SUITE_P(
    Differences, DifferentSpelling,
    testing::Values(SpellingCase{"(I5.1)", "(F5.1)"}, SpellingCase{"(I5)", "(I6)"},
                    SpellingCase{"(F5.1)", "(F5.2)"}, SpellingCase{"(I5)", "(2I5)"},
                    SpellingCase{"('ab','c')", "('a','bc')"}, SpellingCase{"('a')", "('b')"},
                    SpellingCase{"(I5)", "(I5\\)"}, SpellingCase{"(2(I5),I5)", "(2(I5),(I5))"}));

TEST(FormatText, EveryMemberTellsDescriptionsApart) {
  // Items are 0 2X, 1 'ab', 2 group start, 3 I5.2, 4 F9.3, 5 group end, 6 slash, 7 A12, so each
  // change below touches the member it names.
  const FormatDescription base = parseFormat("(2X,'ab',3(I5.2,F9.3),/,A12)");
  using Change = void (*)(FormatDescription&);
  const Change changes[] = {
      [](FormatDescription& d) { d.items[3].kind = FormatItemKind::exponentField; },
      [](FormatDescription& d) { ++d.items[3].width; },
      [](FormatDescription& d) { ++d.items[3].digits; },
      [](FormatDescription& d) { ++d.items[2].count; },
      [](FormatDescription& d) { ++d.items[1].textStart; },
      [](FormatDescription& d) { ++d.items[1].textLength; },
      [](FormatDescription& d) { ++d.items[2].partner; },
      [](FormatDescription& d) { d.text[1] = 'B'; },
      [](FormatDescription& d) { ++d.itemCount; },
      [](FormatDescription& d) { ++d.textLength; },
      [](FormatDescription& d) { ++d.reversionIndex; },
  };
  // Each change must make a copy differ from the base in both orders. The same change made to a
  // second copy must compare equal, which shows the difference came from that member and not from
  // a comparison that is never true.
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    FormatDescription changed = base;
    changes[i](changed);
    EXPECT_FALSE(changed == base) << "change " << i;
    EXPECT_FALSE(base == changed) << "change " << i;
    FormatDescription same = base;
    changes[i](same);
    EXPECT_TRUE(changed == same) << "change " << i;
  }
}

TEST(FormatText, BlanksInsideLiteralTextAreKept) {
  FormatDescription spaced = parseFormat("(' a  b ')");
  // Blanks are dropped outside literals but kept inside them.
  EXPECT_EQ(std::string_view(spaced.text.data(), spaced.textLength), " a  b ");
}

// ---------------------------------------------------------------------------
// Whole writes.

struct Record {
  std::string characters;
  // Set for a record written with the hold item (a backslash) in effect.
  bool held = false;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& record) {
  // Quotes make leading and trailing blanks visible in failure output.
  return out << '"' << record.characters << '"' << (record.held ? " held" : "");
}

// Keeps every record handed on. The buffer starts filled with '#', so a
// character that the write did not put there shows in a record.
class RecordingDestination final : public recio::RecordDestination {
 public:
  // The '#' fill lets a test see which characters a write left in the buffer, even after it
  // failed.
  explicit RecordingDestination(std::size_t recordLimit = 1024) : buffer(recordLimit, '#') {}

  // Hands out the whole buffer, so its size is the record limit set in the constructor.
  std::span<char> recordBuffer() override { return buffer; }
  void writeRecord(const char* characters, std::size_t length, bool held) override {
    // Copies the characters, because the buffer is reused for the next record.
    records.push_back({std::string(characters, length), held});
  }

  std::string bufferText() const { return std::string(buffer.begin(), buffer.end()); }

  std::vector<char> buffer;
  std::vector<Record> records;
};

Record line(std::string characters) { return {std::move(characters), false}; }
Record heldLine(std::string characters) { return {std::move(characters), true}; }

struct WriteCase {
  const char* name;
  FormatDescription format;
  std::vector<OutputValue> values;
  std::vector<Record> expected;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) { return out << c.name; }

class WholeWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(WholeWrite, HandsOnTheExpectedRecords) {
  RecordingDestination destination;
  recio::writeFormatted(destination, GetParam().format, GetParam().values);
  EXPECT_EQ(destination.records, GetParam().expected);
}

// Five blanks and 47 stars make 52 characters, the same record that "5X,47('*')" and the error-box
// literal produce.
const std::string STAR_LINE = "     " + std::string(47, '*');

// Records built from literal text, skips, record ends and the hold item.
INSTANTIATE_TEST_SUITE_P(
    Layout, WholeWrite,
    testing::Values(
        WriteCase{"EmptyLineThenHeldText",
                  parseFormat("(/,3X,'abc',\\)"),
                  {},
                  {line(""), heldLine("   abc")}},
        WriteCase{"TrailingRecordEndGivesEmptyLastRecord",
                  parseFormat("('abc',/)"),
                  {},
                  {line("abc"), line("")}},
        WriteCase{"LeadingDoubleRecordEnd",
                  parseFormat("(2/,'abc')"),
                  {},
                  {line(""), line(""), line("abc")}},
        WriteCase{"SkipBetweenTextsIsBlanks", parseFormat("('ab',3X,'c')"), {}, {line("ab   c")}},
        WriteCase{"TrailingSkipIsNotPartOfTheRecord", parseFormat("('abc',5X)"), {}, {line("abc")}},
        WriteCase{"SkipAloneGivesEmptyRecord", parseFormat("(5X)"), {}, {line("")}},
        WriteCase{"EmptyFormatGivesEmptyRecord", parseFormat("()"), {}, {line("")}},
        WriteCase{"LiteralOnlyFormatWritesItsTextOnce", parseFormat("('abc')"), {}, {line("abc")}},
        WriteCase{
            "HoldIsUsedUpByItsRecord", parseFormat("('a'\\/'b')"), {}, {heldLine("a"), line("b")}},
        WriteCase{"RepeatedGroupOfText",
                  parseFormat("(2/,5X,47('*'))"),
                  {},
                  {line(""), line(""), line(STAR_LINE)}},
        WriteCase{"ApostropheInText",
                  parseFormat("('it''s',1X,\"\"\"hi\"\"\")"),
                  {},
                  {line("it's \"hi\"")}},
        WriteCase{"EmptyLiteralAfterSkipMarksTheEnd", parseFormat("(3X,'')"), {}, {line("   ")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records with integer fields, whose digits are simple.
INSTANTIATE_TEST_SUITE_P(
    IntegerFields, WholeWrite,
    testing::Values(
        WriteCase{
            "TextAfterTheLastFieldIsWritten", parseFormat("(I5,' end')"), {7}, {line("    7 end")}},
        WriteCase{"NoValuesStopsAtTheFirstField", parseFormat("('a',I5,'b')"), {}, {line("a")}},
        WriteCase{"RecordEndsBetweenFields",
                  parseFormat("(I1,3/,I1)"),
                  {1, 2},
                  {line("1"), line(""), line(""), line("2")}},
        WriteCase{"ReversionWithoutGroupRestartsAtTheFirstItem",
                  parseFormat("(I3,'|')"),
                  {1, 2, 3},
                  {line("  1|"), line("  2|"), line("  3|")}},
        WriteCase{"ReversionKeepsTheHold",
                  parseFormat("(I1,\\)"),
                  {1, 2},
                  {heldLine("1"), heldLine("2")}},
        WriteCase{"ReversionToGroupWithItsRepeatAndTheItemsAfterIt",
                  parseFormat("(I2,2(I3,'a'),'z')"),
                  {1, 2, 3, 4, 5, 6},
                  {line(" 1  2a  3az"), line("  4a  5az"), line("  6a")}},
        WriteCase{"ReversionToTheLastTopLevelGroup",
                  parseFormat("(2(I1),'-',2(I2,(I3)),'e')"),
                  {1, 2, 3, 4, 5, 6, 7, 8, 9},
                  {line("12- 3  4 5  6e"), line(" 7  8 9")}},
        WriteCase{
            "ValuesRunOutInsideAGroup", parseFormat("(I2,3(I3),'x')"), {1, 2}, {line(" 1  2")}},
        WriteCase{
            "ValuesRunOutInsideARepeatCount", parseFormat("(3I2,'x')"), {1, 2}, {line(" 1 2")}},
        WriteCase{"MinimumDigits", parseFormat("(I5.3,I3.0)"), {7, 0}, {line("  007   ")}},
        WriteCase{
            "IntegerThatDoesNotFitIsAsterisks", parseFormat("(I3,'|')"), {1000}, {line("***|")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records with the two double fields.
INSTANTIATE_TEST_SUITE_P(
    RealFields, WholeWrite,
    testing::Values(
        WriteCase{"ExponentLineWithFourValues",
                  parseFormat("(3D20.10,I5)"),
                  {1.0, -1.0, 0.05, 2},
                  {line("    0.1000000000D+01   -0.1000000000D+01    0.5000000000D-01    2")}},
        WriteCase{"ExponentLineWithFiveValues",
                  parseFormat("(3D20.10,I5)"),
                  {1.0, -1.0, 0.05, 2, 123456789.0},
                  {line("    0.1000000000D+01   -0.1000000000D+01    0.5000000000D-01    2"),
                   line("    0.1234567890D+09")}},
        WriteCase{"ExponentLineWithTwoValues",
                  parseFormat("(3D20.10,I5)"),
                  {1.0, 0.0},
                  {line("    0.1000000000D+01    0.0000000000D+00")}},
        WriteCase{"FixedLineWithFiveValues",
                  parseFormat("(2X,I3,1X,I4,3(F10.5))"),
                  {6, 1, 0.5, -0.5, 1234.5},
                  {line("    6    1   0.50000  -0.500001234.50000")}},
        WriteCase{"FixedLineWithSevenValues",
                  parseFormat("(2X,I3,1X,I4,3(F10.5))"),
                  {6, 1, 0.5, -0.5, 1234.5, 0.0, 0.015625},
                  {line("    6    1   0.50000  -0.500001234.50000"), line("   0.00000   0.01563")}},
        WriteCase{"FixedFieldThatDoesNotFitIsAsterisks",
                  parseFormat("(F10.5,'|')"),
                  {10000.0},
                  {line("**********|")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Character fields: A as wide as its value, Aw right-justified or cut.
INSTANTIATE_TEST_SUITE_P(CharacterFields, WholeWrite,
                         testing::Values(WriteCase{"PlainTakesTheValueLength",
                                                   parseFormat("(A,'|',A,'|',A,'|')"),
                                                   {"C2H4", "", "x"},
                                                   {line("C2H4||x|")}},
                                         WriteCase{"ShorterValueIsRightJustified",
                                                   parseFormat("(A2,'|',A5,'|')"),
                                                   {"C", "Cl"},
                                                   {line(" C|   Cl|")}},
                                         WriteCase{"LongerValueKeepsItsFirstCharacters",
                                                   parseFormat("(A3,'|',A1)"),
                                                   {"abcdef", "xy"},
                                                   {line("abc|x")}},
                                         WriteCase{"RepeatCountAndReversion",
                                                   parseFormat("(2A2,'.')"),
                                                   {"a", "bb", "ccc"},
                                                   {line(" abb."), line("cc")}},
                                         WriteCase{"MixedWithNumericFields",
                                                   parseFormat("(A2,3(1X,F8.4),I3)"),
                                                   {"H", 0.0, -0.92893, 1.23208, 2},
                                                   {line(" H   0.0000  -0.9289   1.2321  2")}},
                                         WriteCase{"EmptyValueAfterSkipMarksTheEnd",
                                                   parseFormat("('a',3X,A)"),
                                                   {""},
                                                   {line("a   ")}},
                                         WriteCase{"BlanksAndQuotesPassUnchanged",
                                                   parseFormat("(A,A4)"),
                                                   {std::string_view(" 'x\"\0", 5), " \"\""},
                                                   {line(std::string(" 'x\"\0", 5) + "  \"\"")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own formats with the values of a real run (C2H4).
INSTANTIATE_TEST_SUITE_P(
    ProgramFormats, WholeWrite,
    testing::Values(
        WriteCase{"AtomLineInBohr",
                  parseFormat("(3D20.10,I5)"),
                  {0.0, -1.755415052, 2.328288769, 2},
                  {line("    0.0000000000D+00   -0.1755415052D+01    0.2328288769D+01    2")}},
        WriteCase{"AtomLineInBohrWithNegativeZero",
                  parseFormat("(3D20.10,I5)"),
                  {0.0, -0.0, -1.265171693, 1},
                  {line("    0.0000000000D+00    0.0000000000D+00   -0.1265171693D+01    1")}},
        WriteCase{"AtomLineInAngstrom",
                  parseFormat("(2X,I3,1X,I4,3(F10.5))"),
                  {1, 2, 0.0, -0.928930, 1.232080},
                  {line("    1    2   0.00000  -0.92893   1.23208")}},
        WriteCase{"AtomLineInAngstromWithNegativeZero",
                  parseFormat("(2X,I3,1X,I4,3(F10.5))"),
                  {6, 1, 0.0, -0.0, -0.6695},
                  {line("    6    1   0.00000   0.00000  -0.66950")}},
        WriteCase{"Banner",
                  parseFormat("(/'*** Program Zarev (pirKel NON-SPIN version)'"
                              "/'*** for A2B4 type molecule (e. g. C2H4)')"),
                  {},
                  {line(""), line("*** Program Zarev (pirKel NON-SPIN version)"),
                   line("*** for A2B4 type molecule (e. g. C2H4)")}},
        WriteCase{"Prompt",
                  parseFormat("(/,3X,'Input Distance(angstrom), A - A = ? ',\\)"),
                  {},
                  {line(""), heldLine("   Input Distance(angstrom), A - A = ? ")}},
        WriteCase{"ErrorBoxBottom",
                  parseFormat("('     ***********************************************'/)"),
                  {},
                  {line(STAR_LINE), line("")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first write's hold and its position do not affect the second, which starts its record afresh
// at its own 2X.
TEST(FormattedWrite, NothingCarriesOverToTheNextWrite) {
  RecordingDestination destination;
  recio::writeFormatted(destination, parseFormat("('abcdef',\\)"), {});
  recio::writeFormatted(destination, parseFormat("(2X,'g')"), {});
  std::vector<Record> expected{heldLine("abcdef"), line("  g")};
  EXPECT_EQ(destination.records, expected);
}

TEST(FormattedWrite, RecordMayFillTheBufferExactly) {
  // "ab1234" is exactly 6 characters, the whole buffer.
  RecordingDestination destination(6);
  recio::writeFormatted(destination, parseFormat("('ab',I4)"), {1234});
  recio::writeFormatted(destination, parseFormat("(2X,'abcd')"), {});
  std::vector<Record> expected{line("ab1234"), line("  abcd")};
  EXPECT_EQ(destination.records, expected);
}

// ---------------------------------------------------------------------------
// Failures.

struct FailureCase {
  const char* name;
  FormatDescription format;
  std::vector<OutputValue> values;
  std::size_t recordLimit;
  const char* identifier;
  std::vector<Record> handedOnBefore;  // records finished before the failure
  // Each character listed here must be absent from the buffer after the failure. An empty string
  // makes no such check.
  std::string_view absent;             // characters of the offending item
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class FailingWrite : public testing::TestWithParam<FailureCase> {};

TEST_P(FailingWrite, RaisesBeforeWritingTheOffendingItem) {
  const FailureCase& c = GetParam();
  RecordingDestination destination(c.recordLimit);
  // A write that returns normally is itself a failure of the case.
  try {
    recio::writeFormatted(destination, c.format, c.values);
    ADD_FAILURE() << "no error raised";
  } catch (const recio::RuntimeError& error) {
    EXPECT_EQ(error.identifier(), c.identifier);
  }
  // Records finished before the fault are handed on; the record in progress is not.
  EXPECT_EQ(destination.records, c.handedOnBefore);
  for (char absent : c.absent) {
    EXPECT_EQ(destination.bufferText().find(absent), std::string::npos)
        << "'" << absent << "' reached the record: " << destination.bufferText();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailingWrite,
    testing::Values(
        FailureCase{
            "LiteralPastTheRecordLimit", parseFormat("('abc','def')"), {}, 5, "IO-27", {}, "def"},
        FailureCase{
            "LiteralPastTheLimitAfterSkip", parseFormat("(3X,'xyz')"), {}, 5, "IO-27", {}, "xyz"},
        FailureCase{"SkipFarPastTheLimit",
                    parseFormat("(4294967295X,4294967295X,'')"),
                    {},
                    5,
                    "IO-27",
                    {},
                    ""},
        FailureCase{"FieldPastTheRecordLimit", parseFormat("(I3,I6)"), {1, 2}, 8, "IO-27", {}, "2"},
        FailureCase{
            "RecordLengthBeforeKind", parseFormat("(I3,F6.1)"), {1, 2}, 8, "IO-27", {}, "2"},
        FailureCase{"FailureAfterARecordWasHandedOn",
                    parseFormat("('abc'/'defghi')"),
                    {},
                    5,
                    "IO-27",
                    {line("abc")},
                    "ghi"},
        FailureCase{
            "IntegerMeetsFixedField", parseFormat("('a',F10.5)"), {7}, 1024, "IO-10", {}, "7"},
        FailureCase{
            "IntegerMeetsExponentField", parseFormat("(D20.10)"), {7}, 1024, "IO-10", {}, "7D"},
        FailureCase{"DoubleMeetsIntegerField",
                    parseFormat("(F5.1,I5)"),
                    {1.5, 7.0},
                    1024,
                    "IO-10",
                    {},
                    "7"},
        FailureCase{"KindErrorAfterReversion",
                    parseFormat("(I1,'|')"),
                    {1, 2.0},
                    1024,
                    "IO-10",
                    {line("1|")},
                    "2"},
        FailureCase{
            "CharactersMeetIntegerField", parseFormat("('a',I5)"), {"12"}, 1024, "IO-10", {}, "12"},
        FailureCase{
            "IntegerMeetsCharacterField", parseFormat("('a',A)"), {7}, 1024, "IO-10", {}, "7"},
        FailureCase{
            "DoubleMeetsSizedCharacterField", parseFormat("(A4)"), {2.5}, 1024, "IO-10", {}, "2"},
        FailureCase{
            "CharactersMeetFixedField", parseFormat("(F5.1)"), {"x"}, 1024, "IO-10", {}, "x"},
        FailureCase{"PlainCharacterFieldPastTheRecordLimit",
                    parseFormat("('ab',A)"),
                    {"xyzw"},
                    5,
                    "IO-27",
                    {},
                    "xyzw"},
        FailureCase{"SizedCharacterFieldPastTheRecordLimit",
                    parseFormat("('ab',A4)"),
                    {"q"},
                    5,
                    "IO-27",
                    {},
                    "q"},
        FailureCase{
            "ValueGivenToLiteralOnlyFormat", parseFormat("('abc')"), {1}, 1024, "FM-19", {}, ""},
        FailureCase{"ValueGivenToEmptyFormat", parseFormat("()"), {1}, 1024, "FM-19", {}, ""},
        FailureCase{"RevertedGroupHasNoField",
                    parseFormat("(I2,2('a'))"),
                    {1, 2},
                    1024,
                    "FM-19",
                    {line(" 1aa")},
                    "2"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The write with a format fixed when the program is built lays out a record
// of text, skips and I, F, D fields while compiling; it must hand on the
// same records as the walk of the format, and fall back to the walk
// wherever the layout does not hold.

constexpr FormatDescription BOHR_LINE = parseFormat("(4X,3D20.10,I5)");
// Two I5, then three F10.5, with no text: 40 places.
constexpr FormatDescription ANGSTROM_LINE = parseFormat("(2I5,3F10.5)");
// Its record is 4 + 3 + 2 + 1 + 3 + 6 + 4 = 23 places; the trailing 7X adds none.
constexpr FormatDescription TEXT_AND_FIELDS = parseFormat("('Z = ',I3.2,2X,'x',3X,F6.2,' end',7X)");
constexpr FormatDescription ONLY_TEXT = parseFormat("(3X,'abc')");
// Outside the layout when more values come than fields, because of reversion.
constexpr FormatDescription REVERSION = parseFormat("(I3)");
constexpr FormatDescription GROUPED = parseFormat("(2(1X,I2))");
constexpr FormatDescription HELD = parseFormat("('Z = ? ',I2,\\)");
constexpr FormatDescription TWO_RECORDS = parseFormat("(I2/F5.1)");

// The format is a reference template argument, so that writeFormatted<Format> can lay out its
// record at compile time. The same values then go through the run-time walk on a second
// destination of equal size.
template <const FormatDescription& Format, class... Values>
void expectSameAsTheWalk(std::size_t recordLimit, const Values&... values) {
  RecordingDestination laidOut(recordLimit);
  RecordingDestination walked(recordLimit);
  // "none" stands for a write that raised nothing, so that a fault on one path and not the other
  // shows as a mismatch.
  std::string laidOutFault = "none";
  std::string walkedFault = "none";
  try {
    recio::writeFormatted<Format>(laidOut, values...);
  } catch (const recio::RuntimeError& error) {
    laidOutFault = error.identifier();
  }
  try {
    recio::writeFormatted(walked, Format, {OutputValue(values)...});
  } catch (const recio::RuntimeError& error) {
    walkedFault = error.identifier();
  }
  EXPECT_EQ(laidOut.records, walked.records);
  EXPECT_EQ(laidOutFault, walkedFault);
  // Keeps the comparison from passing vacuously: a write with no fault must hand on at least one
  // record.
  EXPECT_FALSE(walked.records.empty() && walkedFault == "none");
}

TEST(FormattedWrite, LaidOutWhileCompilingAsTheWalkWritesIt) {
  const double huge = std::numeric_limits<double>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  {
    SCOPED_TRACE("an atom in bohr");
    expectSameAsTheWalk<BOHR_LINE>(1024, 0.0, -1.2651716930, 1e-300, 2);
    // Extremes for both paths: the largest doubles, a NaN and the smallest int. It is spelled
    // -2147483647 - 1 because 2147483648 alone is no int literal.
    expectSameAsTheWalk<BOHR_LINE>(1024, huge, -huge, nan, -2147483647 - 1);
  }
  {
    SCOPED_TRACE("an atom in angstrom");
    expectSameAsTheWalk<ANGSTROM_LINE>(1024, 6, 1, 0.0, 0.92893, -1.23208);
    expectSameAsTheWalk<ANGSTROM_LINE>(1024, 100000, -99999, 1e7, -1e6, 0.000005);
  }
  {
    SCOPED_TRACE("texts, skips, a minimum of digits and a trailing skip");
    expectSameAsTheWalk<TEXT_AND_FIELDS>(1024, 7, -3.14159);
    expectSameAsTheWalk<TEXT_AND_FIELDS>(1024, -7, 1e300);
  }
  {
    SCOPED_TRACE("no field");
    expectSameAsTheWalk<ONLY_TEXT>(1024);
  }
  {
    SCOPED_TRACE("a record longer than the destination's buffer");
    // BOHR_LINE needs 4 + 60 + 5 = 69 places, so 70 leaves one spare and 69 fits exactly. For
    // TEXT_AND_FIELDS, 23 fits exactly and 22 is one short, so both paths must raise the same
    // fault.
    expectSameAsTheWalk<BOHR_LINE>(70, 1.0, 2.0, 3.0, 4);
    expectSameAsTheWalk<BOHR_LINE>(69, 1.0, 2.0, 3.0, 4);
    expectSameAsTheWalk<TEXT_AND_FIELDS>(23, 7, 1.0);
    expectSameAsTheWalk<TEXT_AND_FIELDS>(22, 7, 1.0);
  }
  {
    SCOPED_TRACE("formats that the layout does not hold");
    // Reversion, a group, a hold and a record end each keep the layout from holding, so these
    // writes must take the walk.
    expectSameAsTheWalk<REVERSION>(1024, 1, 2, 3);
    expectSameAsTheWalk<GROUPED>(1024, 1, 2);
    expectSameAsTheWalk<HELD>(1024, 6);
    expectSameAsTheWalk<TWO_RECORDS>(1024, 1, 2.5);
  }
}

TEST(FormattedWrite, LayoutOnlyWhereTheFormatFixesEveryPlace) {
  // The second argument is the number of values. Four values fill the three D fields and the I5,
  // giving 69 places.
  EXPECT_TRUE((recio::detail::FIXED_LAYOUT<BOHR_LINE, 4>.fixed));
  EXPECT_EQ((recio::detail::FIXED_LAYOUT<BOHR_LINE, 4>.length), 69u);
  EXPECT_EQ((recio::detail::FIXED_LAYOUT<TEXT_AND_FIELDS, 2>.length), 23u);
  EXPECT_TRUE((recio::detail::FIXED_LAYOUT<ONLY_TEXT, 0>.fixed));
  // Three values for four fields leave one without a value, so the layout is refused.
  EXPECT_FALSE((recio::detail::FIXED_LAYOUT<BOHR_LINE, 3>.fixed));  // a field left without a value
  EXPECT_FALSE((recio::detail::FIXED_LAYOUT<REVERSION, 3>.fixed));
  EXPECT_FALSE((recio::detail::FIXED_LAYOUT<GROUPED, 2>.fixed));
  EXPECT_FALSE((recio::detail::FIXED_LAYOUT<HELD, 1>.fixed));
  EXPECT_FALSE((recio::detail::FIXED_LAYOUT<TWO_RECORDS, 2>.fixed));
}

}  // namespace

// ---------------------------------------------------------------------------
// The check made when the program is built agrees with the write itself:
// values pass it exactly when the write raises neither "IO-10" nor "FM-19".

TEST(FormatCheck, AgreesWithTheWrite) {
  // A format and the values for it; valuesSuit is given only the values' kinds.
  struct Case {
    const char* name;
    FormatDescription format;
    std::vector<OutputValue> values;
  };
  // Cases on both sides of the check: reversion to the last group or to the start, values running
  // out, values with no field, nested groups, and a kind out of place at each field kind.
  const Case cases[] = {
      {"fields in order", parseFormat("(2X,I3,1X,I4,3(F10.5))"), {1, 2, 1.5, 2.5, 3.5}},
      {"a double for an integer field", parseFormat("(2X,I3,1X,I4,3(F10.5))"), {1, 2.0, 1.5}},
      {"reversion to the last group", parseFormat("(I2,2(F4.1))"), {1, 1.0, 2.0, 3.0, 4.0}},
      {"reversion to the group, not the start", parseFormat("(I2,2(F4.1))"), {1, 1.0, 2.0, 3}},
      {"reversion to the start", parseFormat("(I2,F4.1)"), {1, 1.0, 2, 2.0, 3}},
      {"fewer values than fields", parseFormat("(I2,F4.1,A)"), {1}},
      {"values and no field", parseFormat("('text',2X)"), {1}},
      {"no values and no field", parseFormat("('text',2X)"), {}},
      {"a group without fields is passed over", parseFormat("(1000(1X),I1)"), {1, 2}},
      {"nested groups", parseFormat("(2(I1,2(A1,F3.0)))"), {1, "a", 1.0, "b", 2.0, 3, "c"}},
      {"nested groups, a kind out of place", parseFormat("(2(I1,2(A1,F3.0)))"), {1, "a", 1.0, 2}},
      {"characters in order", parseFormat("(A2,3(1X,F8.3))"), {"H", 1.0, 2.0, 3.0}},
      {"characters for a real", parseFormat("(A2,3(1X,F8.3))"), {"H", "x"}},
      {"exponent fields", parseFormat("(2D12.4,I2)"), {1.0, 2.0, 3, 4.0}},
      {"an integer for an exponent field", parseFormat("(2D12.4,I2)"), {1.0, 2}},
      {"values end inside a repeated field", parseFormat("(I2,3F4.1)"), {1, 1.0, 2.0}},
      {"an empty format and no values", parseFormat("()"), {}},
      {"an empty format and a value", parseFormat("( )"), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ValueKind> kinds;
    // valuesSuit sees the kinds alone, so the check can judge no more than a value's kind.
    for (const OutputValue& value : c.values) kinds.push_back(value.kind);
    bool raisedKindFault = false;
    RecordingDestination destination;
    // The default 1024-character limit is meant to leave room, so that these cases fault only on a
    // value's kind or on a value with no field.
    try {
      recio::writeFormatted(destination, c.format, c.values);
    } catch (const recio::RuntimeError& error) {
      // A fault other than these two does not count against the values, since the check judges
      // only kinds and counts.
      raisedKindFault = error.id() == recio::ErrorId::IO_10 || error.id() == recio::ErrorId::FM_19;
    }
    EXPECT_EQ(recio::valuesSuit(c.format, kinds), !raisedKindFault);
  }
}
