// The file layer: text files read and written line by line, files of fixed-size
// records, file information and path helpers. Every failure raises EInOutError
// whose message ends in the system's reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/types.h"

namespace vrk {

// A text file opened either for reading or for writing. Lines end in CR LF when
// written; LF, CR LF and a lone CR all end a line when read.
class TTextFile {
 public:
  TTextFile() = default;
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // Opens an existing file for reading.
  void Reset(const std::string& FileName);
  // Creates the file, or empties an existing one, for writing.
  void Rewrite(const std::string& FileName);
  // Opens for writing at the end, creating the file when missing.
  void Append(const std::string& FileName);
  // Closes the file; closing a closed file does nothing. Raises when buffered
  // output cannot be written.
  void Close();
  bool IsOpen() const { return FFile != nullptr; }
  const std::string& GetFileName() const { return FFileName; }

  // Reading. ReadLn reads up to the next line end and moves past it; at the end of
  // the file it returns an empty line. Eof is true when no byte is left.
  bool Eof();
  void ReadLn(std::string& Line);
  // Reads one byte; false at the end of the file.
  bool ReadChar(char& C);
  // Returns the next byte without consuming it; -1 at the end of the file.
  int PeekChar();
  // Reads up to Count bytes and returns how many were read (0 at the end).
  int64_t ReadBlock(void* Buffer, int64_t Count);
  // Byte offset of the next byte to be read or written, and moving it.
  int64_t GetPosition();
  void SetPosition(int64_t Pos);

  // Writing.
  void Write(const std::string& S);
  void WriteLn(const std::string& S);
  // Writes buffered output and forces it to the device.
  void Flush();

 private:
  void Open(const std::string& FileName, const char* mode, const char* what, bool forReading);
  void RequireOpen(bool forReading) const;

  std::FILE* FFile = nullptr;
  std::string FFileName;
  bool FReading = false;
};

// A file of fixed-size records (record size 1 gives a file of bytes). Positions
// and sizes are counted in records.
class TRecordFile {
 public:
  explicit TRecordFile(uint32_t RecordSize = 1);
  ~TRecordFile();
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  uint32_t GetRecordSize() const { return FRecordSize; }
  // Opens an existing file for reading and writing (ReadOnly: reading only).
  void Reset(const std::string& FileName, bool ReadOnly = false);
  // Creates the file, or empties an existing one.
  void Rewrite(const std::string& FileName);
  void Close();
  bool IsOpen() const { return FHandle >= 0; }
  const std::string& GetFileName() const { return FFileName; }

  // Moves to record RecNo (0-based); past the end is allowed for writing.
  void Seek(int64_t RecNo);
  int64_t FilePos() const;
  // Number of whole records in the file (a torn tail is not counted).
  int64_t FileSize() const;
  // Size in bytes.
  int64_t FileSizeBytes() const;
  // Cuts the file at the current position.
  void Truncate();

  // Reads Count whole records; raises EInOutError ("Read beyond end of file") when
  // fewer are there.
  void Read(void* Buffer, int64_t Count = 1);
  void Write(const void* Buffer, int64_t Count = 1);
  // Reads up to Count records and returns how many whole records were read.
  int64_t BlockRead(void* Buffer, int64_t Count);
  // Writes Count records and returns the number written.
  int64_t BlockWrite(const void* Buffer, int64_t Count);
  // Forces written data to the device.
  void Flush();

 private:
  void RequireOpen() const;

  uint32_t FRecordSize;
  int FHandle = -1;
  int64_t FPos = 0;  // in bytes
  std::string FFileName;
};

// File information. FileSizeOf gives -1 and FileAge false for a missing file.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Name);
// Whether a regular file (or a link to one) of that name exists: false when nothing
// exists. A name that exists but is no regular file (folder, FIFO, socket, device)
// raises EInOutError naming it, without opening it, so that nothing blocks on it.
// Readers of files named by callers or by other files check names through this.
bool RegularFileExists(const std::string& FileName);
int64_t FileSizeOf(const std::string& FileName);
// Last modification time of the file as local time.
bool FileAge(const std::string& FileName, TDateTime& Age);
// Removes a file; false when it could not be removed.
bool DeleteFile(const std::string& FileName);
// Renames a file, replacing an existing target atomically; false on failure.
bool RenameFile(const std::string& OldName, const std::string& NewName);
// Name of a scratch file beside FileName, distinct for every call in every process.
std::string ScratchFileNameFor(const std::string& FileName);
// The file that saving FileName replaces: FileName itself, or for a symbolic link the
// file the chain of links finally names, so that the links stay. Raises EInOutError
// naming FileName when that exists and is no regular file (a device, FIFO, socket or
// folder), which a rename would replace by a plain file. Every writer that saves
// through a scratch file and a rename saves to this name.
std::string SaveTargetFor(const std::string& FileName);
// Creates or replaces FileName whole: Save writes the scratch file it is given (beside
// the file saved, ending in its extension), which is then forced to the device and
// renamed over SaveTargetFor(FileName). On any failure the scratch file is removed,
// the target stays as it was and the error is passed on (EInOutError naming FileName
// when the file cannot be made).
void SaveFileSafely(const std::string& FileName, const std::function<void(const std::string& Scratch)>& Save);
// A text file written aside: Open creates a scratch file beside FileName, Commit
// forces it to the device and renames it over FileName. A scratch file not
// committed is removed by the destructor, so a failed write leaves FileName as it
// was. Errors are EInOutError naming FileName.
class TScratchTextFile {
 public:
  explicit TScratchTextFile(std::string FileName);
  ~TScratchTextFile();
  TScratchTextFile(const TScratchTextFile&) = delete;
  TScratchTextFile& operator=(const TScratchTextFile&) = delete;

  // The scratch file, open for writing.
  TTextFile& Open();
  void Commit();

 private:
  std::string FFileName;
  std::string FTarget;
  std::string FScratchName;
  TTextFile FFile;
  bool FCreated = false;
};
// Creates or replaces the text file FileName with what Write writes. Write is given a
// scratch file beside FileName, open for writing; only once it has returned and the
// data are on the device does the scratch file replace FileName. On any failure the
// scratch file is removed, an existing FileName stays as it was and the error is
// passed on (EInOutError naming FileName when the file cannot be made).
void RewriteTextFileSafely(const std::string& FileName, const std::function<void(TTextFile&)>& Write);
// Makes the folder entries of the folder holding FileName (creations, renames)
// durable; raises EInOutError on failure.
void SyncDirectory(const std::string& FileName);

// Dates: days since 1899-12-30; the fraction is the time of day.
TDateTime Now();
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// False for an impossible date or time.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value);
// Raises EConvertError for a value outside the years 1..9999, NaN included.
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec, int& MSec);

// Paths. The separator is '/'.
constexpr char PathDelim = '/';
// Directory part including its trailing separator ("" when there is none).
std::string ExtractFilePath(const std::string& FileName);
// Name after the last separator.
std::string ExtractFileName(const std::string& FileName);
// Extension of the name part, dot included ("" when there is none).
std::string ExtractFileExt(const std::string& FileName);
// FileName with its extension replaced (Ext includes the dot, or is empty).
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext);

}  // namespace vrk
