// The in-memory form of one index: a sequence of 8-byte index records kept in
// blocks of bounded size, with the first position of every block, so that the
// record at a position is found in O(log n) and a record is inserted or removed
// at a position by moving at most one block's records and one count per block.
//
// Positions are what the index files and the host see; the blocks are only the
// way they are kept. The bisection below gives exactly the position it gives on
// a flat array, so every insertion lands where it would land in one. While the
// keys are in ascending order and none is a NaN (always so unless the files
// said otherwise), it is worked out from the bounds of the run of keys equal
// to the value: in a sorted array a midpoint's key is below the value exactly
// when the midpoint lies before that run, equal within it and above behind it,
// so the bisection's steps follow from the positions alone. Otherwise it
// reads the key at every midpoint.
//
// Each record also stays findable by its entry number in O(block size): a
// locator, made when first needed, maps entry numbers to blocks while no entry
// number occurs twice in the index (always so in a sound database). Records
// that break that rule (a negative entry, or one that occurs twice) switch to
// scanning, which gives the same answers, until the locator is made again.
#pragma once

#include <stdlib.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "geodb/gdbtypes.h"

namespace vrk::gdbio {

inline float KeyOf(const TIxLLRec& r) { return r.Key; }
inline int32_t KeyOf(const TIxItemIDRec& r) { return r.ItemID; }

// The bisection over positions 0..H (H >= 0) of sorted keys of which those at
// positions S..E-1 equal the value, those before are smaller and those behind
// greater: the steps follow from the positions alone.
inline int32_t BisectRun(int32_t H, int32_t S, int32_t E) {
  // Without an equal key the bisection ends where the greater keys begin;
  // with one, it meets it.
  if (E - S <= 1) return S;
  int32_t lo = 0, mid = 0;
  bool found = false;
  while (lo <= H && !found) {
    mid = static_cast<int32_t>((static_cast<int64_t>(lo) + H) / 2);
    if (mid < S)
      lo = mid + 1;
    else if (mid < E)
      found = true;
    else
      H = mid - 1;
  }
  if (mid < S) ++mid;
  return mid;
}

// The first of the N elements at First that does not satisfy Pred, those that
// do forming a prefix. The halving takes no branch on the outcome of Pred,
// which a search for a random key could not predict.
template <typename T, typename Pred>
const T* PartitionPoint(const T* First, std::size_t N, Pred P) {
  if (N == 0) return First;
  while (N > 1) {
    const std::size_t half = N / 2;
    First += (std::size_t{0} - static_cast<std::size_t>(P(First[half - 1]))) & half;
    N -= half;
  }
  return First + (P(*First) ? 1 : 0);
}

// Adds D to V[From..]: eight at a time, which the compiler makes into vector
// instructions.
inline void AddFrom(std::vector<int32_t>& V, std::size_t From, int32_t D) {
  int32_t* p = V.data() + From;
  std::size_t n = V.size() - From;
  for (; n >= 8; n -= 8, p += 8)
    for (int u = 0; u < 8; ++u) p[u] += D;
  for (; n > 0; --n, ++p) *p += D;
}

// Records per block unless a test asks for smaller blocks.
constexpr int32_t kIndexBlockCapacity = 1024;

template <typename Rec>
class TOrderedIndex {
 public:
  explicit TOrderedIndex(int32_t BlockCapacity = kIndexBlockCapacity)
      : FCapacity(std::max<int32_t>(BlockCapacity, 4)) {}

  int32_t Size() const { return FStart.empty() ? 0 : FStart.back(); }

  const Rec& At(int32_t Pos) const {
    if (FFlatValid) return FFlat[static_cast<std::size_t>(Pos)];
    const std::size_t k = BlockAt(Pos, 0, FOrder.size() - 1);
    return FItems[k][Pos - FStart[k]];
  }

  // The bisection over positions 0..H for the value V: the position of the
  // first key equal to V that it meets, else of the first greater key; 0 for
  // H < 0. Key(record) gives the value compared with V.
  template <typename V, typename KeyFn>
  int32_t Bisect(int32_t H, V Value, KeyFn Key) const {
    if (H < 0) return 0;
    if (FFlatValid || (++FReads > Size() / 32 + 16 && MakeFlat())) return BisectFlat(H, Value, Key);
    if (FSorted) return BisectSorted(H, Value, Key);
    int32_t lo = 0, mid = 0;
    // Blocks bl..bh hold positions lo..H; they narrow with the range, so that
    // finding the block of each midpoint gets cheaper as the search goes on.
    std::size_t bl = 0, bh = BlockAt(H, 0, FOrder.size() - 1);
    bool found = false;
    auto k = Key(Rec{});
    while (lo <= H && !found) {
      mid = static_cast<int32_t>((static_cast<int64_t>(lo) + H) / 2);
      const std::size_t b = BlockAt(mid, bl, bh);
      k = Key(FItems[b][mid - FStart[b]]);
      if (k < Value) {
        lo = mid + 1;
        bl = b;
      } else if (k == Value) {
        found = true;
      } else {
        H = mid - 1;
        bh = b;
      }
    }
    if (k < Value) ++mid;
    return mid;
  }

  void Insert(int32_t Pos, const Rec& R) {
    if (FOrder.empty()) AddBlock(0);
    std::size_t k = FOrder.size() - 1;
    if (Pos < Size()) {
      // Mostly the block that the bisection before ended in.
      const bool hit = FHint < FOrder.size() && FStart[FHint] <= Pos && Pos < FStart[FHint + 1];
      k = hit ? FHint : BlockAt(Pos, 0, FOrder.size() - 1);
    }
    if (FSorted) FSorted = FitsBetween(k, Pos, R);
    if (FBlocks[FOrder[k]].Count == FCapacity) {
      Split(k);
      if (Pos > FStart[k + 1]) ++k;
    }
    TBlock& b = FBlocks[FOrder[k]];
    const int32_t off = Pos - FStart[k];
    // The shorter side of the block makes way, where its room allows.
    const auto front = static_cast<int32_t>(b.Items - b.Base), back = FCapacity - front - b.Count;
    if (front > 0 && (off < b.Count - off || back == 0)) {
      std::memmove(b.Items - 1, b.Items, static_cast<std::size_t>(off) * sizeof(Rec));
      SetStart(k, b.Items - 1);
    } else {
      std::memmove(b.Items + off + 1, b.Items + off, static_cast<std::size_t>(b.Count - off) * sizeof(Rec));
    }
    b.Items[off] = R;
    ++b.Count;
    if (off == 0) FFirst[k] = R;
    Resample(FOrder[k], off);
    AddFrom(FStart, k + 1, 1);
    Locate(R.Entry, FOrder[k]);
    Touch(Pos);
  }

  void Erase(int32_t Pos) {
    const std::size_t k = BlockAt(Pos, 0, FOrder.size() - 1);
    TBlock& b = FBlocks[FOrder[k]];
    const int32_t off = Pos - FStart[k];
    Unlocate(b.Items[off].Entry);
    // The shorter side closes the gap.
    if (off < b.Count - off - 1) {
      std::memmove(b.Items + 1, b.Items, static_cast<std::size_t>(off) * sizeof(Rec));
      SetStart(k, b.Items + 1);
    } else {
      std::memmove(b.Items + off, b.Items + off + 1, static_cast<std::size_t>(b.Count - off - 1) * sizeof(Rec));
    }
    --b.Count;
    if (off == 0 && b.Count > 0) FFirst[k] = b.Items[0];
    Resample(FOrder[k], off);
    AddFrom(FStart, k + 1, -1);
    Touch(Pos);
    Rebalance(k);
  }

  void PushBack(const Rec& R) { Insert(Size(), R); }
  void PopBack() { Erase(Size() - 1); }

  // Position of the first record naming Entry, -1 when there is none.
  int32_t Find(int32_t Entry) {
    if (FLocState == kUnmade) Relocate();
    if (FLocState == kExact) {
      if (Entry < 0 || static_cast<std::size_t>(Entry) >= FLoc.size() || FLoc[Entry] == kNone) return -1;
      const TBlock& b = FBlocks[FLoc[Entry]];
      for (int32_t i = 0; i < b.Count; ++i)
        if (b.Items[i].Entry == Entry) return FStart[b.Ordinal] + i;
      return -1;
    }
    for (std::size_t k = 0; k < FOrder.size(); ++k) {
      const TBlock& b = FBlocks[FOrder[k]];
      for (int32_t i = 0; i < b.Count; ++i)
        if (b.Items[i].Entry == Entry) return FStart[k] + i;
    }
    return -1;
  }

  void SetEntry(int32_t Pos, int32_t Entry) {
    const std::size_t k = BlockAt(Pos, 0, FOrder.size() - 1);
    Rec& r = FItems[k][Pos - FStart[k]];
    Unlocate(r.Entry);
    r.Entry = Entry;
    Locate(Entry, FOrder[k]);
    Touch(Pos);
  }

  // Replaces the whole content by Count records.
  void Assign(const Rec* Data, int32_t Count) {
    Clear();
    const int32_t fill = std::max<int32_t>(FCapacity * 3 / 4, 1);
    const std::size_t blocks = static_cast<std::size_t>((Count + fill - 1) / fill);
    FBlocks.reserve(blocks);
    FOrder.reserve(blocks);
    FItems.reserve(blocks);
    FFirst.reserve(blocks);
    FStart.reserve(blocks + 1);
    FSample.reserve(blocks * SamplesPerBlock());
    for (int32_t first = 0; first < Count; first += fill) {
      const int32_t n = std::min(fill, Count - first);
      TBlock& b = FBlocks[AddBlock(FOrder.size())];
      SetStart(FOrder.size() - 1, b.Base + (FCapacity - n) / 2);
      std::memcpy(b.Items, Data + first, static_cast<std::size_t>(n) * sizeof(Rec));
      b.Count = n;
      FFirst.back() = Data[first];
      Resample(FOrder.back(), 0);
      FStart.back() += n;
    }
    for (int32_t i = 0; i < Count && FSorted; ++i) FSorted = FitsBetween(i, Data[i], Data);
    FDirtyFrom = 0;
  }

  // Locates the entry numbers anew after records were changed in a way that
  // may have made some occur twice and may have mended that again.
  void Relocate() {
    FLocState = kExact;
    FLoc.assign(static_cast<std::size_t>(Size()), kNone);
    for (std::size_t k = 0; k < FOrder.size() && FLocState == kExact; ++k) {
      const TBlock& b = FBlocks[FOrder[k]];
      for (int32_t i = 0; i < b.Count; ++i) Locate(b.Items[i].Entry, FOrder[k]);
    }
  }

  void Clear() {
    FBlocks.clear();
    FChunks.clear();
    FChunkBlocks = FChunkLeft = 0;
    FFree.clear();
    FOrder.clear();
    FItems.clear();
    FFirst.clear();
    FSample.clear();
    FFlatValid = false;
    FReads = 0;
    FStart.assign(1, 0);
    FLoc.clear();
    FLocState = kUnmade;
    FSorted = true;
    FDirtyFrom = 0;
  }

  // Copies the records at positions From..Size()-1 to Out.
  void CopyOut(int32_t From, Rec* Out) const {
    ForEachRun(From, [&](const Rec* Run, int32_t Count) {
      std::memcpy(Out, Run, static_cast<std::size_t>(Count) * sizeof(Rec));
      Out += Count;
    });
  }

  // Calls Fn(records, count) for the runs of consecutive records that make up
  // positions From..Size()-1, in order.
  template <typename F>
  void ForEachRun(int32_t From, F Fn) const {
    if (From >= Size()) return;
    if (FFlatValid) return Fn(FFlat.get() + From, Size() - From);
    std::size_t k = BlockAt(From, 0, FOrder.size() - 1);
    int32_t off = From - FStart[k];
    for (; k < FOrder.size(); ++k, off = 0) {
      const TBlock& b = FBlocks[FOrder[k]];
      if (b.Count > off) Fn(b.Items + off, b.Count - off);
    }
  }

  // The first position changed since MarkSaved (Size() or more when none).
  int32_t DirtyFrom() const { return FDirtyFrom; }
  void MarkSaved() { FDirtyFrom = std::numeric_limits<int32_t>::max(); }
  void MarkAllDirty() { FDirtyFrom = 0; }


 private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  struct TBlock {
    Rec* Base = nullptr;   // room for FCapacity records in one of FChunks
    Rec* Items = nullptr;  // the first record, in that room
    int32_t Count = 0;
    uint32_t Ordinal = 0;  // place in FOrder
  };

  // The block k in Lo..Hi whose positions include Pos.
  std::size_t BlockAt(int32_t Pos, std::size_t Lo, std::size_t Hi) const {
    const int32_t* first = FStart.data() + Lo + 1;
    return static_cast<std::size_t>(PartitionPoint(first, Hi - Lo, [Pos](int32_t s) { return s <= Pos; }) -
                                    FStart.data()) -
           1;
  }

  void Touch(int32_t Pos) {
    FDirtyFrom = std::min(FDirtyFrom, Pos);
    FFlatValid = false;
    FReads = 0;
  }

  // Searches that follow each other without a change in between read a flat
  // copy of the records, made once a good many of them came in a row: runs of
  // lookups then cost what they cost on a flat array, while changes that
  // alternate with lookups never pay for the copy.
  bool MakeFlat() const {
    const auto n = static_cast<std::size_t>(Size());
    if (n > FFlatRoom) FFlat = Allocate(n, FFlatRoom);
    CopyOut(0, FFlat.get());
    FFlatSample.resize((n + kFlatStride - 1) / kFlatStride);
    for (std::size_t i = 0; i < FFlatSample.size(); ++i) FFlatSample[i] = FFlat[i * kFlatStride];
    FFlatValid = true;
    return true;
  }

  template <typename V, typename KeyFn>
  int32_t BisectFlat(int32_t H, V Value, KeyFn Key) const {
    const Rec* a = FFlat.get();
    if (FSorted) {
      // The bisection follows from the run of keys equal to the value, found
      // by halvings without unpredictable branches. The samples, which the
      // cache holds, narrow the search for its start to one stretch of the
      // copy, whose lines are asked for at once.
      const auto less = [&](const Rec& r) { return Key(r) < Value; };
      const std::size_t c = static_cast<std::size_t>(
          PartitionPoint(FFlatSample.data(), FFlatSample.size(), less) - FFlatSample.data());
      const Rec* f = a;
      if (c > 0) {
        const Rec* from = a + (c - 1) * kFlatStride + 1;
        const Rec* to = a + std::min(c * kFlatStride, static_cast<std::size_t>(Size()));
        Prefetch(from, to);
        f = PartitionPoint(from, static_cast<std::size_t>(to - from), less);
      }
      const auto n = static_cast<std::size_t>(H) + 1;
      f = std::min(f, a + n);
      const auto s = static_cast<int32_t>(f - a);
      int32_t e = s;
      if (s <= H && Key(*f) == Value) {
        // Runs of equal keys are mostly short: their end is bracketed by
        // steps that double from the run's start before it is halved for.
        const std::size_t rest = n - static_cast<std::size_t>(s);
        std::size_t equal = 1, end = 2;
        for (; end <= rest && Key(f[end - 1]) == Value; end *= 2) equal = end;
        end = std::min(end, rest);
        const Rec* g = PartitionPoint(f + equal, end - equal, [&](const Rec& r) { return !(Value < Key(r)); });
        e = static_cast<int32_t>(g - a);
      }
      return BisectRun(H, s, e);
    }
    int32_t lo = 0, mid = 0;
    bool found = false;
    while (lo <= H && !found) {
      mid = static_cast<int32_t>((static_cast<int64_t>(lo) + H) / 2);
      const auto k = Key(a[mid]);
      if (k < Value)
        lo = mid + 1;
      else if (k == Value)
        found = true;
      else
        H = mid - 1;
    }
    if (Key(a[mid]) < Value) ++mid;
    return mid;
  }

  static bool IsNaN(float K) { return K != K; }
  static bool IsNaN(int32_t) { return false; }

  // Whether R, placed at Pos, keeps the keys ascending and free of NaNs.
  static bool FitsBetween(int32_t Pos, const Rec& R, const Rec* Data) {
    const auto key = KeyOf(R);
    return !IsNaN(key) && (Pos == 0 || !(key < KeyOf(Data[Pos - 1])));
  }
  // The same for an insertion into block k, whose positions run up to Pos at
  // least: its neighbours are in that block or next to it.
  bool FitsBetween(std::size_t K, int32_t Pos, const Rec& R) const {
    const auto key = KeyOf(R);
    if (IsNaN(key)) return false;
    const int32_t off = Pos - FStart[K], count = FBlocks[FOrder[K]].Count;
    const Rec* items = FItems[K];
    if (off > 0 ? key < KeyOf(items[off - 1]) : K > 0 && key < KeyOf(FItems[K - 1][FStart[K] - FStart[K - 1] - 1]))
      return false;
    if (off < count) return !(KeyOf(items[off]) < key);
    return K + 1 >= FOrder.size() || !(KeyOf(FFirst[K + 1]) < key);
  }

  // Bisect on keys in ascending order without NaNs: [s, e) is the run of keys
  // equal to the value, which the steps are compared with.
  template <typename V, typename KeyFn>
  int32_t BisectSorted(int32_t H, V Value, KeyFn Key) const {
    // Keys that come in ascending order, as item IDs do, go behind the last.
    if (H + 1 == Size()) {
      const TBlock& last = FBlocks[FOrder.back()];
      if (last.Count > 0 && Key(last.Items[last.Count - 1]) < Value) return H + 1;
    }
    const auto less = [](auto k, auto v) { return k < v; };
    const TFound first = Bound(Value, Key, less);
    FHint = first.K;
    const int32_t s = std::min(first.Pos, H + 1);
    int32_t e = s;
    if (s <= H && Key(*first.At) == Value) {
      // Runs of equal keys are mostly short: looked for in the block first.
      const Rec* end = first.Block + FBlocks[FOrder[first.K]].Count;
      const Rec* r = first.At;
      while (r < end && Key(*r) == Value) ++r;
      e = r < end ? first.Pos + static_cast<int32_t>(r - first.At)
                  : Bound(Value, Key, [](auto k, auto v) { return !(v < k); }).Pos;
      e = std::min(e, H + 1);
    }
    return BisectRun(H, s, e);
  }

  // A position with its block: K its place, Block the block's records, At the
  // record there (null at the end of the index).
  struct TFound {
    int32_t Pos;
    std::size_t K;
    const Rec* Block;
    const Rec* At;
  };

  static void Prefetch(const Rec* From, const Rec* To) {
    for (const char* p = reinterpret_cast<const char*>(From); p < reinterpret_cast<const char*>(To); p += 64)
      __builtin_prefetch(p);
    if (From < To) __builtin_prefetch(To - 1);
  }

  // The first position whose key does not satisfy Before(key, Value); the keys
  // that do form a prefix.
  template <typename V, typename KeyFn, typename Pred>
  TFound Bound(V Value, KeyFn Key, Pred Before) const {
    const auto pred = [&](const Rec& r) { return Before(Key(r), Value); };
    const auto blocks = static_cast<std::size_t>(PartitionPoint(FFirst.data(), FFirst.size(), pred) - FFirst.data());
    if (blocks == 0) return TFound{0, 0, FItems[0], FItems[0]};
    std::size_t k = blocks - 1;
    const Rec* items = FItems[k];
    const int32_t count = FBlocks[FOrder[k]].Count;
    // The block's samples narrow the search to one stretch of kStride records.
    const Rec* samples = FSample.data() + static_cast<std::size_t>(FOrder[k]) * SamplesPerBlock();
    const auto stretches = (count + kStride - 1) / kStride;
    // The lines of the samples, and below of the stretch, are asked for at
    // once: the halving would otherwise wait for each in turn.
    Prefetch(samples, samples + stretches);
    const auto rest = static_cast<std::size_t>(std::max(stretches - 1, 0));
    const auto j = static_cast<int32_t>(PartitionPoint(samples + 1, rest, pred) - samples) - 1;
    const Rec* from = items + j * kStride;
    const Rec* to = items + std::min(count, (j + 1) * kStride);
    Prefetch(from, to);
    const auto off = static_cast<int32_t>(PartitionPoint(from, static_cast<std::size_t>(to - from), pred) - items);
    if (off < count) return TFound{FStart[k] + off, k, items, items + off};
    if (++k == FOrder.size()) return TFound{Size(), k - 1, items, nullptr};
    return TFound{FStart[k], k, FItems[k], FItems[k]};
  }

  void Locate(int32_t Entry, uint32_t Block) {
    if (FLocState != kExact) return;
    if (Entry < 0 || Entry > Size()) return Inexact();
    if (static_cast<std::size_t>(Entry) >= FLoc.size()) FLoc.resize(static_cast<std::size_t>(Entry) + 1, kNone);
    if (FLoc[Entry] != kNone) return Inexact();
    FLoc[Entry] = Block;
  }

  void Unlocate(int32_t Entry) {
    if (FLocState == kExact && Entry >= 0 && static_cast<std::size_t>(Entry) < FLoc.size()) FLoc[Entry] = kNone;
  }

  void Inexact() {
    FLocState = kInexact;
    FLoc = {};
  }

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kFlatStride = 64;

  struct TFreeChunk {
    void operator()(Rec* P) const noexcept { std::free(P); }
  };
  using TChunk = std::unique_ptr<Rec[], TFreeChunk>;

  // Memory for at least N records, in huge pages where it fills one; Room
  // tells for how many records it is.
  static TChunk Allocate(std::size_t N, std::size_t& Room) {
    std::size_t bytes = N * sizeof(Rec);
    const bool huge = bytes >= kHugePage;
    if (huge) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = nullptr;
    if (posix_memalign(&p, huge ? kHugePage : 64, bytes) != 0) throw std::bad_alloc();
    // Only advice: without huge pages the memory works the same.
    if (huge) ::madvise(p, bytes, MADV_HUGEPAGE);
    Room = bytes / sizeof(Rec);
    return TChunk(static_cast<Rec*>(p));
  }

  // Room for the records of a new block. Blocks are carved from chunks that
  // double up to the size of a huge page, so that a small index stays small
  // and a large one lies in few pages of the largest kind: its random reads
  // then rarely miss the address cache, and its memory is faulted in a huge
  // page at a time.
  Rec* CarveBlock() {
    if (FChunkLeft == 0) {
      const std::size_t blockBytes = static_cast<std::size_t>(FCapacity) * sizeof(Rec);
      const std::size_t most = std::max<std::size_t>(kHugePage / blockBytes, 1);
      const std::size_t blocks = std::min(FChunks.empty() ? 4 : 2 * FChunkBlocks, most);
      std::size_t room = 0;
      FChunks.push_back(Allocate(blocks * static_cast<std::size_t>(FCapacity), room));
      FChunkBlocks = FChunkLeft = blocks;
    }
    return FChunks.back().get() + (FChunkBlocks - FChunkLeft--) * static_cast<std::size_t>(FCapacity);
  }

  // A new empty block at place k; returns its number.
  uint32_t AddBlock(std::size_t k) {
    uint32_t id;
    if (!FFree.empty()) {
      id = FFree.back();
      FFree.pop_back();
    } else {
      id = static_cast<uint32_t>(FBlocks.size());
      FBlocks.emplace_back();
      FSample.resize(FBlocks.size() * SamplesPerBlock());
      FBlocks.back().Base = CarveBlock();
    }
    FBlocks[id].Items = FBlocks[id].Base;
    FBlocks[id].Count = 0;
    const auto at = static_cast<std::ptrdiff_t>(k);
    FOrder.insert(FOrder.begin() + at, id);
    FItems.insert(FItems.begin() + at, FBlocks[id].Items);
    FFirst.insert(FFirst.begin() + at, Rec{});
    FStart.insert(FStart.begin() + at + 1, FStart[k]);
    for (std::size_t j = k; j < FOrder.size(); ++j) FBlocks[FOrder[j]].Ordinal = static_cast<uint32_t>(j);
    return id;
  }

  void RemoveBlock(std::size_t k) {
    FFree.push_back(FOrder[k]);
    const auto at = static_cast<std::ptrdiff_t>(k);
    FOrder.erase(FOrder.begin() + at);
    FItems.erase(FItems.begin() + at);
    FFirst.erase(FFirst.begin() + at);
    FStart.erase(FStart.begin() + at + 1);
    for (std::size_t j = k; j < FOrder.size(); ++j) FBlocks[FOrder[j]].Ordinal = static_cast<uint32_t>(j);
  }

  // Records per sample: the sample of a block is every kStride-th record.
  static constexpr int32_t kStride = 32;
  std::size_t SamplesPerBlock() const { return static_cast<std::size_t>((FCapacity + kStride - 1) / kStride); }

  // Takes the samples of block Id anew from its record Off on.
  void Resample(uint32_t Id, int32_t Off) {
    const TBlock& b = FBlocks[Id];
    Rec* samples = FSample.data() + static_cast<std::size_t>(Id) * SamplesPerBlock();
    for (int32_t j = (Off + kStride - 1) / kStride; j * kStride < b.Count; ++j) samples[j] = b.Items[j * kStride];
  }

  // Makes Items the start of the records of the block at place K.
  void SetStart(std::size_t K, Rec* Items) {
    FBlocks[FOrder[K]].Items = Items;
    FItems[K] = Items;
  }

  // Moves the records From[Off..Off+N) to the end of block To.
  void MoveRecords(uint32_t From, int32_t Off, int32_t N, uint32_t To) {
    TBlock& dst = FBlocks[To];
    if ((dst.Items - dst.Base) + dst.Count + N > FCapacity) {
      // No room behind: the records go to the start of the block's room.
      std::memmove(dst.Base, dst.Items, static_cast<std::size_t>(dst.Count) * sizeof(Rec));
      SetStart(dst.Ordinal, dst.Base);
    }
    const Rec* src = FBlocks[From].Items + Off;
    std::memcpy(dst.Items + dst.Count, src, static_cast<std::size_t>(N) * sizeof(Rec));
    dst.Count += N;
    Resample(To, dst.Count - N);
    if (FLocState == kExact)
      for (int32_t i = 0; i < N; ++i)
        if (src[i].Entry >= 0 && static_cast<std::size_t>(src[i].Entry) < FLoc.size()) FLoc[src[i].Entry] = To;
  }

  void Split(std::size_t k) {
    const uint32_t id = AddBlock(k + 1);
    const uint32_t old = FOrder[k];
    const int32_t keep = FBlocks[old].Count / 2, moved = FBlocks[old].Count - keep;
    // The new block's records lie mid-room, with room on both sides.
    SetStart(k + 1, FBlocks[id].Base + (FCapacity - moved) / 2);
    MoveRecords(old, keep, moved, id);
    FFirst[k + 1] = FBlocks[id].Items[0];
    FBlocks[old].Count = keep;
    FStart[k + 1] -= moved;
  }

  // Keeps the number of blocks in proportion to the records: a block that ran
  // empty goes, and one that shrank is merged with a neighbour when both fit in
  // half a block.
  void Rebalance(std::size_t k) {
    if (FBlocks[FOrder[k]].Count == 0) {
      if (FOrder.size() > 1) RemoveBlock(k);
      return;
    }
    const auto mergeInto = [&](std::size_t left) {
      const uint32_t l = FOrder[left], r = FOrder[left + 1];
      const int32_t n = FBlocks[r].Count;
      MoveRecords(r, 0, n, l);
      FBlocks[r].Count = 0;
      FStart[left + 1] += n;
      RemoveBlock(left + 1);
    };
    const int32_t half = FCapacity / 2, count = FBlocks[FOrder[k]].Count;
    if (k + 1 < FOrder.size() && count + FBlocks[FOrder[k + 1]].Count <= half)
      mergeInto(k);
    else if (k > 0 && count + FBlocks[FOrder[k - 1]].Count <= half)
      mergeInto(k - 1);
  }

  int32_t FCapacity;
  std::vector<TChunk> FChunks;  // the blocks' records
  std::size_t FChunkBlocks = 0, FChunkLeft = 0;              // blocks of the last chunk, and not yet carved
  std::vector<TBlock> FBlocks;   // by block number; FFree lists the unused ones
  std::vector<uint32_t> FFree;
  std::vector<uint32_t> FOrder;  // block numbers in the order of positions
  std::vector<Rec*> FItems;      // records of FOrder[k]
  std::vector<int32_t> FStart = std::vector<int32_t>(1, 0);  // first position of FOrder[k]; last: Size()
  std::vector<Rec> FFirst;       // first record of FOrder[k]
  std::vector<Rec> FSample;      // by block number: every kStride-th record
  std::vector<uint32_t> FLoc;    // entry number -> block number, while kExact
  enum : uint8_t { kUnmade, kExact, kInexact } FLocState = kUnmade;
  bool FSorted = true;           // keys ascending, no NaN
  mutable TChunk FFlat;             // all records, while FFlatValid
  mutable std::size_t FFlatRoom = 0;
  mutable std::vector<Rec> FFlatSample;  // every kFlatStride-th record of FFlat
  mutable bool FFlatValid = false;
  mutable int32_t FReads = 0;      // searches since the last change
  mutable std::size_t FHint = 0;   // block in which the last bisection ended
  int32_t FDirtyFrom = 0;
};

using TBoundsIndex = TOrderedIndex<TIxLLRec>;
using TItemIDIndex = TOrderedIndex<TIxItemIDRec>;

}  // namespace vrk::gdbio
