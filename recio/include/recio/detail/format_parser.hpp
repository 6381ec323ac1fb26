// The machinery behind recio/format.hpp, evaluated while the program is
// compiled: the parser of the edit-descriptor notation and the walk that
// matches a write's value kinds with a format's fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "recio/format_description.hpp"

namespace recio {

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

}  // namespace recio
