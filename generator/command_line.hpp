// The command line: without arguments the program runs the dialogue;
// options ask for the help text, the version, or an XYZ file or an SVG
// drawing besides the other two files.
#pragma once

namespace zarev {

// Exit status for a command line that was not understood.
inline constexpr int EXIT_USAGE = 2;

enum class CommandAction { run, help, version, usageError };

enum class UsageFault {
  none,
  unknownArgument,  // not an option of this program
  missingFileName,  // --xyz or --svg at the end, or with an empty name
  repeatedOption,   // --xyz or --svg given twice
};

struct CommandLine {
  CommandAction action = CommandAction::run;
  const char* xyzFile = nullptr;  // the --xyz file, or nullptr
  const char* svgFile = nullptr;  // the --svg file, or nullptr
  UsageFault fault = UsageFault::none;
  const char* faultArgument = nullptr;  // the argument the fault is about
  const char* faultOption = nullptr;    // the option of a missing or repeated file name
};

// Reads the arguments after the program name. A fault wins over --help and
// --version; --help wins over --version.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// The whole program: reads the command line, then prints the help text or
// the version, reports a fault, or runs the dialogue. Returns the exit
// status.
int runCommand(int argc, const char* const argv[]);

}  // namespace zarev
