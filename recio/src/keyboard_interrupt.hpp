// The keyboard interrupt (Ctrl-C or Ctrl-\ at a terminal; Ctrl-C or
// Ctrl-Break at a Windows console), from the key to the report:
//
// 1. The platform calls the handler that runProgram registered
//    (platform::installInterruptHandler), on its own thread or in signal
//    context. The handler only marks interruptPending, and only while an
//    input/output operation runs (inOperation); between operations an
//    interrupt has no effect at all.
// 2. The operation goes on as the system lets it: a read or write waiting
//    for the terminal or a pipe gives way (OperationInterrupted, thrown by
//    the reader and by the byte writer), also when the interrupt lands
//    just before its wait (platform::readBytes, writeBytes); anything else
//    finishes, and a failure of it is reported as the interrupt. From then
//    on nothing waits: a transfer moves what its handle takes at once or
//    gives way.
// 3. At the end of every operation the driver (runOperation) reports
//    "KO-05 program interrupted from keyboard" and ends the run. The
//    end-of-run step counts as one more operation, so a write that waits
//    there gives way too. reportInterrupt (run_control.cpp) writes the
//    report, once a run, to the first of standard output and standard
//    error that takes it at once; console text that a stalled output has
//    not taken is dropped.
//
// The two flags are the only state shared with the handler: lock-free
// atomics.
#pragma once

#include <atomic>

namespace recio::detail {

extern std::atomic<bool> inOperation;
extern std::atomic<bool> interruptPending;

static_assert(std::atomic<bool>::is_always_lock_free);

// Thrown to abandon an operation whose wait an interrupt cut short: the
// driver then reports "KO-05" alone.
struct OperationInterrupted {};

}  // namespace recio::detail
