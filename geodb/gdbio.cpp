#include "geodb/internal/gdbio.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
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
// Arrays from this size on lie in huge pages: a fault of a small page costs
// as much as several microseconds on some virtual machines.
constexpr std::size_t kHugeFrom = std::size_t{256} << 10;

std::size_t RoundUp(std::size_t N, std::size_t Unit) { return (N + Unit - 1) / Unit * Unit; }

// Fresh memory of Bytes (a multiple of the page size); in huge pages, aligned
// to them, when Huge. Null when the system refuses.
void* MapFresh(std::size_t Bytes, bool Huge) {
  const std::size_t slack = Huge ? kHugePage : 0;
  void* m = ::mmap(nullptr, Bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  if (!Huge) return m;
  auto* start = static_cast<char*>(m);
  auto* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  if (aligned + Bytes < start + Bytes + slack)
    ::munmap(aligned + Bytes, static_cast<std::size_t>(start + Bytes + slack - (aligned + Bytes)));
  // Only advice: without huge pages the memory works the same.
  ::madvise(aligned, Bytes, MADV_HUGEPAGE);
  return aligned;
}

}  // namespace

void TEntryArray::Reserve(std::size_t Count) {
  const std::size_t want = std::max(Count, 2 * FCapacity) * sizeof(TgdbData);
  const bool huge = want >= kHugeFrom;
  const std::size_t bytes = RoundUp(want, huge ? kHugePage : kPage);
  void* p = nullptr;
  if (FData && !huge) {
    p = ::mremap(FData, FBytes, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
  } else {
    p = MapFresh(bytes, huge);
    if (!p) throw std::bad_alloc();
    if (FData && FHuge) {
      // The pages move to the start of the new memory, huge ones whole.
      if (::mremap(FData, FBytes, FBytes, MREMAP_MAYMOVE | MREMAP_FIXED, p) == MAP_FAILED) {
        ::munmap(p, bytes);
        throw std::bad_alloc();
      }
    } else if (FData) {
      // Small pages are copied, so that the new memory is faulted in huge ones.
      std::memcpy(p, FData, FSize * sizeof(TgdbData));
      ::munmap(FData, FBytes);
    }
  }
  FData = static_cast<TgdbData*>(p);
  FBytes = bytes;
  FHuge = huge;
  FCapacity = bytes / sizeof(TgdbData);
}

void TEntryArray::Release() noexcept {
  if (FData) ::munmap(FData, FBytes);
  FData = nullptr;
  FSize = FCapacity = FBytes = 0;
  FHuge = false;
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
      FBytes(std::exchange(Other.FBytes, 0)),
      FHuge(std::exchange(Other.FHuge, false)) {}

TEntryArray& TEntryArray::operator=(TEntryArray&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FCapacity = std::exchange(Other.FCapacity, 0);
    FBytes = std::exchange(Other.FBytes, 0);
    FHuge = std::exchange(Other.FHuge, false);
  }
  return *this;
}

}  // namespace vrk::gdbio
