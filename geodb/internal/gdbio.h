// Helpers shared by the database sources: file-set names, whole-file reads,
// directory syncs, progress rounding and the arguments of a stored item.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geodb/geodatabase.h"
#include "platform/files.h"
#include "support/pixelround.h"

namespace vrk::gdbio {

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

// All whole records of an existing file, read in one block; the file is opened
// for reading and writing as the database requires. *Torn, when given, tells
// whether the file ends in part of a record.
template <typename Vector>
Vector ReadAllRecords(const std::string& FileName, bool* Torn = nullptr) {
  using T = typename Vector::value_type;
  TRecordFile f(sizeof(T));
  f.Reset(FileName);
  if (Torn) *Torn = f.FileSizeBytes() % static_cast<int64_t>(sizeof(T)) != 0;
  Vector v(static_cast<std::size_t>(f.FileSize()));
  v.resize(static_cast<std::size_t>(f.BlockRead(v.data(), static_cast<int64_t>(v.size()))));
  f.Close();
  return v;
}

// Makes the file hold exactly the records of v. It is overwritten in place and
// cut behind: emptying it first would make some file systems flush it at once,
// a wait on every index write.
template <typename T>
void WriteAllRecords(const std::string& FileName, const std::vector<T>& v) {
  TRecordFile f(sizeof(T));
  if (FileExists(FileName))
    f.Reset(FileName);
  else
    f.Rewrite(FileName);
  f.Write(v.data(), static_cast<int64_t>(v.size()));
  if (f.FileSizeBytes() > static_cast<int64_t>(v.size() * sizeof(T))) f.Truncate();
  f.Close();
}

// Creates an empty file when none exists.
void CreateIfMissing(const std::string& FileName);

// Called at each step of a garbage collection with the step's number; tests use
// it to fail or stop the collection there. Unset in normal use.
using TStepHook = void (*)(int Step);
extern TStepHook GarbageCollectionStepHook;

}  // namespace vrk::gdbio
