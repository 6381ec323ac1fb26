/*
 * Runs the console dialogue. It connects the output files, prints the banner, then asks the five
 * questions in order. An atomic number or the angle is asked again until it lies in range. One
 * atom table is built from the answers, and the output files, the XYZ file and the SVG drawing all
 * get that same table. Each console write and read is wrapped in its own recio::runOperation call.
 */
#include "dialogue.hpp"

#include <cstdint>

#include "elements.hpp"
#include "geometry.hpp"
#include "output_files.hpp"
#include "recio/recio.hpp"
#include "svg_file.hpp"
#include "xyz_file.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// Each format is a constexpr variable, so parseFormat runs at compile time.
constexpr FormatDescription BANNER = parseFormat(
    "(/'*** Program Zarev (pirKel NON-SPIN version)'"
    "/'*** for A2B4 type molecule (e. g. C2H4)')");

// Each prompt starts with an empty line and leaves its own line open for
// the answer.
constexpr FormatDescription PROMPT_CENTRAL =
    parseFormat("(/'   Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? '\\)");
constexpr FormatDescription PROMPT_TERMINAL =
    parseFormat("(/'   Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ? '\\)");
constexpr FormatDescription PROMPT_DISTANCE_AA =
    parseFormat("(/'   Input Distance(angstrom), A - A = ? '\\)");
constexpr FormatDescription PROMPT_DISTANCE_AB =
    parseFormat("(/'   Input Distance(angstrom), A - B = ? '\\)");
constexpr FormatDescription PROMPT_ANGLE =
    parseFormat("(/'   Input Angle(degree)( 0 deg.< Angle < 180 deg.), B-A-B = ? '\\)");

// The error boxes, three writes each.
constexpr FormatDescription BOX_TOP =
    parseFormat("(//'     ***********************************************')");
constexpr FormatDescription BOX_ATOMIC_NUMBER =
    parseFormat("('     *** Error *** Atomic Number(Z) (1 < Z < 94) ***')");
constexpr FormatDescription BOX_ANGLE =
    parseFormat("('     *** Error *** B-A-B ( 0 deg.< Angle < 180 deg.)')");
constexpr FormatDescription BOX_BOTTOM =
    parseFormat("('     ***********************************************'/)");

constexpr std::int32_t LOWEST_ATOMIC_NUMBER = 1;
// Tied to ELEMENT_COUNT, so each accepted answer has a symbol and a colour in the element table.
constexpr std::int32_t HIGHEST_ATOMIC_NUMBER = ELEMENT_COUNT;
constexpr double HIGHEST_ANGLE = 180.0;

void writeConsole(const FormatDescription& text) {
  recio::runOperation([&] { recio::writeFormatted(recio::consoleOutput(), text, {}); });
}

void writeErrorBox(const FormatDescription& message) {
  writeConsole(BOX_TOP);
  writeConsole(message);
  writeConsole(BOX_BOTTOM);
}

void askInteger(const FormatDescription& prompt, std::int32_t& answer) {
  writeConsole(prompt);
  recio::runOperation([&] { recio::standardInput().readInteger(answer); });
}

void askReal(const FormatDescription& prompt, double& answer) {
  writeConsole(prompt);
  recio::runOperation([&] { recio::standardInput().readReal(answer); });
}

// Asks until the answer lies in 1..94; a null answer keeps the value, so a
// first null answer (0) is rejected.
void askAtomicNumber(const FormatDescription& prompt, std::int32_t& atomicNumber) {
  for (;;) {
    askInteger(prompt, atomicNumber);
    // Both ends count as valid: 1 and 94 pass, while 0 or 95 brings up the error box and the
    // question again.
    if (atomicNumber >= LOWEST_ATOMIC_NUMBER && atomicNumber <= HIGHEST_ATOMIC_NUMBER) return;
    writeErrorBox(BOX_ATOMIC_NUMBER);
  }
}

void askAngle(double& angle) {
  for (;;) {
    askReal(PROMPT_ANGLE, angle);
    // Open interval: 0 and 180 are refused, and so is NaN, for which both comparisons are false.
    if (angle > 0.0 && angle < HIGHEST_ANGLE) return;
    writeErrorBox(BOX_ANGLE);
  }
}

}  // namespace

void runSequence() {
  // The three connect calls come before the banner and the first question.
  connectOutputFiles();
  connectXyzFile();
  connectSvgFile();
  writeConsole(BANNER);

  GeometryInput input;
  askAtomicNumber(PROMPT_CENTRAL, input.zCentral);
  askAtomicNumber(PROMPT_TERMINAL, input.zTerminal);
  askReal(PROMPT_DISTANCE_AA, input.distanceAA);
  askReal(PROMPT_DISTANCE_AB, input.distanceAB);
  askAngle(input.angleBAB);

  // Built once, after all five answers have passed their checks, and shared by the three writers
  // below.
  const AtomTable table = buildAtomTable(input);
  writeOutputFiles(table);
  // The XYZ and SVG writers also receive the typed answers, not only the table.
  writeXyzFile(table, input);
  writeSvgFile(table, input);
}

}  // namespace zarev
