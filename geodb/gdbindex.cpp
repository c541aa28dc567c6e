#include "geodb/internal/gdbindex.h"

#include <stdlib.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vrk::gdbio {

namespace {

// Records per sample of the flat copy: the samples, which the cache holds,
// narrow a search to one stretch of the copy, whose lines are asked for at
// once.
constexpr std::size_t kFlatStride = 64;

// Block rooms are carved from chunks of up to this size, in huge pages where
// the system has them: a fault of a small page costs several microseconds on
// some virtual machines, which opening a large database pays per page.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The first of the N elements at First that does not satisfy Pred, those that
// do forming a prefix. The halving takes no branch on the outcome of Pred,
// which a search for a random key could not predict; it pays where the lines
// it reads are asked for beforehand.
template <typename T, typename Pred>
const T* HalvingPoint(const T* First, std::size_t N, Pred P) {
  if (N == 0) return First;
  while (N > 1) {
    const std::size_t half = N / 2;
    First += (std::size_t{0} - static_cast<std::size_t>(P(First[half - 1]))) & half;
    N -= half;
  }
  return First + (P(*First) ? 1 : 0);
}

}  // namespace

template <typename Rec>
TOrderedIndex<Rec>::TOrderedIndex(int32_t BlockCapacity) : FCapacity(std::max<int32_t>(BlockCapacity, 4)) {}

template <typename Rec>
std::size_t TOrderedIndex<Rec>::BlockAt(int32_t Pos) const {
  return static_cast<std::size_t>(std::upper_bound(FStart.begin() + 1, FStart.end(), Pos) - FStart.begin()) - 1;
}

template <typename Rec>
const Rec& TOrderedIndex<Rec>::At(int32_t Pos) const {
  if (FFlatValid) return FFlat[static_cast<std::size_t>(Pos)];
  const std::size_t k = BlockAt(Pos);
  return FBlocks[k].Items[static_cast<std::size_t>(Pos - FStart[k])];
}

template <typename Rec>
template <typename Pred>
typename TOrderedIndex<Rec>::TPoint TOrderedIndex<Rec>::BlockPoint(Pred Before) const {
  // The point lies in the last block whose first record satisfies Before, or
  // at its end.
  const auto blocks = std::partition_point(FFirst.begin(), FFirst.end(), Before) - FFirst.begin();
  if (blocks == 0) return TPoint{0, FFirst.empty() ? nullptr : FFirst.data()};
  const auto k = static_cast<std::size_t>(blocks - 1);
  const Rec *items = FBlocks[k].Items, *end = items + FBlocks[k].Count;
  const Rec* p = std::partition_point(items, end, Before);
  const int32_t pos = FStart[k] + static_cast<int32_t>(p - items);
  if (p < end) return TPoint{pos, p};
  return TPoint{pos, k + 1 < FFirst.size() ? &FFirst[k + 1] : nullptr};
}

template <typename Rec>
template <typename Pred>
typename TOrderedIndex<Rec>::TPoint TOrderedIndex<Rec>::FlatPoint(Pred Before) const {
  const Rec* a = FFlat.data();
  const auto n = static_cast<std::size_t>(Size());
  const std::size_t c = static_cast<std::size_t>(
      HalvingPoint(FFlatSample.data(), FFlatSample.size(), Before) - FFlatSample.data());
  const Rec* p = a;
  if (c > 0) {
    const Rec* from = a + (c - 1) * kFlatStride + 1;
    const Rec* to = a + std::min(c * kFlatStride, n);
    for (auto* line = reinterpret_cast<const char*>(from); line < reinterpret_cast<const char*>(to); line += 64)
      __builtin_prefetch(line);
    if (from < to) __builtin_prefetch(to - 1);
    p = HalvingPoint(from, static_cast<std::size_t>(to - from), Before);
  }
  return TPoint{static_cast<int32_t>(p - a), p < a + n ? p : nullptr};
}

template <typename Rec>
bool TOrderedIndex<Rec>::UseFlat() const {
  if (FFlatValid) return true;
  if (++FReads <= Size() / 32 + 16) return false;
  const auto n = static_cast<std::size_t>(Size());
  FFlat.resize(n);
  CopyOut(0, FFlat.data());
  FFlatSample.resize((n + kFlatStride - 1) / kFlatStride);
  for (std::size_t i = 0; i < FFlatSample.size(); ++i) FFlatSample[i] = FFlat[i * kFlatStride];
  FFlatValid = true;
  return true;
}

template <typename Rec>
int32_t TOrderedIndex<Rec>::Bisect(int32_t H, TValue Value) const {
  if (!FSorted) return gdbio::Bisect(H, [&](int32_t Mid) { return KeyOrder(KeyOf(At(Mid)), Value); });
  // On sorted keys the bisection follows from the run of keys equal to the
  // value: a midpoint's key is below the value exactly when the midpoint lies
  // before the run, equal within it and above behind it.
  const bool flat = UseFlat();
  const auto point = [&](auto Before) { return flat ? FlatPoint(Before) : BlockPoint(Before); };
  const TPoint s = point([Value](const Rec& r) { return KeyOf(r) < Value; });
  int32_t e = s.Pos;
  if (s.At && KeyOf(*s.At) == Value) {
    // Runs of equal keys are mostly one long.
    e = s.Pos + 1;
    if (e < Size() && KeyOf(At(e)) == Value) e = point([Value](const Rec& r) { return !(Value < KeyOf(r)); }).Pos;
  }
  return BisectRun(H, std::min(s.Pos, H + 1), std::min(e, H + 1));
}

template <typename Rec>
bool TOrderedIndex<Rec>::FitsBetween(std::size_t K, int32_t Pos, const Rec& R) const {
  const auto key = KeyOf(R);
  if (key != key) return false;
  const TBlock& b = FBlocks[K];
  const int32_t off = Pos - FStart[K];
  if (off > 0 ? key < KeyOf(b.Items[off - 1])
              : K > 0 && key < KeyOf(FBlocks[K - 1].Items[FBlocks[K - 1].Count - 1]))
    return false;
  if (off < b.Count) return !(KeyOf(b.Items[off]) < key);
  return K + 1 >= FBlocks.size() || !(KeyOf(FFirst[K + 1]) < key);
}

template <typename Rec>
void TOrderedIndex<Rec>::Insert(int32_t Pos, const Rec& R) {
  if (FBlocks.empty()) AddBlock(0);
  std::size_t k = Pos < Size() ? BlockAt(Pos) : FBlocks.size() - 1;
  if (FSorted) FSorted = FitsBetween(k, Pos, R);
  if (FBlocks[k].Count == FCapacity) {
    Split(k);
    if (Pos > FStart[k + 1]) ++k;
  }
  TBlock& b = FBlocks[k];
  const int32_t off = Pos - FStart[k];
  std::memmove(&b.Items[off + 1], &b.Items[off], static_cast<std::size_t>(b.Count - off) * sizeof(Rec));
  b.Items[off] = R;
  ++b.Count;
  if (off == 0) FFirst[k] = R;
  for (std::size_t j = k + 1; j < FStart.size(); ++j) ++FStart[j];
  Locate(R.Entry, k);
  Changed(Pos);
}

template <typename Rec>
void TOrderedIndex<Rec>::Erase(int32_t Pos) {
  const std::size_t k = BlockAt(Pos);
  TBlock& b = FBlocks[k];
  const int32_t off = Pos - FStart[k];
  Unlocate(b.Items[off].Entry);
  std::memmove(&b.Items[off], &b.Items[off + 1], static_cast<std::size_t>(b.Count - off - 1) * sizeof(Rec));
  --b.Count;
  if (off == 0 && b.Count > 0) FFirst[k] = b.Items[0];
  for (std::size_t j = k + 1; j < FStart.size(); ++j) --FStart[j];
  Changed(Pos);
  Rebalance(k);
}

template <typename Rec>
int32_t TOrderedIndex<Rec>::Find(int32_t Entry) {
  if (!FLocValid) {
    FLocValid = true;
    FLoc.assign(static_cast<std::size_t>(Size()), kNone);
    for (std::size_t k = 0; k < FBlocks.size() && FLocValid; ++k)
      for (int32_t i = 0; i < FBlocks[k].Count; ++i) Locate(FBlocks[k].Items[i].Entry, k);
  }
  std::size_t k = 0, end = FBlocks.size();
  if (FLocValid) {
    if (Entry < 0 || static_cast<std::size_t>(Entry) >= FLoc.size() || FLoc[Entry] == kNone) return -1;
    k = FLoc[Entry];
    end = k + 1;
  }
  for (; k < end; ++k)
    for (int32_t i = 0; i < FBlocks[k].Count; ++i)
      if (FBlocks[k].Items[i].Entry == Entry) return FStart[k] + i;
  return -1;
}

template <typename Rec>
void TOrderedIndex<Rec>::SetEntry(int32_t Pos, int32_t Entry) {
  const std::size_t k = BlockAt(Pos);
  Rec& r = FBlocks[k].Items[Pos - FStart[k]];
  Unlocate(r.Entry);
  r.Entry = Entry;
  if (Pos == FStart[k]) FFirst[k] = r;
  Locate(Entry, k);
  Changed(Pos);
}

template <typename Rec>
void TOrderedIndex<Rec>::Assign(const Rec* Data, int32_t Count) {
  Clear();
  // Blocks filled to three quarters leave room for insertions.
  const int32_t fill = std::max<int32_t>(FCapacity * 3 / 4, 1);
  const std::size_t blocks = static_cast<std::size_t>((Count + fill - 1) / fill);
  FBlocks.reserve(blocks);
  FFirst.reserve(blocks);
  FStart.reserve(blocks + 1);
  for (int32_t first = 0; first < Count; first += fill) {
    const int32_t n = std::min(fill, Count - first);
    AddBlock(FBlocks.size());
    std::memcpy(FBlocks.back().Items, Data + first, static_cast<std::size_t>(n) * sizeof(Rec));
    FBlocks.back().Count = n;
    FFirst.back() = Data[first];
    FStart.back() += n;
  }
  for (int32_t i = 0; i < Count && FSorted; ++i) {
    const auto key = KeyOf(Data[i]);
    FSorted = key == key && (i == 0 || !(key < KeyOf(Data[i - 1])));
  }
}

template <typename Rec>
void TOrderedIndex<Rec>::Clear() {
  FBlocks.clear();
  FChunks.clear();
  FChunkRooms = FChunkLeft = 0;
  FSpare.clear();
  FFirst.clear();
  FStart.assign(1, 0);
  FSorted = true;
  FLoc.clear();
  FLocValid = false;
  Changed(0);
}

template <typename Rec>
void TOrderedIndex<Rec>::CopyOut(int32_t From, Rec* Out) const {
  ForEachRun(From, [&](const Rec* Run, int32_t Count) {
    std::memcpy(Out, Run, static_cast<std::size_t>(Count) * sizeof(Rec));
    Out += Count;
  });
}

template <typename Rec>
void TOrderedIndex<Rec>::Changed(int32_t Pos) {
  FDirtyFrom = std::min(FDirtyFrom, Pos);
  FFlatValid = false;
  FReads = 0;
}

template <typename Rec>
void TOrderedIndex<Rec>::Locate(int32_t Entry, std::size_t K) {
  if (!FLocValid) return;
  if (Entry < 0 || Entry > Size()) {
    FLocValid = false;
    return;
  }
  if (static_cast<std::size_t>(Entry) >= FLoc.size()) FLoc.resize(static_cast<std::size_t>(Entry) + 1, kNone);
  if (FLoc[Entry] != kNone) FLocValid = false;
  FLoc[Entry] = static_cast<uint32_t>(K);
}

template <typename Rec>
void TOrderedIndex<Rec>::Unlocate(int32_t Entry) {
  if (FLocValid && Entry >= 0 && static_cast<std::size_t>(Entry) < FLoc.size()) FLoc[Entry] = kNone;
}

template <typename Rec>
Rec* TOrderedIndex<Rec>::NewRoom() {
  if (!FSpare.empty()) {
    Rec* room = FSpare.back();
    FSpare.pop_back();
    return room;
  }
  // The chunks double up to the size of a huge page, so that a small index
  // stays small and a large one is faulted in a huge page at a time.
  const auto room = static_cast<std::size_t>(FCapacity);
  if (FChunkLeft == 0) {
    const std::size_t most = std::max<std::size_t>(kHugePage / (room * sizeof(Rec)), 1);
    FChunkRooms = FChunkLeft = std::min(FChunks.empty() ? 4 : 2 * FChunkRooms, most);
    const std::size_t bytes = FChunkRooms * room * sizeof(Rec);
    const bool huge = bytes >= kHugePage;
    void* p = nullptr;
    if (posix_memalign(&p, huge ? kHugePage : 64, bytes) != 0) throw std::bad_alloc();
    FChunks.emplace_back(static_cast<Rec*>(p));
    // Only advice: without huge pages the memory works the same.
    if (huge) ::madvise(p, bytes, MADV_HUGEPAGE);
  }
  return FChunks.back().get() + (FChunkRooms - FChunkLeft--) * room;
}

template <typename Rec>
void TOrderedIndex<Rec>::AddBlock(std::size_t K) {
  const auto at = static_cast<std::ptrdiff_t>(K);
  FBlocks.insert(FBlocks.begin() + at, TBlock{NewRoom(), 0});
  FFirst.insert(FFirst.begin() + at, Rec{});
  FStart.insert(FStart.begin() + at + 1, FStart[K]);
  FLocValid = false;
}

template <typename Rec>
void TOrderedIndex<Rec>::RemoveBlock(std::size_t K) {
  const auto at = static_cast<std::ptrdiff_t>(K);
  FSpare.push_back(FBlocks[K].Items);
  FBlocks.erase(FBlocks.begin() + at);
  FFirst.erase(FFirst.begin() + at);
  // Block K is empty or its records went to block K - 1: either way the
  // blocks behind start where they started.
  FStart.erase(FStart.begin() + at);
  FLocValid = false;
}

template <typename Rec>
void TOrderedIndex<Rec>::Split(std::size_t K) {
  AddBlock(K + 1);
  TBlock &old = FBlocks[K], &added = FBlocks[K + 1];
  const int32_t keep = old.Count / 2, moved = old.Count - keep;
  std::memcpy(added.Items, &old.Items[keep], static_cast<std::size_t>(moved) * sizeof(Rec));
  added.Count = moved;
  old.Count = keep;
  FFirst[K + 1] = added.Items[0];
  FStart[K + 1] -= moved;
}

template <typename Rec>
void TOrderedIndex<Rec>::Rebalance(std::size_t K) {
  // The number of blocks stays in proportion to the records: a block that ran
  // empty goes, and one that shrank is merged with a neighbour when both fit
  // in half a block.
  if (FBlocks[K].Count == 0) {
    if (FBlocks.size() > 1) RemoveBlock(K);
    return;
  }
  const auto mergeInto = [&](std::size_t Left) {
    TBlock &l = FBlocks[Left], &r = FBlocks[Left + 1];
    std::memcpy(&l.Items[l.Count], r.Items, static_cast<std::size_t>(r.Count) * sizeof(Rec));
    l.Count += r.Count;
    RemoveBlock(Left + 1);
  };
  const int32_t half = FCapacity / 2, count = FBlocks[K].Count;
  if (K + 1 < FBlocks.size() && count + FBlocks[K + 1].Count <= half)
    mergeInto(K);
  else if (K > 0 && count + FBlocks[K - 1].Count <= half)
    mergeInto(K - 1);
}

template class TOrderedIndex<TIxLLRec>;
template class TOrderedIndex<TIxItemIDRec>;

}  // namespace vrk::gdbio
