// Record files: numbered connections to sequential text files. Each record
// becomes one line ending in CR LF; before the first record of a file is
// written, whatever the file held is cut off; the rest is buffered and
// completed in the end-of-run step.
#pragma once

#include <cstddef>

#include "recio/errors.hpp"
#include "recio/format.hpp"

namespace recio {

// Connects a file (STATUS "unknown", ACCESS "sequential", FORM "formatted"
// are the values this library knows). Raises RuntimeError on failure.
//
// The name, without its leading and trailing blanks, is looked up in the
// environment first (the environment redirect, applyEnvironmentRedirect in
// record_files.cpp): a variable whose name equals it without regard to
// letter case (F01 or f01 for "f01") names the file to use instead. Letter
// case is folded as the system folds it: ASCII letters on Linux, the
// letters of the system code page on Windows. A missing file is created empty, an existing
// one is left as it is until its first record; one the user may not write
// is connected for reading only, and its first write raises "IO-30". A
// file is held by one connection at a time: a second connection to it,
// from this run or another, raises "IO-09" Permission denied.
void connectFile(int number, const char* file, const char* status, const char* access,
                 const char* form);

// Makes connection number ready for a formatted write: the destination
// that receives its records. Raises "IO-30" for a read-only file.
RecordDestination& prepareWrite(int number);

// Raises what prepareWrite would raise for connection number, at once and
// without making anything: for a program that refuses a file it will write
// before it begins its work.
void requireWritable(int number);

}  // namespace recio
