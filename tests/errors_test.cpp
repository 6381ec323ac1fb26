/*
 * Tests RuntimeError's report line, of the form "*ERR* <identifier> <message>", and its accessors
 * for every listed ErrorId; with IO-09 the detail follows " - ". Two more tests cut the output:
 * the report to every buffer size, and an overlong detail to whatever room the error has. Both
 * check the result only as a prefix of the uncut text.
 */
#include "recio/errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace recio {
namespace {

// The returned length must land on the terminating NUL, so expected reports are written without
// it; 256 bytes is enough for the uncut reports used here.
std::string reportOf(const RuntimeError& error) {
  char line[256];
  std::size_t length = error.composeReport(line, sizeof line);
  EXPECT_EQ(line[length], '\0');
  return std::string(line, length);
}

TEST(RuntimeError, ReportLines) {
  struct Case {
    ErrorId id;
    const char* detail;
    const char* report;
  };
  const Case cases[] = {
      {ErrorId::IO_07, "", "*ERR* IO-07 bad character in input field"},
      {ErrorId::IO_09, "end of file", "*ERR* IO-09 system file error - end of file"},
      {ErrorId::IO_09, "Permission denied", "*ERR* IO-09 system file error - Permission denied"},
      {ErrorId::IO_10, "", "*ERR* IO-10 format specification does not match data type"},
      {ErrorId::IO_11, "", "*ERR* IO-11 input item does not match the data type of list variable"},
      {ErrorId::IO_27, "",
       "*ERR* IO-27 formatted record or format edit descriptor is too large for record size"},
      {ErrorId::IO_30, "", "*ERR* IO-30 i/o operation not consistent with file attributes"},
      {ErrorId::IO_37, "", "*ERR* IO-37 integer overflow converting character data to integer"},
      {ErrorId::IO_38, "",
       "*ERR* IO-38 range exceeded converting character data to floating-point"},
      {ErrorId::KO_05, "", "*ERR* KO-05 program interrupted from keyboard"},
      {ErrorId::MO_02, "", "*ERR* MO-02 out of memory"},
      {ErrorId::FM_19, "", "*ERR* FM-19 FORMAT missing repeatable edit descriptor"},
  };
  for (const Case& c : cases) {
    RuntimeError error(c.id, c.detail);
    EXPECT_EQ(reportOf(error), c.report);
    // The identifier is the five characters after "*ERR* ", e.g. "IO-09".
    EXPECT_EQ(error.identifier(), std::string(c.report).substr(6, 5));
    EXPECT_EQ(error.id(), c.id);
    EXPECT_EQ(error.detail(), c.detail);
  }
}

TEST(RuntimeError, ReportIsCutToTheBuffer) {
  // Every buffer, from none to more than enough, gets the longest prefix
  // of the report that it holds with its terminating NUL, and not a byte
  // past its end, wherever the cut falls: in the identifier, the message,
  // the detail or the message's rest.
  const RuntimeError error(ErrorId::IO_09, "end of file");
  const std::string whole = reportOf(error);
  for (std::size_t capacity = 0; capacity <= whole.size() + 2; ++capacity) {
    SCOPED_TRACE(capacity);
    char line[256];
    std::memset(line, '#', sizeof line);
    const std::size_t length = error.composeReport(line, capacity);
    // A buffer keeps capacity minus one characters plus the NUL, e.g. capacity 10 gives "*ERR*
    // IO-"; capacity zero writes nothing at all, not even the NUL.
    const std::size_t held = capacity == 0 ? 0 : std::min(whole.size(), capacity - 1);
    EXPECT_EQ(length, held);
    if (capacity > 0) {
      EXPECT_EQ(std::string(line, length + 1), whole.substr(0, held) + '\0');
    }
    // The '#' fill at index capacity shows that nothing was written past the buffer.
    EXPECT_EQ(line[capacity], '#');
  }
}

TEST(RuntimeError, DetailIsCutToItsRoom) {
  // A detail longer than the error holds keeps its beginning.
  const std::string longDetail(300, 'x');
  const RuntimeError error(ErrorId::IO_09, longDetail.c_str());
  // The test does not fix how much is kept, only that it is a nonempty, shorter prefix that the
  // report then repeats.
  const std::string kept = error.detail();
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), longDetail.size());
  EXPECT_EQ(kept, longDetail.substr(0, kept.size()));
  EXPECT_EQ(reportOf(error), "*ERR* IO-09 system file error - " + kept);
}

}  // namespace
}  // namespace recio
