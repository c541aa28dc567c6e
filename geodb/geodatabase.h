// TGeoDB: a file-based store of geographic items (borders, towns, cities, lakes,
// rivers, roads, routes and binary objects) with in-memory indexes over the item
// IDs and the four bounds of each item's bounding box.
//
// A database is seven files sharing one base path B: B.vrkgds (entries),
// B.vrkgdd (header and data blocks) and B.vrkgi0 .. B.vrkgi4 (indexes by item ID,
// LatLow, LatHigh, LongLow, LongHigh). Setting DBName opens or creates them; all
// lookups run in memory. Entries and data blocks are written through at once;
// the index files too unless LazyWrite is on, in which case they are written
// when LazyWrite is switched off, the database is closed or switched, or the
// component is destroyed.
//
// Entry numbers and index positions are 1-based; 0 means none. Deleting an entry
// moves the last entry into its slot; item IDs never change and are never reused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geodb/gdbtypes.h"
#include "platform/classes.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

namespace gdbio {
struct TItemArgs;

void* BulkAllocate(std::size_t Bytes);
void BulkFree(void* P, std::size_t Bytes) noexcept;

// Allocator of the entry array, which is filled by reading the entry file in one
// block: elements made without arguments are left as they are (the records are
// plain bytes), and large blocks are backed by huge pages where the system has
// them, which saves most of the page faults of a first read.
template <typename T>
struct TBulkAllocator {
  using value_type = T;
  TBulkAllocator() = default;
  template <typename U>
  TBulkAllocator(const TBulkAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(BulkAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { BulkFree(p, n * sizeof(T)); }
  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename A, typename... More>
  void construct(U* p, A&& a, More&&... more) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<More>(more)...);
  }
  friend bool operator==(const TBulkAllocator&, const TBulkAllocator&) { return true; }
};

using TEntryArray = std::vector<TgdbData, TBulkAllocator<TgdbData>>;
}  // namespace gdbio

class TGeoDB : public TComponent {
 public:
  explicit TGeoDB(TComponent* AOwner);
  ~TGeoDB() override;

  // ---- properties

  bool GetLazyWrite() const { return FDeferIndexWrite; }
  // Switching it off writes the five index files.
  void SetLazyWrite(bool Value);
  // The base path B of the open database; empty while closed.
  std::string GetGDBName() const;
  // Opens (creating what is missing) the database named by Name with any
  // extension; the empty text closes. Index files that disagree with the entry
  // file are rebuilt from the entries (and written back unless LazyWrite is on).
  void SetGDBName(const std::string& Name);
  int32_t GetNumEntries() const { return FEntryCount; }
  // Called with this component and 0..100 by the operations that copy data.
  TOnPercentDoneEvent OnPercentDone;

  // ---- indexes and lookup

  // Writes index file 0 (item IDs) or 1..4 (bounds); other numbers do nothing.
  void SaveIndex(int32_t Index);
  // Index records at 1-based positions (clamped to 1..NumEntries) with 1-based
  // Entry; a database without entries gives a zero record.
  TIxItemIDRec GetIxItemID(int32_t Pos) const;
  TIxLLRec GetIxLatLow(int32_t Pos) const;
  TIxLLRec GetIxLatHigh(int32_t Pos) const;
  TIxLLRec GetIxLongLow(int32_t Pos) const;
  TIxLLRec GetIxLongHigh(int32_t Pos) const;
  // Copy of entry n (clamped to 1..NumEntries); an empty record when there is
  // no entry.
  TgdbData GetSumdata(int32_t Entry) const;

  // Sorted insertion into an index whose last slot is free: the record lands at
  // the position the bisection finds for its key, in front of the equal key the
  // bisection met.
  static void SortIxInto(TIxLLRecArray& Ix, const TIxLLRec& Rec);
  static void SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec);

  // 1-based position of a key equal to Value that the bisection meets, else of
  // the first greater key (NumEntries + 1 when all are smaller).
  int32_t GetClosestLatLowIx(double Value) const;
  int32_t GetClosestLatHighIx(double Value) const;
  int32_t GetClosestLongLowIx(double Value) const;
  int32_t GetClosestLongHighIx(double Value) const;
  int32_t GetClosestItemIDIx(int32_t ItemID) const;
  // Entry number of the item, 0 when there is none.
  int32_t SearchForItemID(int32_t ItemID) const;

  // ---- header

  std::string GetDescription() const;
  // Keeps the first 60 characters; writes the header at once.
  void SetDescription(const std::string& Text);
  int32_t GetRevision() const;
  void SetRevision(int32_t Value);
  int32_t GetDBVersion() const;

  // ---- search by name

  // Number of the first entry at or after Start (below 1: from 1) whose Kind is
  // Kind and whose Name matches Name; 0 when none. Mode 0: equal, 1: Name begins
  // with the text, 2: Name contains the text; other modes match nothing. Letter
  // case (ASCII) and trailing blanks of both texts are ignored.
  int32_t SearchData(const TgdbName& Name, TgdbItem Kind, int32_t Start, uint8_t Mode) const;
  // The first entry of any kind whose name equals Name (as mode 0 above).
  int32_t SearchData(const TgdbName& Name) const;

  // Rebuilds the five indexes from the entries; writes them unless LazyWrite.
  void RecalcIndexes();
  // Writes a text listing: the header, then one line per entry with all fields.
  void ExportDataDebug(const std::string& FileName) const;

  // ---- adding, replacing, deleting

  // Appends an item and returns its entry number, or -1 when no database is open.
  // Outline kinds store Outline and take their bounds from it; gitTown and
  // gitUndefined store no block; gitBLOB stores MetaInfo and the object, read
  // from the file MetaInfo.FilePath when ObjFromFile, else ObjSize bytes at ObjData.
  int32_t AddData(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TgdbItem Kind,
                  uint8_t UserByte, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                  float LongLow, float LongHigh, float UserFloat, int32_t UserInt2,
                  const TMetaInfo& MetaInfo, const void* ObjData, int32_t ObjSize, bool ObjFromFile);
  // Rewrites entry n (keeping its ItemID) with a new data block; the old block
  // stays unreferenced in the data file. Nothing happens for an invalid n.
  void ReplaceData(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                   TgdbItem Kind, uint8_t UserByte, TDateTime Date, int32_t UserInt1, float LatLow,
                   float LatHigh, float LongLow, float LongHigh, float UserFloat, int32_t UserInt2,
                   const TMetaInfo& MetaInfo, const void* ObjData, int32_t ObjSize, bool ObjFromFile);
  // Removes entry n: the last entry moves into slot n.
  void DeleteData(int32_t Entry);
  void InsertIntoIndex(int32_t Entry, const TgdbData& Data);
  void RemoveIndexEntries(int32_t Entry);
  // Writes Data as entry n without a new data block. The stored ItemID, DataPos,
  // DataCount and Kind are kept, so the entry stays linked to its block.
  void UpdateBasicData(int32_t Entry, const TgdbData& Data);
  // Rewrites the data file with the header and the referenced blocks only and
  // updates every DataPos. An interruption at any point leaves the database as
  // it was before or as it is after.
  void GarbageCollection();

  int32_t AddBorder(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TDateTime Date,
                    int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float UserFloat, uint8_t UserByte, int32_t UserInt2);
  int32_t AddCity(const TgdbName& Name, const TgdbPolygon& Outline, bool Closed, TDateTime Date,
                  int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float UserFloat, uint8_t UserByte, int32_t UserInt2);
  int32_t AddLake(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                  float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                  uint8_t UserByte, int32_t UserInt2);
  int32_t AddRiver(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                   uint8_t UserByte, int32_t UserInt2);
  int32_t AddRoad(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                  float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                  uint8_t UserByte, int32_t UserInt2);
  int32_t AddRoute(const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date, int32_t UserInt1,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                   uint8_t UserByte, int32_t UserInt2);
  int32_t AddTown(const TgdbName& Name, TDateTime Date, int32_t UserInt1, const TSCoords& Location,
                  float UserFloat, uint8_t UserByte, int32_t UserInt2);

  void ReplaceBorder(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                     TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow,
                     float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceCity(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, bool Closed,
                   TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow,
                   float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceLake(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                   int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                   float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceRiver(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                    int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceRoad(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                   int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                   float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceRoute(int32_t Entry, const TgdbName& Name, const TgdbPolygon& Outline, TDateTime Date,
                    int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float UserFloat, uint8_t UserByte, int32_t UserInt2);
  void ReplaceTown(int32_t Entry, const TgdbName& Name, TDateTime Date, int32_t UserInt1,
                   const TSCoords& Location, float UserFloat, uint8_t UserByte, int32_t UserInt2);

  // ---- outlines and binary objects

  // Reads the points of an outline entry (numbers below 1 read entry 1). False,
  // with Outline unchanged, for another kind, an invalid number or a block that
  // does not lie wholly inside the data file.
  bool RetrievePolygon(int32_t Entry, TgdbPolygon& Outline);

  // Binary object read from FileName; the item is named after the file (folder
  // removed) and FilePath records FileName. A missing file raises EInOutError and
  // changes nothing.
  int32_t AddBLOB(const std::string& FileName, TDateTime Date, int32_t UserInt1, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                  int32_t UserInt2, const TMetaInfo& MetaInfo);
  // As above, named after NameSource (folder removed).
  int32_t AddBLOB(const std::string& FileName, const std::string& NameSource, TDateTime Date,
                  int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float UserFloat, uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo);
  // As above, recording StoredPath as FilePath in place of FileName.
  int32_t AddBLOB(const std::string& FileName, const std::string& NameSource,
                  const std::string& StoredPath, TDateTime Date, int32_t UserInt1, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                  int32_t UserInt2, const TMetaInfo& MetaInfo);
  // Size bytes at Data (Data may be null only for Size 0).
  int32_t AddBLOB(const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                  int32_t UserInt2, const TMetaInfo& MetaInfo, const void* Data, int32_t Size);
  // The whole content of Stream, wherever its position.
  int32_t AddBLOB(const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                  int32_t UserInt2, const TMetaInfo& MetaInfo, TMemoryStream& Stream);

  void ReplaceBLOB(int32_t Entry, const std::string& FileName, TDateTime Date, int32_t UserInt1,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                   uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo);
  void ReplaceBLOB(int32_t Entry, const std::string& Name, TDateTime Date, int32_t UserInt1,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                   uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo, const void* Data,
                   int32_t Size);
  void ReplaceBLOB(int32_t Entry, const std::string& Name, TDateTime Date, int32_t UserInt1,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                   uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo,
                   TMemoryStream& Stream);

  // Writes the object of a gitBLOB entry to FileName. A name that is empty or ends
  // in '/' (or '\') names a folder: the entry's name reduced to short-file-name
  // characters is appended. False for an invalid number, another kind or a block
  // that does not lie wholly inside the data file.
  bool RetrieveBLOB(int32_t Entry, const std::string& FileName, TMetaInfo& MetaInfo);
  // Copies the object into Buffer; raises when it holds more than SizeOfBlobData bytes.
  bool RetrieveBLOB(int32_t Entry, TMetaInfo& MetaInfo, void* Buffer, int32_t SizeOfBlobData);
  // Sets Stream to the object (size DataCount, position at its end). For a valid
  // entry of another kind the stream is only resized to its DataCount and
  // rewound. Ends with progress 0.
  bool RetrieveBLOB(int32_t Entry, TMetaInfo& MetaInfo, TMemoryStream& Stream);

  // Read and write the meta information in front of a gitBLOB entry's object.
  // False for another kind, a number outside 1..NumEntries or a damaged block.
  bool GetMetaInfo(int32_t Entry, TMetaInfo& MetaInfo);
  bool UpdateMetaInfo(int32_t Entry, const TMetaInfo& MetaInfo);

 private:
  bool IsOpen() const { return !FIxFileNames[0].empty(); }
  void ReportProgress(int32_t Percent);
  void RaiseError(const std::string& Text) const;
  void WriteHeader(const char* Operation);
  void SaveAllIndexes();
  void CloseState();
  void ClearIndexesAndEntries();
  void RecoverInterruptedCollection(const std::string& Base);
  void RecoverHeader();
  bool PrepareEntries();
  void RebuildIndexes();
  void DropRepeatedLastEntry();
  TIxLLRec BoundsRecord(int32_t Index, int32_t Pos) const;
  int32_t ClosestBound(int32_t Index, double Value) const;
  int32_t StoreItem(int32_t Entry, const gdbio::TItemArgs& Args);
  void WriteBlock(TgdbData& Rec, const gdbio::TItemArgs& Args, TRecordFile* Source);
  void WriteEntryRecord(int32_t Entry, const TgdbData& Rec);

  std::string FEntryFileName;
  std::string FDataFileName;
  std::array<std::string, 5> FIxFileNames;
  gdbio::TEntryArray FEntries;
  int32_t FEntryCount = 0;
  bool FDeferIndexWrite = false;
  TIxItemIDRecArray FIxItemID;
  std::array<TIxLLRecArray, 4> FIxBounds;  // LatLow, LatHigh, LongLow, LongHigh
  TgdbHeader FHeader;
};

}  // namespace vrk
