#include "geodb/internal/gdbio.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "geodb/internal/gdbindex.h"

namespace vrk::gdbio {

TStepHook GarbageCollectionStepHook = nullptr;
TStepHook OpenStepHook = nullptr;
int32_t IndexBlockCapacity = kIndexBlockCapacity;

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBulkMinimum = 2 * kHugePage;
}  // namespace

void* BulkAllocate(std::size_t Bytes) {
  if (Bytes < kBulkMinimum) return ::operator new(Bytes);
  void* p = nullptr;
  if (posix_memalign(&p, kHugePage, Bytes) != 0) throw std::bad_alloc();
  // Only advice: without huge pages the memory works the same.
  ::madvise(p, Bytes, MADV_HUGEPAGE);
  return p;
}

void BulkFree(void* P, std::size_t Bytes) noexcept {
  if (Bytes < kBulkMinimum)
    ::operator delete(P);
  else
    std::free(P);
}

}  // namespace vrk::gdbio
