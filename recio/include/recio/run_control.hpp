// Run control: the program entry, the operation driver, the reports of
// run-time errors and the end of every run.
#pragma once

#include <type_traits>

#include "recio/console_input.hpp"
#include "recio/errors.hpp"

namespace recio {

// Exit status of a run: 0 for a normal end, 1 when the run wrote a report.
inline constexpr int EXIT_NORMAL = 0;
inline constexpr int EXIT_REPORTED = 1;

// The program entry: fixes the floating-point environment, registers the
// interrupt handler, runs mainRoutine, then the end-of-run step, and
// returns the exit status. A run writes one report at most: the first
// failure's, or "KO-05" when an interrupt cut the failing operation short.
int runProgram(void (*mainRoutine)());

// The run's standard input reader.
ConsoleInput& standardInput();

namespace detail {
void runOperation(void (*call)(void*), void* context);
}

// Runs one input/output operation: a failure is reported and ends the run;
// an interrupt that arrived during the operation ends the run when it is
// over.
template <class Operation>
void runOperation(Operation&& operation) {
  using Callable = std::remove_reference_t<Operation>;
  detail::runOperation([](void* context) { (*static_cast<Callable*>(context))(); },
                       static_cast<void*>(&operation));
}

}  // namespace recio
