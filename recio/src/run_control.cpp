#include "recio/run_control.hpp"

#include <cstring>

#include "byte_stream.hpp"
#include "keyboard_interrupt.hpp"
#include "platform.hpp"
#include "recio/console_output.hpp"
#include "run_steps.hpp"

namespace recio {
namespace detail {

std::atomic<bool> inOperation{false};
std::atomic<bool> interruptPending{false};

}  // namespace detail

namespace {

constexpr std::size_t REPORT_LINE_LIMIT = 256;
constexpr std::size_t COLLECTION_LIMIT = 1023;

// Thrown to abandon the run: unwinds to the program entry.
struct RunAbandoned {};

// Where reports go: standard output (and standard error for what it
// refuses), or, once the very first report write has found standard output
// invalid, a message box on Windows and standard error elsewhere
// (platform::showReportWithoutStandardOutput) for the rest of the run.
enum class ReportMode { console, withoutConsole };

// The state of the run, besides the two flags shared with the keyboard
// interrupt handler (keyboard_interrupt.hpp).
struct RunState {
  // Set by every report and by the normal end: the run unwinds to its end.
  bool terminating = false;
  // The run has reported: it reports once, and the exit status is 1.
  bool reported = false;
  ReportMode reportMode = ReportMode::console;
  // The report writer has tried standard output once: only that first try
  // can change reportMode.
  bool reportAttempted = false;
  // Without a console: the report being collected, its CRs left out.
  char collection[COLLECTION_LIMIT];
  std::size_t collected = 0;
};

RunState run;

void collect(const char* piece, std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) kept += piece[i] != '\r';
  if (run.collected + kept > COLLECTION_LIMIT) return;  // the piece is dropped
  for (std::size_t i = 0; i < size; ++i) {
    if (piece[i] != '\r') run.collection[run.collected++] = piece[i];
  }
}

// Whether a write to handle may wait: anything but a disk file may, and so
// may a handle whose kind cannot be told.
bool mayWait(platform::Handle handle) {
  platform::HandleKind kind;
  return platform::queryHandleKind(handle, kind) != 0 || kind != platform::HandleKind::disk;
}

// Writes one piece of a report. A piece that standard output does not take
// goes to standard error, and so does the rest of that report: a report is
// never lost while either channel works. Once a keyboard interrupt is
// pending neither is waited on (writeAll): the report goes to the first
// that takes it at once, and is lost when neither does. Only when the very
// first attempt of the run finds standard output invalid does the channel
// switch to the message for good.
void deliver(const char* piece, std::size_t size, bool& diverted) {
  if (run.reportMode == ReportMode::withoutConsole) {
    collect(piece, size);
    return;
  }
  detail::StreamState state;
  if (!diverted) {
    platform::Handle output = platform::standardOutput();
    detail::writeAll(output, mayWait(output), piece, size, state);
    bool firstAttempt = !run.reportAttempted;
    run.reportAttempted = true;
    if (state.status == detail::StreamStatus::ok) return;
    if (firstAttempt && state.status == detail::StreamStatus::systemError &&
        platform::errorKind(state.error) == platform::ErrorKind::badHandle) {
      run.reportMode = ReportMode::withoutConsole;
      run.collected = 0;
      collect(piece, size);
      return;
    }
    diverted = true;
    state = {};
  }
  platform::Handle error = platform::standardError();
  detail::writeAll(error, mayWait(error), piece, size, state);  // nothing is left to try
}

// A run reports once: the first failure ends it, and whatever fails while
// it ends (the end-of-run step completing the other files) goes untold.
void report(const RuntimeError& error) noexcept {
  if (run.reported) return;
  detail::flushConsoleOutput();
  char line[REPORT_LINE_LIMIT];
  std::size_t length = error.composeReport(line, sizeof line);
  if (run.reportMode == ReportMode::withoutConsole) run.collected = 0;
  bool diverted = false;
  deliver(line, length, diverted);
  deliver(detail::LINE_END, sizeof detail::LINE_END, diverted);
  if (run.reportMode == ReportMode::withoutConsole) {
    platform::showReportWithoutStandardOutput(run.collection, run.collected,
                                              &detail::interruptPending);
    run.collected = 0;
  }
  run.terminating = true;
  run.reported = true;
}

// The keyboard interrupt handler (keyboard_interrupt.hpp, step 1).
void onInterrupt() {
  if (detail::inOperation.load()) detail::interruptPending.store(true);
}

// The keyboard interrupt ends the run with one "KO-05", however many waits
// it cut short (keyboard_interrupt.hpp, step 3).
void reportInterrupt() noexcept { report(RuntimeError(ErrorId::KO_05)); }

// A failure of an operation that an interrupt cut short (a console read
// ended by Ctrl-C, a write abandoned part-way) is reported as the interrupt.
void reportFailure(const RuntimeError& error) noexcept {
  if (detail::interruptPending) {
    reportInterrupt();
  } else {
    report(error);
  }
}

// One piece of the end of the run under its own recovery point: a failure
// is reported and the end of the run goes on with the next piece.
void endOfRunPiece(void (*piece)()) noexcept {
  try {
    piece();
  } catch (const RuntimeError& error) {
    reportFailure(error);
  } catch (const detail::OperationInterrupted&) {
    reportInterrupt();
  }
}

// Completes and closes the console streams and every connection, each on
// its own. The step is one more operation: a write that waits on a pipe or
// a stopped terminal gives way to the keyboard interrupt here too.
void endOfRunStep() {
  detail::inOperation = true;
  // Standard input: nothing to do.
  endOfRunPiece(detail::writeOutConsoleOutput);
  while (detail::connectionsLeft()) endOfRunPiece(detail::completeNewestConnection);
  if (detail::interruptPending) reportInterrupt();
}

}  // namespace

void detail::runOperation(void (*call)(void*), void* context) {
  inOperation = true;
  try {
    call(context);
  } catch (const RuntimeError& error) {
    reportFailure(error);
  } catch (const OperationInterrupted&) {
    // A waiting read or write gave way to an interrupt: reported below.
  }
  if (interruptPending) {
    reportInterrupt();
    throw RunAbandoned{};
  }
  if (run.terminating) throw RunAbandoned{};
  inOperation = false;
}

// At a terminal the console text is written out before each wait for a
// line, so that prompts reach a pipe or file on standard output while the
// user types.
ConsoleInput& standardInput() {
  static ConsoleInput reader(0, detail::writeOutConsoleOutput);
  return reader;
}

int runProgram(void (*mainRoutine)()) {
  platform::setFloatingPointEnvironment();
  platform::installInterruptHandler(onInterrupt);
  platform::ignoreWriteFailureSignals();
  detail::prepareConsoleOutput();
  try {
    mainRoutine();
  } catch (const RunAbandoned&) {
  } catch (const RuntimeError& error) {
    reportFailure(error);
  }
  run.terminating = true;
  endOfRunStep();
  return run.reported ? EXIT_REPORTED : EXIT_NORMAL;
}

}  // namespace recio
