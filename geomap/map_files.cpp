// File helpers of the map unit: text files written aside and renamed into place,
// and file names matched without regard to letter case.
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "geomap/internal/map_files.h"
#include "geomap/internal/xml_values.h"
#include "platform/errors.h"

namespace vrk {

// The scratch name adds the process id and a per-process counter to the target name, so two
// scratch files for the same target never collide, whether they come from one process or from
// several. The counter is atomic, so objects built at the same moment on different threads still
// get distinct numbers.
TScratchTextFile::TScratchTextFile(std::string FileName) : FFileName(std::move(FileName)) {
  static std::atomic<unsigned> counter{0};
  FScratchName = FFileName + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Cleanup runs only while a scratch file exists that was never committed. Close errors are
// swallowed because a destructor must not throw; the deletion still follows.
TScratchTextFile::~TScratchTextFile() {
  if (!FCreated) return;
  try {
    FFile.Close();
  } catch (...) {
    // The scratch file is removed below whatever its state.
  }
  DeleteFile(FScratchName);
}

TTextFile& TScratchTextFile::Open() {
  try {
    // Any failure is reported with the target name, not the scratch name. FCreated is set only
    // after success, so the destructor never deletes a file this object did not make.
    FFile.Rewrite(FScratchName);
  } catch (const EInOutError& e) {
    throw InOutErrorFromErrno("Cannot create file", FFileName, e.ErrorCode);
  }
  FCreated = true;
  return FFile;
}

void TScratchTextFile::Commit() {
  try {
    // Closing before the rename makes all text reach the disk under the scratch name first. If the
    // close or the rename fails, FCreated stays true, so the destructor removes the scratch file
    // and leaves the target untouched.
    FFile.Close();
  } catch (const EInOutError& e) {
    throw InOutErrorFromErrno("Cannot write file", FFileName, e.ErrorCode);
  }
  if (!RenameFile(FScratchName, FFileName)) throw InOutErrorFromErrno("Cannot create file", FFileName, errno);
  // Once renamed, the file is the target, so the destructor must leave it alone.
  FCreated = false;
}

std::string MatchFileNameCase(const std::string& FileName) {
  // An empty name, or one that exists as spelled, is returned as is without scanning the folder.
  if (FileName.empty() || FileExists(FileName)) return FileName;
  const std::string dir = ExtractFilePath(FileName);
  const std::string wanted = LowerCaseAscii(ExtractFileName(FileName));
  // An empty file part has nothing to compare against.
  if (wanted.empty()) return FileName;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir), ec);
  std::string best;
  // increment(ec) ends the loop on a read error instead of throwing. A folder that cannot be
  // opened sets ec, the loop never runs, and the name comes back unchanged.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // When several entries differ only in case, the byte-wise smallest wins, so "Map.JPG" beats
    // "map.jpg" because upper-case letters sort first in ASCII.
    if (LowerCaseAscii(name) == wanted && (best.empty() || name < best)) best = name;
  }
  return best.empty() ? FileName : dir + best;
}

}  // namespace vrk
