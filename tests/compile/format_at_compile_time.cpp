// Compiled by the tests, never linked: a well-formed format compiles, a
// malformed one (MALFORMED defined) must stop the build.
#include "recio/format.hpp"

#ifdef MALFORMED
constexpr recio::FormatDescription FORMAT = recio::parseFormat("(2X,I3,1X,I4,3(F10.5)");
#else
constexpr recio::FormatDescription FORMAT = recio::parseFormat("(2X,I3,1X,I4,3(F10.5))");
#endif

int main() { return static_cast<int>(FORMAT.itemCount) == 0; }
