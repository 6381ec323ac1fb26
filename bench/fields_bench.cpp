// The D20.10 and F10.5 renderers against snprintf and std::to_chars with the
// same precision, on two fixed sets of doubles: moderate magnitudes
// (1e-3 to 1e4, both signs) and the whole finite range.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "recio/fields.hpp"

namespace {

constexpr std::size_t SET_SIZE = 4096;  // a power of two
constexpr std::size_t OUTPUT_SIZE = 512;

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

std::vector<double> wholeRangeValues() {
  std::mt19937_64 random(0xF105);
  std::vector<double> values;
  while (values.size() < SET_SIZE) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

const std::vector<double>& moderate() {
  static const std::vector<double> values = moderateValues();
  return values;
}

const std::vector<double>& wholeRange() {
  static const std::vector<double> values = wholeRangeValues();
  return values;
}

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
    std::to_chars(out, out + OUTPUT_SIZE, x, std::chars_format::fixed, 5);
  });
}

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

}  // namespace

BENCHMARK_MAIN();
