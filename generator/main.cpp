// zarev: prepares the input of a molecular-orbital calculation for a planar
// A2B4 molecule.
#include "dialogue.hpp"
#include "recio/recio.hpp"

int main() { return recio::runProgram(zarev::runSequence); }
