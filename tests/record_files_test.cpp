// Connections through the library's interface, as a program other than
// zarev may make them: what connectFile accepts and what it refuses before
// it touches a file, and the limit of the connection table. The table lives
// for the process, so every connection made here stays made.
#include "recio/record_files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "run_steps.hpp"
#include "test_support.hpp"

namespace {

using test_support::directory;
using test_support::raised;

// What the call raised: the identifier and the detail, or "" for nothing.
bool exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

const std::string INVALID = "IO-09 Invalid argument";

// Numbers 100 and up are this file's; each row takes its own.
int nextNumber() {
  static int number = 100;
  return number++;
}

TEST(RecordFiles, SpecifiersAreCheckedBeforeAnyFileIsTouched) {
  struct Row {
    const char* status;
    const char* access;
    const char* form;
    bool accepted;
  };
  const Row rows[] = {
      {"unknown", "sequential", "formatted", true},
      {"  UNKNOWN ", "Sequential", "FORMATTED  ", true},
      {"old", "sequential", "formatted", false},
      {"new", "sequential", "formatted", false},
      {"unknownx", "sequential", "formatted", false},
      {"unknow1", "sequential", "formatted", false},
      {"", "sequential", "formatted", false},
      {"unknown", "direct", "formatted", false},
      {"unknown", "sequential", "unformatted", false},
      {"unknown", "sequential", "formattex", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.status) + "," + row.access + "," + row.form);
    int number = nextNumber();
    std::string path = directory() + "/specifiers" + std::to_string(number);
    EXPECT_EQ(
        raised([&] { recio::connectFile(number, path.c_str(), row.status, row.access, row.form); }),
        row.accepted ? "" : INVALID);
    EXPECT_EQ(exists(path), row.accepted);
  }
}

TEST(RecordFiles, NumbersFrom0To999OnceEach) {
  const int numbers[] = {-1, 1000, 0, 999, 0};
  const bool accepted[] = {false, false, true, true, false};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(numbers[i]);
    std::string path = directory() + "/number" + std::to_string(i);
    EXPECT_EQ(raised([&] {
                recio::connectFile(numbers[i], path.c_str(), "unknown", "sequential", "formatted");
              }),
              accepted[i] ? "" : INVALID);
    EXPECT_EQ(exists(path), accepted[i]);
  }
}

TEST(RecordFiles, NamesAreTrimmedAndBoundedInLength) {
  int number = nextNumber();
  std::string padded = "   " + directory() + "/trimmed   ";
  EXPECT_EQ(raised([&] {
              recio::connectFile(number, padded.c_str(), "unknown", "sequential", "formatted");
            }),
            "");
  EXPECT_TRUE(exists(directory() + "/trimmed"));
  // A name redirected by the environment to a name of 4096 characters or
  // more is refused alike.
  ASSERT_EQ(setenv("RECORD_FILES_TEST_REDIRECTED", std::string(4096, 'r').c_str(), 1), 0);
  EXPECT_EQ(raised([&] {
              recio::connectFile(nextNumber(), "RECORD_FILES_TEST_REDIRECTED", "unknown",
                                 "sequential", "formatted");
            }),
            INVALID);
  unsetenv("RECORD_FILES_TEST_REDIRECTED");
  // A name with a wildcard character names no existing file to look at:
  // it is opened as written.
  std::string wildcard = directory() + "/a*b?";
  EXPECT_EQ(raised([&] {
              recio::connectFile(nextNumber(), wildcard.c_str(), "unknown", "sequential",
                                 "formatted");
            }),
            "");
  EXPECT_TRUE(exists(wildcard));
  // A name of 4096 characters or more is refused whatever the file system.
  std::string tooLong = directory() + "/" + std::string(4096, 'n');
  EXPECT_EQ(raised([&] {
              recio::connectFile(nextNumber(), tooLong.c_str(), "unknown", "sequential",
                                 "formatted");
            }),
            INVALID);
}

// requireWritable raises what prepareWrite raises, for every connection.
void expectWriteRefused(int number, const std::string& refusal) {
  EXPECT_EQ(raised([&] { recio::requireWritable(number); }), refusal);
  EXPECT_EQ(raised([&] { recio::prepareWrite(number); }), refusal);
}

TEST(RecordFiles, PrepareWriteNeedsAConnectionThatIsOpen) {
  expectWriteRefused(998, INVALID);
  // A connection whose file could not be opened is no connection to write.
  int number = nextNumber();
  std::string missing = directory() + "/no/such/directory/file";
  EXPECT_EQ(raised([&] {
              recio::connectFile(number, missing.c_str(), "unknown", "sequential", "formatted");
            }),
            "IO-09 No such file or directory");
  expectWriteRefused(number, INVALID);
  number = nextNumber();
  std::string writable = directory() + "/writable";
  recio::connectFile(number, writable.c_str(), "unknown", "sequential", "formatted");
  expectWriteRefused(number, "");
}

TEST(RecordFiles, AReadOnlyFileConnectsButIsNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a file of mode 0444";
  std::string path = directory() + "/read-only";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  int number = nextNumber();
  EXPECT_EQ(raised([&] {
              recio::connectFile(number, path.c_str(), "unknown", "sequential", "formatted");
            }),
            "");
  expectWriteRefused(number, "IO-30 ");
}

TEST(RecordFiles, AHeldRecordIsContinuedByTheNext) {
  int number = nextNumber();
  std::string path = directory() + "/held";
  recio::connectFile(number, path.c_str(), "unknown", "sequential", "formatted");
  recio::RecordDestination& destination = recio::prepareWrite(number);
  destination.writeRecord("held ", 5, true);
  destination.writeRecord("and next", 8, false);
  destination.writeRecord("", 0, false);
  recio::detail::completeNewestConnection();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char content[64] = {};
  std::size_t length = std::fread(content, 1, sizeof content, file);
  std::fclose(file);
  EXPECT_EQ(std::string(content, length), "held and next\r\n\r\n");
}

// Last: fills the table. Sixteen connections at most; the next is refused
// for memory, and its file is not touched.
TEST(RecordFiles, TheTableHoldsSixteen) {
  int made = 0;
  std::string outcome;
  for (int attempt = 0; attempt < 20 && outcome.empty(); ++attempt) {
    std::string path = directory() + "/table" + std::to_string(attempt);
    outcome = raised([&] {
      recio::connectFile(nextNumber(), path.c_str(), "unknown", "sequential", "formatted");
    });
    if (outcome.empty()) {
      ++made;
    } else {
      EXPECT_FALSE(exists(path));
    }
  }
  EXPECT_EQ(outcome, "MO-02 ");
  EXPECT_GT(made, 0);
  // Every connection made is completed and closed at the end of the run,
  // the newest first, each leaving the table.
  int completed = 0;
  while (recio::detail::connectionsLeft()) {
    EXPECT_EQ(raised(recio::detail::completeNewestConnection), "");
    ++completed;
  }
  EXPECT_EQ(completed, 16);
}

}  // namespace
