// TGeoMap: the landmark layers of the picture. The pass draws every landmark of a
// visible class, thinned at random when more than RandSampleLimit lie in the view;
// the highlight step draws the highlight landmark again on top.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "geomap/calibration.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/landmark_stamps.h"
#include "geomap/internal/map_view.h"
#include "geomap/landmark_symbols.h"
#include "support/mathpack.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// Pen colour the pass starts with, which a handler of OnDrawLandmark finds for the
// first landmark.
constexpr TColor LandmarkPassPen = 0x00FF00;

// The symbol of L, in the given colours, and with Caption its caption, at canvas
// pixel At, when the drawn-area pixel Area lies strictly inside the view; through
// Stamps when given.
void DrawBuiltIn(const TMapView& View, TLandMarkStamps* Stamps, const TPoint& Area, const TPoint& At,
                 const TLandMark& L, TColor ColorFg, TColor ColorBg, bool Transparent, bool Caption) {
  if (Area.X <= 0 || Area.X >= View.Width || Area.Y <= 0 || Area.Y >= View.Height) return;
  if (Stamps != nullptr)
    Stamps->Draw(*View.Canvas, At.X, At.Y, L.Element, ColorFg, ColorBg, L.Size, L.Direction, L.Length, Transparent);
  else
    DrawLandMarkSymbolOnCanvas(*View.Canvas, At.X, At.Y, L.Element, ColorFg, ColorBg, L.Size, L.Direction, L.Length,
                               Transparent);
  if (Caption && !L.Caption.Text.empty()) DrawLandMarkCaption(*View.Canvas, At.X, At.Y, L.Caption);
}

// Draws the landmark L whose map-image pixel is MapPixel: OnDrawLandmark is asked
// with the canvas pixel, and unless it takes the landmark the built-in drawing follows.
void DrawLandmark(TGeoMap& Map, const TMapView& View, TLandMarkStamps* Stamps, const TPoint& MapPixel,
                  const TLandMark& L, TColor ColorFg, TColor ColorBg, bool Transparent, bool Caption) {
  const TPoint area = View.MapImageToControl(MapPixel);
  const TPoint at{RoundToPixel(static_cast<double>(area.X) - View.Offset.X),
                  RoundToPixel(static_cast<double>(area.Y) - View.Offset.Y)};
  if (!Map.OnDrawLandmark) {
    DrawBuiltIn(View, Stamps, area, at, L, ColorFg, ColorBg, Transparent, Caption);
    return;
  }
  // The handler gets a copy: it may change the landmark list under the reference.
  const TLandMark copy = L;
  bool handled = false;
  Map.OnDrawLandmark(&Map, handled, View.Canvas, at, copy);
  if (!handled) DrawBuiltIn(View, Stamps, area, at, copy, ColorFg, ColorBg, Transparent, Caption);
}

// How far ahead the loops over the landmark list ask for records: the records are
// large and only a few of their bytes are read.
constexpr std::size_t kPrefetchAhead = 12;

}  // namespace

void TGeoMap::DrawLandmarkPass(const TMapView& View) {
  if (View.Canvas == nullptr) return;
  View.Canvas->GetPen()->SetColor(LandmarkPassPen);

  // Above the display limit each landmark is drawn with probability limit / (visible
  // landmarks in view), so that about the limit are drawn.
  double p = 1.0;
  int64_t visibleClass = FState->LandMarks.Count;
  if (FState->LandMarks.Count > FState->Style.RandSampleLimit) {
    const TPoint corners[4] = {{0, 0}, {0, View.Height}, {View.Width, View.Height}, {View.Width, 0}};
    TCoords view{};
    bool known = true;
    for (int k = 0; k < 4; ++k) {
      const TPoint m = View.ControlToMapImage(corners[k]);
      bool validLat = false, validLong = false;
      view[static_cast<std::size_t>(k)] = TLatLong{CalcLatitude(m, validLat), CalcLongitude(m, validLong)};
      known = known && validLat && validLong;
    }
    // Without the view's corners every landmark of a visible class counts.
    int64_t inView = 0;
    visibleClass = 0;
    for (int32_t i = 0; i < FState->LandMarks.Count; ++i) {
      const TLandMark& lm = FState->LandMarks.List[static_cast<std::size_t>(i)];
      __builtin_prefetch(&lm + kPrefetchAhead);
      if (!FState->LandMarks.ClassVisible[lm.LMClass]) continue;
      ++visibleClass;
      if (!known || PositionInMap(lm.Latitude, lm.Longitude, view)) ++inView;
    }
    if (FState->Style.RandSampleLimit < inView)
      p = static_cast<double>(FState->Style.RandSampleLimit) / static_cast<double>(inView);
  }

  // Without a handler nothing else draws from the generator during the pass, so the
  // draws of the landmarks of a visible class, one each, are taken in series.
  const bool series = !OnDrawLandmark;
  bool draws[256];
  std::size_t drawn = 0, taken = 0;
  TLandMarkStamps stamps;
  // The count is read again on every step: a handler may shorten the list.
  for (int32_t i = 1; i <= FState->LandMarks.Count; ++i) {
    const TLandMark& lm = FState->LandMarks.List[static_cast<std::size_t>(i - 1)];
    __builtin_prefetch(&lm + kPrefetchAhead);
    if (!FState->LandMarks.ClassVisible[lm.LMClass]) continue;
    if (series) {
      if (drawn == taken) {
        taken = static_cast<std::size_t>(std::clamp<int64_t>(visibleClass, 1, std::size(draws)));
        visibleClass -= static_cast<int64_t>(taken);
        BRandomSeries(p, draws, taken);
        drawn = 0;
      }
      if (!draws[drawn++]) continue;
    } else if (!BRandom(p)) {
      continue;
    }
    TPoint m;
    if (!CalcPixelCoords(lm.Latitude, lm.Longitude, m.X, m.Y)) continue;
    DrawLandmark(*this, View, &stamps, m, lm, lm.ColorFg, lm.ColorBg, lm.Transparent, true);
  }
}

void TGeoMap::DrawHighlightLandmark(const TMapView& View) {
  if (View.Canvas == nullptr || FState->LandMarks.HighLM < 1 || FState->LandMarks.HighLM > FState->LandMarks.Count)
    return;
  const TLandMark& lm = FState->LandMarks.List[static_cast<std::size_t>(FState->LandMarks.HighLM - 1)];
  TPoint m;
  if (!FState->LandMarks.ClassVisible[lm.LMClass] || !CalcPixelCoords(lm.Latitude, lm.Longitude, m.X, m.Y)) return;
  DrawLandmark(*this, View, nullptr, m, lm, FState->LandMarks.HighLMColorFg, FState->LandMarks.HighLMColorBg,
               FState->LandMarks.HighLMTransparent, false);
}

}  // namespace vrk
