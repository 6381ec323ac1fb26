// Every allocation of the library failing in turn: the library asks for its
// buffers without exceptions (new (std::nothrow)), and each refusal ends the
// operation with its report ("MO-02", or "IO-09" with "out of memory" for a
// file's buffer) or, for a file's buffer, with a smaller one, and never
// with a changed file. This program replaces the global nothrow
// allocation functions to refuse the allocations it names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "recio/console_input.hpp"
#include "recio/record_files.hpp"
#include "run_steps.hpp"
#include "test_support.hpp"

namespace {

// The nothrow allocations still to pass before the refused ones, and how
// many to refuse then; -1: refuse none.
int passesLeft = -1;
int refusalsLeft = 0;
int nothrowAllocations = 0;

void* allocate(std::size_t size) noexcept {
  ++nothrowAllocations;
  if (passesLeft == 0 && refusalsLeft > 0) {
    --refusalsLeft;
    return nullptr;
  }
  if (passesLeft > 0) --passesLeft;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Every other form is replaced too, so that each allocation and its
// release meet in the C library's malloc and free, whichever forms the
// library and the standard library pair (a sanitizer's own operator
// delete[] would take a block from malloc for a mismatch).
namespace {
void* allocateOrThrow(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
}  // namespace
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using test_support::directory;
using test_support::raised;

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string OLD = "old content\r\n";

// Connects a file that holds old content, writes one record and completes
// the connection, with passes allocations passing and then refusals
// refused. Returns the report (or "") and the file afterwards.
std::pair<std::string, std::string> connectWriteComplete(int number, int passes, int refusals) {
  std::string path = directory() + "/file" + std::to_string(number);
  std::ofstream(path, std::ios::binary) << OLD;
  passesLeft = passes;
  refusalsLeft = refusals;
  std::string report = raised([&] {
    recio::connectFile(number, path.c_str(), "unknown", "sequential", "formatted");
    recio::prepareWrite(number).writeRecord("record", 6, false);
  });
  passesLeft = -1;
  refusalsLeft = 0;
  std::string closing = raised(recio::detail::completeNewestConnection);
  EXPECT_EQ(closing, "");
  return {report, contentOf(path)};
}

TEST(AllocationFailure, EachAllocationOfAFileRefusedInTurn) {
  nothrowAllocations = 0;
  auto clean = connectWriteComplete(1, -1, 0);
  ASSERT_EQ(clean, std::make_pair(std::string(), std::string("record\r\n")));
  const int allocations = nothrowAllocations;
  ASSERT_GE(allocations, 3);  // the name, the file's buffer, the record buffer
  int smallerBuffers = 0;
  int number = 2;
  for (int refusals = 1; refusals <= 2; ++refusals) {
    for (int passes = 0; passes < allocations; ++passes) {
      SCOPED_TRACE("allocation " + std::to_string(passes + 1) + " and " +
                   std::to_string(refusals - 1) + " after it refused");
      auto [report, content] = connectWriteComplete(number++, passes, refusals);
      if (report.empty()) {
        // A file's buffer refused, a smaller one taken: the file is whole.
        ++smallerBuffers;
        EXPECT_EQ(content, "record\r\n");
      } else {
        EXPECT_TRUE(report == "MO-02 " || report == "IO-09 out of memory") << report;
        EXPECT_EQ(content, OLD);
      }
    }
  }
  EXPECT_EQ(smallerBuffers, 1);
}

TEST(AllocationFailure, TheFirstReadOfAValueReader) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "7\n", 2), 2);
  close(ends[1]);
  {
    recio::ConsoleInput input(ends[0]);
    std::int32_t value = 0;
    passesLeft = 0;
    refusalsLeft = 1;
    EXPECT_EQ(raised([&] { input.readInteger(value); }), "MO-02 ");
    passesLeft = -1;
    refusalsLeft = 0;
    // Refused once, the reader tries again at its next read.
    EXPECT_EQ(raised([&] { input.readInteger(value); }), "");
    EXPECT_EQ(value, 7);
  }
  close(ends[0]);
}

}  // namespace
