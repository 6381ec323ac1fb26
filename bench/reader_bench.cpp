// Reading a file of reals, one a line, as a redirected standard input is
// read: through ConsoleInput, against its floor (the same 128-byte read
// requests, each line handed to std::from_chars), and against the C and
// C++ libraries' own readers (fscanf and ifstream, with their 4 KiB reads)
// for reference. Rates are values per second. After the benchmarks, the
// reader and its floor side by side.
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

// Values as people type them: 3 to 17 significant digits, some with
// exponents, both signs.
const std::string& valuesFile() {
  static const std::string path = [] {
    std::string name = "/tmp/reader_bench_XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    std::mt19937_64 random(42);
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < VALUE_COUNT; ++i) {
      double value = std::ldexp(static_cast<double>(random() >> 11), -53) * 1000.0;
      if (random() % 2 != 0) value = -value;
      int digits = 3 + static_cast<int>(random() % 15);
      int length = random() % 8 == 0 ? std::snprintf(line, sizeof line, "%.*E\n", digits - 1, value)
                                     : std::snprintf(line, sizeof line, "%.*g\n", digits, value);
      text.append(line, static_cast<std::size_t>(length));
    }
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    std::atexit([] { unlink(path.c_str()); });
    return name;
  }();
  return path;
}

// One pass over the file through the reader; returns the sum of the values.
double readThroughConsoleInput() {
  int fd = open(valuesFile().c_str(), O_RDONLY);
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
double readThroughFloor() {
  int fd = open(valuesFile().c_str(), O_RDONLY);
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

void BM_ConsoleInputReadReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readThroughConsoleInput());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

void BM_FloorRequestsAndFromChars(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readThroughFloor());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

void BM_Fscanf(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* file = std::fopen(valuesFile().c_str(), "r");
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
    std::ifstream file(valuesFile());
    double sum = 0;
    double value = 0;
    while (file >> value) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

BENCHMARK(BM_ConsoleInputReadReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRequestsAndFromChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fscanf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ifstream)->Unit(benchmark::kMillisecond);

// Processor time of one pass, in nanoseconds a value: user and system time,
// as the benchmarks report it, since half of the floor is its reads.
template <typename Pass>
double timePass(Pass pass) {
  auto now = [] {
    timespec time;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e9 + static_cast<double>(time.tv_nsec);
  };
  double start = now();
  benchmark::DoNotOptimize(pass());
  return (now() - start) / static_cast<double>(VALUE_COUNT);
}

// Passes through the reader and through the floor alternate, and the best
// pass of each counts: on a shared machine it is the least disturbed one.
void printSideBySide() {
  constexpr int PASSES = 40;
  double bestReader = 1e30;
  double bestFloor = 1e30;
  for (int pass = 0; pass < PASSES; ++pass) {
    bestReader = std::min(bestReader, timePass(readThroughConsoleInput));
    bestFloor = std::min(bestFloor, timePass(readThroughFloor));
  }
  std::printf("\nSide by side, best of %d alternated passes over %zu values:\n", PASSES,
              VALUE_COUNT);
  std::printf("ConsoleInput %.1f ns a value, floor %.1f ns, ratio %.3f\n", bestReader, bestFloor,
              bestReader / bestFloor);
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, printSideBySide); }
