// The main of a benchmark program that ends with its own side-by-side
// report: the benchmarks as Google Benchmark runs them, then the report.
// --no_side_by_side leaves the report out (for a run under callgrind).
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

inline int runBenchmarksThenReport(int argc, char** argv, void (*report)()) {
  bool withReport = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no_side_by_side") == 0) {
      withReport = false;
      for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (withReport) report();
  return 0;
}
