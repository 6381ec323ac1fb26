// The steps of a run that runProgram takes itself, around the program's
// main routine: preparing the console stream, writing it out, and the
// end-of-run step of the record files.
#pragma once

#include "recio/errors.hpp"

namespace recio::detail {

// Decides, once, whether standard output is buffered.
void prepareConsoleOutput() noexcept;
// Writes out what the console stream holds; a failure is only recorded.
void flushConsoleOutput() noexcept;
// Writes out what the console stream holds; a failure raises "IO-09".
void writeOutConsoleOutput();

// The end-of-run step for the files: newest connection first, each flushed
// and closed on its own. Each failure goes to onFailure and the step goes
// on with the next connection.
void completeConnections(void (*onFailure)(const RuntimeError&));

}  // namespace recio::detail
