// Allocations made through operator new by the whole program so far, so that a
// benchmark can tell whether the code it times allocates.
#pragma once

#include <cstdint>

namespace vrk::bench {
int64_t AllocationCount();
}  // namespace vrk::bench
