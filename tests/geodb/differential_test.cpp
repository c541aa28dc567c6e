// The indexes against a reference model: flat arrays changed exactly as the
// format's algorithms describe (sorted insertion by bisection, removal by moving
// the following records down, the last entry taking a deleted one's number).
// A long random sequence of adds, replaces, updates, deletes, re-indexings,
// reopenings and LazyWrite switches runs on both; keys come from a small set
// so that equal keys are common. After every step the five indexes agree
// position by position, and the index files byte for byte whenever written.
#include <cmath>
#include <limits>
#include <random>

#include "gdb_test_util.h"
#include "geodb/internal/gdbindex.h"
#include "geodb/internal/gdbio.h"

using namespace vrk;
using namespace gdbtest;

namespace {

// The model: per entry its item ID and four bounds, and the five index arrays.
struct Model {
  struct Entry {
    int32_t ItemID;
    float B[4];
  };
  std::vector<Entry> Entries;
  std::vector<TIxItemIDRec> Ids;
  std::vector<TIxLLRec> Bounds[4];
  int32_t Counter = 0;

  // Bisection over positions 0..h as written: stops at the first equal key met.
  template <typename Rec, typename V, typename K>
  static int32_t Bisect(const std::vector<Rec>& a, int32_t h, V v, K key) {
    int32_t lo = 0, mid = 0;
    if (h < 0) return 0;
    bool found = false;
    while (lo <= h && !found) {
      mid = (lo + h) / 2;
      if (key(a[mid]) < v)
        lo = mid + 1;
      else if (key(a[mid]) == v)
        found = true;
      else
        h = mid - 1;
    }
    if (key(a[mid]) < v) mid = mid + 1;
    return mid;
  }

  // The array ends in a free slot: the records from the bisection's position
  // move up one place and the new one goes there.
  template <typename Rec, typename V, typename K>
  static void SortInto(std::vector<Rec>& a, const Rec& r, V v, K key) {
    if (a.empty()) return;
    const int32_t last = static_cast<int32_t>(a.size()) - 1;
    const int32_t pos = Bisect(a, last - 1, v, key);
    for (int32_t i = last; i > pos; --i) a[i] = a[i - 1];
    a[pos] = r;
  }

  static int32_t IdKey(const TIxItemIDRec& r) { return r.ItemID; }
  static float BoundKey(const TIxLLRec& r) { return r.Key; }

  void InsertIntoIndex(int32_t n, const Entry& e) {
    SortInto(Ids, TIxItemIDRec{e.ItemID, n - 1}, e.ItemID, IdKey);
    for (int i = 0; i < 4; ++i) SortInto(Bounds[i], TIxLLRec{e.B[i], n - 1}, e.B[i], BoundKey);
  }

  template <typename Rec>
  static void RemoveFrom(std::vector<Rec>& a, int32_t n) {
    for (std::size_t p = 0; p < a.size(); ++p)
      if (a[p].Entry == n - 1) {
        for (std::size_t q = p; q + 1 < a.size(); ++q) a[q] = a[q + 1];
        return;
      }
  }

  void RemoveIndexEntries(int32_t n) {
    RemoveFrom(Ids, n);
    for (auto& a : Bounds) RemoveFrom(a, n);
  }

  int32_t Add(const float (&b)[4]) {
    Entry e{++Counter, {b[0], b[1], b[2], b[3]}};
    Entries.push_back(e);
    Ids.emplace_back();
    for (auto& a : Bounds) a.emplace_back();
    InsertIntoIndex(static_cast<int32_t>(Entries.size()), e);
    return static_cast<int32_t>(Entries.size());
  }

  void Replace(int32_t n, const float (&b)[4]) {
    Entry& e = Entries[n - 1];
    std::copy(b, b + 4, e.B);
    RemoveIndexEntries(n);
    InsertIntoIndex(n, e);
  }

  void Delete(int32_t n) {
    const int32_t count = static_cast<int32_t>(Entries.size());
    Entries[n - 1] = Entries.back();
    Entries.pop_back();
    RemoveIndexEntries(n);
    const auto renumber = [&](auto& a) {
      for (auto& r : a)
        if (r.Entry == count - 1) {
          r.Entry = n - 1;
          break;
        }
      a.resize(static_cast<std::size_t>(count - 1));
    };
    renumber(Ids);
    for (auto& a : Bounds) renumber(a);
  }

  void Recalc() {
    Ids.clear();
    for (auto& a : Bounds) a.clear();
    for (std::size_t e = 0; e < Entries.size(); ++e) {
      Ids.emplace_back();
      for (auto& a : Bounds) a.emplace_back();
      InsertIntoIndex(static_cast<int32_t>(e + 1), Entries[e]);
    }
  }

  // Whether opening takes the index files as they are: each holds every entry
  // once with the entry's own key, in ascending order; otherwise opening
  // rebuilds them.
  bool Sound() const {
    const std::size_t n = Entries.size();
    const auto bits = [](float f) {
      uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      return u;
    };
    const auto check = [&](const auto& a, auto keyOfEntry, auto less) {
      std::vector<bool> seen(n);
      for (std::size_t p = 0; p < n; ++p) {
        const int32_t e = a[p].Entry;
        if (e < 0 || static_cast<std::size_t>(e) >= n || seen[e] || !keyOfEntry(a[p], Entries[e])) return false;
        seen[e] = true;
        if (p > 0 && less(a[p], a[p - 1])) return false;
      }
      return true;
    };
    if (Ids.size() != n || !check(
                               Ids, [](const TIxItemIDRec& r, const Entry& e) { return r.ItemID == e.ItemID; },
                               [](const TIxItemIDRec& a, const TIxItemIDRec& b) { return a.ItemID < b.ItemID; }))
      return false;
    for (int i = 0; i < 4; ++i)
      if (Bounds[i].size() != n ||
          !check(
              Bounds[i], [&](const TIxLLRec& r, const Entry& e) { return bits(r.Key) == bits(e.B[i]); },
              [](const TIxLLRec& a, const TIxLLRec& b) { return a.Key < b.Key; }))
        return false;
    return true;
  }

  template <typename Rec>
  static Bytes FileBytes(const std::vector<Rec>& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.data());
    return Bytes(p, p + a.size() * sizeof(Rec));
  }
};

class Differential : public TempDir {
 protected:
  void TearDown() override {
    gdbio::IndexBlockCapacity = gdbio::kIndexBlockCapacity;
    TempDir::TearDown();
  }

  void ExpectSame(TGeoDB& db, const Model& m, const std::string& step) {
    const int32_t n = static_cast<int32_t>(m.Entries.size());
    ASSERT_EQ(db.GetNumEntries(), n) << step;
    for (int32_t p = 1; p <= n; ++p) {
      const TIxItemIDRec id = db.GetIxItemID(p);
      ASSERT_EQ(id.ItemID, m.Ids[p - 1].ItemID) << step << " position " << p;
      ASSERT_EQ(id.Entry, m.Ids[p - 1].Entry + 1) << step << " position " << p;
      const TIxLLRec r[4] = {db.GetIxLatLow(p), db.GetIxLatHigh(p), db.GetIxLongLow(p), db.GetIxLongHigh(p)};
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Bits(r[i].Key), Bits(m.Bounds[i][p - 1].Key)) << step << " index " << i + 1 << " position " << p;
        ASSERT_EQ(r[i].Entry, m.Bounds[i][p - 1].Entry + 1) << step << " index " << i + 1 << " position " << p;
      }
    }
    for (float v : Keys()) {
      const int32_t h = n - 1;
      const auto dkey = [](const TIxLLRec& r) { return static_cast<double>(r.Key); };
      ASSERT_EQ(db.GetClosestLatLowIx(v), Model::Bisect(m.Bounds[0], h, static_cast<double>(v), dkey) + 1) << step;
      ASSERT_EQ(db.GetClosestLongHighIx(v), Model::Bisect(m.Bounds[3], h, static_cast<double>(v), dkey) + 1) << step;
    }
    for (int32_t id = 0; id <= m.Counter + 1; id += 7) {
      const int32_t pos = Model::Bisect(m.Ids, n - 1, id, Model::IdKey);
      const int32_t entry = pos < n && m.Ids[pos].ItemID == id ? m.Ids[pos].Entry + 1 : 0;
      ASSERT_EQ(db.SearchForItemID(id), entry) << step << " id " << id;
    }
  }

  void ExpectFiles(const Model& m, const std::string& step) {
    ASSERT_EQ(ReadBytes(File(".vrkgi0")), Model::FileBytes(m.Ids)) << step;
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(ReadBytes(File(".vrkgi" + std::to_string(i + 1))), Model::FileBytes(m.Bounds[i])) << step;
  }

  static uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }

  // Few distinct keys, among them both zeros, subnormals, huge values and a NaN.
  static const std::vector<float>& Keys() {
    static const std::vector<float> k = {0.0f,
                                         -0.0f,
                                         1.5f,
                                         -1.5f,
                                         45.1f,
                                         std::numeric_limits<float>::denorm_min(),
                                         -1e-40f,
                                         std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(),
                                         3e38f,
                                         std::numeric_limits<float>::quiet_NaN()};
    return k;
  }

  void Run(int32_t BlockCapacity, int Steps, unsigned Seed, bool Misuse, bool NaNs) {
    gdbio::IndexBlockCapacity = BlockCapacity;
    std::mt19937 rng(Seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // NaN keys leave an index unsorted until it is rebuilt; they are rare, so
    // that sorted and unsorted stretches alternate.
    const auto key = [&] { return Keys()[static_cast<std::size_t>(NaNs && pick(100) == 0 ? 10 : pick(10))]; };

    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    Model m;
    const TMetaInfo meta;
    const TgdbPolygon none;
    for (int step = 0; step < Steps; ++step) {
      const int32_t n = db.GetNumEntries();
      const int op = pick(100);
      const std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
      float b[4] = {key(), key(), key(), key()};
      if (op < 45 || n == 0) {
        // Grows to a few hundred entries, then stays about there.
        if (n > 400 && pick(2)) continue;
        if (pick(3) == 0) {
          const TSCoords at{b[0], b[2]};
          b[1] = b[0];
          b[3] = b[2];
          ASSERT_EQ(db.AddTown("t", 45000, 0, at, 0, 0, 0), m.Add(b)) << what;
        } else {
          ASSERT_EQ(db.AddData("u", none, false, gitUndefined, 0, 45000, 0, b[0], b[1], b[2], b[3], 0, 0, meta,
                               nullptr, 0, false),
                    m.Add(b))
              << what;
        }
      } else if (op < 60) {
        const int32_t e = 1 + pick(n);
        db.ReplaceData(e, "r", none, false, gitUndefined, 0, 45000, 0, b[0], b[1], b[2], b[3], 0, 0, meta, nullptr,
                       0, false);
        m.Replace(e, b);
      } else if (op < 70) {
        const int32_t e = 1 + pick(n);
        TgdbData d = db.GetSumdata(e);
        d.LatLow = b[0];
        d.LatHigh = b[1];
        d.LongLow = b[2];
        d.LongHigh = b[3];
        db.UpdateBasicData(e, d);
        m.Replace(e, b);
      } else if (op < 90) {
        const int32_t e = 1 + pick(n);
        db.DeleteData(e);
        m.Delete(e);
      } else if (op < 92) {
        db.RecalcIndexes();
        m.Recalc();
      } else if (op < 94) {
        db.SetGDBName("");
        const bool lazy = pick(2);
        db.SetLazyWrite(lazy);
        db.SetGDBName(Base());
        if (!m.Sound()) m.Recalc();
      } else if (op < 97) {
        db.SetLazyWrite(!db.GetLazyWrite());
      } else if (Misuse) {
        // The two halves of re-indexing called by a host, sometimes only one.
        const int32_t e = 1 + pick(n);
        if (pick(2)) {
          db.RemoveIndexEntries(e);
          m.RemoveIndexEntries(e);
        }
        if (pick(2)) {
          TgdbData d = db.GetSumdata(e);
          d.LatLow = b[0];
          db.InsertIntoIndex(e, d);
          m.InsertIntoIndex(e, Model::Entry{d.ItemID, {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh}});
        }
        // These calls leave the files to the host.
        for (int i = 0; i < 5; ++i) db.SaveIndex(i);
      }
      ExpectSame(db, m, what);
      if (!db.GetLazyWrite()) ExpectFiles(m, what);
      if (HasFatalFailure()) return;
    }
    db.SetLazyWrite(false);
    ExpectFiles(m, "end");
  }
};

TEST_F(Differential, SmallBlocksSplitAndMergeOften) { Run(4, 4000, 1, false, false); }

TEST_F(Differential, NaNKeys) { Run(4, 4000, 4, false, true); }

TEST_F(Differential, DefaultBlocks) { Run(gdbio::kIndexBlockCapacity, 3000, 2, false, true); }

// Records removed or inserted without their other half leave some entry
// numbers twice in an index; the positions still follow the flat arrays.
TEST_F(Differential, HostCallsOfTheReindexingHalves) { Run(4, 3000, 3, true, true); }

}  // namespace
