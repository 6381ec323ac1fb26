// Reading one typed value from standard input (or any descriptor), in free
// form: one value per read, each read starting on a new line.
#pragma once

#include <cstdint>
#include <memory>

namespace recio {

namespace detail {
class ValueScan;
}

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd);  // standard input is ConsoleInput(0)
  // beforeWait runs before each wait for a line at a terminal (the run's
  // reader writes out the console text with it); it may raise.
  ConsoleInput(int fd, void (*beforeWait)());
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;
  ~ConsoleInput();

  // Each stores one value, or leaves the variable unchanged for a null
  // value; every failure raises RuntimeError and leaves it unchanged.
  void readInteger(std::int32_t& variable);
  void readReal(double& variable);

 private:
  detail::ValueScan& firstScan();

  int fd_;
  void (*beforeWait_)() = nullptr;
  std::unique_ptr<detail::ValueScan> scan_;  // made at the first read
};

}  // namespace recio
