// TGeoMap: the scaled-map cache. Below CacheMagLimit the whole map is resampled once
// per magnification and stretch mode, so that panning costs a plain copy.
#include <algorithm>
#include <cstdint>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

bool TGeoMap::CacheServesView(const TMapView& View) const {
  // The cache serves the control alone; output draws from the map itself.
  return !View.Output && FState->Cache.Mag != 0.0 && FState->Cache.Mag == View.Magnification &&
         FState->Cache.AntiAlias == FState->Style.AntiAliasing;
}

bool TGeoMap::CacheCoversView(const TMapView& View) const {
  if (!CacheServesView(View) || View.Offset.X != 0 || View.Offset.Y != 0) return false;
  const int64_t x0 = RoundToPixel(View.TopLeft.X * View.Magnification);
  const int64_t y0 = RoundToPixel(View.TopLeft.Y * View.Magnification);
  return x0 >= 0 && y0 >= 0 && x0 + View.Width <= FState->Cache.ScaledMap.GetWidth() &&
         y0 + View.Height <= FState->Cache.ScaledMap.GetHeight();
}

void TGeoMap::UpdateScaledMapCache(const TMapView& View) {
  TState::TCache& cache = FState->Cache;
  const double mag = View.Magnification;
  const bool antiAlias = FState->Style.AntiAliasing;
  TBitmap& image = FState->Image.Bitmap;
  if (cache.Mag == mag && cache.AntiAlias == antiAlias) return;
  if (!(mag < cache.Limit) || image.GetEmpty()) return;
  const int32_t w = image.GetWidth(), h = image.GetHeight();
  // A side that rounds to nothing still shows the map as one pixel.
  const int32_t sw = std::max(1, RoundToPixel(w * mag));
  const int32_t sh = std::max(1, RoundToPixel(h * mag));
  cache.ScaledMap.SetSize(sw, sh);
  TCanvas& canvas = *cache.ScaledMap.GetCanvas();
  SetStretchBltMode(canvas, antiAlias ? HALFTONE : COLORONCOLOR);
  StretchBlt(canvas, 0, 0, sw, sh, *image.GetCanvas(), 0, 0, w, h);
  cache.Mag = mag;
  cache.AntiAlias = antiAlias;
  ++cache.RebuildCount;
}

}  // namespace vrk
