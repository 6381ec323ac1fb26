// Compiled by the tests, never linked: a well-formed format with values of
// the kinds of its fields compiles; a malformed format (MALFORMED), a value
// of the wrong kind (WRONG_KIND) or a value left without a field
// (VALUE_LEFT_OVER) must stop the build.
#include <cstdint>

#include "recio/format.hpp"

#ifdef MALFORMED
constexpr recio::FormatDescription FORMAT = recio::parseFormat("(2X,I3,1X,I4,3(F10.5)");
#else
constexpr recio::FormatDescription FORMAT = recio::parseFormat("(2X,I3,1X,I4,3(F10.5))");
#endif
constexpr recio::FormatDescription TEXT_ONLY = recio::parseFormat("('text')");

void writeAtom(recio::RecordDestination& destination, std::int32_t z, double x) {
#if defined(WRONG_KIND)
  recio::writeFormatted<FORMAT>(destination, z, z, x, z, x);
#elif defined(VALUE_LEFT_OVER)
  recio::writeFormatted<TEXT_ONLY>(destination, x);
#else
  recio::writeFormatted<FORMAT>(destination, z, z, x, x, x);
  recio::writeFormatted<FORMAT>(destination, z, z, x, x, x, x, x);  // again from the group
  recio::writeFormatted<TEXT_ONLY>(destination);
#endif
}

int main() { return static_cast<int>(FORMAT.itemCount) == 0; }
