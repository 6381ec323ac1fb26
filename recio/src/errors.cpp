/*
 * Carries an error id and a bounded copy of its detail text in RuntimeError, which raise throws.
 * composeReport writes "*ERR* ", the catalogue identifier, a blank and the catalogue message into
 * the caller's buffer, putting the detail in place of the message's first "%s1". Each piece is cut
 * to fit within capacity - 1 characters, and the text ends with a terminator whenever capacity is
 * nonzero.
 */
#include "recio/errors.hpp"

#include <cstring>

namespace recio {
namespace {

constexpr char PLACEHOLDER[] = "%s1";

// Copies text into out[0..capacity-1) from position at; returns the new position.
std::size_t append(char* out, std::size_t capacity, std::size_t at, const char* text,
                   std::size_t length) noexcept {
  // Keeps the last byte for the terminator: with capacity 8 and at 5, a 4-byte text gets room 2
  // and the call returns 7.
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

RuntimeError::RuntimeError(ErrorId id, const char* detail) noexcept : id_(id) {
  copyBounded(detail_, sizeof detail_, detail);
}

std::string RuntimeError::identifier() const { return catalogueEntry(id_).identifier; }
std::string RuntimeError::detail() const { return detail_; }
const char* RuntimeError::what() const noexcept { return catalogueEntry(id_).identifier; }

std::size_t RuntimeError::composeReport(char* out, std::size_t capacity) const noexcept {
  // With no room at all, not even a terminator is written.
  if (capacity == 0) return 0;
  std::size_t at = 0;
  at = append(out, capacity, at, "*ERR* ", 6);
  const CatalogueEntry& entry = catalogueEntry(id_);
  at = append(out, capacity, at, entry.identifier, std::strlen(entry.identifier));
  at = append(out, capacity, at, " ", 1);
  const char* message = entry.message;
  if (const char* slot = std::strstr(message, PLACEHOLDER)) {
    at = append(out, capacity, at, message, static_cast<std::size_t>(slot - message));
    at = append(out, capacity, at, detail_, std::strlen(detail_));
    // Skips the three placeholder characters.
    const char* rest = slot + sizeof PLACEHOLDER - 1;
    at = append(out, capacity, at, rest, std::strlen(rest));
  } else {
    at = append(out, capacity, at, message, std::strlen(message));
  }
  // append never moves at past capacity - 1, so this byte lies inside the buffer.
  out[at] = '\0';
  return at;
}

void raise(ErrorId id, const char* detail) { throw RuntimeError(id, detail); }

}  // namespace recio
