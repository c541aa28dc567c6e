// TGeoDB: opening and closing, the in-memory indexes and their lookups, the
// header, name search and the debug listing.
#include "geodb/geodatabase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdbstate.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {

using namespace gdbio;

namespace {

const TgdbHeader kDefaultHeader{};

// The bisection over positions 0..h of a flat array: the position of an equal
// key it meets, else of the first greater key.
template <typename Rec, typename V, typename GetKey>
int32_t Bisect(const Rec* a, int32_t h, V v, GetKey key) {
  int32_t lo = 0, mid = 0;
  if (h < 0) return 0;
  bool found = false;
  while (lo <= h && !found) {
    mid = (lo + h) / 2;
    const auto k = key(a[mid]);
    if (k < v)
      lo = mid + 1;
    else if (k == v)
      found = true;
    else
      h = mid - 1;
  }
  if (key(a[mid]) < v) ++mid;
  return mid;
}

// Closures rather than functions, so that the searches inline them.
constexpr auto FloatKey = [](const TIxLLRec& r) { return r.Key; };
constexpr auto DoubleKey = [](const TIxLLRec& r) { return static_cast<double>(r.Key); };
constexpr auto IDKey = [](const TIxItemIDRec& r) { return r.ItemID; };

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

std::string Lowered(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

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
template <typename Rec, typename KeyFn, typename OrderFn>
bool ReplayBySorting(std::vector<Rec>& Records, KeyFn Key, OrderFn OrderKey, int32_t BlockCapacity) {
  const std::size_t n = Records.size();
  for (const Rec& r : Records)
    if (Key(r) != Key(r)) return false;
  std::vector<Rec> sorted = Records;
  RadixSort(sorted, OrderKey);
  std::vector<uint32_t> rank(n), groupStart(n);
  bool runs = false;
  for (std::size_t i = 0, g = 0; i < n; ++i) {
    if (i > 0 && !(Key(sorted[i - 1]) == Key(sorted[i]))) g = i;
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

void OpenStep(int n) {
  if (OpenStepHook) OpenStepHook(n);
}

// All whole records of a kept file; *Torn tells whether it ends in part of one.
template <typename Vector>
Vector ReadRecords(const TKeptFile& F, bool* Torn) {
  using T = typename Vector::value_type;
  const int64_t bytes = F.Size();
  if (Torn) *Torn = bytes % static_cast<int64_t>(sizeof(T)) != 0;
  Vector v(static_cast<std::size_t>(bytes / static_cast<int64_t>(sizeof(T))));
  const int64_t got = F.ReadAt(0, v.data(), static_cast<int64_t>(v.size() * sizeof(T)));
  v.resize(static_cast<std::size_t>(got) / sizeof(T));
  return v;
}

// Whether the index arrays are sound for the entries: one record per entry,
// sorted, each key the entry's. On the way the entries' Boolean bytes are made
// 0 or 1.
bool CheckIndexes(TEntryArray& Entries, const std::vector<TIxItemIDRec>& IxItemID,
                  const std::array<std::vector<TIxLLRec>, 4>& IxBounds) {
  const std::size_t n = Entries.size();
  bool sizesMatch = IxItemID.size() == n;
  for (const auto& ix : IxBounds) sizesMatch = sizesMatch && ix.size() == n;

  // One pass over the entries gathers their keys, so that the checks below
  // touch small arrays rather than whole entry records.
  const auto keys = std::make_unique_for_overwrite<uint32_t[]>(sizesMatch ? 5 * n : 0);
  for (std::size_t e = 0; e < n; ++e) {
    TgdbData& d = Entries[e];
    auto* closed = reinterpret_cast<unsigned char*>(&d) + offsetof(TgdbData, Closed);
    *closed = *closed ? 1 : 0;
    if (!sizesMatch) continue;
    keys[e] = static_cast<uint32_t>(d.ItemID);
    for (int i = 0; i < 4; ++i) keys[(i + 1) * n + e] = FloatBits(BoundOf(d, i));
  }
  if (!sizesMatch) return false;

  std::vector<uint8_t> seen(n);
  const auto entryValid = [&](int32_t e) {
    if (e < 0 || static_cast<std::size_t>(e) >= n || seen[e]) return false;
    seen[e] = 1;
    return true;
  };
  for (std::size_t p = 0; p < n; ++p) {
    const TIxItemIDRec& r = IxItemID[p];
    if (!entryValid(r.Entry) || keys[r.Entry] != static_cast<uint32_t>(r.ItemID)) return false;
    if (p > 0 && r.ItemID < IxItemID[p - 1].ItemID) return false;
  }
  for (int i = 0; i < 4; ++i) {
    std::fill(seen.begin(), seen.end(), 0);
    const auto& ix = IxBounds[i];
    const uint32_t* k = keys.get() + (i + 1) * n;
    for (std::size_t p = 0; p < n; ++p) {
      if (!entryValid(ix[p].Entry) || k[ix[p].Entry] != FloatBits(ix[p].Key)) return false;
      if (p > 0 && ix[p].Key < ix[p - 1].Key) return false;
    }
  }
  return true;
}

// DeleteData copies the last record over the deleted one before it cuts the
// file; stopped in between, the file holds that record twice.
void DropRepeatedLastEntry(TDatabase& Db) {
  TEntryArray& entries = Db.Entries;
  const std::size_t n = entries.size();
  if (n < 2) return;
  const TgdbData& last = entries.back();
  for (std::size_t e = 0; e + 1 < n; ++e) {
    if (entries[e].ItemID == last.ItemID && std::memcmp(&entries[e], &last, sizeof last) == 0) {
      OpenStep(5);
      Db.EntryFile.Truncate(static_cast<int64_t>(n - 1) * kEntrySize);
      Db.EntryFileBytes = static_cast<int64_t>(n - 1) * kEntrySize;
      entries.pop_back();
      return;
    }
  }
}

// Reads and repairs the database with base path Base without touching the
// component: every step that can fail happens here.
std::unique_ptr<TDatabase> ReadDatabase(const std::string& Base, bool DeferIndexWrite) {
  OpenStep(1);
  RecoverInterruptedCollection(Base);

  auto db = std::make_unique<TDatabase>(IndexBlockCapacity);
  std::vector<TIxItemIDRec> ixItemID;
  std::array<std::vector<TIxLLRec>, 4> ixBounds;
  bool ixTorn = false;
  for (int i : {1, 2, 3, 4, 0}) {
    OpenStep(2);
    db->IxFileNames[i] = IndexFileName(Base, i);
    db->IxFiles[i].Open(db->IxFileNames[i]);
    bool torn = false;
    if (i == 0)
      ixItemID = ReadRecords<std::vector<TIxItemIDRec>>(db->IxFiles[i], &torn);
    else
      ixBounds[i - 1] = ReadRecords<std::vector<TIxLLRec>>(db->IxFiles[i], &torn);
    ixTorn = ixTorn || torn;
  }

  OpenStep(3);
  db->EntryFileName = EntryFileName(Base);
  db->EntryFile.Open(db->EntryFileName);
  // A torn last record is left out here and cut by the next append.
  db->Entries = ReadRecords<TEntryArray>(db->EntryFile, nullptr);
  db->EntryFileBytes = db->EntryFile.Size();

  // A data file shorter than its header comes from an interrupted creation: its
  // header is written anew below.
  OpenStep(4);
  db->DataFileName = DataFileName(Base);
  db->DataFile.Open(db->DataFileName);
  const bool headerSound = db->DataFile.Size() >= kHeaderSize;
  if (headerSound) db->DataFile.ReadExactly(0, &db->Header, kHeaderSize);

  if (CheckIndexes(db->Entries, ixItemID, ixBounds) && !ixTorn) {
    db->IxItemID.Assign(ixItemID.data(), static_cast<int32_t>(ixItemID.size()));
    db->IxItemID.MarkSaved();
    for (int i = 0; i < 4; ++i) {
      db->IxBounds[i].Assign(ixBounds[i].data(), static_cast<int32_t>(ixBounds[i].size()));
      db->IxBounds[i].MarkSaved();
    }
  } else {
    DropRepeatedLastEntry(*db);
    db->RebuildIndexes();
    if (!DeferIndexWrite) {
      OpenStep(6);
      db->SaveIndexes();
    }
  }
  // Item IDs are never issued twice, even after a damaged header.
  const int32_t n = db->Count();
  const int32_t maxID = n > 0 ? db->IxItemID.At(n - 1).ItemID : 0;
  if (db->Header.Counter < maxID) db->Header.Counter = maxID;
  if (!headerSound) {
    OpenStep(7);
    db->DataFile.WriteAt(0, &db->Header, kHeaderSize);
  }
  return db;
}

}  // namespace

// ---- the index operations

void TDatabase::IndexAdded(int32_t Entry, const TgdbData& Data) {
  TItemIDIndex& ids = IxItemID;
  ids.Insert(ids.Bisect(ids.Size() - 1, Data.ItemID, IDKey), TIxItemIDRec{Data.ItemID, Entry - 1});
  for (int i = 0; i < 4; ++i) {
    TBoundsIndex& ix = IxBounds[i];
    const float key = BoundOf(Data, i);
    ix.Insert(ix.Bisect(ix.Size() - 1, key, FloatKey), TIxLLRec{key, Entry - 1});
  }
}

void TDatabase::IndexReplaced(int32_t Entry, const TgdbData& Data) {
  // Taking the record out leaves a free last slot, which the insertion drops;
  // without a record to take out, the last one is dropped.
  const auto takeOut = [&](auto& ix) {
    const int32_t p = ix.Find(Entry - 1);
    if (p >= 0)
      ix.Erase(p);
    else
      ix.PopBack();
  };
  takeOut(IxItemID);
  for (TBoundsIndex& ix : IxBounds) takeOut(ix);
  IndexAdded(Entry, Data);
}

void TDatabase::IndexDeleted(int32_t Entry, int32_t Count) {
  // The entry's record goes; the record of the last entry takes its number.
  const auto remove = [&](auto& ix) {
    const int32_t p = ix.Find(Entry - 1);
    if (p >= 0) ix.Erase(p);
    const int32_t q = ix.Find(Count - 1);
    if (q >= 0 && Entry != Count) ix.SetEntry(q, Entry - 1);
    if (p < 0) ix.PopBack();
  };
  remove(IxItemID);
  for (TBoundsIndex& ix : IxBounds) remove(ix);
}

void TDatabase::RebuildIndexes() {
  // One index at a time, which keeps the memory that the insertions touch small.
  const int32_t n = Count();
  std::vector<TIxItemIDRec> ids(static_cast<std::size_t>(n));
  for (int32_t e = 0; e < n; ++e) ids[e] = TIxItemIDRec{Entries[e].ItemID, e};
  if (ReplayBySorting(ids, IDKey, [](const TIxItemIDRec& r) { return IntOrderKey(r.ItemID); }, IndexBlockCapacity)) {
    IxItemID.Assign(ids.data(), n);
  } else {
    IxItemID.Clear();
    for (int32_t e = 0; e < n; ++e) IxItemID.Insert(IxItemID.Bisect(e - 1, ids[e].ItemID, IDKey), ids[e]);
  }
  std::vector<TIxLLRec> bounds(static_cast<std::size_t>(n));
  for (int i = 0; i < 4; ++i) {
    TBoundsIndex& ix = IxBounds[i];
    for (int32_t e = 0; e < n; ++e) bounds[e] = TIxLLRec{BoundOf(Entries[e], i), e};
    if (ReplayBySorting(bounds, FloatKey, [](const TIxLLRec& r) { return FloatOrderKey(r.Key); },
                        IndexBlockCapacity)) {
      ix.Assign(bounds.data(), n);
      continue;
    }
    ix.Clear();
    for (int32_t e = 0; e < n; ++e) ix.Insert(ix.Bisect(e - 1, bounds[e].Key, FloatKey), bounds[e]);
  }
}

void TDatabase::SaveIndex(int i) {
  bool renewed = false;
  const int64_t bytes = IxFiles[i].Check(true, &renewed);
  const auto save = [&](auto& ix) {
    using Rec = std::decay_t<decltype(ix.At(0))>;
    constexpr int64_t size = sizeof(Rec);
    const int32_t n = ix.Size();
    if (renewed) ix.MarkAllDirty();
    // Records the file does not hold yet are written too.
    const int32_t from = static_cast<int32_t>(std::min<int64_t>({ix.DirtyFrom(), n, bytes / size}));
    if (from < n) {
      // Written from where the records lie, a piece per block.
      Pieces.clear();
      ix.ForEachRun(from, [&](const Rec* Run, int32_t Count) {
        Pieces.push_back(iovec{const_cast<Rec*>(Run), static_cast<std::size_t>(Count) * size});
      });
      IxFiles[i].WriteAt(from * size, Pieces);
    }
    if (bytes > n * size) IxFiles[i].Truncate(n * size);
    ix.MarkSaved();
  };
  if (i == 0)
    save(IxItemID);
  else
    save(IxBounds[i - 1]);
}

void TDatabase::SaveIndexes() {
  for (int i = 0; i < 5; ++i) SaveIndex(i);
}

void TDatabase::WriteEntryRecord(int32_t Entry, const TgdbData& Rec, bool CheckFile) {
  if (CheckFile || !EntryFile.IsOpen()) EntryFileBytes = EntryFile.Check();
  const int64_t end = static_cast<int64_t>(Entry) * kEntrySize;
  EntryFile.WriteAt(end - kEntrySize, &Rec, kEntrySize);
  // An append also cuts the torn tail that an interrupted append may have left.
  if (Entry > Count() && EntryFileBytes > end) EntryFile.Truncate(end);
  EntryFileBytes = Entry > Count() ? end : std::max(EntryFileBytes, end);
}

// ---- the component

TGeoDB::TGeoDB(TComponent* AOwner) : TComponent(AOwner) {}

TGeoDB::~TGeoDB() {
  FEntryCount = 0;
  if (IsOpen() && FDeferIndexWrite) {
    // A destructor cannot report the failure; stale index files are rebuilt from
    // the entries when the database is opened next.
    try {
      SaveAllIndexes();
    } catch (const std::exception&) {
    }
  }
}

void TGeoDB::ReportProgress(int32_t Percent) {
  if (OnPercentDone) OnPercentDone(this, Percent);
}

void TGeoDB::RaiseError(const std::string& Text) const {
  throw EVrkGeoDBError(ComponentMessage(GetName(), Text));
}

void TGeoDB::WriteHeader(const char* Operation) {
  try {
    FDB->DataFile.Check();
    FDB->DataFile.WriteAt(0, &FDB->Header, kHeaderSize);
  } catch (const std::exception&) {
    RaiseError(std::string(Operation) + ": cannot open database.");
  }
}

// ---- opening and closing

void TGeoDB::SetLazyWrite(bool Value) {
  if (Value == FDeferIndexWrite) return;
  FDeferIndexWrite = Value;
  if (!Value) SaveAllIndexes();
}

std::string TGeoDB::GetGDBName() const { return IsOpen() ? StripExtension(FDB->EntryFileName) : std::string(); }

void TGeoDB::CloseState() noexcept {
  FDeferIndexWrite = false;
  FEntryCount = 0;
  FDB.reset();
}

void TGeoDB::SetGDBName(const std::string& Name) {
  if (IsOpen() && FDeferIndexWrite) SaveAllIndexes();
  if (Name.empty()) {
    CloseState();
    return;
  }
  std::unique_ptr<TDatabase> db = ReadDatabase(StripExtension(Name), FDeferIndexWrite);
  // Nothing below can fail: the previous database stays until the new one is
  // complete.
  FDB = std::move(db);
  FEntryCount = FDB->Count();
}

void TGeoDB::RecalcIndexes() {
  if (!IsOpen()) return;
  FDB->RebuildIndexes();
  if (!FDeferIndexWrite) SaveAllIndexes();
}

void TGeoDB::SaveIndex(int32_t Index) {
  if (!IsOpen() || Index < 0 || Index > 4) return;
  FDB->SaveIndex(Index);
}

void TGeoDB::SaveAllIndexes() {
  if (IsOpen()) FDB->SaveIndexes();
}

// ---- index access and lookup

TIxItemIDRec TGeoDB::GetIxItemID(int32_t Pos) const {
  if (FEntryCount <= 0) return TIxItemIDRec{};
  TIxItemIDRec r = FDB->IxItemID.At(std::clamp(Pos, 1, FEntryCount) - 1);
  ++r.Entry;
  return r;
}

TIxLLRec TGeoDB::BoundsRecord(int32_t Index, int32_t Pos) const {
  if (FEntryCount <= 0) return TIxLLRec{};
  TIxLLRec r = FDB->IxBounds[Index].At(std::clamp(Pos, 1, FEntryCount) - 1);
  ++r.Entry;
  return r;
}

TIxLLRec TGeoDB::GetIxLatLow(int32_t Pos) const { return BoundsRecord(0, Pos); }
TIxLLRec TGeoDB::GetIxLatHigh(int32_t Pos) const { return BoundsRecord(1, Pos); }
TIxLLRec TGeoDB::GetIxLongLow(int32_t Pos) const { return BoundsRecord(2, Pos); }
TIxLLRec TGeoDB::GetIxLongHigh(int32_t Pos) const { return BoundsRecord(3, Pos); }

TgdbData TGeoDB::GetSumdata(int32_t Entry) const {
  if (FEntryCount <= 0) {
    TgdbData empty;
    empty.Name.assign("", ' ');
    return empty;
  }
  return FDB->Entries[std::clamp(Entry, 1, FEntryCount) - 1];
}

void TGeoDB::SortIxInto(TIxLLRecArray& Ix, const TIxLLRec& Rec) {
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = Bisect(Ix.data(), last - 1, Rec.Key, FloatKey);
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec) {
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = Bisect(Ix.data(), last - 1, Rec.ItemID, IDKey);
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

int32_t TGeoDB::ClosestBound(int32_t Index, double Value) const {
  if (FEntryCount <= 0) return 1;
  return FDB->IxBounds[Index].Bisect(FEntryCount - 1, Value, DoubleKey) + 1;
}

int32_t TGeoDB::GetClosestLatLowIx(double Value) const { return ClosestBound(0, Value); }
int32_t TGeoDB::GetClosestLatHighIx(double Value) const { return ClosestBound(1, Value); }
int32_t TGeoDB::GetClosestLongLowIx(double Value) const { return ClosestBound(2, Value); }
int32_t TGeoDB::GetClosestLongHighIx(double Value) const { return ClosestBound(3, Value); }

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const {
  if (FEntryCount <= 0) return 1;
  return FDB->IxItemID.Bisect(FEntryCount - 1, ItemID, IDKey) + 1;
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
  if (FEntryCount <= 0) return 0;
  const int32_t pos = FDB->IxItemID.Bisect(FEntryCount - 1, ItemID, IDKey);
  if (pos < FEntryCount) {
    const TIxItemIDRec& r = FDB->IxItemID.At(pos);
    if (r.ItemID == ItemID) return r.Entry + 1;
  }
  return 0;
}

// ---- header

std::string TGeoDB::GetDescription() const { return (IsOpen() ? FDB->Header : kDefaultHeader).Description.str(); }

void TGeoDB::SetDescription(const std::string& Text) {
  if (!IsOpen()) return;
  FDB->Header.Description = Text;
  WriteHeader("SetDescription");
}

int32_t TGeoDB::GetRevision() const { return (IsOpen() ? FDB->Header : kDefaultHeader).Revision; }

void TGeoDB::SetRevision(int32_t Value) {
  if (!IsOpen()) return;
  FDB->Header.Revision = Value;
  WriteHeader("SetRevision");
}

int32_t TGeoDB::GetDBVersion() const { return (IsOpen() ? FDB->Header : kDefaultHeader).DBVersion; }

// ---- search by name

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem Kind, int32_t Start, uint8_t Mode) const {
  if (Mode > 2) return 0;
  const std::string text = Lowered(Name.view());
  for (int32_t e = std::max(Start, 1); e <= FEntryCount; ++e) {
    const TgdbData& d = FDB->Entries[e - 1];
    if (d.Kind != Kind) continue;
    const std::string name = Lowered(d.Name.view());
    const bool match = Mode == 0   ? name == text
                       : Mode == 1 ? name.starts_with(text)
                                   : name.find(text) != std::string::npos;
    if (match) return e;
  }
  return 0;
}

int32_t TGeoDB::SearchData(const TgdbName& Name) const {
  const std::string text = Lowered(Name.view());
  for (int32_t e = 1; e <= FEntryCount; ++e)
    if (Lowered(FDB->Entries[e - 1].Name.view()) == text) return e;
  return 0;
}

// ---- debug listing

namespace {

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

std::string DateText(TDateTime d) {
  // Only dates of the years 1..9999 have a calendar form.
  if (!(d > -693594.0 && d < 2958466.0)) return "-";
  int y, mo, da, h, mi, s, ms;
  DecodeDateTime(d, y, mo, da, h, mi, s, ms);
  return Fmt("%04d-%02d-%02d %02d:%02d:%02d", y, mo, da, h, mi, s);
}

}  // namespace

void TGeoDB::ExportDataDebug(const std::string& FileName) const {
  if (!IsOpen()) return;
  RegularFileExists(FileName);
  const TgdbHeader& h = FDB->Header;
  TTextFile f;
  f.Rewrite(FileName);
  f.WriteLn("Database: " + GetGDBName());
  f.WriteLn(Fmt("Counter: %d", h.Counter));
  f.WriteLn(Fmt("DBVersion: %d", h.DBVersion));
  f.WriteLn("Description: " + h.Description.str());
  f.WriteLn(Fmt("Revision: %d", h.Revision));
  f.WriteLn(Fmt("NumEntries: %d", FEntryCount));
  f.WriteLn(
      "Entry;ItemID;Name;Kind;Closed;DataPos;DataCount;Date;DateText;LatLow;LatHigh;LongLow;LongHigh;"
      "UserInt1;UserInt2;UserFloat;UserByte");
  for (int32_t e = 0; e < FEntryCount; ++e) {
    const TgdbData& d = FDB->Entries[e];
    const std::string kind =
        d.Kind <= gitUndefined ? std::string(GDB_ITEMNAMES[d.Kind]) : Fmt("%u", static_cast<unsigned>(d.Kind));
    f.WriteLn(Fmt("%d;%d;", e + 1, d.ItemID) + d.Name.str() + ";" + kind +
              Fmt(";%d;%d;%d;%.10f;", d.Closed ? 1 : 0, d.DataPos, d.DataCount, d.Date) + DateText(d.Date) +
              Fmt(";%.9g;%.9g;%.9g;%.9g;%d;%d;%.9g;%u", static_cast<double>(d.LatLow),
                  static_cast<double>(d.LatHigh), static_cast<double>(d.LongLow),
                  static_cast<double>(d.LongHigh), d.UserInt1, d.UserInt2, static_cast<double>(d.UserFloat),
                  static_cast<unsigned>(d.UserByte)));
  }
  f.Close();
}

}  // namespace vrk
