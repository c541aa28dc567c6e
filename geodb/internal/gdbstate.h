// What a TGeoDB holds while a database is open: the file names, the kept files,
// the entries, the five indexes and the header, and the index operations of
// adding, replacing and deleting an entry.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "geodb/gdbtypes.h"
#include "geodb/internal/gdbfile.h"
#include "geodb/internal/gdbindex.h"
#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdblock.h"

namespace vrk::gdbio {

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct TDatabase {
  explicit TDatabase(int32_t BlockCapacity)
      : IxItemID(BlockCapacity),
        IxBounds{TBoundsIndex(BlockCapacity), TBoundsIndex(BlockCapacity), TBoundsIndex(BlockCapacity),
                 TBoundsIndex(BlockCapacity)} {}

  TDbLock Lock;  // taken before any file is read
  bool ReadOnly = false;
  std::string EntryFileName, DataFileName;
  std::array<std::string, 5> IxFileNames;
  TKeptFile EntryFile, DataFile;
  std::array<TKeptFile, 5> IxFiles;
  TEntryArray Entries;
  TItemIDIndex IxItemID;
  std::array<TBoundsIndex, 4> IxBounds;  // LatLow, LatHigh, LongLow, LongHigh
  TgdbHeader Header;
  std::vector<iovec> Pieces;  // index records on their way to a file
  int64_t EntryFileBytes = 0;    // size of the entry file as this component left it
  // What opening found and let pass: index files that disagreed with the
  // entries (bit i: index file i), and the faults of the entries that a
  // salvaging opening left out.
  uint8_t StaleIndexes = 0;
  int32_t CounterRead = 0;  // the header's item counter as read
  bool HeaderMissing = false;  // the data file was shorter than its header
  std::vector<std::string> DroppedFaults;

  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }

  // The index operations of AddData (entry number Entry, 1-based, the new last
  // one), ReplaceData and UpdateBasicData (entry Entry now holds Data), and
  // DeleteData (entry Entry goes, the last of Count entries takes its number).
  // Each leaves every index as the sorted insertion into flat arrays would.
  void IndexAdded(int32_t Entry, const TgdbData& Data);
  void IndexReplaced(int32_t Entry, const TgdbData& Data);
  void IndexDeleted(int32_t Entry, int32_t Count);
  // Builds the indexes by inserting the entries one by one, in entry order.
  void RebuildIndexes();
  // Whether an index changed since its file was last written.
  bool IndexesChanged() const;
  // Makes sure this program may write (see TGeoDB::RequireWritable).
  bool CanWrite(double WaitSeconds, std::string& Holder);
  // Writes index file i (0..4) from the first record that changed since it was
  // last written, and cuts what lies behind the records.
  void SaveIndex(int i);
  void SaveIndexes();
  // Writes entry Entry (1-based; Count() + 1 appends). CheckFile: first make
  // sure the entry file still has its name; adding skips it, as the header
  // write just before found the data file in place.
  void WriteEntryRecord(int32_t Entry, const TgdbData& Rec, bool CheckFile);
};

struct TOpenOptions {
  bool ReadOnly = false;
  bool Exclusive = false;  // the writer's lock from the opening on
  bool Salvage = false;  // leave out the entries that EntryFault finds fault with
  bool DeferIndexWrite = false;
  double WaitSeconds = 0;
};

// Locks, reads and (for a writer) repairs the database with base path Base.
// Damage that no writer leaves raises EVrkGeoDBError naming the file and the
// first bad record (a salvaging opening leaves such entries out); a database
// that another program holds raises EVrkGeoDBError saying so.
std::unique_ptr<TDatabase> OpenDatabase(const std::string& Base, const TOpenOptions& Options);

// What is wrong with entry record Rec (Entry its 1-based number) in a data file
// of DataSize bytes; empty when nothing. Hard: only what opening refuses
// (an item ID below 1, an unknown kind, a name longer than its field).
std::string EntryFault(const TgdbData& Rec, int64_t DataSize, bool Hard);

}  // namespace vrk::gdbio
