// TGeoMap: the scaled-map cache. Below CacheMagLimit the whole map is resampled once
// per magnification and stretch mode, so that panning costs a plain copy.
#include <algorithm>
#include <cstdint>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

bool TGeoMap::CacheServesView(const TMapView& View) const {
  return FCacheMag != 0.0 && FCacheMag == View.Magnification && FCacheAntiAlias == FAntiAliasing;
}

bool TGeoMap::CacheCoversView(const TMapView& View) const {
  if (!CacheServesView(View) || View.Offset.X != 0 || View.Offset.Y != 0) return false;
  const int64_t x0 = RoundToPixel(View.TopLeft.X * View.Magnification);
  const int64_t y0 = RoundToPixel(View.TopLeft.Y * View.Magnification);
  return x0 >= 0 && y0 >= 0 && x0 + View.Width <= FScaledMap.GetWidth() && y0 + View.Height <= FScaledMap.GetHeight();
}

void TGeoMap::UpdateScaledMapCache() {
  if (FCacheMag == FMagnification && FCacheAntiAlias == FAntiAliasing) return;
  if (!(FMagnification < FCacheLimit) || FMapImage.GetEmpty()) return;
  const int32_t w = FMapImage.GetWidth(), h = FMapImage.GetHeight();
  // A side that rounds to nothing still shows the map as one pixel.
  const int32_t sw = std::max(1, RoundToPixel(w * FMagnification));
  const int32_t sh = std::max(1, RoundToPixel(h * FMagnification));
  FScaledMap.SetSize(sw, sh);
  TCanvas& canvas = *FScaledMap.GetCanvas();
  SetStretchBltMode(canvas, FAntiAliasing ? HALFTONE : COLORONCOLOR);
  StretchBlt(canvas, 0, 0, sw, sh, *FMapImage.GetCanvas(), 0, 0, w, h);
  FCacheMag = FMagnification;
  FCacheAntiAlias = FAntiAliasing;
  ++FCacheRebuildCount;
}

}  // namespace vrk
