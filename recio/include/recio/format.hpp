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

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "recio/detail/fixed_layout.hpp"
#include "recio/detail/format_parser.hpp"
#include "recio/format_description.hpp"

namespace recio {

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
// A record whose places the format fixes (literal text, skips and I, F, D
// fields, one value each) is laid out while compiling and written without
// the walk (detail/fixed_layout.hpp); any other goes through the walk.
template <const FormatDescription& Format, class... Values>
void writeFormatted(RecordDestination& destination, const Values&... values) {
  constexpr ValueKind kinds[] = {valueKindOf<Values>()..., ValueKind::integer};
  static_assert(valuesSuit(Format, std::span<const ValueKind>(kinds, sizeof...(Values))),
                "each value meets a field of its kind: I an integer, F or D a double, "
                "A characters");
  constexpr const auto& layout = detail::FIXED_LAYOUT<Format, sizeof...(Values)>;
  if constexpr (layout.fixed) {
    std::span<char> record = destination.recordBuffer();
    if (record.size() >= layout.length) {  // else the walk raises "IO-27"
      std::size_t length = detail::writeFixedLayout<Format>(
          record.data(), std::make_index_sequence<layout.textCount>(),
          std::make_index_sequence<sizeof...(Values)>(), values...);
      destination.writeRecord(record.data(), length, false);
      return;
    }
  }
  writeFormatted(destination, Format, {OutputValue(values)...});
}

}  // namespace recio
