// A database file kept open while the database is: every operation writes
// through its descriptor with one positioned write, and finds the file anew
// only when the one behind the descriptor has lost its name (removed, or
// replaced by another), which one statx of the descriptor tells before each
// change. Failures raise EInOutError as the file layer does.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vrk::gdbio {

class TKeptFile {
 public:
  TKeptFile() = default;
  ~TKeptFile();
  TKeptFile(const TKeptFile&) = delete;
  TKeptFile& operator=(const TKeptFile&) = delete;
  TKeptFile(TKeptFile&& Other) noexcept;
  TKeptFile& operator=(TKeptFile&& Other) noexcept;

  // Opens FileName for reading and writing, creating it empty when it does not
  // exist, and tells whether it existed; ReadOnly: for reading, and a missing
  // file is an error. A name that exists but is not a regular file is refused.
  bool Open(const std::string& FileName, bool ReadOnly = false);
  // Closes the descriptor; errors of closing are not reported (every write was
  // checked when it was made).
  void Close() noexcept;
  bool IsOpen() const { return FHandle >= 0; }
  const std::string& GetFileName() const { return FFileName; }

  // Makes sure the descriptor still stands for the file of that name, opening
  // the name again when it does not, and returns the file's size in bytes.
  // A missing file is an error unless Create. Renewed tells whether the name
  // was opened again (what the file holds may then differ).
  int64_t Check(bool Create = false, bool* Renewed = nullptr);
  // Size in bytes without the check.
  int64_t Size() const;

  // Reads up to Bytes at Offset; returns how many were read (fewer at the end).
  int64_t ReadAt(int64_t Offset, void* Buffer, int64_t Bytes) const;
  // Reads exactly Bytes or raises "Read beyond end of file".
  void ReadExactly(int64_t Offset, void* Buffer, int64_t Bytes) const;
  void WriteAt(int64_t Offset, const void* Buffer, int64_t Bytes);
  // Writes the Pieces one after the other from Offset on, in one system call
  // unless they are more than the system takes in one (IOV_MAX). Pieces is
  // used up.
  void WriteAt(int64_t Offset, std::vector<iovec>& Pieces);
  void Truncate(int64_t Bytes);
  void Sync();

 private:
  int FHandle = -1;
  std::string FFileName;
  bool FReadOnly = false;
};

}  // namespace vrk::gdbio
