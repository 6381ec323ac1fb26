/*
 * Checks parseCommandLine against a table of argument lists, comparing the action, the --xyz and
 * --svg file names, the fault, the argument it is reported for and, for missing or repeated names,
 * the option. It then checks composeFormula on pairs of atomic numbers, and elementSymbol inside
 * and outside 1 to ELEMENT_COUNT. Each parameterized case builds its own argv, so the cases share
 * no state.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "elements.hpp"

namespace {

using zarev::CommandAction;
using zarev::UsageFault;

// One argument list and what parsing must yield. The two defaulted fields let most rows stop after
// faultArgument.
struct ArgumentCase {
  std::vector<const char*> arguments;  // after the program name
  CommandAction action;
  const char* xyzFile;  // nullptr for none
  UsageFault fault;
  const char* faultArgument;
  const char* svgFile = nullptr;      // nullptr for none
  // Only checked for missingFileName and repeatedOption. It can differ from faultArgument: for
  // "--xyz=" the argument is "--xyz=" and the option is "--xyz".
  const char* faultOption = nullptr;  // the option a missing or repeated name is reported for
};

class ParsedCommandLine : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ParsedCommandLine, GivesActionFileAndFault) {
  const ArgumentCase& c = GetParam();
  // argv is laid out as main receives it: the program name first and a null entry last. The count
  // passed excludes that null entry, so a case with two arguments passes 3.
  std::vector<const char*> argv{"zarev"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  argv.push_back(nullptr);
  const zarev::CommandLine line =
      zarev::parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.fault, c.fault);
  // Whether each pointer is null is compared first. The strings are compared only when both are
  // set, so EXPECT_STREQ never gets a lone null.
  EXPECT_EQ(line.xyzFile == nullptr, c.xyzFile == nullptr);
  if (line.xyzFile != nullptr && c.xyzFile != nullptr) {
    EXPECT_STREQ(line.xyzFile, c.xyzFile);
  }
  EXPECT_EQ(line.faultArgument == nullptr, c.faultArgument == nullptr);
  if (line.faultArgument != nullptr && c.faultArgument != nullptr) {
    EXPECT_STREQ(line.faultArgument, c.faultArgument);
  }
  EXPECT_EQ(line.svgFile == nullptr, c.svgFile == nullptr);
  if (line.svgFile != nullptr && c.svgFile != nullptr) {
    EXPECT_STREQ(line.svgFile, c.svgFile);
  }
  // For any other fault, faultOption is left unchecked.
  const bool namesOption =
      c.fault == UsageFault::missingFileName || c.fault == UsageFault::repeatedOption;
  if (namesOption) {
    ASSERT_NE(line.faultOption, nullptr);
    EXPECT_STREQ(line.faultOption, c.faultOption);
  }
}

// Short aliases keep each table row compact.
constexpr auto RUN = CommandAction::run;
constexpr auto HELP = CommandAction::help;
constexpr auto VERSION = CommandAction::version;
constexpr auto USAGE = CommandAction::usageError;
constexpr auto NONE = UsageFault::none;

// The rows pin down several rules. The word after --xyz is always its file name, even "--help" or
// "--xyz" itself. "--xyz=a=b" splits at its first '=' only. An empty name is missing. The first
// failing argument is the one reported: in "--xyz=a bad --xyz=b" that is "bad", not the repeat. A
// repeat keeps the first name ("a") and reports the repeating argument. The same name for --svg
// and --xyz is accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParsedCommandLine,
    testing::Values(
        ArgumentCase{{}, RUN, nullptr, NONE, nullptr},
        ArgumentCase{{"--xyz", "mol.xyz"}, RUN, "mol.xyz", NONE, nullptr},
        ArgumentCase{{"--xyz=mol.xyz"}, RUN, "mol.xyz", NONE, nullptr},
        ArgumentCase{{"--xyz", "--help"}, RUN, "--help", NONE, nullptr},  // a file name
        ArgumentCase{{"--xyz=a=b"}, RUN, "a=b", NONE, nullptr},
        ArgumentCase{{"-h"}, HELP, nullptr, NONE, nullptr},
        ArgumentCase{{"--version", "--help"}, HELP, nullptr, NONE, nullptr},
        ArgumentCase{{"--xyz", "m", "-V"}, VERSION, "m", NONE, nullptr},
        ArgumentCase{{"-hV"}, USAGE, nullptr, UsageFault::unknownArgument, "-hV"},
        ArgumentCase{{"--help", "x", "y"}, USAGE, nullptr, UsageFault::unknownArgument, "x"},
        ArgumentCase{
            {"--xyz"}, USAGE, nullptr, UsageFault::missingFileName, "--xyz", nullptr, "--xyz"},
        ArgumentCase{
            {"--xyz", ""}, USAGE, nullptr, UsageFault::missingFileName, "--xyz", nullptr, "--xyz"},
        ArgumentCase{
            {"--xyz="}, USAGE, nullptr, UsageFault::missingFileName, "--xyz=", nullptr, "--xyz"},
        ArgumentCase{{"--xyz", "a", "--xyz", "b"},
                     USAGE,
                     "a",
                     UsageFault::repeatedOption,
                     "--xyz",
                     nullptr,
                     "--xyz"},
        ArgumentCase{{"--xyz=a", "bad", "--xyz=b"}, USAGE, "a", UsageFault::unknownArgument, "bad"},
        ArgumentCase{{"--xyz", "f01"}, RUN, "f01", NONE, nullptr},
        ArgumentCase{{"--xyz", "out/f01"}, RUN, "out/f01", NONE, nullptr},
        // --svg beside --xyz, in either order and either form.
        ArgumentCase{{"--svg", "m.svg"}, RUN, nullptr, NONE, nullptr, "m.svg"},
        ArgumentCase{{"--svg=m.svg", "--xyz=m.xyz"}, RUN, "m.xyz", NONE, nullptr, "m.svg"},
        ArgumentCase{{"--xyz", "m.xyz", "--svg", "m.svg"}, RUN, "m.xyz", NONE, nullptr, "m.svg"},
        ArgumentCase{{"--svg", "--xyz", "m.xyz"},
                     USAGE,
                     nullptr,
                     UsageFault::unknownArgument,
                     "m.xyz",
                     "--xyz"},  // --xyz is the file name of --svg
        ArgumentCase{{"--svg", "same", "--xyz", "same"}, RUN, "same", NONE, nullptr, "same"},
        ArgumentCase{{"--svgz", "m"}, USAGE, nullptr, UsageFault::unknownArgument, "--svgz"},
        ArgumentCase{{"--xyz", "a", "--svg"},
                     USAGE,
                     "a",
                     UsageFault::missingFileName,
                     "--svg",
                     nullptr,
                     "--svg"},
        ArgumentCase{
            {"--svg="}, USAGE, nullptr, UsageFault::missingFileName, "--svg=", nullptr, "--svg"},
        ArgumentCase{{"--svg", "a", "--xyz", "b", "--svg=c"},
                     USAGE,
                     "b",
                     UsageFault::repeatedOption,
                     "--svg=c",
                     "a",
                     "--svg"},
        ArgumentCase{{"--xyz", "a", "--svg", "b", "--xyz=c"},
                     USAGE,
                     "a",
                     UsageFault::repeatedOption,
                     "--xyz=c",
                     "b",
                     "--xyz"}));

struct FormulaCase {
  int zCentral;
  int zTerminal;
  const char* formula;
};

TEST(Formula, NamesBothElementsOrOneForTheSameElement) {
  // A pair of different elements gives the central element with 2 and the terminal with 4, e.g. 6
  // and 1 give "C2H4". The same element twice gives one symbol with 6, e.g. "C6".
  const FormulaCase cases[] = {
      {6, 1, "C2H4"}, {5, 9, "B2F4"},     {14, 1, "Si2H4"},   {7, 8, "N2O4"},    {6, 6, "C6"},
      {1, 1, "H6"},   {94, 93, "Pu2Np4"}, {93, 94, "Np2Pu4"}, {17, 53, "Cl2I4"}, {94, 94, "Pu6"},
  };
  for (const FormulaCase& c : cases) {
    char formula[zarev::FORMULA_CAPACITY];
    // The buffer is prefilled with '#', so a missing terminator or a stray leftover byte makes
    // STREQ fail.
    std::memset(formula, '#', sizeof formula);
    zarev::composeFormula(c.zCentral, c.zTerminal, formula);
    EXPECT_STREQ(formula, c.formula) << c.zCentral << " " << c.zTerminal;
  }
}

TEST(ElementSymbol, CoversOneToNinetyFourAndNothingElse) {
  EXPECT_STREQ(zarev::elementSymbol(1), "H");
  EXPECT_STREQ(zarev::elementSymbol(94), "Pu");
  // Zero, negative and above-range numbers all give an empty symbol rather than failing.
  EXPECT_STREQ(zarev::elementSymbol(0), "");
  EXPECT_STREQ(zarev::elementSymbol(95), "");
  EXPECT_STREQ(zarev::elementSymbol(-6), "");
  // Every valid number must give one capital, optionally followed by one lowercase letter.
  for (int z = 1; z <= zarev::ELEMENT_COUNT; ++z) {
    const std::string symbol = zarev::elementSymbol(z);
    ASSERT_TRUE(symbol.size() == 1 || symbol.size() == 2) << z;
    EXPECT_TRUE(symbol[0] >= 'A' && symbol[0] <= 'Z') << z;
    if (symbol.size() == 2) {
      EXPECT_TRUE(symbol[1] >= 'a' && symbol[1] <= 'z') << z;
    }
  }
}

}  // namespace
