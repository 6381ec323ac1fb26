// Failures of the record I/O: the RuntimeError condition and its catalogue.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace recio {

// Raised by the record I/O for every failure. Carries its identifier
// ("IO-07") and, for "IO-09", the detail that fills the message's "%s1".
// Holds its texts in fixed storage, so raising never allocates.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(const char* identifier, const char* detail = "") noexcept;

  std::string identifier() const;              // "IO-07"
  std::string detail() const;                  // "" when there is none
  const char* what() const noexcept override;  // the identifier

  // The report line without its line end, for example
  // "*ERR* IO-09 system file error - end of file". Returns its length;
  // the text is cut to capacity - 1 characters and always ends with a zero.
  std::size_t composeReport(char* out, std::size_t capacity) const noexcept;

 private:
  char identifier_[8];
  char detail_[64];
};

// The catalogue's message text for an identifier; "" for an unknown one.
const char* messageText(const char* identifier) noexcept;

}  // namespace recio
