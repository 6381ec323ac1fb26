// The D20.10 and F10.5 renderers against snprintf and std::to_chars with the
// same precision, on two fixed sets of doubles: moderate magnitudes
// (1e-3 to 1e4, both signs) and the whole finite range.
//
// After the benchmarks, the ratios to std::to_chars side by side: passes
// over a set by the renderer and by to_chars alternate, and the best pass of
// each counts, so that a load that comes and goes on the machine touches
// both alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "recio/fields.hpp"
#include "side_by_side.hpp"

namespace {

// SET_SIZE must stay a power of two because runOverSet wraps its index with a mask: next = 4095
// gives (4095 + 1) & 4095 = 0.
constexpr std::size_t SET_SIZE = 4096;  // a power of two
// Holds the widest rendering either set produces: fixed form with five decimals of a value near
// 1e308 is a sign, 309 digits, a point and 5 decimals, 316 bytes.
constexpr std::size_t OUTPUT_SIZE = 512;

// Log-uniform magnitudes: the decade exponent is drawn from [-3, 4), so 10^-3 up to just under
// 10^4, and a separate draw's low bit picks the sign. The fixed seed gives every run the same 4096
// values.
std::vector<double> moderateValues() {
  std::mt19937_64 random(0xD20105);
  std::uniform_real_distribution<double> decade(-3.0, 4.0);
  std::vector<double> values(SET_SIZE);
  for (double& value : values) {
    value = std::pow(10.0, decade(random));
    if ((random() & 1) != 0) value = -value;
  }
  return values;
}

// Treats 64 random bits as a double, which reaches every exponent and both signs. Bit patterns
// that are infinities or NaNs are dropped and drawn again until 4096 finite values are kept.
std::vector<double> wholeRangeValues() {
  std::mt19937_64 random(0xF105);
  std::vector<double> values;
  while (values.size() < SET_SIZE) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// A function-local static is built once, on the first call, so every benchmark and the
// side-by-side report share the same set.
const std::vector<double>& moderate() {
  static const std::vector<double> values = moderateValues();
  return values;
}

const std::vector<double>& wholeRange() {
  static const std::vector<double> values = wholeRangeValues();
  return values;
}

// Each iteration renders one value, cycling through the set, so the reported time is per value.
// DoNotOptimize and ClobberMemory keep the compiler from dropping writes to output that nothing
// reads.
template <typename Render>
void runOverSet(benchmark::State& state, const std::vector<double>& values, Render render) {
  char output[OUTPUT_SIZE];
  std::size_t next = 0;
  for (auto _ : state) {
    render(output, values[next]);
    benchmark::DoNotOptimize(output);
    benchmark::ClobberMemory();
    next = (next + 1) & (SET_SIZE - 1);
  }
}

// D20.10 and its counterparts.
void exponentField(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(), [](char* out, double x) { recio::renderExponentField(out, x, 20, 10); });
}
void snprintfExponent(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(),
             [](char* out, double x) { std::snprintf(out, OUTPUT_SIZE, "%20.10E", x); });
}
void toCharsScientific(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(), [](char* out, double x) {
    // With precision 9 in scientific form, to_chars writes one digit before the point and nine
    // after, ten significant digits, for example 1.234567890e+02, and no padding.
    std::to_chars(out, out + OUTPUT_SIZE, x, std::chars_format::scientific, 9);
  });
}

// F10.5 and its counterparts.
void fixedField(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(), [](char* out, double x) { recio::renderFixedField(out, x, 10, 5); });
}
void snprintfFixed(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(),
             [](char* out, double x) { std::snprintf(out, OUTPUT_SIZE, "%10.5f", x); });
}
void toCharsFixed(benchmark::State& state, const std::vector<double>& (*set)()) {
  runOverSet(state, set(), [](char* out, double x) {
    // to_chars in fixed form writes five decimals with no padding to a width, so the smallest
    // output is "0.00000", seven bytes.
    std::to_chars(out, out + OUTPUT_SIZE, x, std::chars_format::fixed, 5);
  });
}

// Each registration passes the set's accessor rather than the vector itself, so a set is built
// only when a benchmark that uses it first runs.
BENCHMARK_CAPTURE(exponentField, moderate, moderate);
BENCHMARK_CAPTURE(snprintfExponent, moderate, moderate);
BENCHMARK_CAPTURE(toCharsScientific, moderate, moderate);
BENCHMARK_CAPTURE(fixedField, moderate, moderate);
BENCHMARK_CAPTURE(snprintfFixed, moderate, moderate);
BENCHMARK_CAPTURE(toCharsFixed, moderate, moderate);

BENCHMARK_CAPTURE(exponentField, wholeRange, wholeRange);
BENCHMARK_CAPTURE(snprintfExponent, wholeRange, wholeRange);
BENCHMARK_CAPTURE(toCharsScientific, wholeRange, wholeRange);
BENCHMARK_CAPTURE(fixedField, wholeRange, wholeRange);
BENCHMARK_CAPTURE(snprintfFixed, wholeRange, wholeRange);
BENCHMARK_CAPTURE(toCharsFixed, wholeRange, wholeRange);

// Nanoseconds per value of one pass over a set; each output feeds the next
// step so that the passes cannot overlap.
template <typename Render>
double timePass(const std::vector<double>& values, Render render) {
  char output[OUTPUT_SIZE];
  unsigned sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const double value : values) {
    render(output, value);
    // Every renderer here writes at least seven bytes, so byte 5 is always freshly written. Adding
    // it to sink makes each step depend on the previous output.
    sink += static_cast<unsigned char>(output[5]);
    benchmark::DoNotOptimize(sink);
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  // For example, 409600 ns over 4096 values gives 100 ns per value.
  return elapsed.count() / static_cast<double>(values.size());
}

template <typename Render, typename Reference>
void printRatio(const char* name, const std::vector<double>& values, Render render,
                Reference reference) {
  constexpr int PASSES = 300;
  // 1e30 starts the minimum so that the first pass always replaces it.
  double bestRender = 1e30;
  double bestReference = 1e30;
  for (int pass = 0; pass < PASSES; ++pass) {
    bestRender = std::min(bestRender, timePass(values, render));
    bestReference = std::min(bestReference, timePass(values, reference));
  }
  // The ratio is recio's time over to_chars', so a value above 1 means recio's renderer was
  // slower.
  std::printf("%-26s %8.1f ns %8.1f ns %8.2f\n", name, bestRender, bestReference,
              bestRender / bestReference);
}

void printSideBySide() {
  auto exponent = [](char* out, double x) { recio::renderExponentField(out, x, 20, 10); };
  auto scientific = [](char* out, double x) {
    std::to_chars(out, out + OUTPUT_SIZE, x, std::chars_format::scientific, 9);
  };
  auto fixed = [](char* out, double x) { recio::renderFixedField(out, x, 10, 5); };
  auto fixedReference = [](char* out, double x) {
    std::to_chars(out, out + OUTPUT_SIZE, x, std::chars_format::fixed, 5);
  };
  // The 4096 in this heading must be changed along with SET_SIZE.
  std::printf("\nSide by side, best of alternated passes over 4096 values:\n");
  std::printf("%-26s %11s %11s %8s\n", "field", "recio", "to_chars", "ratio");
  printRatio("D20.10 moderate", moderate(), exponent, scientific);
  printRatio("F10.5 moderate", moderate(), fixed, fixedReference);
  printRatio("D20.10 whole finite range", wholeRange(), exponent, scientific);
  printRatio("F10.5 whole finite range", wholeRange(), fixed, fixedReference);
}

}  // namespace

// runBenchmarksThenReport runs the registered benchmarks and then printSideBySide, unless
// --no_side_by_side is given.
int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, printSideBySide); }
