// Fixed formats and the formatted write: a format description and a list
// of values become one or more records handed to a destination.
//
// A format is written in edit-descriptor notation and turned into a
// FormatDescription while the program is compiled:
//
//   inline constexpr recio::FormatDescription ATOM_LINE =
//       recio::parseFormat("(3D20.10,I5)");
//   inline constexpr recio::FormatDescription PROMPT =
//       recio::parseFormat("(/,3X,'Z = ? ',\\)");
//   ...
//   recio::writeFormatted<ATOM_LINE>(connection, x, y, z, neq);
//
// A malformed format does not compile. The items understood:
//
//   'text' "text"  literal text; a doubled delimiter inside stands for one
//   nX             moves the position n places right, writes nothing
//   / r/           ends the record (r times)
//   \              the hold item: the record is handed on without line end
//   Iw Iw.m        integer field (rIw, rIw.m: r fields in a row)
//   Fw.d Dw.d      fixed and exponent fields for doubles (rFw.d, rDw.d)
//   A Aw           character field (rA, rAw): A takes the width of its value;
//                  Aw right-justifies a shorter value in w places and keeps
//                  the first w characters of a longer one
//   r( ... )       a group, walked r times; groups nest
//
// Items are separated by commas; the comma may be left out before and
// after / and \. Blanks outside literal text are ignored, and letters may
// be written in either case. Counts (r, n) run from 1 to 4294967295; w
// from 1 to 255; d and m from 0 to 255, and m no more than w.
//
// Each field takes the next value, which must be of its kind: an integer
// for I, a double for F and D, characters for A.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

namespace recio {

enum class ValueKind : std::uint8_t { integer, real, character };

// One element of a write's value list: an integer, a double or characters.
// Characters are not copied: they must outlive the write.
struct OutputValue {
  constexpr OutputValue(std::int32_t value) : kind(ValueKind::integer), integer(value) {}
  constexpr OutputValue(double value) : kind(ValueKind::real), real(value) {}
  constexpr OutputValue(std::string_view value) : kind(ValueKind::character), character(value) {}
  constexpr OutputValue(const char* value) : OutputValue(std::string_view(value)) {}
  ValueKind kind;
  std::int32_t integer = 0;
  double real = 0.0;
  std::string_view character;
};

// Where finished records go: the console or a record file. The record
// buffer belongs to the destination; its size is the longest record.
class RecordDestination {
 public:
  virtual std::span<char> recordBuffer() = 0;
  virtual void writeRecord(const char* characters, std::size_t length, bool held) = 0;

 protected:
  ~RecordDestination() = default;
};

inline constexpr std::size_t MAX_FORMAT_ITEMS = 32;  // a group counts as two items
inline constexpr std::size_t MAX_FORMAT_TEXT = 256;  // literal characters of one format
inline constexpr std::size_t MAX_GROUP_DEPTH = 8;    // groups inside groups

enum class FormatItemKind : std::uint8_t {
  literal,         // text[textStart, textStart + textLength)
  skip,            // nX, n in count
  recordEnd,       // r/, r in count
  hold,            // the backslash
  integerField,    // rIw.m: r in count, w in width, m in digits
  fixedField,      // rFw.d: r in count, w in width, d in digits
  exponentField,   // rDw.d: r in count, w in width, d in digits
  groupStart,      // r(: r in count, partner is the index of its groupEnd
  groupEnd,        // ): partner is the index of its groupStart
  characterField,  // rAw: r in count, w in width; rA: width 0, the value's length
};

struct FormatItem {
  FormatItemKind kind = FormatItemKind::hold;
  std::uint8_t width = 0;
  std::uint8_t digits = 0;
  std::uint32_t count = 1;
  std::uint16_t textStart = 0;
  std::uint16_t textLength = 0;
  std::uint16_t partner = 0;

  friend constexpr bool operator==(const FormatItem&, const FormatItem&) = default;
};

// A parsed format: its items in written order, a group as a groupStart and
// a groupEnd around its items. When the values outlast the format, the walk
// starts again at reversionIndex: the last top-level group, or item 0.
struct FormatDescription {
  std::array<FormatItem, MAX_FORMAT_ITEMS> items{};
  std::array<char, MAX_FORMAT_TEXT> text{};
  std::uint16_t itemCount = 0;
  std::uint16_t textLength = 0;
  std::uint16_t reversionIndex = 0;

  friend constexpr bool operator==(const FormatDescription&, const FormatDescription&) = default;
};

// Why a format text was refused.
enum class FormatSyntax : std::uint8_t {
  ok,
  missingOpeningParenthesis,  // the text does not begin with "("
  unbalancedParentheses,      // the text ends before a "(" is closed
  textAfterFormat,            // something other than blanks follows the closing ")"
  unknownDescriptor,          // a character that begins no item here
  missingCount,               // X without its n
  missingWidth,               // I, F or D without w
  missingDigits,              // F or D without ".d", or a "." without digits
  zeroCount,                  // a repeat count or n of 0
  zeroWidth,                  // a field of width 0
  numberTooLarge,             // w, d or m over 255, a count over 4294967295
  minimumOverWidth,           // Iw.m with m greater than w
  repeatNotAllowed,           // a repeat count in front of text or the hold item
  unterminatedLiteral,        // the text ends inside a literal
  missingComma,               // two items side by side without a comma
  misplacedComma,             // a comma at the start or end of a list, or two in a row
  emptyGroup,                 // "()" inside the format
  tooManyItems,               // more than MAX_FORMAT_ITEMS items
  tooMuchText,                // more than MAX_FORMAT_TEXT literal characters
  groupsTooDeep,              // groups nested deeper than MAX_GROUP_DEPTH
};

struct FormatParse {
  FormatDescription description;
  FormatSyntax syntax = FormatSyntax::ok;
  std::size_t offset = 0;  // where in the text the fault was found
};

namespace detail {

class FormatParser {
 public:
  constexpr explicit FormatParser(std::string_view text) : text_(text) {}

  constexpr FormatParse run() {
    skipBlanks();
    if (atEnd() || text_[at_] != '(') return fail(FormatSyntax::missingOpeningParenthesis);
    ++at_;
    if (!parseList(0)) return result_;
    ++at_;  // the closing parenthesis
    skipBlanks();
    if (!atEnd()) return fail(FormatSyntax::textAfterFormat);
    return result_;
  }

 private:
  static constexpr std::uint64_t COUNT_LIMIT = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint64_t SMALL_LIMIT = 255;

  constexpr bool atEnd() const { return at_ >= text_.size(); }
  constexpr void skipBlanks() {
    while (!atEnd() && text_[at_] == ' ') ++at_;
  }
  // The next significant character, blanks skipped; 0 at the end of the text.
  constexpr char peek() {
    skipBlanks();
    if (atEnd()) return '\0';
    char c = text_[at_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

  constexpr FormatParse fail(FormatSyntax syntax) {
    result_.syntax = syntax;
    result_.offset = at_;
    return result_;
  }
  constexpr bool failed(FormatSyntax syntax) {
    fail(syntax);
    return false;
  }

  // An unsigned number at the current place (blanks inside are ignored).
  constexpr bool readNumber(std::uint64_t limit, std::uint64_t& number) {
    number = 0;
    while (isDigit(peek())) {
      number = number * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
      if (number > limit) return failed(FormatSyntax::numberTooLarge);
      ++at_;
    }
    return true;
  }

  constexpr bool addItem(const FormatItem& item) {
    if (result_.description.itemCount == MAX_FORMAT_ITEMS)
      return failed(FormatSyntax::tooManyItems);
    result_.description.items[result_.description.itemCount++] = item;
    return true;
  }

  // The items of a list up to its closing parenthesis, which is left
  // unread. depth is 0 for the outer parentheses.
  constexpr bool parseList(std::size_t depth) {
    bool first = true;
    bool commaPending = false;
    bool previousEndsRecord = false;  // the previous item was / or the hold item
    while (true) {
      char c = peek();
      if (c == '\0') return failed(FormatSyntax::unbalancedParentheses);
      if (c == ')') {
        if (commaPending) return failed(FormatSyntax::misplacedComma);
        if (first && depth > 0) return failed(FormatSyntax::emptyGroup);
        return true;
      }
      if (c == ',') {
        if (first || commaPending) return failed(FormatSyntax::misplacedComma);
        commaPending = true;
        ++at_;
        continue;
      }
      std::size_t start = at_;
      bool endsRecord = false;
      if (!parseItem(depth, endsRecord)) return false;
      if (!first && !commaPending && !previousEndsRecord && !endsRecord) {
        at_ = start;
        return failed(FormatSyntax::missingComma);
      }
      first = false;
      commaPending = false;
      previousEndsRecord = endsRecord;
    }
  }

  constexpr bool parseItem(std::size_t depth, bool& endsRecord) {
    bool hasCount = isDigit(peek());
    std::uint64_t count = 1;
    if (hasCount) {
      if (!readNumber(COUNT_LIMIT, count)) return false;
      if (count == 0) return failed(FormatSyntax::zeroCount);
    }
    FormatItem item;
    item.count = static_cast<std::uint32_t>(count);
    char c = peek();
    switch (c) {
      case '(':
        return parseGroup(depth, item);
      case '/':
        ++at_;
        endsRecord = true;
        item.kind = FormatItemKind::recordEnd;
        return addItem(item);
      case '\\':
        if (hasCount) return failed(FormatSyntax::repeatNotAllowed);
        ++at_;
        endsRecord = true;
        item.kind = FormatItemKind::hold;
        return addItem(item);
      case 'X':
        if (!hasCount) return failed(FormatSyntax::missingCount);
        ++at_;
        item.kind = FormatItemKind::skip;
        return addItem(item);
      case '\'':
      case '"':
        if (hasCount) return failed(FormatSyntax::repeatNotAllowed);
        return parseLiteral(c);
      case 'I':
        item.kind = FormatItemKind::integerField;
        return parseField(item);
      case 'F':
        item.kind = FormatItemKind::fixedField;
        return parseField(item);
      case 'D':
        item.kind = FormatItemKind::exponentField;
        return parseField(item);
      case 'A':
        item.kind = FormatItemKind::characterField;
        return parseCharacterField(item);
      case '\0':
        return failed(FormatSyntax::unbalancedParentheses);
      default:
        return failed(FormatSyntax::unknownDescriptor);
    }
  }

  constexpr bool parseGroup(std::size_t depth, FormatItem item) {
    if (depth + 1 > MAX_GROUP_DEPTH) return failed(FormatSyntax::groupsTooDeep);
    ++at_;
    FormatDescription& description = result_.description;
    auto startIndex = description.itemCount;
    item.kind = FormatItemKind::groupStart;
    if (!addItem(item)) return false;
    if (!parseList(depth + 1)) return false;
    ++at_;  // the closing parenthesis
    FormatItem end;
    end.kind = FormatItemKind::groupEnd;
    end.partner = startIndex;
    if (!addItem(end)) return false;
    description.items[startIndex].partner = static_cast<std::uint16_t>(description.itemCount - 1);
    if (depth == 0) description.reversionIndex = startIndex;
    return true;
  }

  constexpr bool parseField(FormatItem& item) {
    ++at_;  // the letter
    if (!isDigit(peek())) return failed(FormatSyntax::missingWidth);
    std::uint64_t width = 0;
    if (!readNumber(SMALL_LIMIT, width)) return false;
    if (width == 0) return failed(FormatSyntax::zeroWidth);
    std::uint64_t digits = item.kind == FormatItemKind::integerField ? 1 : 0;
    if (peek() == '.') {
      ++at_;
      if (!isDigit(peek())) return failed(FormatSyntax::missingDigits);
      if (!readNumber(SMALL_LIMIT, digits)) return false;
      if (item.kind == FormatItemKind::integerField && digits > width) {
        return failed(FormatSyntax::minimumOverWidth);
      }
    } else if (item.kind != FormatItemKind::integerField) {
      return failed(FormatSyntax::missingDigits);
    }
    item.width = static_cast<std::uint8_t>(width);
    item.digits = static_cast<std::uint8_t>(digits);
    return addItem(item);
  }

  // A or Aw: the width is optional, and there are no digits.
  constexpr bool parseCharacterField(FormatItem& item) {
    ++at_;  // the letter
    if (isDigit(peek())) {
      std::uint64_t width = 0;
      if (!readNumber(SMALL_LIMIT, width)) return false;
      if (width == 0) return failed(FormatSyntax::zeroWidth);
      item.width = static_cast<std::uint8_t>(width);
    }
    return addItem(item);
  }

  constexpr bool parseLiteral(char delimiter) {
    ++at_;  // the opening delimiter
    FormatDescription& description = result_.description;
    FormatItem item;
    item.kind = FormatItemKind::literal;
    item.textStart = description.textLength;
    while (true) {
      if (atEnd()) return failed(FormatSyntax::unterminatedLiteral);
      char c = text_[at_++];
      if (c == delimiter) {
        if (atEnd() || text_[at_] != delimiter) break;
        ++at_;  // a doubled delimiter stands for one
      }
      if (description.textLength == MAX_FORMAT_TEXT) return failed(FormatSyntax::tooMuchText);
      description.text[description.textLength++] = c;
    }
    item.textLength = static_cast<std::uint16_t>(description.textLength - item.textStart);
    return addItem(item);
  }

  std::string_view text_;
  std::size_t at_ = 0;
  FormatParse result_{};
};

}  // namespace detail

// Reads a format text; on a fault, syntax and offset tell what and where.
constexpr FormatParse tryParseFormat(std::string_view text) {
  return detail::FormatParser(text).run();
}

// Reads a format text while compiling; a malformed one stops the build at
// the throw that names its fault.
consteval FormatDescription parseFormat(std::string_view text) {
  FormatParse parse = tryParseFormat(text);
  switch (parse.syntax) {
    case FormatSyntax::ok:
      return parse.description;
    case FormatSyntax::missingOpeningParenthesis:
      throw "format: does not begin with (";
    case FormatSyntax::unbalancedParentheses:
      throw "format: unbalanced parentheses";
    case FormatSyntax::textAfterFormat:
      throw "format: text after the closing parenthesis";
    case FormatSyntax::unknownDescriptor:
      throw "format: unknown edit descriptor";
    case FormatSyntax::missingCount:
      throw "format: X needs its count, as in 1X";
    case FormatSyntax::missingWidth:
      throw "format: field without width";
    case FormatSyntax::missingDigits:
      throw "format: F and D need .d";
    case FormatSyntax::zeroCount:
      throw "format: count of 0";
    case FormatSyntax::zeroWidth:
      throw "format: field width 0";
    case FormatSyntax::numberTooLarge:
      throw "format: number too large";
    case FormatSyntax::minimumOverWidth:
      throw "format: Iw.m with m greater than w";
    case FormatSyntax::repeatNotAllowed:
      throw "format: repeat count not allowed here";
    case FormatSyntax::unterminatedLiteral:
      throw "format: unterminated literal text";
    case FormatSyntax::missingComma:
      throw "format: missing comma between items";
    case FormatSyntax::misplacedComma:
      throw "format: misplaced comma";
    case FormatSyntax::emptyGroup:
      throw "format: empty group";
    case FormatSyntax::tooManyItems:
      throw "format: more items than MAX_FORMAT_ITEMS";
    case FormatSyntax::tooMuchText:
      throw "format: more literal text than MAX_FORMAT_TEXT";
    case FormatSyntax::groupsTooDeep:
      throw "format: groups nested deeper than MAX_GROUP_DEPTH";
  }
  throw "format: unknown fault";
}

// The kind of value a field takes.
constexpr bool takesValue(FormatItemKind kind) {
  return kind == FormatItemKind::integerField || kind == FormatItemKind::fixedField ||
         kind == FormatItemKind::exponentField || kind == FormatItemKind::characterField;
}

constexpr ValueKind valueKindOf(FormatItemKind field) {
  switch (field) {
    case FormatItemKind::integerField:
      return ValueKind::integer;
    case FormatItemKind::characterField:
      return ValueKind::character;
    default:
      return ValueKind::real;
  }
}

// Whether values of these kinds, in this order, each meet a field of their
// own kind, and none is left without a field: the write walks the format
// the same way (groups repeated, and from the reversion point again when
// the values outlast the format), so a format whose values pass this check
// can fail neither with "IO-10" nor with "FM-19".
constexpr bool valuesSuit(const FormatDescription& format, std::span<const ValueKind> kinds) {
  std::array<std::uint32_t, MAX_GROUP_DEPTH> remaining{};
  std::size_t depth = 0;
  std::size_t next = 0;
  bool fieldReached = false;  // since the start or the last reversion
  std::size_t index = 0;
  while (next < kinds.size()) {
    if (index == format.itemCount) {
      if (!fieldReached) return false;
      fieldReached = false;
      index = format.reversionIndex;
      continue;
    }
    const FormatItem& item = format.items[index];
    if (takesValue(item.kind)) {
      fieldReached = true;
      for (std::uint32_t i = 0; i < item.count && next < kinds.size(); ++i) {
        if (kinds[next++] != valueKindOf(item.kind)) return false;
      }
    } else if (item.kind == FormatItemKind::groupStart) {
      bool holdsField = false;
      for (std::size_t inner = index + 1; inner < item.partner; ++inner) {
        holdsField = holdsField || takesValue(format.items[inner].kind);
      }
      if (!holdsField) {  // repeating it consumes no value
        index = item.partner + 1u;
        continue;
      }
      remaining[depth++] = item.count;
    } else if (item.kind == FormatItemKind::groupEnd) {
      if (--remaining[depth - 1] > 0) {
        index = item.partner + 1u;
        continue;
      }
      --depth;
    }
    ++index;
  }
  return true;
}

template <class Value>
constexpr ValueKind valueKindOf() {
  if constexpr (std::is_same_v<Value, std::int32_t>) {
    return ValueKind::integer;
  } else if constexpr (std::is_same_v<Value, double>) {
    return ValueKind::real;
  } else {
    static_assert(std::is_convertible_v<const Value&, std::string_view>,
                  "a value is an std::int32_t, a double or characters");
    return ValueKind::character;
  }
}

// One formatted write: walks the format over the values and hands each
// finished record to the destination. The records are built in the
// destination's record buffer. Raises RuntimeError "IO-27" when a literal or
// field would pass the end of that buffer, "IO-10" when a value's kind does
// not suit its field, "FM-19" when values are left over and the format has
// no field to take them.
void writeFormatted(RecordDestination& destination, const FormatDescription& format,
                    std::span<const OutputValue> values);

inline void writeFormatted(RecordDestination& destination, const FormatDescription& format,
                           std::initializer_list<OutputValue> values) {
  writeFormatted(destination, format, std::span<const OutputValue>(values.begin(), values.size()));
}

// The write with a format fixed when the program is built: a value whose
// kind does not suit its field, or a value left without one, stops the
// build. For example writeFormatted<ATOM_LINE>(connection, x, y, z, neq).
template <const FormatDescription& Format, class... Values>
void writeFormatted(RecordDestination& destination, const Values&... values) {
  constexpr ValueKind kinds[] = {valueKindOf<Values>()..., ValueKind::integer};
  static_assert(valuesSuit(Format, std::span<const ValueKind>(kinds, sizeof...(Values))),
                "each value meets a field of its kind: I an integer, F or D a double, "
                "A characters");
  writeFormatted(destination, Format, {OutputValue(values)...});
}

}  // namespace recio
