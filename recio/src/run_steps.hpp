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

// The end-of-run step for the files, one connection at a time, newest
// first: whether any is left, and completing the newest (its buffer written
// out, its file closed). The connection leaves the table even when that
// fails and raises.
bool connectionsLeft() noexcept;
void completeNewestConnection();

}  // namespace recio::detail
