// The outlines of the registered maps, drawn over the map control's picture.
#include "geoatlas/geoatlas.h"

namespace vrk {

void TGeoAtlas::FGeoMapDataRendered(TObject*, TCanvas* Canvas) {
  if (!FMapOutlineVisible || Canvas == nullptr) return;
  Canvas->GetPen()->SetColor(FMapOutlineColor);
  const int32_t shown = FCBoxMaps->GetItemIndex() + 1;
  // Closed from the top-right corner round through top left, bottom left, bottom right.
  static constexpr TCorners Order[5] = {gcoTopRight, gcoTopLeft, gcoBottomLeft, gcoBottomRight, gcoTopRight};
  for (int32_t i = 1; i <= FNumMaps; ++i) {
    if (i == shown) continue;
    const TCoords& corners = FMaps[i].Def.Corners;
    for (int32_t k = 0; k < 5; ++k) {
      const TLatLong& c = corners[Order[k]];
      int32_t x = 0;
      int32_t y = 0;
      // An unconvertible corner is left out; the pen stays where it was.
      if (!FGeoMap->CalcPixelCoords(c.Lat, c.Long, x, y)) continue;
      const TPoint p = FGeoMap->MapImageToControl(TPoint{x, y});
      if (k == 0) {
        Canvas->MoveTo(p.X, p.Y);
      } else {
        Canvas->LineTo(p.X, p.Y);
      }
    }
  }
}

}  // namespace vrk
