// TGeoDB: reading outlines, storing and reading binary objects and their meta
// information.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "geodb/geodatabase.h"
#include "geodb/internal/gdbio.h"
#include "geodb/internal/gdbstate.h"
#include "platform/files.h"

namespace vrk {

using namespace gdbio;

namespace {

// Reads Count bytes of the data file from Offset in chunks, reporting the share
// done after each; false when the file ends first (Copied tells how far it got).
template <class Report>
bool ReadBlockWithProgress(const TKeptFile& F, int64_t Offset, uint8_t* To, int64_t Count, int64_t& Copied,
                           Report&& Progress) {
  // Copied is where the loop starts, so a caller passes 0 for a full read. Each pass reads at most
  // kChunk bytes at Offset + Copied. With Count 0 the loop never runs, so the division below never
  // divides by zero and the result is true.
  while (Copied < Count) {
    const int64_t got = F.ReadAt(Offset + Copied, To + Copied, std::min<int64_t>(kChunk, Count - Copied));
    // A read that returns nothing means the data file ends inside the block; the bytes read before
    // it stay in To.
    if (got == 0) return false;
    Copied += got;
    // Reported after every chunk: a block of two and a half chunks passes 40, 80 and 100 through
    // RoundToPixel.
    Progress(RoundToPixel(100.0 * static_cast<double>(Copied) / static_cast<double>(Count)));
  }
  return true;
}

// Arguments for a BLOB held in memory: no outline, not closed, and FromFile false, so StoreItem
// takes the bytes from Data and Size. Size is 64-bit here, so the callers' 32-bit sizes arrive
// unchanged, negatives included.
TItemArgs BlobArgs(const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                   float LongLow, float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2,
                   const TMetaInfo& MetaInfo, const void* Data, int64_t Size) {
  return MakeArgs(TgdbName(Name), nullptr, false, gitBLOB, UserByte, Date, UserInt1, LatLow, LatHigh, LongLow,
                  LongHigh, UserFloat, UserInt2, MetaInfo, Data, Size, false);
}

// Arguments for an object read from FileName; the stored meta information is a
// copy of MetaInfo with FilePath set to StoredPath.
TItemArgs FileBlobArgs(const std::string& FileName, const std::string& ItemName, const std::string& StoredPath,
                       TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                       float UserFloat, uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo,
                       TMetaInfo& Copy) {
  // The copy is the caller's variable, where it lasts until StoreItem has used the arguments built
  // from it. The caller's MetaInfo itself is left unchanged.
  Copy = MetaInfo;
  Copy.FilePath = StoredPath;
  TItemArgs a = BlobArgs(ItemName, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat, UserByte,
                         UserInt2, Copy, nullptr, 0);
  // With FromFile set, StoreItem opens SourceFile and measures it; the null data and size 0 given
  // above are not used for the object bytes.
  a.FromFile = true;
  a.SourceFile = FileName;
  return a;
}

}  // namespace

// ---- outlines

bool TGeoDB::RetrievePolygon(int32_t Entry, TgdbPolygon& Outline) {
  // A closed database gives false without any progress report.
  if (!IsOpen()) return false;
  ReportProgress(0);
  bool result = false;
  TKeptFile& f = FDB->DataFile;
  const int64_t fileSize = f.Check();
  // Entry is 1-based. 0 and negative numbers read the first entry; numbers past the end give
  // false.
  const int32_t i = std::max(Entry - 1, 0);
  if (i < FEntryCount) {
    const TgdbData& d = FDB->Entries[i];
    // Only outline kinds qualify, and only when BlockInFile accepts the block against the size
    // Check returned. A record pointing past the end gives false rather than a read.
    if (IsOutlineKind(d.Kind) && BlockInFile(d, fileSize)) {
      TgdbPolygon pts(static_cast<std::size_t>(d.DataCount));
      f.ReadExactly(d.DataPos, pts.data(), d.DataCount * kPointSize);
      if (OnPercentDone) {
        // Progress is reported after the read, in about a hundred steps: for 250 points the step
        // is 3 and j runs 3, 6, ..., 249. With no points the loop does not run.
        const int32_t step = d.DataCount / 100 + 1;
        for (int32_t j = step; j <= d.DataCount; j += step)
          ReportProgress(RoundToPixel(static_cast<double>(j) * 100.0 / static_cast<double>(d.DataCount)));
      }
      // Outline is replaced only on success; a false result leaves it as it was.
      Outline = std::move(pts);
      result = true;
    }
  }
  // 100 is reported whatever the result, closing the 0 reported at the start.
  ReportProgress(100);
  return result;
}

// ---- storing binary objects

int32_t TGeoDB::AddBLOB(const std::string& FileName, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2,
                        const TMetaInfo& MetaInfo) {
  // The object is named after FileName without its path, because the three-name form strips it.
  // The meta information records the full FileName.
  return AddBLOB(FileName, FileName, FileName, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat,
                 UserByte, UserInt2, MetaInfo);
}

int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& NameSource, TDateTime Date,
                        int32_t UserInt1, float LatLow, float LatHigh, float LongLow, float LongHigh,
                        float UserFloat, uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo) {
  // NameSource gives only the name; the data and the stored path both come from FileName.
  return AddBLOB(FileName, NameSource, FileName, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat,
                 UserByte, UserInt2, MetaInfo);
}

// Returns -1 on a closed database, otherwise the 1-based number of the new entry from StoreItem.
int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& NameSource, const std::string& StoredPath,
                        TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2,
                        const TMetaInfo& MetaInfo) {
  if (!IsOpen()) return -1;
  TMetaInfo copy;
  return StoreItem(0, FileBlobArgs(FileName, StripPath(NameSource), StoredPath, Date, UserInt1, LatLow, LatHigh,
                                   LongLow, LongHigh, UserFloat, UserByte, UserInt2, MetaInfo, copy));
}

int32_t TGeoDB::AddBLOB(const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2,
                        const TMetaInfo& MetaInfo, const void* Data, int32_t Size) {
  // Size is int32; a negative one reaches StoreItem, which raises "invalid object data" rather
  // than storing.
  if (!IsOpen()) return -1;
  return StoreItem(0, BlobArgs(Name, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat, UserByte,
                               UserInt2, MetaInfo, Data, Size));
}

int32_t TGeoDB::AddBLOB(const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float UserFloat, uint8_t UserByte, int32_t UserInt2,
                        const TMetaInfo& MetaInfo, TMemoryStream& Stream) {
  if (!IsOpen()) return -1;
  // The whole stream is stored from the start of its memory, whatever its current position.
  return StoreItem(0, BlobArgs(Name, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat, UserByte,
                               UserInt2, MetaInfo, Stream.GetMemory(), Stream.GetSize()));
}

void TGeoDB::ReplaceBLOB(int32_t Entry, const std::string& FileName, TDateTime Date, int32_t UserInt1,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float UserFloat,
                         uint8_t UserByte, int32_t UserInt2, const TMetaInfo& MetaInfo) {
  // Entry must already exist (1..FEntryCount). Otherwise, or on a closed database, the call does
  // nothing and reports nothing.
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  TMetaInfo copy;
  // The name is FileName without its path; the stored path is FileName in full.
  StoreItem(Entry, FileBlobArgs(FileName, StripPath(FileName), FileName, Date, UserInt1, LatLow, LatHigh, LongLow,
                                LongHigh, UserFloat, UserByte, UserInt2, MetaInfo, copy));
}

void TGeoDB::ReplaceBLOB(int32_t Entry, const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                         int32_t UserInt2, const TMetaInfo& MetaInfo, const void* Data, int32_t Size) {
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  StoreItem(Entry, BlobArgs(Name, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat, UserByte, UserInt2,
                            MetaInfo, Data, Size));
}

void TGeoDB::ReplaceBLOB(int32_t Entry, const std::string& Name, TDateTime Date, int32_t UserInt1, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float UserFloat, uint8_t UserByte,
                         int32_t UserInt2, const TMetaInfo& MetaInfo, TMemoryStream& Stream) {
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount) return;
  StoreItem(Entry, BlobArgs(Name, Date, UserInt1, LatLow, LatHigh, LongLow, LongHigh, UserFloat, UserByte, UserInt2,
                            MetaInfo, Stream.GetMemory(), Stream.GetSize()));
}

// ---- reading binary objects

bool TGeoDB::RetrieveBLOB(int32_t Entry, const std::string& FileName, TMetaInfo& MetaInfo) {
  if (!IsOpen()) return false;
  TKeptFile& f = FDB->DataFile;
  const int64_t fileSize = f.Check();
  const int32_t i = std::max(Entry - 1, 0);
  // Unlike GetMetaInfo, Entry 0 and below read the first entry here. A non-BLOB entry, or a block
  // BlockInFile refuses, gives false before any progress is reported.
  if (i >= FEntryCount || FDB->Entries[i].Kind != gitBLOB || !BlockInFile(FDB->Entries[i], fileSize)) return false;
  const TgdbData& d = FDB->Entries[i];
  ReportProgress(0);
  // A BLOB block is the meta information followed by DataCount object bytes. MetaInfo is filled
  // before the target file is touched.
  f.ReadExactly(d.DataPos, &MetaInfo, kMetaSize);

  std::string name = FileName;
  // An empty FileName, or one ending in a slash or backslash, names a folder; the file inside it
  // takes the entry's name.
  const bool folder = name.empty() || name.back() == '/' || name.back() == '\\';
  if (folder) {
    // The trailing separator is set to PathDelim. An empty FileName stays empty, so the file is
    // named relative to the current directory.
    if (!name.empty()) name.back() = PathDelim;
    const std::string reduced = ReduceStringToFN83CompliantChars(d.Name.str());
    // "." and ".." would name the folder or its parent rather than a file in it.
    if (reduced.empty() || reduced == "." || reduced == "..") RaiseError("RetrieveBLOB: invalid filename.");
    name += reduced;
  }

  RegularFileExists(name);
  // Records are one byte long, so Write counts bytes.
  TRecordFile out(1);
  out.Rewrite(name);
  std::vector<uint8_t> buf(kChunk);
  // Copying starts after the meta information and runs for DataCount bytes.
  int64_t at = d.DataPos + kMetaSize, remaining = d.DataCount;
  while (remaining > 0) {
    const int64_t got = f.ReadAt(at, buf.data(), std::min(kChunk, remaining));
    // When the data file ends inside the block, the partial output is closed and left on disk, and
    // the result is false without a final 100.
    if (got == 0) {
      out.Close();
      return false;
    }
    out.Write(buf.data(), got);
    at += got;
    remaining -= got;
    ReportProgress(RoundToPixel(100.0 * static_cast<double>(d.DataCount - remaining) / static_cast<double>(d.DataCount)));
  }
  out.Close();
  ReportProgress(100);
  return true;
}

bool TGeoDB::RetrieveBLOB(int32_t Entry, TMetaInfo& MetaInfo, void* Buffer, int32_t SizeOfBlobData) {
  if (!IsOpen()) return false;
  ReportProgress(0);
  bool result = false;
  TKeptFile& f = FDB->DataFile;
  const int64_t fileSize = f.Check();
  const int32_t i = std::max(Entry - 1, 0);
  if (i < FEntryCount && FDB->Entries[i].Kind == gitBLOB && BlockInFile(FDB->Entries[i], fileSize)) {
    const TgdbData& d = FDB->Entries[i];
    f.ReadExactly(d.DataPos, &MetaInfo, kMetaSize);
    // A null Buffer passes only for an empty object. A failed size check raises after MetaInfo has
    // already been overwritten.
    if (d.DataCount > SizeOfBlobData || (!Buffer && d.DataCount > 0)) {
      // The text is fixed; the sizes go with it as the cause.
      try {
        // The inner exception carries the entry number and both sizes; with a null Buffer the size
        // shown is 0. std::throw_with_nested throws the fixed message with this exception nested,
        // where std::rethrow_if_nested can reach it.
        throw EVrkGeoDBError("entry " + std::to_string(i + 1) + " holds " + std::to_string(d.DataCount) +
                             " bytes; SizeOfBlobData is " + std::to_string(Buffer ? SizeOfBlobData : 0));
      } catch (const EVrkGeoDBError&) {
        std::throw_with_nested(
            EVrkGeoDBError(ComponentMessage(GetName(), "RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.")));
      }
    }
    int64_t copied = 0;
    // False when the data file ends inside the block; Buffer then holds the bytes read so far.
    result = ReadBlockWithProgress(f, d.DataPos + kMetaSize, static_cast<uint8_t*>(Buffer), d.DataCount, copied,
                                   [this](int32_t p) { ReportProgress(p); });
  }
  ReportProgress(100);
  return result;
}

bool TGeoDB::RetrieveBLOB(int32_t Entry, TMetaInfo& MetaInfo, TMemoryStream& Stream) {
  if (!IsOpen()) return false;
  ReportProgress(0);
  bool result = false;
  TKeptFile& f = FDB->DataFile;
  const int64_t fileSize = f.Check();
  const int32_t i = std::max(Entry - 1, 0);
  if (i < FEntryCount) {
    const TgdbData& d = FDB->Entries[i];
    // The stream is sized before the kind decides anything, but never beyond
    // what the data file can hold.
    const bool sized = BlockLength(d) >= 0 ? BlockInFile(d, fileSize) : d.DataCount >= 0 && d.DataCount <= fileSize;
    if (sized) {
      // Any entry that qualifies resizes the stream, so a non-BLOB entry leaves it at DataCount
      // bytes with the result false.
      Stream.SetSize(d.DataCount);
      Stream.SetPosition(0);
      if (d.Kind == gitBLOB) {
        f.ReadExactly(d.DataPos, &MetaInfo, kMetaSize);
        int64_t copied = 0;
        result = ReadBlockWithProgress(f, d.DataPos + kMetaSize, Stream.GetMemory(), d.DataCount, copied,
                                       [this](int32_t p) { ReportProgress(p); });
        // The position ends after the bytes copied: at DataCount on success, earlier when the data
        // file ended inside the block.
        Stream.SetPosition(copied);
      }
    }
  }
  ReportProgress(0);
  return result;
}

// ---- meta information

bool TGeoDB::GetMetaInfo(int32_t Entry, TMetaInfo& MetaInfo) {
  // Entry must lie in 1..FEntryCount here; 0 gives false rather than the first entry as in
  // RetrieveBLOB.
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount || FDB->Entries[Entry - 1].Kind != gitBLOB) return false;
  const TgdbData& d = FDB->Entries[Entry - 1];
  TKeptFile& f = FDB->DataFile;
  if (!BlockInFile(d, f.Check())) return false;
  f.ReadExactly(d.DataPos, &MetaInfo, kMetaSize);
  return true;
}

bool TGeoDB::UpdateMetaInfo(int32_t Entry, const TMetaInfo& MetaInfo) {
  if (!IsOpen() || Entry < 1 || Entry > FEntryCount || FDB->Entries[Entry - 1].Kind != gitBLOB) return false;
  // Checked only after the entry qualifies, so an unsuitable entry gives false whatever
  // RequireWritable would do.
  RequireWritable("UpdateMetaInfo");
  const TgdbData& d = FDB->Entries[Entry - 1];
  TKeptFile& f = FDB->DataFile;
  if (!BlockInFile(d, f.Check())) return false;
  // Only the meta information is rewritten in place; the object bytes, the entry record and the
  // indexes stay as they were.
  f.WriteAt(d.DataPos, &MetaInfo, kMetaSize);
  return true;
}

}  // namespace vrk
