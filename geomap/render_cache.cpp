// TGeoMap: the scaled-map cache. Below CacheMagLimit the whole map is resampled once
// per magnification and stretch mode, so that panning costs a plain copy.
#include <algorithm>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

bool TGeoMap::CacheServesView(const TMapView& View) const {
  return FCacheMag != 0.0 && FCacheMag == View.Magnification && FCacheAntiAlias == FAntiAliasing;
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
