#include "recio/errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace recio {
namespace {

std::string reportOf(const RuntimeError& error) {
  char line[256];
  std::size_t length = error.composeReport(line, sizeof line);
  EXPECT_EQ(line[length], '\0');
  return std::string(line, length);
}

TEST(RuntimeError, ReportLines) {
  struct Case {
    const char* identifier;
    const char* detail;
    const char* report;
  };
  const Case cases[] = {
      {"IO-07", "", "*ERR* IO-07 bad character in input field"},
      {"IO-09", "end of file", "*ERR* IO-09 system file error - end of file"},
      {"IO-09", "Permission denied", "*ERR* IO-09 system file error - Permission denied"},
      {"IO-10", "", "*ERR* IO-10 format specification does not match data type"},
      {"IO-11", "", "*ERR* IO-11 input item does not match the data type of list variable"},
      {"IO-27", "",
       "*ERR* IO-27 formatted record or format edit descriptor is too large for record size"},
      {"IO-30", "", "*ERR* IO-30 i/o operation not consistent with file attributes"},
      {"IO-37", "", "*ERR* IO-37 integer overflow converting character data to integer"},
      {"IO-38", "", "*ERR* IO-38 range exceeded converting character data to floating-point"},
      {"KO-05", "", "*ERR* KO-05 program interrupted from keyboard"},
      {"MO-02", "", "*ERR* MO-02 out of memory"},
      {"FM-19", "", "*ERR* FM-19 FORMAT missing repeatable edit descriptor"},
  };
  for (const Case& c : cases) {
    RuntimeError error(c.identifier, c.detail);
    EXPECT_EQ(reportOf(error), c.report);
    EXPECT_EQ(error.identifier(), c.identifier);
    EXPECT_EQ(error.detail(), c.detail);
  }
}

TEST(RuntimeError, ReportIsCutToTheBuffer) {
  RuntimeError error("IO-09", "end of file");
  char line[12];
  EXPECT_EQ(error.composeReport(line, sizeof line), 11u);
  EXPECT_STREQ(line, "*ERR* IO-09");
  EXPECT_EQ(error.composeReport(line, 1), 0u);
  EXPECT_STREQ(line, "");
}

}  // namespace
}  // namespace recio
