// The main of a benchmark program that ends with its own side-by-side
// report: the benchmarks as Google Benchmark runs them, then the report.
#pragma once

#include <benchmark/benchmark.h>

inline int runBenchmarksThenReport(int argc, char** argv, void (*report)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  return 0;
}
