// TGeoMap: the scaled-map cache. Below CacheMagLimit the whole map is resampled once
// per magnification and stretch mode, so that panning costs a plain copy. A map beyond
// DefaultMaxMapPixels is resampled from the nearest of its halvings instead, so that a
// zoomed-out view never reads every map pixel; its cache is kept only while small.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_halving.h"
#include "geomap/internal/map_view.h"
#include "platform/errors.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// Largest cache of a map beyond DefaultMaxMapPixels; above it a view is resampled from
// the halvings at each paint, which reads at most four times its own pixels.
constexpr int64_t LargeMapCachePixels = 4000000;
// Halvings go no further than this: level 30 of the largest map is one pixel.
constexpr int32_t MaxHalvingLevel = 30;

}  // namespace

bool TGeoMap::GetTrueColorPicture() const { return FState->Painting.Picture.GetPixelFormat() == pf24bit; }

void TGeoMap::SetTrueColorPicture(bool Value) {
  const TPixelFormat format = Value ? pf24bit : pf15bit;
  FState->Painting.Picture.SetPixelFormat(format);
  FState->Cache.ScaledMap.SetPixelFormat(format);
  FState->Cache.Mag = 0.0;
  Paint();
}

void TGeoMap::DropScaledMaps() {
  FState->Cache.Mag = 0.0;
  FState->Cache.Halvings.clear();
}

TBitmap& TGeoMap::MapSourceFor(double Magnification, TRect& Source) {
  TBitmap& image = FState->Image.Bitmap;
  std::vector<std::unique_ptr<TBitmap>>& halvings = FState->Cache.Halvings;
  if (static_cast<int64_t>(image.GetWidth()) * image.GetHeight() <= DefaultMaxMapPixels) return image;
  // The coarsest level whose pixels are still no larger than the view's.
  int32_t level = 0;
  while (level < MaxHalvingLevel && std::ldexp(1.0, -(level + 1)) >= Magnification) ++level;
  const auto made = [&](int32_t Level) {
    return Level <= static_cast<int32_t>(halvings.size()) && halvings[static_cast<std::size_t>(Level - 1)];
  };
  if (level > 0 && !made(level)) {
    // From the nearest finer level made, without keeping the levels between.
    int32_t from = level - 1;
    while (from > 0 && !made(from)) --from;
    try {
      auto half = std::make_unique<TBitmap>();
      HalveMap(from == 0 ? image : *halvings[static_cast<std::size_t>(from - 1)], level - from, *half);
      if (static_cast<int32_t>(halvings.size()) < level) halvings.resize(static_cast<std::size_t>(level));
      halvings[static_cast<std::size_t>(level - 1)] = std::move(half);
    } catch (const EOutOfMemory&) {
      // Short of memory the view comes from the finer level, only slower.
      level = from;
    } catch (const std::bad_alloc&) {
      level = from;
    }
  }
  if (level == 0) return image;
  const double f = std::ldexp(1.0, -level);
  Source = Rect(RoundToPixel(Source.Left * f), RoundToPixel(Source.Top * f), RoundToPixel(Source.Right * f),
                RoundToPixel(Source.Bottom * f));
  if (Source.Right <= Source.Left) Source.Right = Source.Left + 1;
  if (Source.Bottom <= Source.Top) Source.Bottom = Source.Top + 1;
  return *halvings[static_cast<std::size_t>(level - 1)];
}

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
  const bool large = static_cast<int64_t>(w) * h > DefaultMaxMapPixels;
  if (large && static_cast<int64_t>(sw) * sh > LargeMapCachePixels) {
    cache.Mag = 0.0;
    cache.ScaledMap.SetSize(0, 0);
    return;
  }
  cache.ScaledMap.SetSize(sw, sh);
  TCanvas& canvas = *cache.ScaledMap.GetCanvas();
  SetStretchBltMode(canvas, antiAlias ? HALFTONE : COLORONCOLOR);
  TRect source = Rect(0, 0, w, h);
  TBitmap& from = MapSourceFor(mag, source);
  StretchBlt(canvas, 0, 0, sw, sh, *from.GetCanvas(), source.Left, source.Top, source.Right - source.Left,
             source.Bottom - source.Top);
  cache.Mag = mag;
  cache.AntiAlias = antiAlias;
  ++cache.RebuildCount;
}

}  // namespace vrk
