// Feeds arbitrary bytes, split into lines, to the reader of the tool's track files.
// Findings besides crashes: an error other than EFailure, a message without the
// file and line, a position outside the ranges kept, or an empty track kept.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/cli.h"
#include "apps/track_file.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vrk;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  cli::TTrackTextReader reader;
  int64_t lineNo = 0;
  try {
    std::size_t start = 0;
    while (start <= text.size()) {
      const auto end = std::min(text.find('\n', start), text.size());
      reader.Line(text.substr(start, end - start), ++lineNo, "t");
      start = end + 1;
    }
  } catch (const cli::EFailure& e) {
    Check(std::string_view(e.what()).rfind("t:" + std::to_string(lineNo) + ": ", 0) == 0);
    return 0;
  }
  for (const TMapTrack& t : reader.Finish()) {
    Check(!t.Points.empty());
    for (const TLatLong& p : t.Points) Check(p.Lat >= -90 && p.Lat <= 90 && p.Long >= -180 && p.Long <= 180);
  }
  return 0;
}
