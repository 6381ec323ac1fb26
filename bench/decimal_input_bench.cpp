// Real conversion of typed number tokens, against the C library's strtod
// and std::from_chars on the same numbers. The comparison functions do not
// know the D and Q exponent letters or an exponent without a letter, so
// they receive the same numbers spelled with "e".
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "decimal_input.hpp"

namespace {

// A fixed mix: short decimals, exponents, 17 and 25 significant digits.
// Time per token is the reported time divided by the count of tokens.
const char* const TOKENS[] = {
    "1.339",
    "2.5",
    "120.",
    "0.074",
    "6.02E23",
    "1.5D-7",
    "9.10938356E-31",
    "-4.2Q+12",
    "3.1415926535897932",
    "0.30000000000000004",
    "1.7976931348623157E308",
    "2.2250738585072014E-308",
    "1.234567890123456789012345",
    "98765432109876543210987.65",
    "6.626070150000000000000015D-34",
    "-0.0000000000000000000000000001602176634",
};
constexpr std::size_t TOKEN_COUNT = sizeof TOKENS / sizeof TOKENS[0];

// The same numbers with every exponent written as "e".
std::vector<std::string> plainSpellings() {
  std::vector<std::string> plain;
  for (const char* token : TOKENS) {
    std::string text = token;
    for (char& c : text) {
      if (c == 'E' || c == 'D' || c == 'Q') c = 'e';
    }
    plain.push_back(text);
  }
  return plain;
}

void BM_ConvertReal(benchmark::State& state) {
  std::vector<std::string> tokens(std::begin(TOKENS), std::end(TOKENS));
  for (auto _ : state) {
    for (const auto& token : tokens) {
      double value;
      auto error = recio::detail::convertReal(token.data(), token.data() + token.size(), value);
      benchmark::DoNotOptimize(error);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * TOKEN_COUNT));
}
BENCHMARK(BM_ConvertReal);

void BM_Strtod(benchmark::State& state) {
  std::vector<std::string> tokens = plainSpellings();
  for (auto _ : state) {
    for (const auto& token : tokens) {
      char* end;
      double value = std::strtod(token.c_str(), &end);
      benchmark::DoNotOptimize(end);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * TOKEN_COUNT));
}
BENCHMARK(BM_Strtod);

void BM_FromChars(benchmark::State& state) {
  std::vector<std::string> tokens = plainSpellings();
  for (auto _ : state) {
    for (const auto& token : tokens) {
      double value;
      auto result = std::from_chars(token.data(), token.data() + token.size(), value);
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * TOKEN_COUNT));
}
BENCHMARK(BM_FromChars);

}  // namespace

BENCHMARK_MAIN();
