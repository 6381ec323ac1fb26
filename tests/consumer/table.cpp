// Reads a count and a real from standard input, then writes a small table
// to the console and to the record file "table.txt" through recio.
#include <cstdint>
#include <recio/recio.hpp>

namespace {

constexpr recio::FormatDescription HEADING = recio::parseFormat("('name',3X,'n',7X,'x')");
constexpr recio::FormatDescription ROW = recio::parseFormat("(A4,I4,F8.3,D12.4)");

void run() {
  recio::runOperation(
      [] { recio::connectFile(10, "table.txt", "unknown", "sequential", "formatted"); });
  std::int32_t count = 0;
  double x = 0.0;
  recio::runOperation([&] { recio::standardInput().readInteger(count); });
  recio::runOperation([&] { recio::standardInput().readReal(x); });
  recio::runOperation([] { recio::writeFormatted<HEADING>(recio::consoleOutput()); });
  for (std::int32_t i = 1; i <= count; ++i) {
    recio::runOperation(
        [&] { recio::writeFormatted<ROW>(recio::prepareWrite(10), "row", i, x * i, x * i); });
  }
}

}  // namespace

int main() { return recio::runProgram(run); }
