#include "recio/errors.hpp"

#include <cstring>

namespace recio {
namespace {

struct CatalogueEntry {
  const char* identifier;
  const char* message;
};

constexpr CatalogueEntry ERROR_CATALOGUE[] = {
    {"IO-07", "bad character in input field"},
    {"IO-09", "system file error - %s1"},
    {"IO-10", "format specification does not match data type"},
    {"IO-11", "input item does not match the data type of list variable"},
    {"IO-27", "formatted record or format edit descriptor is too large for record size"},
    {"IO-30", "i/o operation not consistent with file attributes"},
    {"IO-37", "integer overflow converting character data to integer"},
    {"IO-38", "range exceeded converting character data to floating-point"},
    {"KO-05", "program interrupted from keyboard"},
    {"MO-02", "out of memory"},
    {"FM-19", "FORMAT missing repeatable edit descriptor"},
};

constexpr char PLACEHOLDER[] = "%s1";

// Copies text into out[0..capacity-1) from position at; returns the new position.
std::size_t append(char* out, std::size_t capacity, std::size_t at, const char* text,
                   std::size_t length) noexcept {
  if (at + 1 >= capacity) return at;
  std::size_t room = capacity - 1 - at;
  if (length > room) length = room;
  std::memcpy(out + at, text, length);
  return at + length;
}

void copyBounded(char* out, std::size_t capacity, const char* text) noexcept {
  std::size_t length = std::strlen(text);
  if (length >= capacity) length = capacity - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

RuntimeError::RuntimeError(const char* identifier, const char* detail) noexcept {
  copyBounded(identifier_, sizeof identifier_, identifier);
  copyBounded(detail_, sizeof detail_, detail);
}

std::string RuntimeError::identifier() const { return identifier_; }
std::string RuntimeError::detail() const { return detail_; }
const char* RuntimeError::what() const noexcept { return identifier_; }

std::size_t RuntimeError::composeReport(char* out, std::size_t capacity) const noexcept {
  if (capacity == 0) return 0;
  std::size_t at = 0;
  at = append(out, capacity, at, "*ERR* ", 6);
  at = append(out, capacity, at, identifier_, std::strlen(identifier_));
  at = append(out, capacity, at, " ", 1);
  const char* message = messageText(identifier_);
  if (const char* slot = std::strstr(message, PLACEHOLDER)) {
    at = append(out, capacity, at, message, static_cast<std::size_t>(slot - message));
    at = append(out, capacity, at, detail_, std::strlen(detail_));
    const char* rest = slot + sizeof PLACEHOLDER - 1;
    at = append(out, capacity, at, rest, std::strlen(rest));
  } else {
    at = append(out, capacity, at, message, std::strlen(message));
  }
  out[at] = '\0';
  return at;
}

const char* messageText(const char* identifier) noexcept {
  for (const CatalogueEntry& entry : ERROR_CATALOGUE) {
    if (std::strcmp(entry.identifier, identifier) == 0) return entry.message;
  }
  return "";
}

}  // namespace recio
