// The run's shared flags. The interrupt handler reads inOperation and sets
// interruptPending from signal context; the main thread reads both at the
// end of every operation. Lock-free atomics, nothing else is shared.
#pragma once

#include <atomic>

namespace recio::detail {

extern std::atomic<bool> inOperation;
extern std::atomic<bool> interruptPending;
extern std::atomic<bool> terminating;

static_assert(std::atomic<bool>::is_always_lock_free);

// Thrown to abandon an operation that an interrupt cut short while it was
// waiting (a console read): the driver then reports "KO-05" alone.
struct OperationInterrupted {};

}  // namespace recio::detail
