// Reading a file of reals, one a line, as a redirected standard input is
// read: through ConsoleInput, against its floor (the same 128-byte read
// requests, each line handed to std::from_chars), and against the C and
// C++ libraries' own readers (fscanf and ifstream, with their 4 KiB reads)
// for reference. One file for each kind of number (short integers, typed
// reals, short E forms, 17-digit machine dumps, 25-digit values, a mix of
// these five, and values as a %g prints them); rates are values per second.
// After the benchmarks, the reader and its floor side by side, kind by kind.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "recio/console_input.hpp"
#include "side_by_side.hpp"

namespace {

constexpr std::size_t VALUE_COUNT = 400000;
constexpr std::size_t REQUEST_SIZE = 128;  // the reader's read-ahead block

// The kinds of number a file of answers or data holds, one file each. Each
// line is one value, both signs where the kind has them.
enum class Kind { SHORT_INTEGER, TYPED_REAL, SHORT_E_FORM, MACHINE_DUMP, LONG_VALUE, MIX, PEOPLE };
constexpr int KIND_COUNT = 7;

struct KindInfo {
  const char* name;
  const char* description;
};

constexpr KindInfo KINDS[KIND_COUNT] = {
    {"integers", "short integers, 0 to 99"},
    {"typed", "typed reals of 3 to 7 digits (117.600)"},
    {"short_e", "short E forms of 2 to 5 digits (1.25E-3)"},
    {"dump_17", "17-digit machine dumps in E form (%.16E)"},
    {"digits_25", "values of 25 significant digits"},
    {"mix", "the five above, mixed line by line"},
    {"people", "3 to 17 significant digits in %g form, 1 in 8 in E form"},
};

double moderateValue(std::mt19937_64& random) {
  double value = std::ldexp(static_cast<double>(random() >> 11), -53) * 1000.0;
  return random() % 2 != 0 ? -value : value;
}

// One line of the kind, with its line end; returns its length.
int makeLine(Kind kind, std::mt19937_64& random, char* line, std::size_t size) {
  switch (kind) {
    case Kind::SHORT_INTEGER:
      return std::snprintf(line, size, "%d\n", static_cast<int>(random() % 100));
    case Kind::TYPED_REAL: {
      // 1 to 3 digits before the point, 3 to 7 in all.
      const int integerDigits = 1 + static_cast<int>(random() % 3);
      const int digits = std::max(3, integerDigits) + static_cast<int>(random() % 5);
      const double value =
          std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, integerDigits);
      return std::snprintf(line, size, "%.*f\n", std::max(digits - integerDigits, 1),
                           random() % 2 != 0 ? -value : value);
    }
    case Kind::SHORT_E_FORM: {
      const int digits = 2 + static_cast<int>(random() % 4);
      const double value =
          moderateValue(random) * std::pow(10.0, static_cast<int>(random() % 13) - 6);
      return std::snprintf(line, size, "%.*E\n", digits - 1, value);
    }
    case Kind::MACHINE_DUMP:
      return std::snprintf(line, size, "%.16E\n", moderateValue(random));
    case Kind::LONG_VALUE:
      return std::snprintf(line, size, "%.25g\n", moderateValue(random));
    case Kind::MIX:
      return makeLine(static_cast<Kind>(random() % 5), random, line, size);
    case Kind::PEOPLE: {
      const double value = moderateValue(random);
      const int digits = 3 + static_cast<int>(random() % 15);
      return random() % 8 == 0 ? std::snprintf(line, size, "%.*E\n", digits - 1, value)
                               : std::snprintf(line, size, "%.*g\n", digits, value);
    }
  }
  return 0;
}

const std::string& valuesFile(Kind kind) {
  static std::string paths[KIND_COUNT];
  std::string& path = paths[static_cast<int>(kind)];
  if (!path.empty()) return path;
  std::string name = "/tmp/reader_bench_XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) std::abort();
  std::mt19937_64 random(42 + static_cast<unsigned>(kind));
  std::string text;
  char line[64];
  for (std::size_t i = 0; i < VALUE_COUNT; ++i) {
    text.append(line, static_cast<std::size_t>(makeLine(kind, random, line, sizeof line)));
  }
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  close(fd);
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) {
    cleanupRegistered = true;
    std::atexit([] {
      for (const std::string& each : paths) {
        if (!each.empty()) unlink(each.c_str());
      }
    });
  }
  path = name;
  return path;
}

// One pass over the file through the reader; returns the sum of the values.
double readThroughConsoleInput(Kind kind) {
  int fd = open(valuesFile(kind).c_str(), O_RDONLY);
  double sum = 0;
  {
    recio::ConsoleInput input(fd);
    for (std::size_t i = 0; i < VALUE_COUNT; ++i) {
      double value = 0;
      input.readReal(value);
      sum += value;
    }
  }
  close(fd);
  return sum;
}

// The floor: the same read requests, and each line converted by from_chars.
double readThroughFloor(Kind kind) {
  int fd = open(valuesFile(kind).c_str(), O_RDONLY);
  char block[REQUEST_SIZE];
  char line[1025];
  std::size_t length = 0;
  double sum = 0;
  for (;;) {
    ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (block[i] != '\n') {
        line[length++] = block[i];
        continue;
      }
      double value = 0;
      std::from_chars(line, line + length, value);
      sum += value;
      length = 0;
    }
  }
  close(fd);
  return sum;
}

void BM_ConsoleInputReadReal(benchmark::State& state, Kind kind) {
  for (auto _ : state) benchmark::DoNotOptimize(readThroughConsoleInput(kind));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

void BM_FloorRequestsAndFromChars(benchmark::State& state, Kind kind) {
  for (auto _ : state) benchmark::DoNotOptimize(readThroughFloor(kind));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

void BM_Fscanf(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(valuesFile(Kind::PEOPLE).c_str(), "r");
    double sum = 0;
    double value = 0;
    while (std::fscanf(file, "%lf", &value) == 1) sum += value;
    benchmark::DoNotOptimize(sum);
    std::fclose(file);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

void BM_Ifstream(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream file(valuesFile(Kind::PEOPLE));
    double sum = 0;
    double value = 0;
    while (file >> value) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

#define READER_AND_FLOOR(kind, name)                                                     \
  BENCHMARK_CAPTURE(BM_ConsoleInputReadReal, name, kind)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_FloorRequestsAndFromChars, name, kind)->Unit(benchmark::kMillisecond)
READER_AND_FLOOR(Kind::SHORT_INTEGER, integers);
READER_AND_FLOOR(Kind::TYPED_REAL, typed);
READER_AND_FLOOR(Kind::SHORT_E_FORM, short_e);
READER_AND_FLOOR(Kind::MACHINE_DUMP, dump_17);
READER_AND_FLOOR(Kind::LONG_VALUE, digits_25);
READER_AND_FLOOR(Kind::MIX, mix);
READER_AND_FLOOR(Kind::PEOPLE, people);
BENCHMARK(BM_Fscanf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ifstream)->Unit(benchmark::kMillisecond);

// Processor time of one pass, in nanoseconds a value: user and system time,
// as the benchmarks report it, since half of the floor is its reads.
double timePass(double (*pass)(Kind), Kind kind) {
  auto now = [] {
    timespec time;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e9 + static_cast<double>(time.tv_nsec);
  };
  double start = now();
  benchmark::DoNotOptimize(pass(kind));
  return (now() - start) / static_cast<double>(VALUE_COUNT);
}

// For each kind, passes through the reader and through the floor alternate,
// and the best pass of each counts: on a shared machine it is the least
// disturbed one.
void printSideBySide() {
  constexpr int PASSES = 30;
  std::printf("\nSide by side, best of %d alternated passes over %zu values of each kind:\n",
              PASSES, VALUE_COUNT);
  std::printf("%-10s %12s %12s %7s  %s\n", "kind", "ConsoleInput", "floor", "ratio", "");
  for (int k = 0; k < KIND_COUNT; ++k) {
    const auto kind = static_cast<Kind>(k);
    double bestReader = 1e30;
    double bestFloor = 1e30;
    for (int pass = 0; pass < PASSES; ++pass) {
      bestReader = std::min(bestReader, timePass(readThroughConsoleInput, kind));
      bestFloor = std::min(bestFloor, timePass(readThroughFloor, kind));
    }
    std::printf("%-10s %9.1f ns %9.1f ns %7.3f  %s\n", KINDS[k].name, bestReader, bestFloor,
                bestReader / bestFloor, KINDS[k].description);
  }
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, printSideBySide); }
