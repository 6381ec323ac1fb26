// A record is one line of text: at most RECORD_LIMIT characters, followed
// on the console and in the files by the line end CR LF unless it is held.
#pragma once

#include <cstddef>

namespace recio {

inline constexpr std::size_t RECORD_LIMIT = 1024;

}  // namespace recio
