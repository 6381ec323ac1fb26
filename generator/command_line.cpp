#include "command_line.hpp"

#include <cstdio>
#include <cstring>

#include "dialogue.hpp"
#include "recio/recio.hpp"
#include "xyz_file.hpp"

namespace zarev {
namespace {

constexpr char HELP_TEXT[] =
    "Usage: zarev [--xyz FILE]\n"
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

constexpr char XYZ_OPTION[] = "--xyz";

bool isOneOf(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

// Writes text to standard output; 0 when all of it got there, 1 otherwise.
int printText(const char* text) {
  std::fputs(text, stdout);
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
                   XYZ_OPTION);
      break;
    case UsageFault::repeatedOption:
      std::fprintf(stderr, "zarev: option '%s' given twice; see 'zarev --help'\n", XYZ_OPTION);
      break;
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
  auto fault = [&](UsageFault kind, const char* argument) {
    if (line.fault != UsageFault::none) return;  // the first fault is the one reported
    line.fault = kind;
    line.faultArgument = argument;
  };
  const std::size_t optionLength = std::strlen(XYZ_OPTION);
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const char* file = nullptr;
    if (isOneOf(argument, "-h", "--help")) {
      help = true;
    } else if (isOneOf(argument, "-V", "--version")) {
      version = true;
    } else if (std::strcmp(argument, XYZ_OPTION) == 0) {
      if (i + 1 == argc) {
        fault(UsageFault::missingFileName, argument);
        break;
      }
      file = argv[++i];
    } else if (std::strncmp(argument, XYZ_OPTION, optionLength) == 0 &&
               argument[optionLength] == '=') {
      file = argument + optionLength + 1;
    } else {
      fault(UsageFault::unknownArgument, argument);
      continue;
    }
    if (file == nullptr) continue;
    if (*file == '\0') {
      fault(UsageFault::missingFileName, argument);
    } else if (line.xyzFile != nullptr) {
      fault(UsageFault::repeatedOption, argument);
    } else {
      line.xyzFile = file;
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
  setXyzFileName(line.xyzFile);
  return recio::runProgram(runSequence);
}

}  // namespace zarev
