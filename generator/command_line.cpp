/*
 * Turns the arguments into a CommandLine and acts on it. parseCommandLine reads each argument
 * once, keeps the first fault and any --xyz or --svg file name, then picks one action. runCommand
 * then prints the help or version text, reports the fault, or passes the file names on and runs
 * the dialogue through recio. The file names are the argv pointers themselves, stored without
 * copying. File options are found through one table that pairs each option name with a pointer to
 * the CommandLine field it fills, so one loop serves all of them.
 */
#include "command_line.hpp"

#include <cstdio>
#include <cstring>

#include "dialogue.hpp"
#include "recio/recio.hpp"
#include "svg_file.hpp"
#include "xyz_file.hpp"

namespace zarev {
namespace {

constexpr char HELP_TEXT[] =
    "Usage: zarev [--xyz FILE] [--svg FILE]\n"
    "       zarev --help | --version\n"
    "\n"
    "Prepares the input of a molecular-orbital calculation for a planar A2B4\n"
    "molecule: two central atoms A bonded to each other, each carrying two\n"
    "terminal atoms B (ethylene, C2H4, is the example).\n"
    "\n"
    "The dialogue asks five questions on standard input, one answer a line:\n"
    "the atomic numbers of A and B (1 to 94), the distances A-A and A-B in\n"
    "angstrom, and the angle B-A-B in degrees (between 0 and 180). Answers can\n"
    "be typed or piped in from a file.\n"
    "\n"
    "Files written into the current directory, every line ending in CR LF:\n"
    "  zarevn.out  the six atoms with their coordinates in bohr\n"
    "  f01         the atoms in angstrom, then the template block of the\n"
    "              later calculation\n"
    "\n"
    "Options:\n"
    "  --xyz FILE     also write the geometry to FILE in the XYZ format read by\n"
    "                 molecular viewers and converters (angstrom)\n"
    "  --svg FILE     also draw the molecule in its plane into FILE, an SVG\n"
    "                 picture that any web browser shows\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Environment:\n"
    "  A variable named like an output file, in any letter case, writes that\n"
    "  file under the name it holds instead (for example F01=geometry.txt).\n"
    "\n"
    "Exit status:\n"
    "  0  the run completed, or the help text or version was printed\n"
    "  1  the run printed an error report (*ERR* ...) and stopped\n"
    "  2  the command line was not understood\n";

// As GNU programs have it: the version, the copyright line of LICENSE and
// the license.
constexpr char VERSION_TEXT[] =
    "zarev " ZAREV_VERSION "\n" ZAREV_COPYRIGHT
    "\n"
    "License MIT <https://opensource.org/licenses/MIT>; there is NO WARRANTY.\n";

// The options that name a file to write besides the other two.
struct FileOption {
  const char* name;
  // The CommandLine member that receives this option's file name, so parseCommandLine can assign
  // it without naming xyzFile or svgFile.
  const char* CommandLine::*file;
};

// Searched in order; neither name is a prefix of the other, so at most one entry matches an
// argument.
constexpr FileOption FILE_OPTIONS[] = {
    {"--xyz", &CommandLine::xyzFile},
    {"--svg", &CommandLine::svgFile},
};

// The file option that argument is, alone ("--svg") or with its file name
// ("--svg=FILE", the name then in attached); nullptr for none.
const FileOption* findFileOption(const char* argument, const char*& attached) {
  // Cleared first, so a caller never keeps a name left over from an earlier argument.
  attached = nullptr;
  for (const FileOption& option : FILE_OPTIONS) {
    const std::size_t length = std::strlen(option.name);
    // A matching prefix is not enough: "--xyzfile" passes strncmp but fails both checks below, so
    // it ends as an unknown argument.
    if (std::strncmp(argument, option.name, length) != 0) continue;
    if (argument[length] == '\0') return &option;
    if (argument[length] == '=') {
      // The name starts just after '='; "--svg=" leaves it empty, and parseCommandLine reports
      // that as a missing file name.
      attached = argument + length + 1;
      return &option;
    }
  }
  return nullptr;
}

bool isOneOf(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

// Writes text to standard output; 0 when all of it got there, 1 otherwise.
int printText(const char* text) {
  std::fputs(text, stdout);
  // fputs may only buffer the text, so the flush is where a full disk or a closed pipe shows;
  // ferror also catches a failure of the fputs itself.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("zarev: cannot write to standard output\n", stderr);
    return recio::EXIT_REPORTED;
  }
  return recio::EXIT_NORMAL;
}

int reportUsageFault(const CommandLine& line) {
  switch (line.fault) {
    case UsageFault::missingFileName:
      std::fprintf(stderr, "zarev: option '%s' needs a file name; see 'zarev --help'\n",
                   line.faultOption);
      break;
    case UsageFault::repeatedOption:
      std::fprintf(stderr, "zarev: option '%s' given twice; see 'zarev --help'\n",
                   line.faultOption);
      break;
    // Reached for unknownArgument, whose faultOption is nullptr, so the argument itself is printed
    // instead.
    default:
      std::fprintf(stderr, "zarev: unknown argument '%s'; see 'zarev --help'\n",
                   line.faultArgument);
      break;
  }
  return EXIT_USAGE;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  bool help = false;
  bool version = false;
  auto fault = [&](UsageFault kind, const char* argument, const char* option) {
    if (line.fault != UsageFault::none) return;  // the first fault is the one reported
    line.fault = kind;
    line.faultArgument = argument;
    line.faultOption = option;
  };
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const char* file = nullptr;
    const FileOption* option = nullptr;
    if (isOneOf(argument, "-h", "--help")) {
      help = true;
    } else if (isOneOf(argument, "-V", "--version")) {
      version = true;
    } else if ((option = findFileOption(argument, file)) != nullptr) {
      if (file == nullptr) {
        if (i + 1 == argc) {
          fault(UsageFault::missingFileName, argument, option->name);
          // This option is the last argument, so nothing is left to scan.
          break;
        }
        // The next argument becomes the name whatever it looks like: "--xyz --help" names a file
        // "--help" and prints no help.
        file = argv[++i];
      }
    } else {
      fault(UsageFault::unknownArgument, argument, nullptr);
      // Scanning goes on, but fault() drops every later fault, so the message still names this
      // argument.
      continue;
    }
    // Only file options reach the code below; help and version have nothing to store.
    if (option == nullptr) continue;
    // A reference to the field named by the table entry, so the assignment below fills xyzFile or
    // svgFile.
    const char*& chosen = line.*(option->file);
    // Catches both "--svg=" and an empty separate argument such as --svg "".
    if (*file == '\0') {
      fault(UsageFault::missingFileName, argument, option->name);
    } else if (chosen != nullptr) {
      // The first name stays: "--xyz a --xyz b" keeps a and reports the second option.
      fault(UsageFault::repeatedOption, argument, option->name);
    } else {
      chosen = file;
    }
  }
  if (line.fault != UsageFault::none) {
    line.action = CommandAction::usageError;
  } else if (help) {
    line.action = CommandAction::help;
  } else if (version) {
    line.action = CommandAction::version;
  }
  return line;
}

int runCommand(int argc, const char* const argv[]) {
  const CommandLine line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandAction::help:
      return printText(HELP_TEXT);
    case CommandAction::version:
      return printText(VERSION_TEXT);
    case CommandAction::usageError:
      return reportUsageFault(line);
    case CommandAction::run:
      break;
  }
  // The names are handed over before runSequence starts, because it connects the XYZ and SVG files
  // first of all.
  setXyzFileName(line.xyzFile);
  setSvgFileName(line.svgFile);
  // The dialogue runs inside recio::runProgram, and its result becomes the exit status.
  return recio::runProgram(runSequence);
}

}  // namespace zarev
