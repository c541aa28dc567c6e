// Byte streams: the abstract TStream, a growable TMemoryStream and a TFileStream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"

namespace vrk {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Transfers up to Count bytes and returns how many were transferred.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Moves the position and returns the new one. Positions before 0 raise EStreamError;
  // positions past the end are allowed (a following write extends the stream).
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t GetSize();
  // Sets the size; the position is kept unless it lies beyond the new end.
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

  // Transfer exactly Count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source at its position (Count 0: the whole of Source from
  // its start); returns the number copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

class TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;

  void Clear();
  const uint8_t* GetMemory() const { return FData.data(); }
  uint8_t* GetMemory() { return FData.data(); }
  // Whole-file transfers; failures raise EInOutError.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromStream(TStream& Source);
  void SaveToStream(TStream& Dest) const;

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// File open modes.
enum TFileMode : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,  // create or truncate, then read and write
};

class TFileStream : public TStream {
 public:
  // Opens or creates the file; failures raise EInOutError with the system's reason.
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  // Forces written data to the device; raises EInOutError on failure.
  void Flush();
  const std::string& GetFileName() const { return FFileName; }

 private:
  int FHandle = -1;
  std::string FFileName;
};

// A new file written under a scratch name in its target's folder and put in place by
// Commit, which renames it over the target: nobody sees a half-written file, and a
// write that fails on the way leaves an existing target as it was. Destroying the
// stream uncommitted (an error, an abandoned document) removes the scratch file.
// Every failure raises EInOutError naming the target; a target that exists but is
// not a regular file (folder, FIFO, device) is refused before anything is written;
// for a symbolic link the file it names is replaced and the link stays (SaveTargetFor).
class TScratchFileStream : public TStream {
 public:
  explicit TScratchFileStream(const std::string& FileName);
  ~TScratchFileStream() override;
  TScratchFileStream(const TScratchFileStream&) = delete;
  TScratchFileStream& operator=(const TScratchFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  // Forces the data to the device and renames the scratch file over the target;
  // the stream is closed afterwards (further transfers raise EInOutError).
  void Commit();
  // The target's name.
  const std::string& GetFileName() const { return FFileName; }

 private:
  TFileStream& Open();

  std::string FFileName, FTarget, FScratchName;
  std::unique_ptr<TFileStream> FStream;
};

}  // namespace vrk
