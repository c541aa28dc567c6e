// Counting replacement of the global operator new. Kept in its own file so that the
// replaced operators are never inlined next to the library's allocations.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

namespace vrk::bench {
int64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace vrk::bench
