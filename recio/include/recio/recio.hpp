// recio: record-oriented input and output for a console program. The whole
// public surface; include this header alone.
//
// What it does
//   - Reads typed values from standard input in free form, one value per
//     read, each read on a new line (ConsoleInput: readInteger, readReal).
//   - Writes records through fixed formats in edit-descriptor notation,
//     checked while the program is compiled (parseFormat, writeFormatted),
//     with exact numeric fields (renderIntegerField, renderFixedField,
//     renderExponentField: every digit computed from the binary value).
//   - Writes the console stream (consoleOutput) and numbered record files
//     (connectFile, prepareWrite); every line ends with CR LF.
//   - Runs the program (runProgram) and each input/output operation
//     (runOperation); a failure ends the run with one report line, and the
//     end of the run completes and closes every file.
//
// What raises
//   Every failure of an input/output operation raises RuntimeError (an
//   ErrorId, and for "IO-09" a detail text). Inside runOperation it is
//   reported ("*ERR* IO-07 bad character in input field", on standard
//   output, or on standard error when standard output refuses it) and the
//   run ends with exit status 1. Nothing is retried. The field renderers and
//   the format parser never raise; a malformed fixed format, or a value of
//   the wrong kind for it, does not compile.
//
// What allocates, and when
//   Once per run: the record of standard input at the first read, and per
//   file connection its name, its 16 KiB buffer (disk files) and, at its
//   first write, its record. Nothing per read, record or field.
//
// Threads
//   One thread does all input and output. The keyboard interrupt handler
//   runs on the system's thread or in signal context and only sets an
//   atomic flag; the interrupt is reported at the end of the operation
//   that it reached.
#pragma once

#include "recio/console_input.hpp"
#include "recio/console_output.hpp"
#include "recio/errors.hpp"
#include "recio/fields.hpp"
#include "recio/format.hpp"
#include "recio/record_files.hpp"
#include "recio/run_control.hpp"
