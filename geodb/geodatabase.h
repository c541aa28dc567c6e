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
//
// Sharing: each component keeps copies of the entry and index files in memory,
// so a database may have one writer or any number of readers. Opening takes an
// advisory lock on the data file (an open-file-description lock), which the
// system releases when the program ends, even by a crash. A reader's lock is
// shared; a writer's excludes every other program. With gdaReadWrite (the
// default) the component holds a reader's lock until its first change, which
// takes the writer's lock without letting go in between (so what it read
// stays current) or raises EVrkGeoDBError when another program has the
// database open; gdaExclusive takes the writer's lock at the opening. Repairs
// that opening makes (rebuilt index files, the end of an interrupted garbage
// collection) wait for the writer's lock: without it they stay in memory, and
// a database with an interrupted garbage collection is then read-only.
// The lock is the program's: components of one program that open one
// database share it (in the strongest mode any of them asked for) and do not
// exclude each other, so the host must not change one database through two
// components. A child process made by fork is another program: it does not
// keep its parent's locks, and the database that its parent has open is not
// open for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geodb/gdbtypes.h"
#include "platform/classes.h"
#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

class TRecordFile;

namespace gdbio {
struct TDatabase;
struct TItemArgs;
}  // namespace gdbio

// How an opening takes the database (see Sharing above): for reading and,
// from the first change on, writing; for reading only; for salvage: for
// reading only, leaving out every entry that FindDamage would find fault with,
// so that what is sound can be copied into a new database; or for writing
// from the opening on, alone.
enum TGeoDBAccess : uint8_t { gdaReadWrite, gdaReadOnly, gdaSalvage, gdaExclusive };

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
  // Opens the database named by Name with any extension (an opening that may
  // write creates what is missing; a reading one raises EInOutError for a
  // missing entry or data file); the empty text closes. Index files that disagree with the entry
  // file are rebuilt from the entries (and written back unless LazyWrite is on).
  // Errors of the file layer propagate as EInOutError, among them a database
  // file whose name exists but is not a regular file (folder, FIFO, socket,
  // device); a failed open leaves the previous database open and unchanged.
  //
  // Opening raises EVrkGeoDBError, naming the database, when another program
  // has it open in a conflicting way (after waiting up to LockWait seconds,
  // which the first change of a gdaReadWrite opening waits as well),
  // and, naming the file and the first bad record, when a file holds what no
  // writer leaves: a header whose format version is outside 1..4, a negative
  // item counter or an overlong description; an entry whose item ID is below
  // 1, whose kind is unknown or whose name is longer than its field. Damage
  // that leaves the other entries usable (see FindDamage) lets the opening
  // pass; the readers of outlines and objects refuse the damaged ones.
  void SetGDBName(const std::string& Name);
  // Access of the openings from now on; the open database keeps its own.
  TGeoDBAccess GetAccess() const { return FAccess; }
  void SetAccess(TGeoDBAccess Value) { FAccess = Value; }
  // How long, in seconds, an opening waits for another program to let go of
  // the database; 0 (the default) fails at once.
  double GetLockWait() const { return FLockWait; }
  void SetLockWait(double Seconds) { FLockWait = Seconds; }
  // Whether the open database was opened for reading only (gdaReadOnly or
  // gdaSalvage). Its changing operations then raise EVrkGeoDBError and write
  // nothing; opening it wrote nothing either (index files that disagree with
  // the entries are rebuilt in memory only).
  bool IsReadOnly() const;
  int32_t GetNumEntries() const { return FEntryCount; }
  // Called with this component and 0..100 by the operations that copy data.
  TOnPercentDoneEvent OnPercentDone;

  // ---- indexes and lookup

  // Writes index file 0 (item IDs) or 1..4 (bounds); other numbers do nothing.
  // Only the records from the first one that changed since the file was last
  // written are written; the file ends up holding exactly the index.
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

  // Rebuilds the five indexes by inserting the entries one by one in entry
  // order, as adding them would; writes them unless LazyWrite.
  void RecalcIndexes();
  // The damage of the open database, one text per fault naming the file and
  // the record: entries whose bounds are not numbers (outside -90..90 and
  // -180..180 for towns and outlines), whose date lies outside the years
  // 1..9999, or whose data block does not lie inside the data file; item IDs
  // that repeat or exceed the header's counter; for gdaSalvage, the entries
  // left out. Full also reads every outline and checks its points. Repaired
  // adds what opening for writing repairs: index files that disagreed with the
  // entries when the database was opened (rebuilt in memory), and an entry
  // file that ends in part of a record. At most MaxFaults texts (0: no limit);
  // none for a sound database.
  std::vector<std::string> FindDamage(bool Full, bool Repaired, std::size_t MaxFaults) const;

  // Writes a text listing: the header, then one line per entry with all fields.
  // A name that exists but is not a regular file raises EInOutError.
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
  // The two halves of re-indexing entry n, for hosts that change an entry's
  // bounds themselves: RemoveIndexEntries takes the entry's record out of each
  // index, whose last record then repeats its predecessor; InsertIntoIndex
  // drops each index's last record and inserts the entry's by its bound. Each
  // call costs time in proportion to NumEntries.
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
  // removed) and FilePath records FileName. A missing file, or a name that is
  // not a regular file, raises EInOutError and changes nothing.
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
  // that does not lie wholly inside the data file. An output name that exists but
  // is not a regular file raises EInOutError.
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
  bool IsOpen() const { return FDB != nullptr; }
  void ReportProgress(int32_t Percent);
  [[noreturn]] void RaiseError(const std::string& Text) const;
  void WriteHeader(const char* Operation);
  void SaveAllIndexes();
  void CloseState() noexcept;
  // Raises, naming Operation, while the open database is read-only or another
  // program keeps this one from taking the writer's lock.
  void RequireWritable(const char* Operation) const;
  TIxLLRec BoundsRecord(int32_t Index, int32_t Pos) const;
  int32_t ClosestBound(int32_t Index, double Value) const;
  int32_t StoreItem(int32_t Entry, const gdbio::TItemArgs& Args);
  void WriteBlock(TgdbData& Rec, const gdbio::TItemArgs& Args, TRecordFile* Source, int64_t DataEnd);

  std::unique_ptr<gdbio::TDatabase> FDB;  // null while closed
  int32_t FEntryCount = 0;
  bool FDeferIndexWrite = false;
  TGeoDBAccess FAccess = gdaReadWrite;
  double FLockWait = 0;
};

}  // namespace vrk
