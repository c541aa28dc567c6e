#include "apps/default_map.h"

#include <vrkgeo.h>

namespace vrk::cli {

void CalibrateFromCorners(TGeoMap& Map, double North, double West, double South, double East) {
  const int32_t w = Map.GetMapWidth(), h = Map.GetMapHeight();
  const TGeoMap::TPaintBatch batch(Map);
  Map.ClearCalibData();
  Map.SetCalibModel(cmEquiRect);
  // Three corners fix the affine model; the fourth makes the fit's quality figures meaningful.
  Map.AddCalibPoint(North, West, 0, 0);
  Map.AddCalibPoint(North, East, w, 0);
  Map.AddCalibPoint(South, West, 0, h);
  Map.AddCalibPoint(South, East, w, h);
}

// The capitals of the country table as landmarks: the template's symbol in red with the
// capital's name in white beside it.
void AddCapitals(TGeoMap& Map) {
  TLandMark t = Map.GetLandMarkTemplate();
  t.ColorFg = 0x0000FF;
  t.Size = 4;
  t.Caption.ColorFg = 0xFFFFFF;
  t.Caption.Transparent = true;
  Map.SetLandMarkTemplate(t);
  for (const TCountryRec& c : CountryData)
    if (!c.Capital.empty())
      Map.AddLandMark(c.CapLat, c.CapLong, c.CapElevation, TLMIdentifier(c.ISO3.view()), 0, c.Capital.str(), 8, 0xFFFFFF);
}

std::string LoadDefaultMap(TGeoMap& Map) {
  if (!RegularFileExists(DefaultMapFile)) {
    Map.CreateEmptyMapInMemory(90, -180, -90, 180, 30, 30, 2048, 1024, true, nullptr);
    return "generated map";
  }
  Map.SetMapImgName(DefaultMapFile);
  CalibrateFromCorners(Map, 90, -180, -90, 180);
  return DefaultMapFile;
}

}  // namespace vrk::cli
