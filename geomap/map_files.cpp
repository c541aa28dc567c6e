// File names matched without regard to letter case.
#include <filesystem>
#include <string>
#include <system_error>

#include "geomap/internal/map_files.h"
#include "geomap/internal/xml_values.h"

namespace vrk {

std::string MatchFileNameCase(const std::string& FileName) {
  if (FileName.empty() || FileExists(FileName)) return FileName;
  const std::string dir = ExtractFilePath(FileName);
  const std::string wanted = LowerCaseAscii(ExtractFileName(FileName));
  if (wanted.empty()) return FileName;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir), ec);
  std::string best;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (LowerCaseAscii(name) == wanted && (best.empty() || name < best)) best = name;
  }
  return best.empty() ? FileName : dir + best;
}

}  // namespace vrk
