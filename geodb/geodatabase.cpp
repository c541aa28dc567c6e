// TGeoDB: opening and closing, the in-memory indexes and their lookups, the
// header, name search, the damage report and the debug listing.
#include "geodb/geodatabase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>

#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdbstate.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "support/basepack.h"

namespace vrk {

using namespace gdbio;

namespace {

// Value-initialised header that GetDescription, GetRevision and GetDBVersion read while no
// database is open, so those getters give its default fields instead of touching the null FDB.
const TgdbHeader kDefaultHeader{};

// Strips trailing blanks only, then lowers ASCII letters, so a name padded in its fixed field
// compares equal to the bare text: "Oslo  " becomes "oslo". Leading blanks are kept.
std::string Lowered(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return LowerCaseAscii(s);
}

}  // namespace

// ---- the index operations

void TDatabase::IndexAdded(int32_t Entry, const TgdbData& Data) {
  TItemIDIndex& ids = IxItemID;
  // Records store the entry 0-based (Entry - 1); the getters add 1 back. Bisect takes the last
  // index to search, so Size() - 1 covers every record and yields Size() when all keys are
  // smaller, which appends.
  ids.Insert(ids.Bisect(ids.Size() - 1, Data.ItemID), TIxItemIDRec{Data.ItemID, Entry - 1});
  // IxBounds[0..3] are the LatLow, LatHigh, LongLow and LongHigh indexes, in the order that
  // BoundsRecord and ClosestBound use them.
  for (int i = 0; i < 4; ++i) {
    TBoundsIndex& ix = IxBounds[i];
    const float key = BoundOf(Data, i);
    ix.Insert(ix.Bisect(ix.Size() - 1, key), TIxLLRec{key, Entry - 1});
  }
}

// Each index loses one record and gains one, so its size stays equal to the entry count while the
// entry's record moves to the place its new keys sort to.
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

// Mirrors a delete that moves the last entry into slot Entry. With Count 5 and Entry 2, the record
// for 0-based entry 1 is erased and the record for entry 4 is renumbered to 1. When Entry equals
// Count, nothing is renumbered.
void TDatabase::IndexDeleted(int32_t Entry, int32_t Count) {
  // The entry's record goes; the record of the last entry takes its number.
  const auto remove = [&](auto& ix) {
    const int32_t p = ix.Find(Entry - 1);
    if (p >= 0) ix.Erase(p);
    const int32_t q = ix.Find(Count - 1);
    if (q >= 0 && Entry != Count) ix.SetEntry(q, Entry - 1);
    // Without a record to erase, the last one is dropped so the index still ends one record
    // shorter, in step with the entry count.
    if (p < 0) ix.PopBack();
  };
  remove(IxItemID);
  for (TBoundsIndex& ix : IxBounds) remove(ix);
}

// File 0 holds the item-ID index and files 1..4 hold IxBounds[0..3]. Check returns the file's
// current byte size; when it reports the file renewed, every record is marked dirty so the whole
// index is rewritten.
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
      // ForEachRun yields the contiguous runs of records from `from` on; one iovec per run lets
      // WriteAt gather them in a single positioned write. Pieces is a member buffer reused between
      // calls.
      ix.ForEachRun(from, [&](const Rec* Run, int32_t Count) {
        Pieces.push_back(iovec{const_cast<Rec*>(Run), static_cast<std::size_t>(Count) * size});
      });
      IxFiles[i].WriteAt(from * size, Pieces);
    }
    // A file longer than the index, as after deletions, is cut to exactly n records.
    if (bytes > n * size) IxFiles[i].Truncate(n * size);
    // Runs only after the write and truncation succeed; when they throw, the dirty marks survive
    // and the next save writes those records again.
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

// Entry n occupies bytes (n - 1) * kEntrySize up to n * kEntrySize. Entry > Count() means an
// append past the current last entry.
void TDatabase::WriteEntryRecord(int32_t Entry, const TgdbData& Rec, bool CheckFile) {
  if (CheckFile || !EntryFile.IsOpen()) EntryFileBytes = EntryFile.Check();
  const int64_t end = static_cast<int64_t>(Entry) * kEntrySize;
  EntryFile.WriteAt(end - kEntrySize, &Rec, kEntrySize);
  // An append also cuts the torn tail that an interrupted append may have left.
  if (Entry > Count() && EntryFileBytes > end) EntryFile.Truncate(end);
  // EntryFileBytes follows the file length: an append sets it to the new end exactly, while an
  // overwrite can only keep or raise it.
  EntryFileBytes = Entry > Count() ? end : std::max(EntryFileBytes, end);
}

// ---- the component

TGeoDB::TGeoDB(TComponent* AOwner) : TComponent(AOwner) {}

TGeoDB::~TGeoDB() {
  // Cleared before the deferred save, so the entry count is 0 however the save ends.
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

// Prefixes the component's name to Text and throws EVrkGeoDBError.
void TGeoDB::RaiseError(const std::string& Text) const {
  throw EVrkGeoDBError(ComponentMessage(GetName(), Text));
}

void TGeoDB::WriteHeader(const char* Operation) {
  // Checked before touching the file, so a refused write leaves the data file unchanged. The
  // header is written whole, kHeaderSize bytes at offset 0.
  RequireWritable(Operation);
  try {
    FDB->DataFile.Check();
    FDB->DataFile.WriteAt(0, &FDB->Header, kHeaderSize);
  } catch (const std::exception&) {
    // The text is fixed; the file layer's error, which names the file and the
    // system's reason, goes with it as the cause.
    std::throw_with_nested(EVrkGeoDBError(ComponentMessage(GetName(), std::string(Operation) + ": cannot open database.")));
  }
}

// A closed component is not read-only.
bool TGeoDB::IsReadOnly() const { return IsOpen() && FDB->ReadOnly; }

void TGeoDB::RequireWritable(const char* Operation) const {
  if (IsReadOnly())
    RaiseError(std::string(Operation) + ": database '" + GetGDBName() + "' is open for reading only.");
  std::string holder;
  // CanWrite may wait up to FLockWait seconds. It fills holder with a description of the other
  // program when one is known; an empty holder leaves out the parenthesis.
  if (!FDB->CanWrite(FLockWait, holder))
    RaiseError(std::string(Operation) + ": cannot write database '" + GetGDBName() +
               "': another program has it open" + (holder.empty() ? std::string() : " (" + holder + ")") + ".");
}

// ---- opening and closing

void TGeoDB::SetLazyWrite(bool Value) {
  // A repeated value returns early, so switching off while already off writes nothing.
  if (Value == FDeferIndexWrite) return;
  FDeferIndexWrite = Value;
  // This save can throw through RequireWritable; FDeferIndexWrite is already false by then.
  if (!Value) SaveAllIndexes();
}

std::string TGeoDB::GetGDBName() const { return IsOpen() ? StripExtension(FDB->EntryFileName) : std::string(); }

void TGeoDB::CloseState() noexcept {
  // After a close, LazyWrite reads as off until it is set again.
  FDeferIndexWrite = false;
  FEntryCount = 0;
  FDB.reset();
}

void TGeoDB::SetGDBName(const std::string& Name) {
  // Pending index writes of the current database happen first, even when the new name then fails
  // to open. If this save throws, nothing has changed.
  if (IsOpen() && FDeferIndexWrite) SaveAllIndexes();
  if (Name.empty()) {
    CloseState();
    return;
  }
  TOpenOptions options;
  // gdaSalvage opens read-only as well, and only gdaExclusive asks for the writer's lock at the
  // opening.
  options.ReadOnly = FAccess == gdaReadOnly || FAccess == gdaSalvage;
  options.Exclusive = FAccess == gdaExclusive;
  options.Salvage = FAccess == gdaSalvage;
  options.DeferIndexWrite = FDeferIndexWrite;
  options.WaitSeconds = FLockWait;
  std::unique_ptr<TDatabase> db;
  try {
    db = OpenDatabase(StripExtension(Name), options);
  } catch (const EVrkGeoDBError& e) {
    // Re-raised under this component's name; other exceptions, such as EInOutError from the file
    // layer, propagate unchanged.
    RaiseError(e.what());
  }
  // Nothing below can fail: the previous database stays until the new one is
  // complete.
  FDB = std::move(db);
  // The count is cached here; the lookups below bound their positions by FEntryCount instead of
  // asking FDB.
  FEntryCount = FDB->Count();
}

void TGeoDB::RecalcIndexes() {
  if (!IsOpen()) return;
  FDB->RebuildIndexes();
  // With LazyWrite on, the rebuilt indexes stay in memory until a later save.
  if (!FDeferIndexWrite) SaveAllIndexes();
}

// A read-only database has nothing to write: its indexes change in memory only.
void TGeoDB::SaveIndex(int32_t Index) {
  // Out-of-range numbers and read-only databases return silently; only a lock refusal raises.
  if (!IsOpen() || FDB->ReadOnly || Index < 0 || Index > 4) return;
  RequireWritable("SaveIndex");
  FDB->SaveIndex(Index);
}

void TGeoDB::SaveAllIndexes() {
  // Skips the lock request entirely when no index changed.
  if (!IsOpen() || FDB->ReadOnly || !FDB->IndexesChanged()) return;
  RequireWritable("SaveIndex");
  FDB->SaveIndexes();
}

// ---- index access and lookup

TIxItemIDRec TGeoDB::GetIxItemID(int32_t Pos) const {
  if (FEntryCount <= 0) return TIxItemIDRec{};
  // Example with 10 entries: Pos 0 reads position 1 and Pos 999 reads position 10.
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
  // Precondition: the last slot is free. The bisection searches only 0..last-1, copy_backward
  // shifts pos..last-1 up by one over the free slot, and Rec goes into the gap. Keys 1, 3, 5, 7
  // plus a free slot, inserting 4: pos is 2, 5 and 7 move up, 4 lands at 2.
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = BisectRecords(Ix.data(), last - 1, Rec.Key);
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec) {
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = BisectRecords(Ix.data(), last - 1, Rec.ItemID);
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

int32_t TGeoDB::ClosestBound(int32_t Index, double Value) const {
  // An empty database gives position 1, the first free position.
  if (FEntryCount <= 0) return 1;
  return FDB->IxBounds[Index].Bisect(FEntryCount - 1, Value) + 1;
}

int32_t TGeoDB::GetClosestLatLowIx(double Value) const { return ClosestBound(0, Value); }
int32_t TGeoDB::GetClosestLatHighIx(double Value) const { return ClosestBound(1, Value); }
int32_t TGeoDB::GetClosestLongLowIx(double Value) const { return ClosestBound(2, Value); }
int32_t TGeoDB::GetClosestLongHighIx(double Value) const { return ClosestBound(3, Value); }

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const {
  if (FEntryCount <= 0) return 1;
  return FDB->IxItemID.Bisect(FEntryCount - 1, ItemID) + 1;
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
  if (FEntryCount <= 0) return 0;
  const int32_t pos = FDB->IxItemID.Bisect(FEntryCount - 1, ItemID);
  // Guards the case where every ID is smaller and the bisection returns FEntryCount. With repeated
  // IDs, the entry found is whichever one the bisection met.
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
  // Checked before the header changes, so a refused write leaves the description in memory as it
  // was.
  RequireWritable("SetDescription");
  FDB->Header.Description = Text;
  WriteHeader("SetDescription");
}

int32_t TGeoDB::GetRevision() const { return (IsOpen() ? FDB->Header : kDefaultHeader).Revision; }

void TGeoDB::SetRevision(int32_t Value) {
  if (!IsOpen()) return;
  RequireWritable("SetRevision");
  FDB->Header.Revision = Value;
  WriteHeader("SetRevision");
}

int32_t TGeoDB::GetDBVersion() const { return (IsOpen() ? FDB->Header : kDefaultHeader).DBVersion; }

// ---- search by name

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem Kind, int32_t Start, uint8_t Mode) const {
  // Other modes are rejected before any entry is scanned.
  if (Mode > 2) return 0;
  // The search text is lowered once. A text that is empty after trimming matches the first entry
  // of the kind in modes 1 and 2, and in mode 0 only a blank name.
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

// ---- damage

std::vector<std::string> TGeoDB::FindDamage(bool Full, bool Repaired, std::size_t MaxFaults) const {
  std::vector<std::string> faults;
  if (!IsOpen()) return faults;
  const TDatabase& db = *FDB;
  // MaxFaults 0 never fills, so every fault is kept.
  const auto full = [&] { return MaxFaults > 0 && faults.size() >= MaxFaults; };
  const auto add = [&](const std::string& Text) {
    if (!full()) faults.push_back(Text);
  };
  // Faults recorded at the opening, such as the entries a salvage opening left out, come first.
  for (const std::string& f : db.DroppedFaults) add(f);
  const int64_t dataSize = db.DataFile.Size();
  const std::string entries = "entry file '" + db.EntryFileName + "': ";
  if (Repaired && db.EntryFileBytes % kEntrySize != 0)
    add(entries + "ends in " + std::to_string(db.EntryFileBytes % kEntrySize) +
        " bytes of a record (cut by the next change)");
  if (Repaired && db.HeaderMissing)
    add("data file '" + db.DataFileName + "': shorter than its header (written anew at the next opening for writing)");
  for (int i = 0; i < 5; ++i)
    if (Repaired && (db.StaleIndexes & (1 << i)))
      add("index file '" + db.IxFileNames[i] + "': disagrees with the entries (rebuilt at the next opening for writing)");
  std::vector<uint8_t> pointBuf;
  for (int32_t e = 0; e < FEntryCount && !full(); ++e) {
    const TgdbData& d = db.Entries[e];
    const std::string where = entries + "record " + std::to_string(e + 1) + ": ";
    std::string fault = EntryFault(d, dataSize, false);
    // Each record yields at most one text; the counter check runs only when EntryFault found
    // nothing.
    if (fault.empty() && d.ItemID > db.CounterRead)
      fault = "item ID " + std::to_string(d.ItemID) + " is above the header's counter " +
              std::to_string(db.CounterRead);
    if (fault.empty() && Full && IsOutlineKind(d.Kind)) {
      // A chunk at a time: the block's size was checked against the file's.
      TSCoords pts[kChunk / kPointSize];
      // Example with room for 100 points: 250 points are read as 100, 100 and 50, and reading
      // stops at the first bad point.
      for (int32_t first = 0; first < d.DataCount && fault.empty(); first += static_cast<int32_t>(std::size(pts))) {
        const int32_t n = std::min<int32_t>(d.DataCount - first, static_cast<int32_t>(std::size(pts)));
        db.DataFile.ReadExactly(d.DataPos + first * kPointSize, pts, n * kPointSize);
        for (int32_t j = 0; j < n && fault.empty(); ++j)
          if (!(std::fabs(pts[j].Lat) <= 90 && std::fabs(pts[j].Long) <= 180))
            fault = "point " + std::to_string(first + j + 1) + " (" + std::to_string(pts[j].Lat) + ", " +
                    std::to_string(pts[j].Long) + ") is outside -90..90, -180..180";
      }
    }
    if (!fault.empty()) add(where + fault);
  }
  // Repeated item IDs are neighbours in the item-ID index.
  for (int32_t p = 1; p < FEntryCount && !full(); ++p)
    if (db.IxItemID.At(p).ItemID == db.IxItemID.At(p - 1).ItemID)
      add(entries + "records " + std::to_string(db.IxItemID.At(p - 1).Entry + 1) + " and " +
          std::to_string(db.IxItemID.At(p).Entry + 1) + ": item ID " + std::to_string(db.IxItemID.At(p).ItemID) +
          " is used twice");
  // Duplicates are found through the sorted item-ID index, one text per neighbouring pair, so
  // three equal IDs give two texts.
  return faults;
}

// ---- debug listing

namespace {

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  // vsnprintf returns the length it wanted, so longer output is cut to the 511 characters that
  // fit, and a negative result gives an empty string.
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
  // Called before Rewrite, so a name that exists but is not a regular file raises before anything
  // is written.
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
    // Known kinds, those up to gitUndefined, print by name from GDB_ITEMNAMES; any other prints as
    // its number.
    const std::string kind =
        d.Kind <= gitUndefined ? std::string(GDB_ITEMNAMES[d.Kind]) : Fmt("%u", static_cast<unsigned>(d.Kind));
    // Fields follow the column line above, separated by ';'. Date appears twice: the raw day
    // number with 10 decimals, then its calendar form.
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
