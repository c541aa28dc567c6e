// File helpers of the map unit: files written aside and renamed into place, and
// file names matched without regard to letter case. Internal to the map unit; not
// part of its public interface.
#pragma once

#include <string>

#include "platform/files.h"

namespace vrk {

// A text file written aside: Open creates a scratch file beside FileName,
// Commit closes it and renames it over FileName. A scratch file not committed is
// removed by the destructor, so a failed write leaves FileName as it was.
class TScratchTextFile {
 public:
  explicit TScratchTextFile(std::string FileName);
  ~TScratchTextFile();
  TScratchTextFile(const TScratchTextFile&) = delete;
  TScratchTextFile& operator=(const TScratchTextFile&) = delete;

  // The scratch file, open for writing. Raises EInOutError naming FileName.
  TTextFile& Open();
  // Raises EInOutError naming FileName when the data cannot be written or renamed.
  void Commit();

 private:
  std::string FFileName;
  std::string FScratchName;
  TTextFile FFile;
  bool FCreated = false;
};

// FileName itself when something of that name exists; otherwise the first name in
// byte order, in FileName's folder, that equals its name part without regard to
// letter case (A-Z); otherwise FileName. For names written on systems whose file
// names ignore letter case.
std::string MatchFileNameCase(const std::string& FileName);

}  // namespace vrk
