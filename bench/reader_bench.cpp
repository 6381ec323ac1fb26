// Reading a file of reals, one a line, as a redirected standard input is
// read: through ConsoleInput, against its floor (the same 128-byte read
// requests, each line handed to std::from_chars), and against the C and
// C++ libraries' own readers (fscanf and ifstream, with their 4 KiB reads)
// for reference. Rates are values per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "recio/console_input.hpp"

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

void BM_ConsoleInputReadReal(benchmark::State& state) {
  for (auto _ : state) {
    int fd = open(valuesFile().c_str(), O_RDONLY);
    recio::ConsoleInput input(fd);
    double sum = 0;
    for (std::size_t i = 0; i < VALUE_COUNT; ++i) {
      double value = 0;
      input.readReal(value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
    close(fd);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUE_COUNT));
}

// The floor: the same read requests, and each line converted by from_chars.
void BM_FloorRequestsAndFromChars(benchmark::State& state) {
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(sum);
    close(fd);
  }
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

}  // namespace

BENCHMARK_MAIN();
