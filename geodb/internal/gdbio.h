// Helpers shared by the database sources: file-set names, the entry array,
// block geometry, progress rounding and the arguments of a stored item.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geodb/gdbtypes.h"
#include "support/pixelround.h"

namespace vrk::gdbio {

// The entry array: the records in a memory mapping of their own. It grows by
// moving its pages to a larger mapping rather than by copying the records, so
// that adding touches each page once; arrays past a small size are backed by
// huge pages where the system has them, which saves most of the page faults
// of adding and of reading the entry file in one block. Elements made by resizing are left as they are
// (the records are plain bytes). Failures to map raise std::bad_alloc.
class TEntryArray {
 public:
  using value_type = TgdbData;

  TEntryArray() = default;
  explicit TEntryArray(std::size_t Count) { resize(Count); }
  TEntryArray(const TEntryArray& Other);
  TEntryArray& operator=(const TEntryArray& Other);
  TEntryArray(TEntryArray&& Other) noexcept;
  TEntryArray& operator=(TEntryArray&& Other) noexcept;
  ~TEntryArray();

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TgdbData* data() { return FData; }
  const TgdbData* data() const { return FData; }
  TgdbData& operator[](std::size_t i) { return FData[i]; }
  const TgdbData& operator[](std::size_t i) const { return FData[i]; }
  TgdbData& back() { return FData[FSize - 1]; }
  void push_back(const TgdbData& Rec) {
    if (FSize == FCapacity) Reserve(FSize + 1);
    FData[FSize++] = Rec;
  }
  void pop_back() { --FSize; }
  void resize(std::size_t Count) {
    if (Count > FCapacity) Reserve(Count);
    FSize = Count;
  }

 private:
  // Room for at least Count records, and at least twice the present room.
  void Reserve(std::size_t Count);
  void Release() noexcept;

  TgdbData* FData = nullptr;
  std::size_t FSize = 0, FCapacity = 0, FBytes = 0;
  bool FHuge = false;  // in huge pages
};

// The arguments of an item to be stored by AddData or ReplaceData.
struct TItemArgs {
  TgdbName Name;
  const TgdbPolygon* Outline = nullptr;
  bool Closed = false;
  TgdbItem Kind = gitUndefined;
  uint8_t UserByte = 0;
  TDateTime Date = 0;
  int32_t UserInt1 = 0;
  float LatLow = 0, LatHigh = 0, LongLow = 0, LongHigh = 0, UserFloat = 0;
  int32_t UserInt2 = 0;
  const TMetaInfo* Meta = nullptr;
  const void* ObjData = nullptr;
  int64_t ObjSize = 0;
  // The object is the content of SourceFile rather than ObjSize bytes at ObjData.
  bool FromFile = false;
  std::string SourceFile;
};

constexpr int64_t kHeaderSize = sizeof(TgdbHeader);
constexpr int64_t kEntrySize = sizeof(TgdbData);
constexpr int64_t kMetaSize = sizeof(TMetaInfo);
constexpr int64_t kPointSize = sizeof(TSCoords);
constexpr int64_t kChunk = 16384;

inline std::string EntryFileName(const std::string& Base) { return Base + ".vrkgds"; }
inline std::string DataFileName(const std::string& Base) { return Base + ".vrkgdd"; }
inline std::string IndexFileName(const std::string& Base, int i) {
  return Base + ".vrkgi" + static_cast<char>('0' + i);
}
// Files of a garbage collection in progress; see TGeoDB::GarbageCollection.
inline std::string NewEntryFileName(const std::string& Base) { return Base + ".vrkgds.gc"; }
inline std::string NewDataFileName(const std::string& Base) { return Base + ".vrkgdd.gc"; }

inline bool IsOutlineKind(TgdbItem Kind) { return Kind <= gitRoute && Kind != gitTown; }

// The arguments in AddData's order; an object from a file is read from the
// meta information's FilePath.
inline TItemArgs MakeArgs(const TgdbName& Name, const TgdbPolygon* Outline, bool Closed, TgdbItem Kind,
                          uint8_t UserByte, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float UserFloat, int32_t UserInt2,
                          const TMetaInfo& MetaInfo, const void* ObjData, int64_t ObjSize, bool ObjFromFile) {
  TItemArgs a;
  a.Name = Name;
  a.Outline = Outline;
  a.Closed = Closed;
  a.Kind = Kind;
  a.UserByte = UserByte;
  a.Date = Date;
  a.UserInt1 = UserInt1;
  a.LatLow = LatLow;
  a.LatHigh = LatHigh;
  a.LongLow = LongLow;
  a.LongHigh = LongHigh;
  a.UserFloat = UserFloat;
  a.UserInt2 = UserInt2;
  a.Meta = &MetaInfo;
  a.ObjData = ObjData;
  a.ObjSize = ObjSize;
  a.FromFile = ObjFromFile;
  if (ObjFromFile) a.SourceFile = MetaInfo.FilePath.str();
  return a;
}

// Bytes of the entry's data block: the points of an outline, the meta
// information and object of a gitBLOB; -1 for the other kinds and for a negative
// count.
inline int64_t BlockLength(const TgdbData& d) {
  if (d.DataCount < 0) return -1;
  if (IsOutlineKind(d.Kind)) return d.DataCount * kPointSize;
  if (d.Kind == gitBLOB) return kMetaSize + d.DataCount;
  return -1;
}

// True when the entry owns a block that lies wholly inside a data file of FileSize
// bytes, behind the header.
inline bool BlockInFile(const TgdbData& d, int64_t FileSize) {
  const int64_t len = BlockLength(d);
  return len >= 0 && d.DataPos >= kHeaderSize && d.DataPos + len <= FileSize;
}

// The bound that bounds index i (0..3: LatLow, LatHigh, LongLow, LongHigh) is keyed by.
inline float BoundOf(const TgdbData& d, int i) {
  switch (i) {
    case 0: return d.LatLow;
    case 1: return d.LatHigh;
    case 2: return d.LongLow;
    default: return d.LongHigh;
  }
}

// Finishes or drops a garbage collection that was cut short; see
// TGeoDB::GarbageCollection.
void RecoverInterruptedCollection(const std::string& Base);

// Called at each step of a garbage collection, or of opening a database, with
// the step's number; tests use them to fail or stop the operation there. Unset
// in normal use.
using TStepHook = void (*)(int Step);
extern TStepHook GarbageCollectionStepHook;
extern TStepHook OpenStepHook;

// Block capacity of the indexes of databases opened from now on; tests make it
// small so that few entries fill many blocks.
extern int32_t IndexBlockCapacity;

}  // namespace vrk::gdbio
