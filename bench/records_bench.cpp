// Whole records to a disk file, as a library user writes them: a few hundred
// thousand records of each of the program's two layouts, (2I5,3F10.5) and
// (3D20.10,I5), through connectFile, prepareWrite and writeFormatted,
// against fprintf ("%5d%5d%10.5f%10.5f%10.5f", "%20.10E%20.10E%20.10E%5d")
// and, when the build found {fmt}, against fmt::format_to into a 16 KiB
// buffer written out with fwrite whenever it fills (the buffer size of a
// record file). Every record ends in CR LF, as recio ends it. Rates are
// records per second.
//
// After the benchmarks, the writers side by side: passes of each alternate,
// one after the other, and the best pass of each counts, by processor time
// (user and system: the file's writes are part of the work).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef RECORDS_BENCH_FMT
#include <fmt/format.h>
#endif

#include "recio/format.hpp"
#include "recio/record_files.hpp"
#include "run_steps.hpp"
#include "side_by_side.hpp"

namespace {

constexpr std::size_t RECORD_COUNT = 300000;
constexpr int UNIT = 10;
constexpr std::size_t FMT_BUFFER_SIZE = 16384;

constexpr recio::FormatDescription FIXED_RECORD = recio::parseFormat("(2I5,3F10.5)");
constexpr recio::FormatDescription EXPONENT_RECORD = recio::parseFormat("(3D20.10,I5)");
constexpr std::size_t FIXED_RECORD_LENGTH = 2 * 5 + 3 * 10 + 2;
constexpr std::size_t EXPONENT_RECORD_LENGTH = 3 * 20 + 5 + 2;

// The values of a record: two integers (an atomic number and a count) and
// three coordinates of moderate size, both signs, some below one.
struct Record {
  std::int32_t first;
  std::int32_t second;
  double x, y, z;
};

const std::vector<Record>& records() {
  static const std::vector<Record> values = [] {
    std::mt19937_64 random(0x2153F105);
    std::uniform_real_distribution<double> coordinate(-99.0, 99.0);
    std::vector<Record> list(RECORD_COUNT);
    for (Record& record : list) {
      record.first = static_cast<std::int32_t>(random() % 94);
      record.second = static_cast<std::int32_t>(random() % 10000);
      record.x = coordinate(random);
      record.y = coordinate(random) / 100;
      record.z = coordinate(random) / 10;
    }
    return list;
  }();
  return values;
}

// The file every pass writes, removed at exit.
char outputName[] = "/tmp/records_bench_XXXXXX";

const char* outputPath() {
  static const bool made = [] {
    int fd = mkstemp(outputName);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(outputName); });
    return true;
  }();
  return made ? outputName : nullptr;
}

// Each pass must have written every record whole.
void checkFileSize(std::size_t recordLength) {
  struct stat status;
  if (stat(outputPath(), &status) != 0 ||
      static_cast<std::size_t>(status.st_size) != RECORD_COUNT * recordLength) {
    std::fprintf(stderr, "records_bench: the output file has the wrong size\n");
    std::abort();
  }
}

// --- recio: a connection, its records, and the end-of-run completion.

template <const recio::FormatDescription& Format, typename Write>
void passThroughRecio(Write write, std::size_t recordLength) {
  recio::connectFile(UNIT, outputPath(), "unknown", "sequential", "formatted");
  recio::RecordDestination& file = recio::prepareWrite(UNIT);
  for (const Record& record : records()) write(file, record);
  recio::detail::completeNewestConnection();
  checkFileSize(recordLength);
}

void recioFixed() {
  passThroughRecio<FIXED_RECORD>(
      [](recio::RecordDestination& file, const Record& r) {
        recio::writeFormatted<FIXED_RECORD>(file, r.first, r.second, r.x, r.y, r.z);
      },
      FIXED_RECORD_LENGTH);
}

void recioExponent() {
  passThroughRecio<EXPONENT_RECORD>(
      [](recio::RecordDestination& file, const Record& r) {
        recio::writeFormatted<EXPONENT_RECORD>(file, r.x, r.y, r.z, r.second);
      },
      EXPONENT_RECORD_LENGTH);
}

// --- fprintf.

void fprintfFixed() {
  std::FILE* file = std::fopen(outputPath(), "w");
  if (file == nullptr) std::abort();
  for (const Record& r : records()) {
    std::fprintf(file, "%5d%5d%10.5f%10.5f%10.5f\r\n", r.first, r.second, r.x, r.y, r.z);
  }
  std::fclose(file);
  checkFileSize(FIXED_RECORD_LENGTH);
}

void fprintfExponent() {
  std::FILE* file = std::fopen(outputPath(), "w");
  if (file == nullptr) std::abort();
  for (const Record& r : records()) {
    std::fprintf(file, "%20.10E%20.10E%20.10E%5d\r\n", r.x, r.y, r.z, r.second);
  }
  std::fclose(file);
  checkFileSize(EXPONENT_RECORD_LENGTH);
}

// --- {fmt}: format_to into a buffer, fwrite when it is full.

#ifdef RECORDS_BENCH_FMT
template <typename Format>
void passThroughFmt(Format format, std::size_t recordLength) {
  std::FILE* file = std::fopen(outputPath(), "w");
  if (file == nullptr) std::abort();
  fmt::memory_buffer buffer;
  buffer.reserve(FMT_BUFFER_SIZE + 128);
  for (const Record& r : records()) {
    format(buffer, r);
    if (buffer.size() >= FMT_BUFFER_SIZE) {
      std::fwrite(buffer.data(), 1, buffer.size(), file);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), file);
  std::fclose(file);
  checkFileSize(recordLength);
}

void fmtFixed() {
  passThroughFmt(
      [](fmt::memory_buffer& buffer, const Record& r) {
        fmt::format_to(std::back_inserter(buffer), "{:5}{:5}{:10.5f}{:10.5f}{:10.5f}\r\n", r.first,
                       r.second, r.x, r.y, r.z);
      },
      FIXED_RECORD_LENGTH);
}

void fmtExponent() {
  passThroughFmt(
      [](fmt::memory_buffer& buffer, const Record& r) {
        fmt::format_to(std::back_inserter(buffer), "{:20.10E}{:20.10E}{:20.10E}{:5}\r\n", r.x, r.y,
                       r.z, r.second);
      },
      EXPONENT_RECORD_LENGTH);
}
#endif

// --- The benchmarks.

void records(benchmark::State& state, void (*pass)()) {
  for (auto _ : state) pass();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * RECORD_COUNT));
}

BENCHMARK_CAPTURE(records, recio_2I5_3F10_5, recioFixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(records, fprintf_2I5_3F10_5, fprintfFixed)->Unit(benchmark::kMillisecond);
#ifdef RECORDS_BENCH_FMT
BENCHMARK_CAPTURE(records, fmt_2I5_3F10_5, fmtFixed)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(records, recio_3D20_10_I5, recioExponent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(records, fprintf_3D20_10_I5, fprintfExponent)->Unit(benchmark::kMillisecond);
#ifdef RECORDS_BENCH_FMT
BENCHMARK_CAPTURE(records, fmt_3D20_10_I5, fmtExponent)->Unit(benchmark::kMillisecond);
#endif

// Processor time of one pass, in nanoseconds a record.
double timePass(void (*pass)()) {
  auto now = [] {
    timespec time;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e9 + static_cast<double>(time.tv_nsec);
  };
  const double start = now();
  pass();
  return (now() - start) / static_cast<double>(RECORD_COUNT);
}

struct Writer {
  const char* name;
  void (*pass)();
  double best = 1e30;
};

void printLayout(const char* layout, std::vector<Writer> writers) {
  constexpr int PASSES = 15;
  for (int pass = 0; pass < PASSES; ++pass) {
    for (Writer& writer : writers) writer.best = std::min(writer.best, timePass(writer.pass));
  }
  double fastestPeer = 1e30;
  for (std::size_t i = 1; i < writers.size(); ++i)
    fastestPeer = std::min(fastestPeer, writers[i].best);
  for (const Writer& writer : writers) {
    std::printf("%-14s %-8s %8.1f ns %8.2f\n", layout, writer.name, writer.best,
                writer.best / fastestPeer);
  }
}

void printSideBySide() {
  std::printf(
      "\nSide by side, best of 15 alternated passes of %zu records to %s,\n"
      "processor time a record, and the ratio to the faster peer:\n",
      RECORD_COUNT, outputPath());
  printLayout("(2I5,3F10.5)", {
                                  {"recio", recioFixed},
                                  {"fprintf", fprintfFixed},
#ifdef RECORDS_BENCH_FMT
                                  {"{fmt}", fmtFixed},
#endif
                              });
  printLayout("(3D20.10,I5)", {
                                  {"recio", recioExponent},
                                  {"fprintf", fprintfExponent},
#ifdef RECORDS_BENCH_FMT
                                  {"{fmt}", fmtExponent},
#endif
                              });
#ifndef RECORDS_BENCH_FMT
  std::printf("({fmt} was not found when the benchmarks were configured: no {fmt} rows.)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, printSideBySide); }
