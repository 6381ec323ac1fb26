// What the Linux and the WebAssembly sides of the platform seam share
// beyond platform.hpp (platform_posix.cpp).
#pragma once

#include <sys/stat.h>

#include "platform.hpp"

namespace recio::platform {

// The kind of an open descriptor, as fstat tells it: a character device, a
// regular file (disk), a FIFO or socket (pipe), or unknown.
int queryDescriptorKind(int descriptor, HandleKind& kind) noexcept;

// What fstat told of a file just opened, as openFile hands it over.
void describeOpenFile(int descriptor, const struct stat& status, OpenFile& file) noexcept;

}  // namespace recio::platform
