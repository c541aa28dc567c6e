// The in-memory form of one index: a sequence of 8-byte index records kept in
// blocks of bounded size, with the first position of every block, so that the
// record at a position is found in O(log n) and a record is inserted or removed
// at a position by moving at most one block's records and one count per block.
//
// Positions are what the index files and the host see; the blocks are only the
// way they are kept. Searches give exactly the position that the bisection
// below gives on a flat array, so every insertion lands where it would land in
// one.
//
// Lookups that follow each other without a change in between search a flat
// copy of the records, made once a good many came in a row: runs of lookups
// then cost what they cost on a flat array, while changes that alternate with
// searches never pay for the copy.
//
// Each record is found by its entry number by scanning one block: a map from
// entry numbers to blocks is made at the first such search and kept up as
// records come and go, until a block is added or removed or an entry number
// occurs twice (never so in a sound database); then it is made anew at the next
// search, or, while an entry number occurs twice, every record is scanned.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "geodb/gdbtypes.h"

namespace vrk::gdbio {

inline float KeyOf(const TIxLLRec& r) { return r.Key; }
inline int32_t KeyOf(const TIxItemIDRec& r) { return r.ItemID; }

// The bisection of the index files over positions 0..H: Order(mid) tells
// whether the key at mid lies below (< 0), at (0) or above (> 0) the value
// sought. The position of the first equal key it meets, else of the first
// greater key; 0 for H < 0.
template <typename OrderFn>
int32_t Bisect(int32_t H, OrderFn Order) {
  int32_t lo = 0;
  while (lo <= H) {
    const int32_t mid = lo + (H - lo) / 2;
    const int o = Order(mid);
    if (o == 0) return mid;
    if (o < 0)
      lo = mid + 1;
    else
      H = mid - 1;
  }
  return lo;
}

// Where a key lies from a value. Neither below nor at, as a NaN on either
// side is, counts as above.
template <typename K, typename V>
int KeyOrder(K Key, V Value) {
  return Key < Value ? -1 : Key == Value ? 0 : 1;
}

// The bisection over the records Recs[0..H] for Value.
template <typename Rec, typename V>
int32_t BisectRecords(const Rec* Recs, int32_t H, V Value) {
  return Bisect(H, [&](int32_t Mid) { return KeyOrder(KeyOf(Recs[Mid]), Value); });
}

// The bisection over sorted keys of which those at positions S..E-1 equal the
// value: its steps follow from the positions alone.
inline int32_t BisectRun(int32_t H, int32_t S, int32_t E) {
  // A run of at most one key is met or ends the bisection at its start.
  if (E - S <= 1) return S;
  return Bisect(H, [S, E](int32_t Mid) { return Mid < S ? -1 : Mid < E ? 0 : 1; });
}

// Records per block unless a test asks for smaller blocks.
constexpr int32_t kIndexBlockCapacity = 1024;

template <typename Rec>
class TOrderedIndex {
 public:
  // What keys are compared with: bounds as doubles, which holds every float
  // exactly, item IDs as they are.
  using TValue = std::conditional_t<std::is_same_v<Rec, TIxLLRec>, double, int32_t>;

  explicit TOrderedIndex(int32_t BlockCapacity = kIndexBlockCapacity);

  int32_t Size() const { return FStart.back(); }
  const Rec& At(int32_t Pos) const;

  // The bisection over positions 0..H for Value.
  int32_t Bisect(int32_t H, TValue Value) const;

  void Insert(int32_t Pos, const Rec& R);
  void Erase(int32_t Pos);
  void PushBack(const Rec& R) { Insert(Size(), R); }
  void PopBack() { Erase(Size() - 1); }

  // Position of the first record naming Entry, -1 when there is none.
  int32_t Find(int32_t Entry);
  void SetEntry(int32_t Pos, int32_t Entry);

  // Replaces the whole content by Count records.
  void Assign(const Rec* Data, int32_t Count);
  void Clear();

  // Copies the records at positions From..Size()-1 to Out.
  void CopyOut(int32_t From, Rec* Out) const;

  // Calls Fn(records, count) for the runs of consecutive records that make up
  // positions From..Size()-1, in order.
  template <typename F>
  void ForEachRun(int32_t From, F Fn) const {
    if (From >= Size()) return;
    for (std::size_t k = BlockAt(From); k < FBlocks.size(); ++k) {
      const int32_t off = std::max(From - FStart[k], 0);
      Fn(FBlocks[k].Items + off, FBlocks[k].Count - off);
    }
  }

  // The first position changed since MarkSaved (Size() or more when none).
  int32_t DirtyFrom() const { return FDirtyFrom; }
  void MarkSaved() { FDirtyFrom = std::numeric_limits<int32_t>::max(); }
  void MarkAllDirty() { FDirtyFrom = 0; }

 private:
  struct TBlock {
    Rec* Items;  // room for FCapacity records in one of FChunks
    int32_t Count;
  };
  struct TFree {
    void operator()(Rec* P) const noexcept { std::free(P); }
  };
  using TChunk = std::unique_ptr<Rec[], TFree>;
  // A position with its record (null at the end of the index).
  struct TPoint {
    int32_t Pos;
    const Rec* At;
  };

  // The block whose positions include Pos (0 <= Pos < Size()).
  std::size_t BlockAt(int32_t Pos) const;
  // The first position whose record does not satisfy Before, those that do
  // forming a prefix: in the blocks, or in the flat copy.
  template <typename Pred>
  TPoint BlockPoint(Pred Before) const;
  template <typename Pred>
  TPoint FlatPoint(Pred Before) const;
  // Whether the lookups came in a long enough run for the flat copy, which it
  // then makes.
  bool UseFlat() const;
  // Whether R, inserted at Pos into block K, has no greater key before it and
  // no smaller one behind it.
  bool FitsBetween(std::size_t K, int32_t Pos, const Rec& R) const;
  // Room for the records of a new block.
  Rec* NewRoom();
  void AddBlock(std::size_t K);
  void RemoveBlock(std::size_t K);
  void Split(std::size_t K);
  void Rebalance(std::size_t K);
  void Changed(int32_t Pos);
  // Maps Entry to block K; a clash or an entry out of range drops the map.
  void Locate(int32_t Entry, std::size_t K);
  void Unlocate(int32_t Entry);

  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  int32_t FCapacity;
  std::vector<TChunk> FChunks;                  // the rooms of the blocks
  std::size_t FChunkRooms = 0, FChunkLeft = 0;  // rooms of the last chunk, and not yet taken
  std::vector<Rec*> FSpare;                     // rooms of removed blocks
  std::vector<TBlock> FBlocks;                                // in the order of positions
  std::vector<int32_t> FStart = std::vector<int32_t>(1, 0);  // first position of FBlocks[k]; last: Size()
  std::vector<Rec> FFirst;                                    // first record of FBlocks[k]
  bool FSorted = true;                                        // keys ascending, no NaN
  std::vector<uint32_t> FLoc;                                 // entry number -> block, while FLocValid
  bool FLocValid = false;
  mutable std::vector<Rec> FFlat;        // all records, while FFlatValid
  mutable std::vector<Rec> FFlatSample;  // every kFlatStride-th record of FFlat
  mutable bool FFlatValid = false;
  mutable int32_t FReads = 0;  // lookups since the last change
  int32_t FDirtyFrom = 0;
};

extern template class TOrderedIndex<TIxLLRec>;
extern template class TOrderedIndex<TIxItemIDRec>;

using TBoundsIndex = TOrderedIndex<TIxLLRec>;
using TItemIDIndex = TOrderedIndex<TIxItemIDRec>;

}  // namespace vrk::gdbio
