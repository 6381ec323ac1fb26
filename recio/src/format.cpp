#include "recio/format.hpp"

#include <algorithm>
#include <cstring>

#include "recio/errors.hpp"
#include "recio/fields.hpp"

namespace recio {
namespace {

// The record under construction lives in the destination's buffer. Only
// characters [0, length) belong to the record; position never lies below
// length, because nothing moves it left. Blanks between texts are put in
// when the text after them is written, so a new record costs nothing.
struct WriteState {
  RecordDestination& destination;
  std::span<char> buffer;
  std::span<const OutputValue> values;
  std::size_t nextValue = 0;
  std::size_t position = 0;
  std::size_t length = 0;
  bool held = false;
};

void handOnRecord(WriteState& state) {
  state.destination.writeRecord(state.buffer.data(), state.length, state.held);
  state.position = 0;
  state.length = 0;
  state.held = false;
}

// Raises the record-length error when size characters at the position would
// pass the end of the record buffer.
void checkRoom(const WriteState& state, std::size_t size) {
  if (state.position > state.buffer.size() || size > state.buffer.size() - state.position) {
    raise(ErrorId::IO_27);
  }
}

// Where size characters of text go; the gap a skip left before them is
// blanked, the position moves past them and the length follows.
char* placeText(WriteState& state, std::size_t size) {
  char* record = state.buffer.data();
  if (state.position > state.length) {
    std::memset(record + state.length, ' ', state.position - state.length);
  }
  char* at = record + state.position;
  state.position += size;
  state.length = state.position;
  return at;
}

void skip(WriteState& state, std::uint32_t places) {
  // Past the end of the buffer the exact place no longer matters: the next
  // text fails anyway. Stopping one past it keeps the sum from wrapping, also
  // where std::size_t is no wider than the count (32-bit targets).
  const std::size_t pastEnd = state.buffer.size() + 1;
  state.position += std::min<std::size_t>(places, pastEnd - state.position);
}

void writeLiteral(WriteState& state, const FormatDescription& format, const FormatItem& item) {
  checkRoom(state, item.textLength);
  char* at = placeText(state, item.textLength);
  std::memcpy(at, format.text.data() + item.textStart, item.textLength);
}

// Aw: a shorter value right-justified after blanks, a longer one cut to
// its first w characters. A: the value as it is.
void renderCharacterField(char* out, std::string_view value, std::size_t width) {
  if (value.size() >= width) {
    std::memcpy(out, value.data(), width);
    return;
  }
  std::size_t blanks = width - value.size();
  std::memset(out, ' ', blanks);
  std::memcpy(out + blanks, value.data(), value.size());
}

// Renders one value into a field; false when no value is left.
bool writeField(WriteState& state, const FormatItem& item) {
  if (state.nextValue == state.values.size()) return false;
  const OutputValue& value = state.values[state.nextValue];
  std::size_t width = item.width;
  if (item.kind == FormatItemKind::characterField && width == 0 &&
      value.kind == ValueKind::character) {
    width = value.character.size();
  }
  checkRoom(state, width);
  if (value.kind != valueKindOf(item.kind)) raise(ErrorId::IO_10);
  char* at = placeText(state, width);
  switch (item.kind) {
    case FormatItemKind::integerField:
      renderIntegerField(at, value.integer, item.width, item.digits);
      break;
    case FormatItemKind::fixedField:
      renderFixedField(at, value.real, item.width, item.digits);
      break;
    case FormatItemKind::characterField:
      renderCharacterField(at, value.character, width);
      break;
    default:
      renderExponentField(at, value.real, item.width, item.digits);
      break;
  }
  ++state.nextValue;
  return true;
}

}  // namespace

void writeFormatted(RecordDestination& destination, const FormatDescription& format,
                    std::span<const OutputValue> values) {
  WriteState state{destination, destination.recordBuffer(), values};
  std::array<std::uint32_t, MAX_GROUP_DEPTH> remaining{};  // repetitions left per open group
  std::size_t depth = 0;
  bool fieldReached = false;  // since the start or the last reversion
  std::size_t index = 0;
  while (true) {
    if (index == format.itemCount) {
      if (state.nextValue == state.values.size()) break;
      if (!fieldReached) raise(ErrorId::FM_19);
      fieldReached = false;
      handOnRecord(state);
      index = format.reversionIndex;
      continue;
    }
    const FormatItem& item = format.items[index];
    switch (item.kind) {
      case FormatItemKind::literal:
        writeLiteral(state, format, item);
        break;
      case FormatItemKind::skip:
        skip(state, item.count);
        break;
      case FormatItemKind::recordEnd:
        for (std::uint32_t i = 0; i < item.count; ++i) handOnRecord(state);
        break;
      case FormatItemKind::hold:
        state.held = true;
        break;
      case FormatItemKind::integerField:
      case FormatItemKind::fixedField:
      case FormatItemKind::exponentField:
      case FormatItemKind::characterField:
        fieldReached = true;
        for (std::uint32_t i = 0; i < item.count; ++i) {
          if (!writeField(state, item)) {
            handOnRecord(state);
            return;
          }
        }
        break;
      case FormatItemKind::groupStart:
        remaining[depth++] = item.count;
        break;
      case FormatItemKind::groupEnd:
        if (--remaining[depth - 1] > 0) {
          index = item.partner + 1u;
          continue;
        }
        --depth;
        break;
    }
    ++index;
  }
  handOnRecord(state);
}

}  // namespace recio
