// Rebuilding the indexes from the entries: the result of inserting the
// entries one by one, worked out by sorting.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geodb/internal/gdbstate.h"

namespace vrk::gdbio {

namespace {

// Unsigned keys in the order of the values they stand for; both zeros, which
// compare equal, get one key.
uint32_t FloatOrderKey(float f) {
  if (f == 0) f = 0;
  const uint32_t u = FloatBits(f);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}
uint32_t IntOrderKey(int32_t i) { return static_cast<uint32_t>(i) ^ 0x80000000u; }

// Stable LSD radix sort by a 32-bit key, one byte per pass.
template <typename Rec, typename KeyFn>
void RadixSort(std::vector<Rec>& v, KeyFn orderKey) {
  std::vector<Rec> tmp(v.size());
  for (int shift = 0; shift < 32; shift += 8) {
    std::size_t count[257] = {};
    for (const Rec& r : v) ++count[((orderKey(r) >> shift) & 0xFFu) + 1];
    if (std::any_of(count + 1, count + 257, [&](std::size_t c) { return c == v.size(); })) continue;
    for (int i = 1; i < 257; ++i) count[i] += count[i - 1];
    for (const Rec& r : v) tmp[count[(orderKey(r) >> shift) & 0xFFu]++] = r;
    v.swap(tmp);
  }
}

// The index that inserting Records (record e names entry e) one by one into an
// empty index builds, worked out without the insertions; false when a key is a
// NaN, which leaves nothing sorted.
//
// Without NaNs every insertion keeps the index sorted, so the records end up
// in key order, and only the order within runs of equal keys is left to find.
// A record with k equal keys before it meets, at its insertion, s smaller keys
// and k equal ones among e records in all, and the bisection over those
// positions places it at an offset among the k; s counts the earlier records
// of smaller keys, which a Fenwick tree over the sorted order gives.
template <typename Rec, typename OrderFn>
bool ReplayBySorting(std::vector<Rec>& Records, OrderFn OrderKey, int32_t BlockCapacity) {
  const std::size_t n = Records.size();
  for (const Rec& r : Records)
    if (KeyOf(r) != KeyOf(r)) return false;
  std::vector<Rec> sorted = Records;
  RadixSort(sorted, OrderKey);
  std::vector<uint32_t> rank(n), groupStart(n);
  bool runs = false;
  for (std::size_t i = 0, g = 0; i < n; ++i) {
    if (i > 0 && !(KeyOf(sorted[i - 1]) == KeyOf(sorted[i]))) g = i;
    runs = runs || g != i;
    rank[static_cast<std::size_t>(sorted[i].Entry)] = static_cast<uint32_t>(i);
    groupStart[static_cast<std::size_t>(sorted[i].Entry)] = static_cast<uint32_t>(g);
  }
  if (runs) {
    std::vector<int32_t> fenwick(n + 1), offset(n);
    for (std::size_t e = 0; e < n; ++e) {
      const uint32_t g = groupStart[e], k = rank[e] - g;
      if (k > 0) {
        int32_t smaller = 0;
        for (uint32_t i = g; i > 0; i &= i - 1) smaller += fenwick[i];
        offset[e] = BisectRun(static_cast<int32_t>(e) - 1, smaller, smaller + static_cast<int32_t>(k)) - smaller;
      }
      for (std::size_t i = rank[e] + 1; i <= n; i += i & (~i + 1)) ++fenwick[i];
    }
    // Each run is built by inserting its records at their offsets, in entry order.
    for (std::size_t g = 0; g < n;) {
      std::size_t end = g + 1;
      while (end < n && groupStart[static_cast<std::size_t>(sorted[end].Entry)] == g) ++end;
      if (end - g > 1) {
        TOrderedIndex<Rec> run(BlockCapacity);
        for (std::size_t i = g; i < end; ++i) run.Insert(offset[static_cast<std::size_t>(sorted[i].Entry)], sorted[i]);
        run.CopyOut(0, sorted.data() + g);
      }
      g = end;
    }
  }
  Records.swap(sorted);
  return true;
}

}  // namespace

void TDatabase::RebuildIndexes() {
  // One index at a time, which keeps the memory that the insertions touch small.
  const int32_t n = Count();
  std::vector<TIxItemIDRec> ids(static_cast<std::size_t>(n));
  for (int32_t e = 0; e < n; ++e) ids[e] = TIxItemIDRec{Entries[e].ItemID, e};
  if (ReplayBySorting(ids, [](const TIxItemIDRec& r) { return IntOrderKey(r.ItemID); }, IndexBlockCapacity)) {
    IxItemID.Assign(ids.data(), n);
  } else {
    IxItemID.Clear();
    for (int32_t e = 0; e < n; ++e) IxItemID.Insert(IxItemID.Bisect(e - 1, ids[e].ItemID), ids[e]);
  }
  std::vector<TIxLLRec> bounds(static_cast<std::size_t>(n));
  for (int i = 0; i < 4; ++i) {
    TBoundsIndex& ix = IxBounds[i];
    for (int32_t e = 0; e < n; ++e) bounds[e] = TIxLLRec{BoundOf(Entries[e], i), e};
    if (ReplayBySorting(bounds, [](const TIxLLRec& r) { return FloatOrderKey(r.Key); }, IndexBlockCapacity)) {
      ix.Assign(bounds.data(), n);
      continue;
    }
    ix.Clear();
    for (int32_t e = 0; e < n; ++e) ix.Insert(ix.Bisect(e - 1, bounds[e].Key), bounds[e]);
  }
}

}  // namespace vrk::gdbio
