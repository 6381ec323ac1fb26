// The POSIX side of the platform seam, called directly: the detail text of
// every error condition, the full path of a name, and the lookup of a name
// in the environment without regard to the case of its letters.
#include "platform.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

using recio::platform::errorText;

TEST(ErrorText, EveryConditionHasItsText) {
  struct Row {
    int error;
    const char* text;
  };
  const Row rows[] = {
      {ENOENT, "No such file or directory"},
      {ENOTDIR, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EPERM, "Permission denied"},
      {EISDIR, "Permission denied"},
      {ETXTBSY, "Permission denied"},
      {ENOSPC, "No space left on device"},
      {EDQUOT, "No space left on device"},
      {EROFS, "Read-only file system"},
      {EAGAIN, "Resource unavailable, try again"},
      {ENXIO, "No such device"},
      {ENODEV, "No such device"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {EBADF, "Bad file number"},
      {ENOMEM, "Not enough memory"},
      {EEXIST, "File exists"},
      {EINVAL, "Invalid argument"},
      {ENAMETOOLONG, "Invalid argument"},
      {EPIPE, "Broken pipe"},
      {EINTR, "I/O error"},
      {EIO, "I/O error"},
      {EFBIG, "I/O error"},
      {ELOOP, "I/O error"},
      {0x7fff, "I/O error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_STREQ(errorText(row.error), row.text);
  }
}

// The current directory joined with a relative name, with one separator;
// an absolute name as it is; nothing that would not fit.
TEST(FullPath, JoinsAndBounds) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  struct Row {
    const char* directory;
    const char* name;
    std::size_t capacity;
    int error;
    const char* path;
  };
  const Row rows[] = {
      {"/", "f01", 64, 0, "/f01"},
      {"/tmp", "f01", 64, 0, "/tmp/f01"},
      {"/tmp", "f01", 9, 0, "/tmp/f01"},
      {"/tmp", "f01", 8, ENAMETOOLONG, nullptr},
      {"/tmp", "f01", 4, ENAMETOOLONG, nullptr},
      {"/tmp", "/dev/null", 10, 0, "/dev/null"},
      {"/tmp", "/dev/null", 9, ENAMETOOLONG, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.directory) + " " + row.name + " " + std::to_string(row.capacity));
    ASSERT_EQ(chdir(row.directory), 0);
    char out[64] = {};
    EXPECT_EQ(recio::platform::fullPath(row.name, out, row.capacity), row.error);
    if (row.path != nullptr) {
      EXPECT_STREQ(out, row.path);
    }
  }
  ASSERT_EQ(chdir(saved), 0);
}

TEST(FindEnvironment, NamesMatchWholeWithLettersFolded) {
  ASSERT_EQ(setenv("ZAREV_TEST_f01", "value", 1), 0);
  struct Row {
    const char* name;
    const char* value;
  };
  const Row rows[] = {
      {"ZAREV_TEST_f01", "value"}, {"zarev_test_F01", "value"},  {"Zarev_Test_F01", "value"},
      {"ZAREV_TEST_f0", nullptr},  {"ZAREV_TEST_f011", nullptr}, {"ZAREV_TEST_f02", nullptr},
      {"ZAREV_TEST_g01", nullptr}, {"ZAREV_TEST_f0~", nullptr},  {"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const char* found = recio::platform::findEnvironment(row.name);
    if (row.value == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, row.value);
    }
  }
  unsetenv("ZAREV_TEST_f01");
}

TEST(FindEnvironment, AnEmptyEnvironment) {
  char** saved = environ;
  environ = nullptr;  // as clearenv leaves it
  const char* found = recio::platform::findEnvironment("PATH");
  environ = saved;
  EXPECT_EQ(found, nullptr);
}

}  // namespace
