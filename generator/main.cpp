// zarev: prepares the input of a molecular-orbital calculation for a planar
// A2B4 molecule.
#include "command_line.hpp"

int main(int argc, char* argv[]) { return zarev::runCommand(argc, argv); }
