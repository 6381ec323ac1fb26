// The two output files: "zarevn.out" (the molecule in bohr) and "f01" (the
// molecule in angstrom and the template block of the later calculation).
#pragma once

#include "geometry.hpp"
#include "recio/recio.hpp"

namespace zarev {

inline constexpr int ZAREVN_OUT = 7;  // connection of "zarevn.out"
inline constexpr int F01 = 8;         // connection of "f01"

// Connects both files, "zarevn.out" first. An existing file is not touched
// yet; a missing one is created empty.
void connectOutputFiles();

// Writes the whole of "zarevn.out", then the whole of "f01".
void writeOutputFiles(const AtomTable& table);

// The record files of the program, as input/output operations.

// Connects a file as connection number ("unknown", "sequential", "formatted").
// A read-only file connects for reading; its first write is "IO-30".
void connectRecordFile(int number, const char* name);

// The same for a file that an option names, and a read-only one is "IO-30"
// at once (recio::requireWritable).
void connectOptionFile(int number, const char* name);

// One line of text alone.
void writeLine(int connection, const recio::FormatDescription& format);

// One formatted write of values; their kinds are checked against the
// format's fields when the program is built.
template <const recio::FormatDescription& Format, class... Values>
void writeLine(int connection, const Values&... values) {
  recio::runOperation(
      [&] { recio::writeFormatted<Format>(recio::prepareWrite(connection), values...); });
}

}  // namespace zarev
