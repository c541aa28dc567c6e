// Maps for the atlas tests, made on the fly: 160 x 120 BMPs calibrated under
// cmEquiRect by their four corners, so that a map pixel follows from the corners by the
// linear mapping (x = 160 (Long - West) / (East - West), y = 120 (North - Lat) /
// (North - South)).
#pragma once

#include <cstdint>
#include <string>

#include "geomap/calibration_file.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace vrk {

inline constexpr int32_t MapW = 160, MapH = 120;
struct TMapFixture {
  std::string Base;  // file base name, also the image's
  std::string Caption;
  double Resolution;
  double South, West, North, East;
};

// Writes <Base>.xml (and <Base>.bmp when WithImage) into Dir.
inline std::string WriteMap(const std::string& Dir, const TMapFixture& S, bool WithImage = true) {
  TCalibData d{};
  d.MapName = S.Base + ".bmp";
  d.Caption = S.Caption;
  d.Resolution = S.Resolution;
  d.Corners[gcoTopLeft] = {S.North, S.West};
  d.Corners[gcoBottomLeft] = {S.South, S.West};
  d.Corners[gcoBottomRight] = {S.South, S.East};
  d.Corners[gcoTopRight] = {S.North, S.East};
  d.NumCalPoints = 4;
  d.CalPoints[1] = {S.North, S.West, 0, 0};
  d.CalPoints[2] = {S.South, S.West, 0, MapH};
  d.CalPoints[3] = {S.South, S.East, MapW, MapH};
  d.CalPoints[4] = {S.North, S.East, MapW, 0};
  const std::string name = Dir + S.Base + ".xml";
  TTextFile f;
  f.Rewrite(name);
  WriteRawCalDataToOpenXMLFile(f, true, "main", d, cmEquiRect);
  f.Close();
  if (WithImage) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(MapW, MapH);
    b.GetCanvas()->GetBrush()->SetColor(0xFFFFFF);
    b.GetCanvas()->FillRect(TRect{0, 0, MapW, MapH});
    b.SaveToFile(Dir + S.Base + ".bmp");
  }
  return name;
}

}  // namespace vrk
