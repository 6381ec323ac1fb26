// A model of the formatted write, written from the rules of the walk: a
// format as a tree of items, its text in edit-descriptor notation, the
// description the library should make of that text, and the records a
// write hands on. The model renders fields with the library's renderers,
// which fuzz_fields checks on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "recio/format.hpp"

namespace fuzz {

struct FormatNode {
  recio::FormatItemKind kind = recio::FormatItemKind::hold;  // groupStart stands for a group
  std::uint32_t count = 1;                                   // repeat r, or n of nX
  unsigned width = 0;                                        // 0 for a plain A: the value's length
  unsigned digits = 0;
  bool plainInteger = false;         // written Iw (which is Iw.1)
  bool doubleQuotes = false;         // literal written in "" rather than ''
  std::string text;                  // a literal's characters
  std::vector<FormatNode> children;  // a group's items
};

using FormatTree = std::vector<FormatNode>;

// The format in edit-descriptor notation, items separated by commas.
std::string formatText(const FormatTree& tree);

// The description the header documents for this tree: items in written
// order, a group as groupStart and groupEnd around its items.
recio::FormatDescription describeFormat(const FormatTree& tree);

// The tree of a well-formed description.
FormatTree treeOfDescription(const recio::FormatDescription& description);

// A format tree drawn from fuzz bytes, within the limits of a description
// (items, text, depth); counts of groups and record ends are kept small.
FormatTree generateFormat(ByteSource& source);

// Items visited by a walk over `valueCount` values, roughly; used to skip
// formats whose walk would take too long to be worth fuzzing.
double walkCost(const FormatTree& tree, std::size_t valueCount);

struct ModelRecord {
  std::string characters;
  bool held = false;
  friend bool operator==(const ModelRecord&, const ModelRecord&) = default;
};

struct ModelWrite {
  std::vector<ModelRecord> records;          // handed on, in order
  std::string identifier;                    // the error raised, or empty
  std::vector<recio::ValueKind> kindWanted;  // for each value taken: the kind its field wants
};

// The write of values through the tree into records of at most
// recordLimit characters. With anyKind every value suits every field and
// nothing is rendered (to learn which kinds the fields want).
ModelWrite modelWrite(const FormatTree& tree, const std::vector<recio::OutputValue>& values,
                      std::size_t recordLimit, bool anyKind);

}  // namespace fuzz
