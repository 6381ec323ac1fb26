// The run sequence: the console dialogue that asks for the molecule, then
// the two output files.
#pragma once

namespace zarev {

// The program's main routine.
void runSequence();

}  // namespace zarev
