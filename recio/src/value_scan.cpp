#include "value_scan.hpp"

#include <algorithm>

#include "decimal_input.hpp"
#include "recio/errors.hpp"

namespace recio::detail {
namespace {

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

}  // namespace

// A repeat count is looked for only when the item does not read as a
// number: "r*" never does, since "*" neither continues a number nor ends
// its token. So the common read scans its item once, and a read with a
// repeat count takes the same steps in the same order as one that looked
// for the count first.

void ValueScan::readInteger(std::int32_t& variable) {
  if (locateNumber() == Found::nullValue) return;
  std::size_t itemStart = scanPosition_;
  const char* first;
  const char* last;
  numberToken(first, last);
  std::int32_t value;
  auto error = convertInteger(first, last, value);
  if (error != ConversionError::none) {
    std::size_t tokenEnd = scanPosition_;
    scanPosition_ = itemStart;
    if (!skipRepeatCount()) refuseConversion(error, ErrorId::IO_37, tokenEnd);
    if (locateNumberAfterRepeatCount() == Found::nullValue) return;
    numberToken(first, last);
    error = convertInteger(first, last, value);
    if (error != ConversionError::none) refuseConversion(error, ErrorId::IO_37, scanPosition_);
  }
  refuseCutItem(scanPosition_);
  variable = value;
}

void ValueScan::readReal(double& variable) {
  if (locateNumber() == Found::nullValue) return;
  if (!takeReal(variable)) readRealAfterRepeatCount(variable);
}

void ValueScan::readRealAfterRepeatCount(double& variable) {
  if (!skipRepeatCount()) raise(ErrorId::IO_07);
  if (locateNumberAfterRepeatCount() == Found::nullValue) return;
  if (!takeReal(variable)) raise(ErrorId::IO_07);
}

inline bool ValueScan::takeReal(double& variable) {
  // One pass finds both the form and the end of the token: the scan stops at
  // the first byte that cannot continue a real, and that byte has to end the
  // token. A token that goes on from there breaks the form, as it would if it
  // had been delimited first and scanned whole.
  const char* text = record_.text();
  const char* recordEnd = text + record_.length();
  const char* end;
  DecimalNumber number = scanDecimalPrefix(text + scanPosition_, recordEnd, end);
  if (number.error != ConversionError::none || (end != recordEnd && !endsNumberToken(*end))) {
    return false;
  }
  scanPosition_ = static_cast<std::size_t>(end - text);
  double value;
  auto error = decimalToDouble(number, value);
  if (error != ConversionError::none) refuseConversion(error, ErrorId::IO_38, scanPosition_);
  refuseCutItem(scanPosition_);
  variable = value;
  return true;
}

inline ValueScan::Found ValueScan::locateNumber() {
  record_.next();
  const char* text = record_.text();
  std::size_t length = record_.length();
  std::size_t p = 0;
  while (p < length && isBlank(text[p])) ++p;
  scanPosition_ = p;
  if (p == length) {
    skipToNextItem();
    text = record_.text();
    p = scanPosition_;
  }
  char c = text[p];
  if (isDigit(c) || c == '-' || c == '+') return Found::number;
  return classifyItem();
}

// After "r*": the end of the line is a null value, and so is what would be
// one without the count, or a blank.
ValueScan::Found ValueScan::locateNumberAfterRepeatCount() {
  refuseCutItem(scanPosition_);
  if (scanPosition_ == record_.length()) return Found::nullValue;
  return classifyItem();
}

// An item that starts with neither a digit nor a sign: a number that starts
// with ".", a null value, or an item that is refused.
ValueScan::Found ValueScan::classifyItem() {
  const char* text = record_.text();
  char c = text[scanPosition_];
  char following = text[scanPosition_ + 1];  // at the end, the byte that ends the record
  if (c == '.' && (following == 'T' || following == 't' || following == 'F' || following == 'f')) {
    raise(ErrorId::IO_11);  // a logical constant
  }
  if (isDigit(c) || c == '+' || c == '-' || c == '.') return Found::number;
  switch (c) {
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case '\'':
      raise(ErrorId::IO_11);  // a logical or character constant
    case '(':
      readComplexConstant();
      raise(ErrorId::IO_11);
    case ',':
    case ' ':  // only right after "r*"
    case '/':
      return Found::nullValue;
    default:
      raise(ErrorId::IO_07);
  }
}

// An optional sign and digits followed by "*" form a repeat count. A read
// fills one variable, so the count only has to be at least 1: a "*" alone,
// a zero or a negative count raises IO-07.
bool ValueScan::skipRepeatCount() {
  // The byte that ends the record is neither a sign, a digit nor "*".
  const char* text = record_.text();
  std::size_t p = scanPosition_;
  bool negative = text[p] == '-';
  p += static_cast<std::size_t>(negative | (text[p] == '+'));  // signs come in no set order
  std::size_t digits = p;
  while (isDigit(text[p])) ++p;
  if (text[p] != '*') return false;
  bool atLeastOne = std::any_of(text + digits, text + p, [](char c) { return c != '0'; });
  if (negative || !atLeastOne) raise(ErrorId::IO_07);
  scanPosition_ = p + 1;
  return true;
}

void ValueScan::skipBlanks() noexcept {
  const char* text = record_.text();
  std::size_t length = record_.length();
  while (scanPosition_ < length && isBlank(text[scanPosition_])) ++scanPosition_;
}

// Passes over the end of the record and over empty and blank lines, but
// never over a cut-off part of a line that held more than blanks.
void ValueScan::skipToNextItem() {
  while (scanPosition_ == record_.length()) {
    if (record_.cutHidesItem()) raise(ErrorId::IO_07);
    record_.next();
    scanPosition_ = 0;
    skipBlanks();
  }
}

// After "(": two real parts separated by a comma, then ")". The comma and
// the second part may be on following lines.
void ValueScan::readComplexConstant() {
  ++scanPosition_;
  skipBlanks();
  convertComplexPart();
  skipBlanks();
  skipToNextItem();
  if (record_.text()[scanPosition_] != ',') raise(ErrorId::IO_07);
  ++scanPosition_;
  skipBlanks();
  skipToNextItem();
  convertComplexPart();
  skipBlanks();
  if (record_.text()[scanPosition_] != ')') raise(ErrorId::IO_07);
}

void ValueScan::convertComplexPart() {
  const char* first;
  const char* last;
  numberToken(first, last);
  double value;
  auto error = convertReal(first, last, value);
  if (error != ConversionError::none) refuseConversion(error, ErrorId::IO_38, scanPosition_);
}

void ValueScan::numberToken(const char*& first, const char*& last) noexcept {
  const char* text = record_.text();
  std::size_t end = scanPosition_;
  while (end < record_.length() && !endsNumberToken(text[end])) ++end;
  first = text + scanPosition_;
  last = text + end;
  scanPosition_ = end;
}

void ValueScan::refuseCutItem(std::size_t itemEnd) {
  if (record_.itemGoesOnPastCut(itemEnd)) raise(ErrorId::IO_07);
}

// The cut is looked at only once the token is done with: at a terminal it
// reads the rest of the line over the record.
void ValueScan::refuseConversion(ConversionError error, ErrorId rangeError, std::size_t tokenEnd) {
  refuseCutItem(tokenEnd);
  raise(error == ConversionError::badForm ? ErrorId::IO_07 : rangeError);
}

}  // namespace recio::detail
