// TGeoMap: the scaled-map cache. Below CacheMagLimit the whole map is resampled once
// per magnification and stretch mode, so that panning costs a plain copy. A map beyond
// DefaultMaxMapPixels is resampled from the nearest of its halvings instead, so that a
// zoomed-out view never reads every map pixel; its cache is kept only while small.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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
// Tiles are this many pixels square, in their level's pixels.
constexpr int32_t HalvingTile = 256;
// A cache at a tiled level makes the whole level: only for maps this small, for which
// that costs a few milliseconds.
constexpr int64_t TiledCacheMapPixels = 8000000;

// The halvings of the control's cache.
struct TPyramid {
  std::vector<std::unique_ptr<TBitmap>>& Halvings;
  std::vector<std::vector<uint8_t>>& HalvingTiles;
};

// The coarsest level whose pixels are still no larger than the view's.
int32_t HalvingLevelFor(double Magnification) {
  int32_t level = 0;
  while (level < MaxHalvingLevel && std::ldexp(1.0, -(level + 1)) >= Magnification) ++level;
  return level;
}

bool Tiled(const TBitmap& Image, int32_t Level) {
  return Level >= 1 && Level <= TiledHalvingLevels && Image.GetPixelFormat() == pf24bit;
}

int32_t TilesAcross(int32_t Pixels) { return (Pixels + HalvingTile - 1) / HalvingTile; }

// Makes the tiles of tiled level Level that Area (its pixels) touches, each after the
// tiles of the level above that it is made from.
void MakeHalvingTiles(TPyramid& Cache, TBitmap& Image, int32_t Level, const TRect& Area) {
  const auto l = static_cast<std::size_t>(Level - 1);
  if (!Cache.Halvings[l]) {
    // Sized only: its memory is spent as tiles are written.
    const int32_t shift = Level;
    auto half = std::make_unique<TBitmap>();
    half->SetPixelFormat(pf24bit);
    half->SetSizeUnset(static_cast<int32_t>((int64_t{Image.GetWidth()} + (1 << shift) - 1) >> shift),
                       static_cast<int32_t>((int64_t{Image.GetHeight()} + (1 << shift) - 1) >> shift), true);
    Cache.HalvingTiles[l].assign(
        static_cast<std::size_t>(TilesAcross(half->GetWidth())) * static_cast<std::size_t>(TilesAcross(half->GetHeight())),
        0);
    Cache.Halvings[l] = std::move(half);
  }
  TBitmap& half = *Cache.Halvings[l];
  std::vector<uint8_t>& made = Cache.HalvingTiles[l];
  const int32_t across = TilesAcross(half.GetWidth());
  const int32_t tx0 = std::max(Area.Left, 0) / HalvingTile, ty0 = std::max(Area.Top, 0) / HalvingTile;
  const int32_t tx1 = TilesAcross(std::min(Area.Right, half.GetWidth()));
  const int32_t ty1 = TilesAcross(std::min(Area.Bottom, half.GetHeight()));
  for (int32_t ty = ty0; ty < ty1; ++ty) {
    for (int32_t tx = tx0; tx < tx1; ++tx) {
      uint8_t& flag = made[static_cast<std::size_t>(ty) * static_cast<std::size_t>(across) + static_cast<std::size_t>(tx)];
      if (flag != 0) continue;
      const TRect tile = Rect(tx * HalvingTile, ty * HalvingTile, (tx + 1) * HalvingTile, (ty + 1) * HalvingTile);
      if (Level > 1)
        MakeHalvingTiles(Cache, Image, Level - 1, Rect(2 * tile.Left, 2 * tile.Top, 2 * tile.Right, 2 * tile.Bottom));
      HalveArea(Level == 1 ? Image : *Cache.Halvings[l - 1], half, tile);
      flag = 1;
    }
  }
}

bool HalvingWhole(const TPyramid& Cache, const TBitmap& Image, int32_t Level) {
  const auto l = static_cast<std::size_t>(Level - 1);
  if (l >= Cache.Halvings.size() || !Cache.Halvings[l]) return false;
  if (!Tiled(Image, Level)) return true;
  const std::vector<uint8_t>& made = Cache.HalvingTiles[l];
  return std::all_of(made.begin(), made.end(), [](uint8_t m) { return m != 0; });
}

// Makes level Level whole, and the levels between it and the nearest finer whole
// level that are not tiled, in one pass from that level.
void MakeWholeHalvings(TPyramid& Cache, TBitmap& Image, int32_t Level) {
  int32_t from = Level - 1;
  while (from > 0 && !HalvingWhole(Cache, Image, from)) --from;
  std::vector<std::unique_ptr<TBitmap>> kept(static_cast<std::size_t>(Level - from - 1));
  std::vector<TBitmap*> keep(kept.size(), nullptr);
  for (int32_t k = from + 1; k < Level; ++k) {
    const auto i = static_cast<std::size_t>(k - from - 1);
    if (Tiled(Image, k)) continue;
    kept[i] = std::make_unique<TBitmap>();
    keep[i] = kept[i].get();
  }
  auto half = std::make_unique<TBitmap>();
  HalveMap(from == 0 ? Image : *Cache.Halvings[static_cast<std::size_t>(from - 1)], Level - from, *half, keep);
  for (int32_t k = from + 1; k < Level; ++k) {
    const auto i = static_cast<std::size_t>(k - from - 1);
    if (kept[i]) Cache.Halvings[static_cast<std::size_t>(k - 1)] = std::move(kept[i]);
  }
  Cache.Halvings[static_cast<std::size_t>(Level - 1)] = std::move(half);
}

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
  FState->Cache.HalvingTiles.clear();
}

TBitmap& TGeoMap::MapSourceFor(double Magnification, TRect& Source) {
  TBitmap& image = FState->Image.Bitmap;
  TPyramid cache{FState->Cache.Halvings, FState->Cache.HalvingTiles};
  if (static_cast<int64_t>(image.GetWidth()) * image.GetHeight() <= DefaultMaxMapPixels) return image;
  const int32_t level = HalvingLevelFor(Magnification);
  if (level == 0) return image;
  const double f = std::ldexp(1.0, -level);
  TRect area = Rect(RoundToPixel(Source.Left * f), RoundToPixel(Source.Top * f), RoundToPixel(Source.Right * f),
                    RoundToPixel(Source.Bottom * f));
  if (area.Right <= area.Left) area.Right = area.Left + 1;
  if (area.Bottom <= area.Top) area.Bottom = area.Top + 1;
  try {
    if (static_cast<int32_t>(cache.Halvings.size()) < level) {
      cache.Halvings.resize(static_cast<std::size_t>(level));
      cache.HalvingTiles.resize(static_cast<std::size_t>(level));
    }
    // The stretch may reach a pixel beyond the area's edges.
    if (Tiled(image, level))
      MakeHalvingTiles(cache, image, level, Rect(area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1));
    else if (!cache.Halvings[static_cast<std::size_t>(level - 1)])
      MakeWholeHalvings(cache, image, level);
  } catch (const EOutOfMemory&) {
    // Short of memory the view comes from the map itself, only slower.
    return image;
  } catch (const std::bad_alloc&) {
    return image;
  }
  Source = area;
  return *cache.Halvings[static_cast<std::size_t>(level - 1)];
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
  if (large && (static_cast<int64_t>(sw) * sh > LargeMapCachePixels ||
                (Tiled(image, HalvingLevelFor(mag)) && static_cast<int64_t>(w) * h > TiledCacheMapPixels))) {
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
