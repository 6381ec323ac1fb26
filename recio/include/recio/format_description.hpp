// What a parsed format is: its items, its literal text and its limits,
// and why a format text may be refused. Formats are made by parseFormat
// (recio/format.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace recio {

enum class ValueKind : std::uint8_t { integer, real, character };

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

}  // namespace recio
