#include "geodb/internal/gdbio.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "geodb/internal/gdbindex.h"

namespace vrk::gdbio {

TStepHook GarbageCollectionStepHook = nullptr;
TStepHook OpenStepHook = nullptr;
int32_t IndexBlockCapacity = kIndexBlockCapacity;

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t N, std::size_t Unit) { return (N + Unit - 1) / Unit * Unit; }

}  // namespace

void TEntryArray::Reserve(std::size_t Count) {
  const std::size_t want = std::max(Count, 2 * FCapacity) * sizeof(TgdbData);
  const bool huge = want >= 2 * kHugePage;
  const std::size_t bytes = RoundUp(want, huge ? kHugePage : kPage);
  void* p = FData ? ::mremap(FData, FBytes, bytes, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Only advice: without huge pages the memory works the same.
  if (huge) ::madvise(p, bytes, MADV_HUGEPAGE);
  FData = static_cast<TgdbData*>(p);
  FBytes = bytes;
  FCapacity = bytes / sizeof(TgdbData);
}

void TEntryArray::Release() noexcept {
  if (FData) ::munmap(FData, FBytes);
  FData = nullptr;
  FSize = FCapacity = FBytes = 0;
}

TEntryArray::~TEntryArray() { Release(); }

TEntryArray::TEntryArray(const TEntryArray& Other) { *this = Other; }

TEntryArray& TEntryArray::operator=(const TEntryArray& Other) {
  if (this == &Other) return *this;
  if (Other.FSize > FCapacity) Reserve(Other.FSize);
  if (Other.FSize > 0) std::memcpy(FData, Other.FData, Other.FSize * sizeof(TgdbData));
  FSize = Other.FSize;
  return *this;
}

TEntryArray::TEntryArray(TEntryArray&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FSize(std::exchange(Other.FSize, 0)),
      FCapacity(std::exchange(Other.FCapacity, 0)),
      FBytes(std::exchange(Other.FBytes, 0)) {}

TEntryArray& TEntryArray::operator=(TEntryArray&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FCapacity = std::exchange(Other.FCapacity, 0);
    FBytes = std::exchange(Other.FBytes, 0);
  }
  return *this;
}

}  // namespace vrk::gdbio
