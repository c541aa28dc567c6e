#include "geodb/internal/gdbio.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/errors.h"

namespace vrk::gdbio {

TStepHook GarbageCollectionStepHook = nullptr;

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

void CreateIfMissing(const std::string& FileName) {
  // Only a file that is not there is created: one that exists but cannot be
  // opened must not be emptied.
  TRecordFile f(1);
  try {
    f.Reset(FileName, true);
    f.Close();
    return;
  } catch (const EInOutError& e) {
    if (e.ErrorCode != ENOENT) throw;
  }
  f.Rewrite(FileName);
  f.Close();
}

}  // namespace vrk::gdbio
