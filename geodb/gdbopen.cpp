// Opening a database: taking the lock, reading the files, checking what can
// be checked cheaply, and repairing what interrupted operations left behind.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdbstate.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk::gdbio {

namespace {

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

// The index files (bit i: index file i) that are not sound for the entries:
// one record per entry, sorted, each key the entry's. On the way the entries'
// Boolean bytes are made 0 or 1.
uint8_t StaleIndexes(TEntryArray& Entries, const std::vector<TIxItemIDRec>& IxItemID,
                     const std::array<std::vector<TIxLLRec>, 4>& IxBounds) {
  const std::size_t n = Entries.size();
  uint8_t stale = IxItemID.size() == n ? 0 : 1;
  for (int i = 0; i < 4; ++i)
    if (IxBounds[i].size() != n) stale |= static_cast<uint8_t>(2 << i);

  // One pass over the entries gathers their keys, so that the checks below
  // touch small arrays rather than whole entry records.
  const auto keys = std::make_unique_for_overwrite<uint32_t[]>(5 * n);
  for (std::size_t e = 0; e < n; ++e) {
    TgdbData& d = Entries[e];
    auto* closed = reinterpret_cast<unsigned char*>(&d) + offsetof(TgdbData, Closed);
    *closed = *closed ? 1 : 0;
    keys[e] = static_cast<uint32_t>(d.ItemID);
    for (int i = 0; i < 4; ++i) keys[(i + 1) * n + e] = FloatBits(BoundOf(d, i));
  }

  std::vector<uint8_t> seen(n);
  const auto entryValid = [&](int32_t e) {
    if (e < 0 || static_cast<std::size_t>(e) >= n || seen[e]) return false;
    seen[e] = 1;
    return true;
  };
  if (!(stale & 1)) {
    for (std::size_t p = 0; p < n; ++p) {
      const TIxItemIDRec& r = IxItemID[p];
      if (!entryValid(r.Entry) || keys[r.Entry] != static_cast<uint32_t>(r.ItemID) ||
          (p > 0 && r.ItemID < IxItemID[p - 1].ItemID)) {
        stale |= 1;
        break;
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (stale & (2 << i)) continue;
    std::fill(seen.begin(), seen.end(), 0);
    const auto& ix = IxBounds[i];
    const uint32_t* k = keys.get() + (i + 1) * n;
    for (std::size_t p = 0; p < n; ++p) {
      if (!entryValid(ix[p].Entry) || k[ix[p].Entry] != FloatBits(ix[p].Key) || (p > 0 && ix[p].Key < ix[p - 1].Key)) {
        stale |= static_cast<uint8_t>(2 << i);
        break;
      }
    }
  }
  return stale;
}

// DeleteData copies the last record over the deleted one before it cuts the
// file; stopped in between, the file holds that record twice.
void DropRepeatedLastEntry(TDatabase& Db) {
  TEntryArray& entries = Db.Entries;
  const std::size_t n = entries.size();
  if (n < 2) return;
  const TgdbData& last = entries.back();
  for (std::size_t e = 0; e + 1 < n; ++e) {
    std::string unused;
    if (entries[e].ItemID == last.ItemID && std::memcmp(&entries[e], &last, sizeof last) == 0) {
      if (!Db.ReadOnly && Db.CanWrite(0, unused)) {
        OpenStep(5);
        Db.EntryFile.Truncate(static_cast<int64_t>(n - 1) * kEntrySize);
        Db.EntryFileBytes = static_cast<int64_t>(n - 1) * kEntrySize;
      }
      entries.pop_back();
      return;
    }
  }
}

// Raises the error of a damaged database file.
[[noreturn]] void Damaged(const std::string& FileName, const std::string& Text) {
  throw EVrkGeoDBError("SetGDBName: database file '" + FileName + "' is damaged: " + Text);
}

std::string Number(double V) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", V);
  return buf;
}

std::string Range(const char* What, double Value, double Min, double Max) {
  return std::string(What) + " " + Number(Value) + " is outside " + Number(Min) + ".." + Number(Max);
}

// Checks the header read from the data file FileName.
void CheckHeader(const TgdbHeader& H, const std::string& FileName) {
  // Versions 1..4 share this layout; a newer writer may add to it.
  if (H.DBVersion < 1 || H.DBVersion > 4)
    Damaged(FileName, "header: format version " + std::to_string(H.DBVersion) + " is outside 1..4");
  if (H.Counter < 0) Damaged(FileName, "header: item counter " + std::to_string(H.Counter) + " is below 0");
  if (H.Description.Len > H.Description.capacity())
    Damaged(FileName, "header: description length " + std::to_string(H.Description.Len) + " is outside 0..60");
}

}  // namespace

std::string EntryFault(const TgdbData& Rec, int64_t DataSize, bool Hard) {
  if (Rec.ItemID < 1) return "item ID " + std::to_string(Rec.ItemID) + " is below 1";
  if (Rec.Kind > gitUndefined) return "kind " + std::to_string(Rec.Kind) + " is outside 0..8";
  if (Rec.Name.Len > TgdbName::capacity()) return "name length " + std::to_string(Rec.Name.Len) + " is outside 0..59";
  if (Hard) return {};
  // Towns and outlines are places on the earth; other kinds carry the caller's
  // box, which must at least be numbers.
  const bool place = Rec.Kind <= gitRoute;
  const double latMax = place ? 90 : HUGE_VAL, longMax = place ? 180 : HUGE_VAL;
  const float bounds[4] = {Rec.LatLow, Rec.LatHigh, Rec.LongLow, Rec.LongHigh};
  const char* const names[4] = {"LatLow", "LatHigh", "LongLow", "LongHigh"};
  for (int i = 0; i < 4; ++i) {
    const double m = i < 2 ? latMax : longMax;
    if (!(std::fabs(bounds[i]) <= m)) return Range(names[i], bounds[i], -m, m);
  }
  // The calendar of the years 1..9999.
  if (!(Rec.Date >= -693593.0 && Rec.Date < 2958466.0)) return Range("date", Rec.Date, -693593, 2958465);
  if (IsOutlineKind(Rec.Kind) || Rec.Kind == gitBLOB) {
    if (Rec.DataCount < 0) return "count " + std::to_string(Rec.DataCount) + " is below 0";
    if (!BlockInFile(Rec, DataSize))
      return "data block " + std::to_string(Rec.DataPos) + ".." + std::to_string(Rec.DataPos + BlockLength(Rec)) +
             " is outside the data file (" + std::to_string(kHeaderSize) + ".." + std::to_string(DataSize) + ")";
  }
  return {};
}

std::unique_ptr<TDatabase> OpenDatabase(const std::string& Base, const TOpenOptions& Options) {
  auto db = std::make_unique<TDatabase>(IndexBlockCapacity);
  db->ReadOnly = Options.ReadOnly || Options.Salvage;
  db->DataFileName = DataFileName(Base);
  db->EntryFileName = EntryFileName(Base);
  // The lock comes first: nothing is read that another program may be changing.
  std::string holder;
  const TDbLock::TMode mode = db->ReadOnly    ? TDbLock::lmRead
                              : Options.Exclusive ? TDbLock::lmWrite
                                                  : TDbLock::lmMayWrite;
  if (!db->Lock.Acquire(db->DataFileName, mode, Options.WaitSeconds, holder))
    throw EVrkGeoDBError("SetGDBName: cannot open database '" + Base + "' for " +
                         (db->ReadOnly ? "reading" : "writing") + ": another program has it open" +
                         (holder.empty() ? std::string() : " (" + holder + ")"));

  // Repairs need the writer's lock; a component that may write but meets
  // other programs' readers leaves them to a later opening.
  const auto mayRepair = [&] {
    std::string unused;
    return !db->ReadOnly && db->CanWrite(0, unused);
  };

  OpenStep(1);
  // An interrupted garbage collection: a writer finishes or drops it; a reader
  // takes the files that count, which are the old ones unless only the new
  // entry file is left. Its files must not change under a reader.
  std::string entrySource = db->EntryFileName;
  if (FileExists(NewDataFileName(Base)) || FileExists(NewEntryFileName(Base))) {
    if (mayRepair()) {
      RecoverInterruptedCollection(Base);
    } else {
      db->ReadOnly = true;
      if (!FileExists(NewDataFileName(Base))) entrySource = NewEntryFileName(Base);
    }
  }

  std::vector<TIxItemIDRec> ixItemID;
  std::array<std::vector<TIxLLRec>, 4> ixBounds;
  for (int i : {1, 2, 3, 4, 0}) {
    OpenStep(2);
    db->IxFileNames[i] = IndexFileName(Base, i);
    // A reader takes a missing index file as an empty one and rebuilds it.
    if (!FileExists(db->IxFileNames[i]) && !mayRepair()) {
      db->StaleIndexes |= static_cast<uint8_t>(1 << i);
      continue;
    }
    db->IxFiles[i].Open(db->IxFileNames[i], db->ReadOnly);
    bool torn = false;
    if (i == 0)
      ixItemID = ReadRecords<std::vector<TIxItemIDRec>>(db->IxFiles[i], &torn);
    else
      ixBounds[i - 1] = ReadRecords<std::vector<TIxLLRec>>(db->IxFiles[i], &torn);
    if (torn) db->StaleIndexes |= static_cast<uint8_t>(1 << i);
  }

  OpenStep(3);
  if (!FileExists(entrySource) && !mayRepair()) throw InOutErrorFromErrno("Cannot open file", entrySource, ENOENT);
  db->EntryFile.Open(entrySource, db->ReadOnly);
  // A torn last record is left out here and cut by the next append.
  db->Entries = ReadRecords<TEntryArray>(db->EntryFile, nullptr);
  db->EntryFileBytes = db->EntryFile.Size();

  // A data file shorter than its header comes from an interrupted creation: its
  // header is written anew below.
  OpenStep(4);
  db->DataFile.Open(db->DataFileName, db->ReadOnly);
  const int64_t dataSize = db->DataFile.Size();
  const bool headerSound = dataSize >= kHeaderSize;
  if (headerSound) {
    db->DataFile.ReadExactly(0, &db->Header, kHeaderSize);
    CheckHeader(db->Header, db->DataFileName);
  }

  db->CounterRead = headerSound ? db->Header.Counter : std::numeric_limits<int32_t>::max();
  db->HeaderMissing = !headerSound;
  db->StaleIndexes |= StaleIndexes(db->Entries, ixItemID, ixBounds);
  bool dropped = false;
  if (Options.Salvage) {
    TEntryArray kept;
    for (std::size_t e = 0; e < db->Entries.size(); ++e) {
      const std::string fault = EntryFault(db->Entries[e], dataSize, false);
      if (fault.empty())
        kept.push_back(db->Entries[e]);
      else
        db->DroppedFaults.push_back("entry file '" + entrySource + "': record " + std::to_string(e + 1) + ": " + fault);
    }
    dropped = kept.size() != db->Entries.size();
    db->Entries = std::move(kept);
  } else {
    for (std::size_t e = 0; e < db->Entries.size(); ++e) {
      const std::string fault = EntryFault(db->Entries[e], dataSize, true);
      if (!fault.empty()) Damaged(entrySource, "record " + std::to_string(e + 1) + ": " + fault);
    }
  }

  if (!db->StaleIndexes && !dropped) {
    db->IxItemID.Assign(ixItemID.data(), static_cast<int32_t>(ixItemID.size()));
    db->IxItemID.MarkSaved();
    for (int i = 0; i < 4; ++i) {
      db->IxBounds[i].Assign(ixBounds[i].data(), static_cast<int32_t>(ixBounds[i].size()));
      db->IxBounds[i].MarkSaved();
    }
  } else {
    DropRepeatedLastEntry(*db);
    db->RebuildIndexes();
    if (!Options.DeferIndexWrite && mayRepair()) {
      OpenStep(6);
      db->SaveIndexes();
    }
  }
  // Item IDs are never issued twice, even after a damaged header.
  const int32_t n = db->Count();
  const int32_t maxID = n > 0 ? db->IxItemID.At(n - 1).ItemID : 0;
  if (db->Header.Counter < maxID) db->Header.Counter = maxID;
  if (!headerSound && mayRepair()) {
    OpenStep(7);
    db->DataFile.WriteAt(0, &db->Header, kHeaderSize);
  }
  return db;
}

}  // namespace vrk::gdbio

namespace vrk::gdbio {

bool TDatabase::IndexesChanged() const {
  constexpr int32_t kSaved = std::numeric_limits<int32_t>::max();
  if (IxItemID.DirtyFrom() != kSaved) return true;
  for (const TBoundsIndex& ix : IxBounds)
    if (ix.DirtyFrom() != kSaved) return true;
  return false;
}

bool TDatabase::CanWrite(double WaitSeconds, std::string& Holder) {
  return !ReadOnly && Lock.Upgrade(WaitSeconds, Holder);
}

}  // namespace vrk::gdbio
