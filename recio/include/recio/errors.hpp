// Failures of the record I/O: the identifiers, their catalogue, and the
// RuntimeError condition that carries one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>

namespace recio {

// Every failure the library raises, named as its report prints it.
enum class ErrorId : std::uint8_t {
  IO_07,  // a typed answer is not a well-formed number of the required kind
  IO_09,  // standard input ends or fails; a file or the console cannot be used
  IO_10,  // a value's kind does not suit its field
  IO_11,  // a typed answer is a logical, character or complex constant
  IO_27,  // a literal or field would pass the end of the record
  IO_30,  // the first write to a file that was read-only when connected
  IO_37,  // a typed integer outside the 32-bit range
  IO_38,  // a typed real beyond the double range, or below its normal range
  KO_05,  // a keyboard interrupt during an input/output operation
  MO_02,  // no memory for a connection, a file name or a record buffer
  FM_19,  // values left over for a format that holds no field
};

struct CatalogueEntry {
  ErrorId id;
  const char* identifier;  // class, hyphen, two digits: "IO-07"
  const char* message;     // "%s1" stands for the detail
};

// In the order of ErrorId.
inline constexpr CatalogueEntry ERROR_CATALOGUE[] = {
    {ErrorId::IO_07, "IO-07", "bad character in input field"},
    {ErrorId::IO_09, "IO-09", "system file error - %s1"},
    {ErrorId::IO_10, "IO-10", "format specification does not match data type"},
    {ErrorId::IO_11, "IO-11", "input item does not match the data type of list variable"},
    {ErrorId::IO_27, "IO-27",
     "formatted record or format edit descriptor is too large for record size"},
    {ErrorId::IO_30, "IO-30", "i/o operation not consistent with file attributes"},
    {ErrorId::IO_37, "IO-37", "integer overflow converting character data to integer"},
    {ErrorId::IO_38, "IO-38", "range exceeded converting character data to floating-point"},
    {ErrorId::KO_05, "KO-05", "program interrupted from keyboard"},
    {ErrorId::MO_02, "MO-02", "out of memory"},
    {ErrorId::FM_19, "FM-19", "FORMAT missing repeatable edit descriptor"},
};

namespace detail {
constexpr bool catalogueIsComplete() {
  std::size_t index = 0;
  for (const CatalogueEntry& entry : ERROR_CATALOGUE) {
    const char* id = entry.identifier;
    bool layout = id[0] >= 'A' && id[0] <= 'Z' && id[1] >= 'A' && id[1] <= 'Z' && id[2] == '-' &&
                  id[3] >= '0' && id[3] <= '9' && id[4] >= '0' && id[4] <= '9' && id[5] == '\0';
    if (static_cast<std::size_t>(entry.id) != index++ || !layout) return false;
  }
  return index == static_cast<std::size_t>(ErrorId::FM_19) + 1;
}
}  // namespace detail
static_assert(detail::catalogueIsComplete(),
              "each identifier has its catalogue entry, in order, written as printed");

constexpr const CatalogueEntry& catalogueEntry(ErrorId id) {
  return ERROR_CATALOGUE[static_cast<std::size_t>(id)];
}

// Raised by the record I/O for every failure. Carries its identifier and,
// for "IO-09", the detail that fills the message's "%s1". Holds its texts
// in fixed storage, so raising never allocates.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(ErrorId id, const char* detail = "") noexcept;

  ErrorId id() const noexcept { return id_; }
  std::string identifier() const;              // "IO-07"
  std::string detail() const;                  // "" when there is none
  const char* what() const noexcept override;  // the identifier

  // The report line without its line end, for example
  // "*ERR* IO-09 system file error - end of file". Returns its length;
  // the text is cut to capacity - 1 characters and always ends with a zero.
  std::size_t composeReport(char* out, std::size_t capacity) const noexcept;

 private:
  ErrorId id_;
  char detail_[64];
};

// The one way the library raises a failure.
[[noreturn]] void raise(ErrorId id, const char* detail = "");

}  // namespace recio
