// A record whose every place the format fixes: literal text, skips and I,
// F and D fields, one value for each field, and nothing that depends on
// the values or ends the record early (no group, record end, hold or A
// field). The write with a format fixed when the program is built
// (writeFormatted<FORMAT>) lays such a record out while compiling and, at
// run time, only copies its texts and renders its fields where they go:
// the same bytes the walk of the format gives, without the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "recio/fields.hpp"
#include "recio/format_description.hpp"
#include "recio/record.hpp"

namespace recio::detail {

struct FixedText {
  std::uint32_t at = 0;      // where it goes in the record
  std::uint32_t length = 0;  // characters
  std::uint32_t from = 0;    // in the format's text; BLANKS for the blanks a skip left
};
inline constexpr std::uint32_t BLANKS = UINT32_MAX;

struct FixedField {
  FormatItemKind kind = FormatItemKind::integerField;
  std::uint32_t at = 0;
  unsigned width = 0;
  unsigned digits = 0;
};

template <std::size_t FieldCount>
struct FixedLayout {
  bool fixed = false;        // the format has this layout for FieldCount values
  std::uint32_t length = 0;  // the record's characters
  std::size_t textCount = 0;
  // A literal, and the blanks a skip before it leaves, are two texts.
  FixedText texts[2 * MAX_FORMAT_ITEMS]{};
  FixedField fields[FieldCount == 0 ? 1 : FieldCount]{};
};

// The layout of a record of format with FieldCount values, as the walk of
// the format makes it; not fixed when it has none.
template <std::size_t FieldCount>
consteval FixedLayout<FieldCount> fixedLayout(const FormatDescription& format) {
  FixedLayout<FieldCount> layout;
  std::uint32_t position = 0;  // as in the walk: a skip moves it, a text follows it
  std::uint32_t length = 0;
  std::size_t fields = 0;
  auto place = [&](std::uint32_t size) {
    if (position > length) layout.texts[layout.textCount++] = {length, position - length, BLANKS};
    std::uint32_t at = position;
    position += size;
    length = position;
    return at;
  };
  for (std::size_t i = 0; i < format.itemCount; ++i) {
    const FormatItem& item = format.items[i];
    switch (item.kind) {
      case FormatItemKind::literal: {
        std::uint32_t at = place(item.textLength);
        layout.texts[layout.textCount++] = {at, item.textLength, item.textStart};
        break;
      }
      case FormatItemKind::skip:
        if (item.count > RECORD_LIMIT) return FixedLayout<FieldCount>();
        position += item.count;
        break;
      case FormatItemKind::integerField:
      case FormatItemKind::fixedField:
      case FormatItemKind::exponentField:
        for (std::uint32_t n = 0; n < item.count; ++n) {
          if (fields == FieldCount) return FixedLayout<FieldCount>();
          layout.fields[fields++] = {item.kind, place(item.width), item.width, item.digits};
        }
        break;
      default:
        return FixedLayout<FieldCount>();
    }
    if (position > RECORD_LIMIT) return FixedLayout<FieldCount>();
  }
  if (fields != FieldCount) return FixedLayout<FieldCount>();
  layout.fixed = true;
  layout.length = length;
  return layout;
}

template <const FormatDescription& Format, std::size_t FieldCount>
inline constexpr FixedLayout<FieldCount> FIXED_LAYOUT = fixedLayout<FieldCount>(Format);

template <FixedField Field, class Value>
void renderFixedLayoutField(char* record, const Value& value) {
  if constexpr (Field.kind == FormatItemKind::integerField) {
    renderIntegerField(record + Field.at, static_cast<std::int32_t>(value), Field.width,
                       Field.digits);
  } else if constexpr (Field.kind == FormatItemKind::fixedField) {
    renderFixedField(record + Field.at, static_cast<double>(value), Field.width, Field.digits);
  } else {
    renderExponentField(record + Field.at, static_cast<double>(value), Field.width, Field.digits);
  }
}

// Writes the record of the fixed layout into record, which holds at least
// its length, and returns its length.
template <const FormatDescription& Format, std::size_t... T, std::size_t... F, class... Values>
std::size_t writeFixedLayout(char* record, std::index_sequence<T...>, std::index_sequence<F...>,
                             const Values&... values) {
  constexpr const FixedLayout<sizeof...(Values)>& layout = FIXED_LAYOUT<Format, sizeof...(Values)>;
  [[maybe_unused]] auto writeText = [record](const FixedText& text) {
    if (text.from == BLANKS) {
      std::memset(record + text.at, ' ', text.length);
    } else {
      std::memcpy(record + text.at, Format.text.data() + text.from, text.length);
    }
  };
  (writeText(layout.texts[T]), ...);
  (renderFixedLayoutField<layout.fields[F]>(record, values), ...);
  return layout.length;
}

}  // namespace recio::detail
