// Feeds arbitrary bytes to the landmark file reader. It may find no section or raise
// the errors it names (lack of memory, read errors), after which the list must be
// as it was; it must never crash, hang or half-load. What it reads must write and
// read back to the same file text, and every landmark read must draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/landmark_symbols.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

class TFuzzMap : public vrk::TGeoMap {
 public:
  using TGeoMap::TGeoMap;
  std::vector<vrk::TLandMark> List() const {
    const TState::TLandMarks& l = State().LandMarks;
    return std::vector<vrk::TLandMark>(l.List.begin(), l.List.begin() + l.Count);
  }
  int32_t HighLM() const { return State().LandMarks.HighLM; }
  void Seed() {
    SetLandMarkCapacity(LandMarkBlock);
    State().LandMarks.List[0] = State().LandMarks.Template;
    State().LandMarks.List[0].Caption.Text = "seed";
    State().LandMarks.Count = 1;
    State().LandMarks.HighLM = 1;
  }
};

std::string Written(TFuzzMap& Map, const std::string& Name) {
  vrk::TTextFile f;
  f.Rewrite(Name);
  Map.WriteLandMarksToOpenXMLFile(f, true, "fuzz");
  f.Close();
  return vrk::fuzz::ReadBytes(Name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const vrk::fuzz::TScratchCleanup files{vrk::fuzz::ScratchFile("lm-in.xml"),
                                                vrk::fuzz::ScratchFile("lm-out.xml")};
  static const char* const ids[] = {"", "set1", " A "};
  vrk::fuzz::WriteBytes(files.A, Data, Size);
  // Made once: a map control is costly to make and reading replaces its whole list.
  static TFuzzMap map(nullptr), again(nullptr);
  map.SetSuppressPaint(true);
  again.SetSuppressPaint(true);
  map.Seed();
  const std::vector<vrk::TLandMark> before = map.List();
  bool found = false;
  try {
    found = map.LoadLandMarks(files.A, ids[Size % 3]);
  } catch (const vrk::EVrkGeoMapError&) {
  } catch (const vrk::EInOutError&) {
  }
  if (!found) {
    if (map.List() != before || map.GetLandMarkCapacity() != vrk::TGeoMap::LandMarkBlock || map.HighLM() != 1)
      std::abort();
    return 0;
  }
  if (map.HighLM() != 0 || map.GetLandMarkCapacity() % vrk::TGeoMap::LandMarkBlock != 0 ||
      map.GetLandMarkCapacity() < map.GetNumLandMarks())
    std::abort();

  // Whatever a file holds draws: every landmark read, symbol and caption, on a small
  // canvas that clips what lies beyond it.
  static vrk::TBitmap canvas;
  if (canvas.GetWidth() == 0) {
    canvas.SetPixelFormat(vrk::pf24bit);
    canvas.SetSize(64, 64);
  }
  for (const vrk::TLandMark& lm : map.List()) {
    vrk::DrawLandMarkSymbolOnCanvas(*canvas.GetCanvas(), 32, 32, lm.Element, lm.ColorFg, lm.ColorBg, lm.Size,
                                    lm.Direction, lm.Length, lm.Transparent);
    vrk::DrawLandMarkCaption(*canvas.GetCanvas(), 32, 32, lm.Caption);
  }

  // What was read writes as a file that reads back to the same list and text.
  const std::string first = Written(map, files.B);
  if (!again.LoadLandMarks(files.B, "fuzz") || again.GetNumLandMarks() != map.GetNumLandMarks()) std::abort();
  if (Written(again, files.B) != first) std::abort();
  return 0;
}
