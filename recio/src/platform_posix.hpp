// What the Linux and the WebAssembly sides of the platform seam share
// beyond platform.hpp (platform_posix.cpp).
#pragma once

#include "platform.hpp"

namespace recio::platform {

// The kind of an open descriptor, as fstat tells it: a character device, a
// regular file (disk), a FIFO or socket (pipe), or unknown.
int queryDescriptorKind(int descriptor, HandleKind& kind) noexcept;

}  // namespace recio::platform
