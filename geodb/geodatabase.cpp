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
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {

using namespace gdbio;

namespace {

// Bisection over positions 0..h: the position of an equal key it meets, else of
// the first greater key.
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

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Unsigned keys in the order of the values they stand for.
uint32_t FloatOrderKey(float f) {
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

float BoundOf(const TgdbData& d, int i) {
  switch (i) {
    case 0: return d.LatLow;
    case 1: return d.LatHigh;
    case 2: return d.LongLow;
    default: return d.LongHigh;
  }
}

std::string Lowered(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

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
    TRecordFile f(1);
    f.Reset(FDataFileName);
    f.Write(&FHeader, kHeaderSize);
    f.Close();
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

std::string TGeoDB::GetGDBName() const { return StripExtension(FEntryFileName); }

void TGeoDB::CloseState() {
  for (std::string& n : FIxFileNames) n.clear();
  FDeferIndexWrite = false;
  FHeader = TgdbHeader{};
  FEntryFileName.clear();
  FDataFileName.clear();
  FEntryCount = 0;
  ClearIndexesAndEntries();
}

void TGeoDB::ClearIndexesAndEntries() {
  FEntries = {};
  FIxItemID = {};
  for (TIxLLRecArray& ix : FIxBounds) ix = {};
}

void TGeoDB::SetGDBName(const std::string& Name) {
  if (IsOpen() && FDeferIndexWrite) SaveAllIndexes();
  if (Name.empty()) {
    CloseState();
    return;
  }
  const std::string base = StripExtension(Name);
  RecoverInterruptedCollection(base);

  // Everything is read before the component changes, so that a failure leaves
  // the previous state as it was.
  std::array<std::string, 5> ixNames;
  TIxItemIDRecArray ixItemID;
  std::array<TIxLLRecArray, 4> ixBounds;
  bool ixTorn = false;
  for (int i : {1, 2, 3, 4, 0}) {
    ixNames[i] = IndexFileName(base, i);
    CreateIfMissing(ixNames[i]);
    bool torn = false;
    if (i == 0)
      ixItemID = ReadAllRecords<TIxItemIDRecArray>(ixNames[i], &torn);
    else
      ixBounds[i - 1] = ReadAllRecords<TIxLLRecArray>(ixNames[i], &torn);
    ixTorn = ixTorn || torn;
  }
  const std::string entryName = EntryFileName(base);
  CreateIfMissing(entryName);
  // A torn last record is left out here and cut by the next append.
  TEntryArray entries = ReadAllRecords<TEntryArray>(entryName);

  // A data file shorter than its header comes from an interrupted creation: its
  // header is written anew below.
  const std::string dataName = DataFileName(base);
  TgdbHeader header;
  bool headerSound = false;
  if (FileExists(dataName)) {
    TRecordFile f(1);
    f.Reset(dataName);
    if (f.FileSizeBytes() >= kHeaderSize) {
      f.Read(&header, kHeaderSize);
      headerSound = true;
    }
    f.Close();
  }

  FIxFileNames = ixNames;
  FIxItemID = std::move(ixItemID);
  FIxBounds = std::move(ixBounds);
  FEntryFileName = entryName;
  FEntries = std::move(entries);
  FEntryCount = static_cast<int32_t>(FEntries.size());
  FDataFileName = dataName;
  FHeader = header;

  if (!PrepareEntries() || ixTorn) {
    DropRepeatedLastEntry();
    RebuildIndexes();
    if (!FDeferIndexWrite) SaveAllIndexes();
  }
  // Item IDs are never issued twice, even after a damaged header.
  const int32_t maxID = FEntryCount > 0 ? FIxItemID.back().ItemID : 0;
  if (FHeader.Counter < maxID) FHeader.Counter = maxID;
  if (!headerSound) {
    TRecordFile f(1);
    if (FileExists(dataName))
      f.Reset(dataName);
    else
      f.Rewrite(dataName);
    f.Write(&FHeader, kHeaderSize);
    f.Close();
  }
}

bool TGeoDB::PrepareEntries() {
  const std::size_t n = static_cast<std::size_t>(FEntryCount);
  bool sizesMatch = FIxItemID.size() == n;
  for (const TIxLLRecArray& ix : FIxBounds) sizesMatch = sizesMatch && ix.size() == n;

  // One pass over the entries: their Boolean bytes are made 0 or 1, and their
  // keys are gathered so that the checks below touch small arrays rather than
  // whole entry records.
  const auto keys = std::make_unique_for_overwrite<uint32_t[]>(sizesMatch ? 5 * n : 0);
  for (std::size_t e = 0; e < n; ++e) {
    TgdbData& d = FEntries[e];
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
    const TIxItemIDRec& r = FIxItemID[p];
    if (!entryValid(r.Entry) || keys[r.Entry] != static_cast<uint32_t>(r.ItemID)) return false;
    if (p > 0 && r.ItemID < FIxItemID[p - 1].ItemID) return false;
  }
  for (int i = 0; i < 4; ++i) {
    std::fill(seen.begin(), seen.end(), 0);
    const TIxLLRecArray& ix = FIxBounds[i];
    const uint32_t* k = keys.get() + (i + 1) * n;
    for (std::size_t p = 0; p < n; ++p) {
      if (!entryValid(ix[p].Entry) || k[ix[p].Entry] != FloatBits(ix[p].Key)) return false;
      if (p > 0 && ix[p].Key < ix[p - 1].Key) return false;
    }
  }
  return true;
}

void TGeoDB::DropRepeatedLastEntry() {
  // DeleteData copies the last record over the deleted one before it cuts the
  // file; stopped in between, the file holds that record twice.
  if (FEntryCount < 2) return;
  const TgdbData& last = FEntries.back();
  for (int32_t e = 0; e < FEntryCount - 1; ++e) {
    if (FEntries[e].ItemID == last.ItemID && std::memcmp(&FEntries[e], &last, sizeof last) == 0) {
      TRecordFile f(kEntrySize);
      f.Reset(FEntryFileName);
      f.Seek(FEntryCount - 1);
      f.Truncate();
      f.Close();
      FEntries.pop_back();
      --FEntryCount;
      return;
    }
  }
}

void TGeoDB::RebuildIndexes() {
  const std::size_t n = static_cast<std::size_t>(FEntryCount);
  FIxItemID.resize(n);
  for (std::size_t e = 0; e < n; ++e) FIxItemID[e] = TIxItemIDRec{FEntries[e].ItemID, static_cast<int32_t>(e)};
  RadixSort(FIxItemID, [](const TIxItemIDRec& r) { return IntOrderKey(r.ItemID); });
  for (int i = 0; i < 4; ++i) {
    TIxLLRecArray& ix = FIxBounds[i];
    ix.resize(n);
    for (std::size_t e = 0; e < n; ++e) ix[e] = TIxLLRec{BoundOf(FEntries[e], i), static_cast<int32_t>(e)};
    RadixSort(ix, [](const TIxLLRec& r) { return FloatOrderKey(r.Key); });
  }
}

void TGeoDB::RecalcIndexes() {
  if (!IsOpen()) return;
  RebuildIndexes();
  if (!FDeferIndexWrite) SaveAllIndexes();
}

void TGeoDB::SaveIndex(int32_t Index) {
  if (!IsOpen() || Index < 0 || Index > 4) return;
  if (Index == 0)
    WriteAllRecords(FIxFileNames[0], FIxItemID);
  else
    WriteAllRecords(FIxFileNames[Index], FIxBounds[Index - 1]);
}

void TGeoDB::SaveAllIndexes() {
  for (int32_t i = 0; i < 5; ++i) SaveIndex(i);
}

// ---- index access and lookup

TIxItemIDRec TGeoDB::GetIxItemID(int32_t Pos) const {
  if (FEntryCount <= 0) return TIxItemIDRec{};
  TIxItemIDRec r = FIxItemID[std::clamp(Pos, 1, FEntryCount) - 1];
  ++r.Entry;
  return r;
}

TIxLLRec TGeoDB::BoundsRecord(int32_t Index, int32_t Pos) const {
  if (FEntryCount <= 0) return TIxLLRec{};
  TIxLLRec r = FIxBounds[Index][std::clamp(Pos, 1, FEntryCount) - 1];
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
  return FEntries[std::clamp(Entry, 1, FEntryCount) - 1];
}

void TGeoDB::SortIxInto(TIxLLRecArray& Ix, const TIxLLRec& Rec) {
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = Bisect(Ix.data(), last - 1, Rec.Key, [](const TIxLLRec& r) { return r.Key; });
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec) {
  if (Ix.empty()) return;
  const int32_t last = static_cast<int32_t>(Ix.size()) - 1;
  const int32_t pos = Bisect(Ix.data(), last - 1, Rec.ItemID, [](const TIxItemIDRec& r) { return r.ItemID; });
  std::copy_backward(Ix.begin() + pos, Ix.begin() + last, Ix.begin() + last + 1);
  Ix[pos] = Rec;
}

int32_t TGeoDB::ClosestBound(int32_t Index, double Value) const {
  return Bisect(FIxBounds[Index].data(), FEntryCount - 1, Value,
                [](const TIxLLRec& r) { return static_cast<double>(r.Key); }) + 1;
}

int32_t TGeoDB::GetClosestLatLowIx(double Value) const { return ClosestBound(0, Value); }
int32_t TGeoDB::GetClosestLatHighIx(double Value) const { return ClosestBound(1, Value); }
int32_t TGeoDB::GetClosestLongLowIx(double Value) const { return ClosestBound(2, Value); }
int32_t TGeoDB::GetClosestLongHighIx(double Value) const { return ClosestBound(3, Value); }

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const {
  return Bisect(FIxItemID.data(), FEntryCount - 1, ItemID, [](const TIxItemIDRec& r) { return r.ItemID; }) + 1;
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
  const int32_t pos =
      Bisect(FIxItemID.data(), FEntryCount - 1, ItemID, [](const TIxItemIDRec& r) { return r.ItemID; });
  if (pos < FEntryCount && FIxItemID[pos].ItemID == ItemID) return FIxItemID[pos].Entry + 1;
  return 0;
}

// ---- header

std::string TGeoDB::GetDescription() const { return FHeader.Description.str(); }

void TGeoDB::SetDescription(const std::string& Text) {
  if (FDataFileName.empty()) return;
  FHeader.Description = Text;
  WriteHeader("SetDescription");
}

int32_t TGeoDB::GetRevision() const { return FHeader.Revision; }

void TGeoDB::SetRevision(int32_t Value) {
  if (FDataFileName.empty()) return;
  FHeader.Revision = Value;
  WriteHeader("SetRevision");
}

int32_t TGeoDB::GetDBVersion() const { return FHeader.DBVersion; }

// ---- search by name

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem Kind, int32_t Start, uint8_t Mode) const {
  if (Mode > 2) return 0;
  const std::string text = Lowered(Name.view());
  for (int32_t e = std::max(Start, 1); e <= FEntryCount; ++e) {
    const TgdbData& d = FEntries[e - 1];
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
    if (Lowered(FEntries[e - 1].Name.view()) == text) return e;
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
  TTextFile f;
  f.Rewrite(FileName);
  f.WriteLn("Database: " + GetGDBName());
  f.WriteLn(Fmt("Counter: %d", FHeader.Counter));
  f.WriteLn(Fmt("DBVersion: %d", FHeader.DBVersion));
  f.WriteLn("Description: " + FHeader.Description.str());
  f.WriteLn(Fmt("Revision: %d", FHeader.Revision));
  f.WriteLn(Fmt("NumEntries: %d", FEntryCount));
  f.WriteLn(
      "Entry;ItemID;Name;Kind;Closed;DataPos;DataCount;Date;DateText;LatLow;LatHigh;LongLow;LongHigh;"
      "UserInt1;UserInt2;UserFloat;UserByte");
  for (int32_t e = 0; e < FEntryCount; ++e) {
    const TgdbData& d = FEntries[e];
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
