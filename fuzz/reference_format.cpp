/*
 * The reference model for formatted writes. It draws random format trees from bytes, spells a tree
 * as format text, flattens it into a description with paired group start and end items and
 * rebuilds a tree from a description, and walks a tree over a value list. The walk predicts the
 * records a write hands on, each cut to the furthest column written, and any error raised. With
 * anyKind set, modelWrite checks and renders no values and only records which kind each field
 * wants. walkCost estimates the work of a walk so that callers can skip costly ones.
 */
#include "reference_format.hpp"

#include <algorithm>
#include <string_view>

#include "recio/fields.hpp"

namespace fuzz {
namespace {

using recio::FormatItemKind;

// The four kinds that consume a value. listCost caps their repetitions by the value count.
bool isField(FormatItemKind kind) {
  return kind == FormatItemKind::integerField || kind == FormatItemKind::fixedField ||
         kind == FormatItemKind::exponentField || kind == FormatItemKind::characterField;
}

// Items are joined by commas without outer parentheses. A count of 1 is left out for record ends,
// fields and groups, but a skip always spells its count, as in 1X. The chosen delimiter is doubled
// inside the text, so it's in single quotes becomes 'it''s'.
void appendText(std::string& out, const FormatTree& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    const FormatNode& node = list[i];
    const std::string count = std::to_string(node.count);
    switch (node.kind) {
      case FormatItemKind::literal: {
        const char delimiter = node.doubleQuotes ? '"' : '\'';
        out += delimiter;
        for (char c : node.text) {
          out += c;
          if (c == delimiter) out += c;
        }
        out += delimiter;
        break;
      }
      case FormatItemKind::skip:
        out += count + "X";
        break;
      case FormatItemKind::recordEnd:
        out += (node.count == 1 ? "" : count) + "/";
        break;
      case FormatItemKind::hold:
        out += '\\';
        break;
      case FormatItemKind::integerField:
        out += (node.count == 1 ? "" : count) + "I" + std::to_string(node.width);
        // A plain integer field spells I5; otherwise the digits follow a point, as in I5.2.
        if (!node.plainInteger) out += "." + std::to_string(node.digits);
        break;
      case FormatItemKind::fixedField:
      case FormatItemKind::exponentField:
        out += (node.count == 1 ? "" : count);
        out += node.kind == FormatItemKind::fixedField ? "F" : "D";
        out += std::to_string(node.width) + "." + std::to_string(node.digits);
        break;
      case FormatItemKind::characterField:
        out += (node.count == 1 ? "" : count) + "A";
        // Width 0 spells a bare A, which the walk takes as the value's own length.
        if (node.width != 0) out += std::to_string(node.width);
        break;
      case FormatItemKind::groupStart:
        out += (node.count == 1 ? "" : count) + "(";
        appendText(out, node.children);
        out += ')';
        break;
      case FormatItemKind::groupEnd:
        fail("formatText: a group end in the tree");
    }
  }
}

// Appends each literal's characters to the shared text buffer. A group becomes a start item, its
// children and an end item whose partner indices point at each other. It fails rather than
// overflow the fixed arrays.
void appendItems(recio::FormatDescription& d, const FormatTree& list, bool topLevel) {
  for (const FormatNode& node : list) {
    if (d.itemCount >= recio::MAX_FORMAT_ITEMS) fail("describeFormat: too many items");
    recio::FormatItem item;
    item.kind = node.kind;
    switch (node.kind) {
      case FormatItemKind::literal:
        item.textStart = d.textLength;
        item.textLength = static_cast<std::uint16_t>(node.text.size());
        for (char c : node.text) {
          if (d.textLength >= recio::MAX_FORMAT_TEXT) fail("describeFormat: too much text");
          d.text[d.textLength++] = c;
        }
        break;
      case FormatItemKind::skip:
      case FormatItemKind::recordEnd:
        item.count = node.count;
        break;
      case FormatItemKind::hold:
        break;
      case FormatItemKind::integerField:
      case FormatItemKind::fixedField:
      case FormatItemKind::exponentField:
        item.count = node.count;
        item.width = static_cast<std::uint8_t>(node.width);
        // A plain integer field is described with digits 1, the same as I5.1.
        item.digits = static_cast<std::uint8_t>(node.plainInteger ? 1 : node.digits);
        break;
      case FormatItemKind::characterField:
        item.count = node.count;
        item.width = static_cast<std::uint8_t>(node.width);
        break;
      case FormatItemKind::groupStart: {
        const auto start = d.itemCount;
        item.count = node.count;
        d.items[d.itemCount++] = item;
        appendItems(d, node.children, false);
        if (d.itemCount >= recio::MAX_FORMAT_ITEMS) fail("describeFormat: too many items");
        recio::FormatItem end;
        end.kind = FormatItemKind::groupEnd;
        end.partner = start;
        d.items[start].partner = d.itemCount;
        d.items[d.itemCount++] = end;
        // Each top-level group overwrites the index, so the last one wins, as in modelWrite.
        if (topLevel) d.reversionIndex = start;
        // Both items are already stored, so the common store below is skipped.
        continue;
      }
      case FormatItemKind::groupEnd:
        fail("describeFormat: a group end in the tree");
    }
    d.items[d.itemCount++] = item;
  }
}

// Rebuilds the items in [first, last). A group's children are the items strictly between its start
// and its partner, and the loop then jumps past the partner.
FormatTree treeOfRange(const recio::FormatDescription& d, std::size_t first, std::size_t last) {
  FormatTree list;
  for (std::size_t i = first; i < last; ++i) {
    const recio::FormatItem& item = d.items[i];
    FormatNode node;
    node.kind = item.kind;
    node.count = item.count;
    switch (item.kind) {
      case FormatItemKind::literal:
        if (item.textStart + item.textLength > d.textLength)
          fail("description: literal past its text");
        node.text.assign(d.text.data() + item.textStart, item.textLength);
        // Chooses double quotes whenever the text holds an apostrophe; appendText doubles
        // whichever delimiter is chosen.
        node.doubleQuotes = node.text.find('\'') != std::string::npos;
        break;
      case FormatItemKind::integerField:
      case FormatItemKind::fixedField:
      case FormatItemKind::exponentField:
        node.width = item.width;
        node.digits = item.digits;
        break;
      case FormatItemKind::characterField:
        node.width = item.width;
        break;
      case FormatItemKind::groupStart:
        // The partner must lie after the start and inside the range, be an end, and point back.
        if (item.partner <= i || item.partner >= last ||
            d.items[item.partner].kind != FormatItemKind::groupEnd ||
            d.items[item.partner].partner != i) {
          fail("description: group without its end");
        }
        node.children = treeOfRange(d, i + 1, item.partner);
        i = item.partner;
        break;
      case FormatItemKind::groupEnd:
        fail("description: group end without its start");
      // Skips, record ends and holds need only the count copied above.
      default:
        break;
    }
    list.push_back(std::move(node));
  }
  return list;
}

// ---------------------------------------------------------------------------
// Generation.

struct Budget {
  // Shared through the whole recursion, so the limits hold for the tree as a whole.
  int items = 0;  // description items used (a group takes two)
  int text = 0;   // literal characters used
};

// Mostly 1-4. Bytes 200-249 give 201-250, and bytes 250-255 give 4294967295 down to 4294967290,
// the largest 32-bit counts.
std::uint32_t drawCount(ByteSource& source) {
  const std::uint8_t b = takeByte(source);
  if (b < 200) return 1 + b % 4;
  if (b < 250) return 1 + b;
  return 4294967295u - (b - 250u);
}

// Bytes below 160 give 1-24. Bytes 160-254 give 161-255, and byte 255 gives 1.
unsigned drawWidth(ByteSource& source) {
  const std::uint8_t b = takeByte(source);
  return b < 160 ? 1 + b % 24 : 1 + b % 255;
}

// Bytes below 160 give 0-13; other bytes stand as themselves, 160-255.
unsigned drawDigits(ByteSource& source) {
  const std::uint8_t b = takeByte(source);
  return b < 160 ? b % 14 : b;
}

FormatNode drawNode(ByteSource& source, int depth, Budget& budget);

// Draws 0-5 items, or at least one when mayBeEmpty is false, as for a group's children. It stops
// once the item budget is full.
void drawList(ByteSource& source, FormatTree& list, int depth, Budget& budget, bool mayBeEmpty) {
  int wanted = takeByte(source) % 6;
  if (!mayBeEmpty && wanted == 0) wanted = 1;
  for (int i = 0; i < wanted && budget.items < static_cast<int>(recio::MAX_FORMAT_ITEMS); ++i) {
    list.push_back(drawNode(source, depth, budget));
  }
}

FormatNode drawNode(ByteSource& source, int depth, Budget& budget) {
  FormatNode node;
  // Choice 7 reaches the default case, a group. A group needs room for three items (start, end and
  // one child); without it the choice becomes a skip.
  int choice = takeByte(source) % 9;
  const bool roomForGroup = depth < static_cast<int>(recio::MAX_GROUP_DEPTH) &&
                            budget.items + 3 <= static_cast<int>(recio::MAX_FORMAT_ITEMS);
  if (choice == 7 && !roomForGroup) choice = 1;
  ++budget.items;
  switch (choice) {
    case 0: {
      node.kind = FormatItemKind::literal;
      node.doubleQuotes = (takeByte(source) & 1) != 0;
      // A length of 0-8 characters, clipped to the text budget left.
      const int length = std::min<int>(takeByte(source) % 9,
                                       static_cast<int>(recio::MAX_FORMAT_TEXT) - budget.text);
      for (int i = 0; i < length; ++i) node.text += static_cast<char>(takeByte(source));
      budget.text += length;
      break;
    }
    case 1:
      node.kind = FormatItemKind::skip;
      node.count = drawCount(source);
      break;
    case 2:
      node.kind = FormatItemKind::recordEnd;
      node.count = 1 + takeByte(source) % 3;
      break;
    case 3:
      node.kind = FormatItemKind::hold;
      break;
    case 4:
      node.kind = FormatItemKind::integerField;
      node.count = drawCount(source);
      node.width = drawWidth(source);
      node.plainInteger = (takeByte(source) & 1) != 0;
      // For Iw.d, digits range from 0 to the width.
      node.digits = node.plainInteger ? 1 : takeByte(source) % (node.width + 1);
      break;
    case 5:
    case 6:
      node.kind = choice == 5 ? FormatItemKind::fixedField : FormatItemKind::exponentField;
      node.count = drawCount(source);
      node.width = drawWidth(source);
      node.digits = drawDigits(source);
      break;
    case 8:
      node.kind = FormatItemKind::characterField;
      node.count = drawCount(source);
      // Half of the character fields get width 0, the bare A.
      node.width = (takeByte(source) & 1) != 0 ? 0 : drawWidth(source);
      break;
    default:
      node.kind = FormatItemKind::groupStart;
      node.count = 1 + takeByte(source) % 3;
      ++budget.items;  // its end
      drawList(source, node.children, depth + 1, budget, false);
      break;
  }
  return node;
}

// ---------------------------------------------------------------------------
// The walk.

struct Finished {};
// Carries the identifier the model predicts. Finished signals that the values ran out at a field.
struct Raise {
  const char* identifier;
};

// The record is blank-padded to the limit. position is the current column, which a skip may push
// past the limit. length is the furthest column written, which is what handOn keeps. fieldReached
// tells whether the current pass reached a field.
struct Walk {
  const std::vector<recio::OutputValue>& values;
  std::size_t limit;
  bool anyKind;
  std::size_t next = 0;
  std::string record;
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  bool held = false;
  bool fieldReached = false;
  ModelWrite result;
};

void newRecord(Walk& walk) {
  walk.record.assign(walk.limit, ' ');
  walk.position = 0;
  walk.length = 0;
  walk.held = false;
}

void handOn(Walk& walk) {
  walk.result.records.push_back(
      {walk.record.substr(0, static_cast<std::size_t>(walk.length)), walk.held});
  newRecord(walk);
}

void walkList(Walk& walk, const FormatTree& list, std::size_t from);

void walkNode(Walk& walk, const FormatNode& node) {
  switch (node.kind) {
    case FormatItemKind::literal:
      // A literal that would pass the limit raises IO-27 before anything is written.
      if (walk.position + node.text.size() > walk.limit) throw Raise{"IO-27"};
      walk.record.replace(static_cast<std::size_t>(walk.position), node.text.size(), node.text);
      walk.position += node.text.size();
      walk.length = std::max(walk.length, walk.position);
      return;
    case FormatItemKind::skip:
      // A skip moves the column but not the length, so trailing skips don't lengthen a record. For
      // example, at column 3, 5X then 'ab' puts ab at columns 8-9 and makes the length 10.
      walk.position += node.count;
      return;
    case FormatItemKind::recordEnd:
      // Each slash hands on the current record, so 2/ hands it on followed by one empty record.
      for (std::uint32_t i = 0; i < node.count; ++i) handOn(walk);
      return;
    case FormatItemKind::hold:
      walk.held = true;
      return;
    case FormatItemKind::groupStart:
      for (std::uint32_t i = 0; i < node.count; ++i) walkList(walk, node.children, 0);
      return;
    default:
      break;
  }
  // A field, r times.
  walk.fieldReached = true;
  const recio::ValueKind wanted =
      node.kind == FormatItemKind::integerField     ? recio::ValueKind::integer
      : node.kind == FormatItemKind::characterField ? recio::ValueKind::character
                                                    : recio::ValueKind::real;
  for (std::uint32_t i = 0; i < node.count; ++i) {
    // Running out of values at a field ends the write normally, and the record in progress is
    // handed on.
    if (walk.next == walk.values.size()) throw Finished{};
    const recio::OutputValue& value = walk.values[walk.next];
    std::size_t width = node.width;
    // A bare A takes the value's length only when values are checked; with anyKind the width stays
    // 0.
    if (wanted == recio::ValueKind::character && width == 0 && !walk.anyKind &&
        value.kind == recio::ValueKind::character) {
      width = value.character.size();
    }
    // The limit is checked before the kind, so a field that doesn't fit raises IO-27 even for a
    // value of the wrong kind.
    if (walk.position + width > walk.limit) throw Raise{"IO-27"};
    if (!walk.anyKind && value.kind != wanted) throw Raise{"IO-10"};
    // With anyKind the probe values are neither checked nor rendered; only the column advances and
    // the wanted kind is recorded.
    if (!walk.anyKind) {
      std::string field(width, ' ');
      if (wanted == recio::ValueKind::integer) {
        recio::renderIntegerField(field.data(), value.integer, node.width, node.digits);
      } else if (wanted == recio::ValueKind::character) {
        // Right-justified when shorter, its first characters when longer.
        const std::string_view text = value.character;
        if (text.size() >= width) {
          field.assign(text.substr(0, width));
        } else {
          field.replace(width - text.size(), text.size(), text);
        }
      } else if (node.kind == FormatItemKind::fixedField) {
        recio::renderFixedField(field.data(), value.real, node.width, node.digits);
      } else {
        recio::renderExponentField(field.data(), value.real, node.width, node.digits);
      }
      walk.record.replace(static_cast<std::size_t>(walk.position), width, field);
    }
    walk.position += width;
    walk.length = std::max(walk.length, walk.position);
    walk.result.kindWanted.push_back(wanted);
    ++walk.next;
  }
}

// from lets a reversion restart partway through the top-level list; nested lists always start at
// 0.
void walkList(Walk& walk, const FormatTree& list, std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i) walkNode(walk, list[i]);
}

}  // namespace

std::string formatText(const FormatTree& tree) {
  std::string text = "(";
  appendText(text, tree);
  return text + ")";
}

recio::FormatDescription describeFormat(const FormatTree& tree) {
  recio::FormatDescription description;
  appendItems(description, tree, true);
  return description;
}

FormatTree treeOfDescription(const recio::FormatDescription& description) {
  if (description.itemCount > recio::MAX_FORMAT_ITEMS) fail("description: too many items");
  return treeOfRange(description, 0, description.itemCount);
}

FormatTree generateFormat(ByteSource& source) {
  Budget budget;
  FormatTree tree;
  drawList(source, tree, 0, budget, true);
  return tree;
}

namespace {

// Each field counts at most valueCount + 1 repetitions, since the walk stops once the values run
// out. A group multiplies one plus its children's cost by its count.
double listCost(const FormatTree& list, double valueCount) {
  double cost = 0;
  for (const FormatNode& node : list) {
    switch (node.kind) {
      case FormatItemKind::recordEnd:
        cost += node.count;
        break;
      case FormatItemKind::groupStart:
        cost += node.count * (1 + listCost(node.children, valueCount));
        break;
      default:
        cost += isField(node.kind) ? std::min<double>(node.count, valueCount + 1) : 1;
        break;
    }
  }
  return cost;
}

}  // namespace

double walkCost(const FormatTree& tree, std::size_t valueCount) {
  const auto values = static_cast<double>(valueCount);
  // For example, (I5) with 3 values has a list cost of 1, giving (1 + 1) * 5 = 10.
  return (1 + listCost(tree, values)) * (values + 2);
}

ModelWrite modelWrite(const FormatTree& tree, const std::vector<recio::OutputValue>& values,
                      std::size_t recordLimit, bool anyKind) {
  Walk walk{values, recordLimit, anyKind, 0, std::string(), 0, 0, false, false, ModelWrite()};
  // The reversion point: the last top-level group, else the first item.
  std::size_t reversion = 0;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].kind == FormatItemKind::groupStart) reversion = i;
  }
  newRecord(walk);
  try {
    std::size_t from = 0;
    for (;;) {
      // If values remain after a pass that reached no field, another pass could never consume one,
      // so FM-19 is raised. Otherwise the record is handed on and the walk resumes at the
      // reversion point.
      walkList(walk, tree, from);
      if (walk.next == walk.values.size()) break;
      if (!walk.fieldReached) throw Raise{"FM-19"};
      walk.fieldReached = false;
      handOn(walk);
      from = reversion;
    }
    // The values were used up exactly at the end of a pass, so the last record is handed on. With
    // no values and no fields, this single record is the whole output.
    handOn(walk);
  } catch (const Finished&) {
    handOn(walk);
  } catch (const Raise& raised) {
    // On a raise the record in progress is dropped; only the records handed on before it remain.
    walk.result.identifier = raised.identifier;
  }
  return walk.result;
}

}  // namespace fuzz
