// TGeoDB: adding, replacing and deleting items, and reclaiming unreferenced
// data blocks.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "geodb/geodatabase.h"
#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdbstate.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {

using namespace gdbio;

namespace {

// Held as int64 so that 64-bit sizes and offsets compare against it without narrowing.
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

void Rename(const std::string& From, const std::string& To) {
  if (!RenameFile(From, To)) throw InOutErrorFromErrno("Cannot rename file", From, errno);
}

void RemoveFile(const std::string& FileName) {
  // A file that is already gone counts as removed; any other failure throws.
  if (!DeleteFile(FileName) && errno != ENOENT) throw InOutErrorFromErrno("Cannot delete file", FileName, errno);
}

// Removes the files of an uncommitted collection, the entry file first; when
// that fails the data file stays, so that the next opening drops both.
void DropNewFiles(const std::string& NewEntries, const std::string& NewData) {
  // Never throws. The data file is removed only when the entry file is gone, which keeps the order
  // the recovery below depends on.
  if (DeleteFile(NewEntries) || errno == ENOENT) DeleteFile(NewData);
}

void Step(int n) {
  // GarbageCollection passes its stages 1 to 7 in order to the hook, when one is set.
  if (GarbageCollectionStepHook) GarbageCollectionStepHook(n);
}

}  // namespace

// ---- storing an item

int32_t TGeoDB::StoreItem(int32_t Entry, const TItemArgs& A) {
  // Entry 0 adds a new item; any other value replaces that 1-based entry, whose range the public
  // callers check. Returns the entry number, which is the old count plus 1 when adding.
  TDatabase& db = *FDB;
  const bool adding = Entry == 0;
  const char* const op = adding ? "AddData" : "ReplaceData";
  // Asked before any check or write.
  RequireWritable(op);
  // FromFile counts only for BLOBs; for other kinds the object arguments play no part.
  const bool fromFile = A.Kind == gitBLOB && A.FromFile;
  // A negative size, or a positive one without data, is refused; size 0 with null data stores an
  // empty object.
  if (A.Kind == gitBLOB && !fromFile && (A.ObjSize < 0 || (A.ObjSize > 0 && !A.ObjData)))
    RaiseError(std::string(op) + ": invalid object data.");
  ReportProgress(0);

  // The source is opened and the sizes are checked before anything is written,
  // so that a missing file or an oversized object leaves the database unchanged.
  TRecordFile source(1);
  if (fromFile) {
    // A missing file is reported as ENOENT before any open is attempted.
    if (!RegularFileExists(A.SourceFile)) throw InOutErrorFromErrno("Cannot open file", A.SourceFile, ENOENT);
    source.Reset(A.SourceFile, true);
  }
  // Kinds other than outlines and BLOBs get no block: their record keeps the DataPos -1 and
  // DataCount 0 set below.
  const bool hasBlock = IsOutlineKind(A.Kind) || A.Kind == gitBLOB;
  int64_t dataEnd = 0;
  if (hasBlock) {
    // Outlines count points, with a null outline counting 0. BLOBs from a file count the file's
    // bytes; other BLOBs count ObjSize.
    const int64_t count = IsOutlineKind(A.Kind) ? static_cast<int64_t>(A.Outline ? A.Outline->size() : 0)
                          : fromFile            ? source.FileSizeBytes()
                                                : A.ObjSize;
    // A source file of 3221225472 bytes is larger than 2147483647 and is refused here, before the
    // counter moves.
    if (count > kMaxInt32)
      RaiseError(std::string(op) + ": object too large: " + std::to_string(count) + (IsOutlineKind(A.Kind) ? " points" : " bytes") +
                 " is outside 0.." + std::to_string(kMaxInt32) + ".");
    // The new block is appended at the current end of the data file.
    dataEnd = db.DataFile.Check();
    // DataPos is a signed 32-bit offset.
    if (dataEnd > kMaxInt32)
      RaiseError(std::string(op) + ": data file '" + db.DataFileName + "' full: its size " + std::to_string(dataEnd) +
                 " is outside 0.." + std::to_string(kMaxInt32) + ", the most that an entry can refer to.");
  }

  TgdbData rec;
  if (adding) {
    // Checked before incrementing, so the largest ID is handed out once and the next add raises.
    if (db.Header.Counter == std::numeric_limits<int32_t>::max()) RaiseError("AddData: no item ID left: the counter of '" + db.DataFileName + "' is at " +
                 std::to_string(db.Header.Counter) + ", the largest item ID.");
    // The counter is written to the header before the block and the record, so an ID taken here
    // stays taken even when a later step throws.
    ++db.Header.Counter;
    WriteHeader("AddData");
    rec.ItemID = db.Header.Counter;
  } else {
    // Replacing keeps the entry's item ID.
    rec.ItemID = db.Entries[Entry - 1].ItemID;
  }
  rec.Name.assign(A.Name.view(), ' ');
  // Defaults for items without a block; WriteBlock sets DataPos and DataCount for the others.
  rec.DataPos = -1;
  rec.UserByte = A.UserByte;
  rec.UserInt2 = A.UserInt2;
  rec.Date = A.Date;
  rec.UserInt1 = A.UserInt1;
  rec.UserFloat = A.UserFloat;
  rec.Kind = A.Kind;
  // The bounds come from the arguments; for outlines WriteBlock replaces them with the bounds of
  // the points.
  rec.LatLow = A.LatLow;
  rec.LatHigh = A.LatHigh;
  rec.LongLow = A.LongLow;
  rec.LongHigh = A.LongHigh;
  rec.DataCount = 0;
  rec.Closed = false;
  if (hasBlock) WriteBlock(rec, A, fromFile ? &source : nullptr, dataEnd);
  source.Close();

  // The record is written to disk first, then the in-memory array, the count and the indexes
  // follow, so entry FEntryCount + 1 becomes the new last entry.
  if (adding) {
    db.WriteEntryRecord(FEntryCount + 1, rec, false);
    db.Entries.push_back(rec);
    ++FEntryCount;
    db.IndexAdded(FEntryCount, rec);
  } else {
    // The old block is not freed: it stays in the data file until GarbageCollection drops it,
    // unless another entry still refers to it.
    db.WriteEntryRecord(Entry, rec, true);
    db.Entries[Entry - 1] = rec;
    db.IndexReplaced(Entry, rec);
  }
  // With FDeferIndexWrite set, the indexes change only in memory and are saved later.
  if (!FDeferIndexWrite) SaveAllIndexes();
  ReportProgress(100);
  return adding ? FEntryCount : Entry;
}

// Writes the block at DataEnd and sets DataPos, DataCount and, for outlines, the bounds and Closed
// in Rec.
void TGeoDB::WriteBlock(TgdbData& Rec, const TItemArgs& A, TRecordFile* Source, int64_t DataEnd) {
  TKeptFile& f = FDB->DataFile;
  int64_t at = DataEnd;
  const auto write = [&](const void* Data, int64_t Bytes) {
    f.WriteAt(at, Data, Bytes);
    at += Bytes;
  };
  // The narrowing stays in range because StoreItem refused a DataEnd above kMaxInt32.
  Rec.DataPos = static_cast<int32_t>(DataEnd);

  if (IsOutlineKind(A.Kind)) {
    static const TgdbPolygon kNoPoints;
    const TgdbPolygon& pts = A.Outline ? *A.Outline : kNoPoints;
    Rec.Closed = A.Closed;
    // The bounds start inverted so that the first point sets all four; an empty outline keeps
    // LatLow 90 above LatHigh -90.
    Rec.LatLow = 90;
    Rec.LatHigh = -90;
    Rec.LongLow = 180;
    Rec.LongHigh = -180;
    for (const TSCoords& p : pts) {
      if (p.Lat < Rec.LatLow) Rec.LatLow = p.Lat;
      if (p.Lat > Rec.LatHigh) Rec.LatHigh = p.Lat;
      if (p.Long < Rec.LongLow) Rec.LongLow = p.Long;
      if (p.Long > Rec.LongHigh) Rec.LongHigh = p.Long;
    }
    const int64_t n = static_cast<int64_t>(pts.size());
    Rec.DataCount = static_cast<int32_t>(n);
    // Written a buffer at a time; the progress of every point follows its buffer.
    constexpr int64_t perChunk = kChunk / kPointSize;
    // j counts from 0, so the reports run from 0 to (n - 1) / n: four points report 0, 25, 50 and
    // 75, and the caller's closing 100 follows.
    for (int64_t first = 0; first < n; first += perChunk) {
      const int64_t count = std::min(perChunk, n - first);
      write(pts.data() + first, count * kPointSize);
      if (OnPercentDone)
        for (int64_t j = first; j < first + count; ++j)
          ReportProgress(RoundToPixel(static_cast<double>(j) * 100.0 / static_cast<double>(n)));
    }
  } else if (Source) {
    // Measured again after StoreItem's check; the copy below stops at this size even if the file
    // has grown since.
    const int64_t size = Source->FileSizeBytes();
    Rec.DataCount = static_cast<int32_t>(size);
    TDateTime age = 0;
    // When FileAge succeeds, the item's date is the file's, not the Date argument.
    if (FileAge(A.SourceFile, age)) Rec.Date = age;
    // The meta information comes first, so the object bytes start at DataPos + kMetaSize.
    write(A.Meta, kMetaSize);
    std::vector<uint8_t> buf(kChunk);
    int64_t copied = 0;
    for (int64_t k = 1; copied < size; ++k) {
      const int64_t got = Source->BlockRead(buf.data(), std::min(kChunk, size - copied));
      // A file that shrank since it was measured must not leave a short block.
      if (got == 0)
        throw EInOutError("Read beyond end of file '" + A.SourceFile + "': it shrank from " + std::to_string(size) +
                          " to " + std::to_string(copied) + " bytes while it was copied");
      write(buf.data(), got);
      copied += got;
      // k counts chunks, so the share reported is k chunks capped at the size: 2.5 chunks give 40,
      // 80 and 100.
      ReportProgress(RoundToPixel(100.0 * static_cast<double>(std::min(k * kChunk, size)) / static_cast<double>(size)));
    }
  } else {
    const int64_t size = A.ObjSize;
    Rec.DataCount = static_cast<int32_t>(size);
    write(A.Meta, kMetaSize);
    const auto* data = static_cast<const uint8_t*>(A.ObjData);
    int64_t k = 0;
    // Whole chunks are written first, each with a report, then the remainder without one: 2.5
    // chunks write two chunks (40, 80) and a half. Size 0 writes only the meta information.
    for (; (k + 1) * kChunk <= size; ++k) {
      write(data + k * kChunk, kChunk);
      ReportProgress(RoundToPixel(static_cast<double>((k + 1) * kChunk) / static_cast<double>(size) * 100.0));
    }
    if (size > k * kChunk) write(data + k * kChunk, size - k * kChunk);
  }
}

int32_t TGeoDB::AddData(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TgdbItem Kind,
                        uint8_t UserByte, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float UserFloat, int32_t UserInt2,
                        const TMetaInfo& MetaInfo, const void* ObjData, int32_t ObjSize, bool ObjFromFile) {
  // Returns -1 on a closed database.
  if (!IsOpen()) return -1;
  return StoreItem(0, MakeArgs(Name, &Outline, Closed, Kind, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
                               LongHigh, UserFloat, UserInt2, MetaInfo, ObjData, ObjSize, ObjFromFile));
}

void TGeoDB::ReplaceData(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                         TgdbItem Kind, uint8_t UserByte, TDateTime Date, int32_t UserInt1, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float UserFloat, int32_t UserInt2,
                         const TMetaInfo& MetaInfo, const void* ObjData, int32_t ObjSize, bool ObjFromFile) {
  // Out-of-range entries and a closed database make the call do nothing.
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  StoreItem(Entry, MakeArgs(Name, &Outline, Closed, Kind, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
                            LongHigh, UserFloat, UserInt2, MetaInfo, ObjData, ObjSize, ObjFromFile));
}

// ---- deleting and updating

void TGeoDB::DeleteData(int32_t Entry) {
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  RequireWritable("DeleteData");
  TDatabase& db = *FDB;
  // The last entry moves into the freed slot, so the former last entry is renumbered Entry while
  // the others keep their numbers.
  const int32_t last = FEntryCount - 1;
  db.EntryFile.Check();
  // On disk the last record overwrites the deleted one first, then the file is cut after the new
  // last record. Deleting the last entry only cuts.
  if (Entry - 1 != last) db.EntryFile.WriteAt((Entry - 1) * kEntrySize, &db.Entries[last], kEntrySize);
  db.EntryFile.Truncate(last * kEntrySize);
  db.EntryFileBytes = last * kEntrySize;
  // The entry's data block stays in the data file; GarbageCollection drops it later if no other
  // entry refers to it.
  db.Entries[Entry - 1] = db.Entries[last];
  db.Entries.pop_back();
  db.IndexDeleted(Entry, FEntryCount);
  FEntryCount = last;
  if (!FDeferIndexWrite) SaveAllIndexes();
}

// Each index is taken to hold a spare last record, which this method spends, so index sizes stay
// as they were. Positions are stored 0-based (Entry - 1).
void TGeoDB::InsertIntoIndex(int32_t Entry, const TgdbData& Data) {
  if (!IsOpen()) return;
  TDatabase& db = *FDB;
  // Each index drops its last record, taken as the free slot, and inserts.
  const auto insert = [&](auto& ix, auto rec) {
    // An empty index has no spare record and is left alone.
    if (ix.Size() == 0) return;
    ix.PopBack();
    ix.Insert(ix.Bisect(ix.Size() - 1, KeyOf(rec)), rec);
  };
  insert(db.IxItemID, TIxItemIDRec{Data.ItemID, Entry - 1});
  for (int i = 0; i < 4; ++i) insert(db.IxBounds[i], TIxLLRec{BoundOf(Data, i), Entry - 1});
}

// Counterpart of InsertIntoIndex: the entry's record leaves, and the size is kept by repeating the
// last record at the end.
void TGeoDB::RemoveIndexEntries(int32_t Entry) {
  if (!IsOpen()) return;
  TDatabase& db = *FDB;
  // The records behind the entry's move one place down; the last slot keeps
  // what it held.
  const auto remove = [&](auto& ix) {
    const int32_t p = ix.Find(Entry - 1), n = ix.Size();
    // Nothing is done when the entry is not indexed or already sits in the last slot, which is
    // then taken as the spare.
    if (p < 0 || p == n - 1) return;
    const auto last = ix.At(n - 1);
    // For n 5 and p 1, the records at 2..4 move to 1..3 and slot 4 still holds the old last
    // record.
    ix.Erase(p);
    ix.PushBack(last);
  };
  remove(db.IxItemID);
  for (TBoundsIndex& ix : db.IxBounds) remove(ix);
}

// Only the descriptive fields change: ID, block position, size and kind are kept from the stored
// record, so the entry still points at its own block.
void TGeoDB::UpdateBasicData(int32_t Entry, const TgdbData& Data) {
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  RequireWritable("UpdateBasicData");
  TDatabase& db = *FDB;
  const TgdbData& old = db.Entries[Entry - 1];
  TgdbData rec = Data;
  rec.ItemID = old.ItemID;
  rec.DataPos = old.DataPos;
  rec.DataCount = old.DataCount;
  rec.Kind = old.Kind;
  rec.Name.assign(Data.Name.view(), ' ');
  // The reserved fields are zeroed whatever Data held.
  std::memset(rec.Reserved1, 0, sizeof rec.Reserved1);
  std::memset(rec.Reserved2, 0, sizeof rec.Reserved2);
  std::memset(rec.Reserved3, 0, sizeof rec.Reserved3);
  db.WriteEntryRecord(Entry, rec, true);
  db.Entries[Entry - 1] = rec;
  db.IndexReplaced(Entry, rec);
  if (!FDeferIndexWrite) SaveAllIndexes();
}

// ---- typed wrappers

namespace {
// An empty meta information and an empty outline for the wrappers of items without object data.
const TMetaInfo kNoMeta{};
const TgdbPolygon kNoOutline;
}  // namespace

int32_t TGeoDB::AddBorder(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TDateTime Date,
                          int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  // Borders and cities take Closed from the caller; lakes are always stored closed, and rivers,
  // roads and routes open.
  return AddData(Name, Outline, Closed, gitBorder, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddCity(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TDateTime Date,
                        int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                        float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  return AddData(Name, Outline, Closed, gitCity, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddLake(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                        uint8_t UserByte, int32_t UserInt2) {
  return AddData(Name, Outline, true, gitLake, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRiver(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                         uint8_t UserByte, int32_t UserInt2) {
  return AddData(Name, Outline, false, gitRiver, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRoad(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                        uint8_t UserByte, int32_t UserInt2) {
  return AddData(Name, Outline, false, gitRoad, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRoute(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                         uint8_t UserByte, int32_t UserInt2) {
  return AddData(Name, Outline, false, gitRoute, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
                 UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddTown(const TgdbName& Name, TDateTime Date, int32_t UserInt1, const TSCoords& Location,
                        float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  // A town has no outline: both latitude bounds are Location.Lat and both longitude bounds are
  // Location.Long.
  return AddData(Name, kNoOutline, false, gitTown, UserByte, Date, UserInt1, Location.Lat, Location.Lat,
                 Location.Long, Location.Long, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceBorder(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                           TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow,
                           float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, Closed, gitBorder, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
              LongHigh, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceCity(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                         TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, Closed, gitCity, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
              LongHigh, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceLake(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                         int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                         float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, true, gitLake, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
              UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRiver(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                          int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, false, gitRiver, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
              LongHigh, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoad(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                         int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                         float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, false, gitRoad, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh,
              UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoute(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                          int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, Outline, false, gitRoute, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
              LongHigh, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceTown(int32_t Entry, const TgdbName& Name, TDateTime Date, int32_t UserInt1,
                         const TSCoords& Location, float UserFloat, uint8_t UserByte, int32_t UserInt2) {
  ReplaceData(Entry, Name, kNoOutline, false, gitTown, UserByte, Date, UserInt1, Location.Lat, Location.Lat,
              Location.Long, Location.Long, UserFloat, UserInt2, kNoMeta, nullptr, 0, false);
}

// ---- garbage collection
//
// The compacted data file and the entry file with the new offsets are written
// in full under temporary names (B.vrkgdd.gc, B.vrkgds.gc) and synced. Renaming
// the new data file over the old one commits; the new entry file follows. So on
// disk:
//   - B.vrkgdd.gc present: not committed; both temporary files are dropped;
//   - only B.vrkgds.gc present: committed; it still has to replace B.vrkgds.
// Opening a database finishes either case first. The temporary entry file is
// removed before the temporary data file, so that a cleanup cut short never
// leaves a lone B.vrkgds.gc that was not committed.

void gdbio::RecoverInterruptedCollection(const std::string& Base) {
  const std::string newEntries = NewEntryFileName(Base), newData = NewDataFileName(Base);
  // The data file rename has not happened, so the old files are complete; the temporary entry file
  // goes first.
  if (FileExists(newData)) {
    RemoveFile(newEntries);
    RemoveFile(newData);
  } else if (FileExists(newEntries)) {
    // The data file is already the compacted one, so the new entry file must take the old one's
    // place for the offsets to match.
    Rename(newEntries, EntryFileName(Base));
    SyncDirectory(newEntries);
  }
}

// Copies the referenced blocks to a new data file without gaps, rewrites each referencing entry's
// DataPos to match, and swaps both files in. Unreferenced bytes are dropped.
void TGeoDB::GarbageCollection() {
  if (!IsOpen()) return;
  RequireWritable("GarbageCollection");
  TDatabase& db = *FDB;
  const std::string base = GetGDBName();
  const std::string newEntries = NewEntryFileName(base), newData = NewDataFileName(base);

  TRecordFile data(1);
  // A separate handle reads the old data file; the kept DataFile is closed only after the commit.
  data.Reset(db.DataFileName, true);
  const int64_t dataSize = data.FileSizeBytes();

  struct TRef {
    int64_t Pos, Len;
    int32_t Entry;
  };
  std::vector<TRef> refs;
  for (int32_t e = 0; e < FEntryCount; ++e) {
    const TgdbData& d = db.Entries[e];
    // Items without a block, and records with DataPos below 0, take no part and keep their record
    // unchanged.
    if (!(IsOutlineKind(d.Kind) || d.Kind == gitBLOB) || d.DataPos < 0) continue;
    // Copying a damaged reference would hand another block's bytes to the entry.
    if (!BlockInFile(d, dataSize))
      RaiseError("GarbageCollection: the data block of entry " + std::to_string(e + 1) + " (bytes " +
                 std::to_string(d.DataPos) + ".." + std::to_string(d.DataPos + BlockLength(d)) +
                 ") does not lie inside the data file '" + db.DataFileName + "' (" + std::to_string(dataSize) +
                 " bytes).");
    refs.push_back(TRef{d.DataPos, BlockLength(d), e});
  }
  // Sorted by position, then length, so identical blocks end up next to each other and the new
  // file keeps the old order.
  std::sort(refs.begin(), refs.end(), [](const TRef& a, const TRef& b) {
    return a.Pos != b.Pos ? a.Pos < b.Pos : a.Len < b.Len;
  });

  // New offsets: blocks keep their order; entries sharing a block keep sharing it.
  TEntryArray entries = db.Entries;
  // The first block goes right after the header.
  int64_t out = kHeaderSize, total = 0;
  bool moved = false;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    // Only identical position and length count as shared: two entries at 1000 with 50 bytes each
    // share one new copy, while 1000/50 and 1000/60 get two copies.
    const bool shared = i > 0 && refs[i].Pos == refs[i - 1].Pos && refs[i].Len == refs[i - 1].Len;
    if (!shared) {
      if (refs[i].Pos != out) moved = true;
      entries[refs[i].Entry].DataPos = static_cast<int32_t>(out);
      out += refs[i].Len;
      total += refs[i].Len;
    } else {
      entries[refs[i].Entry].DataPos = entries[refs[i - 1].Entry].DataPos;
    }
  }
  ReportProgress(0);
  // There is nothing to compact when every block already sits where it would go and the file ends
  // right after the last one.
  if (!moved && out == dataSize) {
    ReportProgress(100);
    return;
  }

  try {
    // Leftovers of an earlier attempt are removed before writing.
    RemoveFile(newEntries);
    RemoveFile(newData);
    TRecordFile dst(1);
    dst.Rewrite(newData);
    Step(1);
    // The header comes from memory, with the current counter.
    dst.Write(&db.Header, kHeaderSize);

    constexpr int64_t kBuf = 1 << 20;
    std::vector<uint8_t> in(kBuf), pending;
    pending.reserve(kBuf);
    int64_t inStart = 0, inLen = 0, copied = 0;
    int32_t percent = 0;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (i > 0 && refs[i].Pos == refs[i - 1].Pos && refs[i].Len == refs[i - 1].Len) continue;
      for (int64_t done = 0; done < refs[i].Len;) {
        const int64_t p = refs[i].Pos + done;
        // The window is reloaded only when p lies outside it. With sorted blocks the reads mostly
        // run forward, and an overlapping block seeks back.
        if (p < inStart || p >= inStart + inLen) {
          data.Seek(p);
          inStart = p;
          inLen = data.BlockRead(in.data(), std::min(kBuf, dataSize - p));
          // A read of nothing means the file shrank after it was measured; throwing here drops the
          // temporary files below.
          if (inLen == 0)
            throw EInOutError("Read beyond end of file '" + db.DataFileName + "': nothing at byte " + std::to_string(p) +
                              " of " + std::to_string(dataSize));
        }
        const int64_t n = std::min(refs[i].Len - done, inStart + inLen - p);
        pending.insert(pending.end(), in.begin() + (p - inStart), in.begin() + (p - inStart + n));
        // Output is gathered and written once about kBuf bytes have built up, not once per block.
        if (static_cast<int64_t>(pending.size()) >= kBuf) {
          dst.Write(pending.data(), static_cast<int64_t>(pending.size()));
          pending.clear();
          Step(2);
        }
        done += n;
        copied += n;
        const int32_t now = RoundToPixel(100.0 * static_cast<double>(copied) / static_cast<double>(total));
        // Reported only when the rounded share changes; with no blocks to copy the division is
        // never reached.
        if (now != percent) ReportProgress(percent = now);
      }
    }
    dst.Write(pending.data(), static_cast<int64_t>(pending.size()));
    Step(2);
    // The data file is flushed and closed before the entry file is written, and the directory is
    // synced after, so both are complete on disk before the rename commits.
    dst.Flush();
    dst.Close();
    Step(3);

    TRecordFile ent(kEntrySize);
    ent.Rewrite(newEntries);
    // Records are kEntrySize bytes here, so the count is the number of entries.
    ent.Write(entries.data(), static_cast<int64_t>(entries.size()));
    Step(4);
    ent.Flush();
    ent.Close();
    SyncDirectory(newData);
    Step(5);
    // The read handle is released before the rename replaces its file.
    data.Close();
    // Whoever opens the data file's name from now on meets this program's lock.
    db.Lock.Extend(newData);
    // The commit: from here the old data file is gone, and a crash leaves only the temporary entry
    // file for the next opening to rename.
    Rename(newData, db.DataFileName);
    db.Lock.Keep();
  } catch (...) {
    // Before the commit, any failure drops the temporary files and rethrows, leaving the database
    // as it was.
    DropNewFiles(newEntries, newData);
    throw;
  }
  // Committed: from here on the entries in memory must carry the new offsets,
  // whatever happens to the remaining renames.
  db.Entries = std::move(entries);
  // The kept descriptors stand for the replaced files: the next operation
  // opens the names again.
  db.DataFile.Close();
  db.EntryFile.Close();
  try {
    Step(6);
    // A failure from here on leaves the temporary entry file, which the next opening renames into
    // place.
    Rename(newEntries, db.EntryFileName);
    Step(7);
    SyncDirectory(db.EntryFileName);
  } catch (...) {
    // The old entry file is still in place; further writes to it would be lost
    // when the next opening completes the collection, so the database is closed.
    try {
      // Deferred index changes are saved while the database is still open. A failure there is
      // swallowed, so the original exception is the one rethrown.
      if (FDeferIndexWrite) SaveAllIndexes();
    } catch (...) {
    }
    CloseState();
    throw;
  }
  ReportProgress(100);
}

}  // namespace vrk
