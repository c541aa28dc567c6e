// What a TGeoDB holds while a database is open: the file names, the kept files,
// the entries, the five indexes and the header, and the index operations of
// adding, replacing and deleting an entry.
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geodb/gdbtypes.h"
#include "geodb/internal/gdbfile.h"
#include "geodb/internal/gdbindex.h"
#include "geodb/internal/gdbio.h"

namespace vrk::gdbio {

struct TDatabase {
  explicit TDatabase(int32_t BlockCapacity)
      : IxItemID(BlockCapacity),
        IxBounds{TBoundsIndex(BlockCapacity), TBoundsIndex(BlockCapacity), TBoundsIndex(BlockCapacity),
                 TBoundsIndex(BlockCapacity)} {}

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
  // Writes index file i (0..4) from the first record that changed since it was
  // last written, and cuts what lies behind the records.
  void SaveIndex(int i);
  void SaveIndexes();
  // Writes entry Entry (1-based; Count() + 1 appends). CheckFile: first make
  // sure the entry file still has its name; adding skips it, as the header
  // write just before found the data file in place.
  void WriteEntryRecord(int32_t Entry, const TgdbData& Rec, bool CheckFile);
};

}  // namespace vrk::gdbio
