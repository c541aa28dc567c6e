// TGeoMap: the landmark layers of the picture. The pass draws every landmark of a
// visible class, thinned at random when more than RandSampleLimit lie in the view,
// and with DeclutterCaptions leaves out the captions that would overlap one drawn
// before; the highlight step draws the highlight landmark again on top.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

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

// The boxes of the captions placed so far in one pass, each as the four corners of
// the text turned about its origin, found through a grid of cells over the drawn
// area (a box beyond the area counts in the edge cells).
class TCaptionPlacer {
 public:
  struct TBox {
    std::array<double, 4> X, Y;
    double Left, Top, Right, Bottom;
  };

  TCaptionPlacer(int32_t Width, int32_t Height)
      : FColumns(std::max(1, Width / CellSize + 1)), FRows(std::max(1, Height / CellSize + 1)),
        FCells(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows)) {}

  // The box of a text of Extent at Origin, turned Direction degrees counter-clockwise.
  static TBox BoxOf(const TPoint& Origin, const TSize& Extent, int32_t Direction) {
    const double a = (Direction % 360) * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Along the text (c, -s), down across it (s, c): y grows downwards.
    const double u[4] = {0.0, 1.0 * Extent.cx, 1.0 * Extent.cx, 0.0};
    const double v[4] = {0.0, 0.0, 1.0 * Extent.cy, 1.0 * Extent.cy};
    TBox b{};
    for (std::size_t k = 0; k < 4; ++k) {
      b.X[k] = Origin.X + u[k] * c + v[k] * s;
      b.Y[k] = Origin.Y - u[k] * s + v[k] * c;
    }
    b.Left = *std::min_element(b.X.begin(), b.X.end());
    b.Right = *std::max_element(b.X.begin(), b.X.end());
    b.Top = *std::min_element(b.Y.begin(), b.Y.end());
    b.Bottom = *std::max_element(b.Y.begin(), b.Y.end());
    return b;
  }

  // Places Box unless it overlaps a placed one; whether it was placed.
  bool Place(const TBox& Box) {
    const int32_t c0 = Cell(Box.Left, FColumns), c1 = Cell(Box.Right, FColumns);
    const int32_t r0 = Cell(Box.Top, FRows), r1 = Cell(Box.Bottom, FRows);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        for (const uint32_t i : FCells[Index(c, r)])
          if (Overlap(FBoxes[i], Box)) return false;
    const auto n = static_cast<uint32_t>(FBoxes.size());
    FBoxes.push_back(Box);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) FCells[Index(c, r)].push_back(n);
    return true;
  }

 private:
  static constexpr int32_t CellSize = 64;

  static int32_t Cell(double V, int32_t Count) {
    const double c = std::floor(V / CellSize);
    return c < 0.0 ? 0 : c >= Count - 1 ? Count - 1 : static_cast<int32_t>(c);
  }
  std::size_t Index(int32_t C, int32_t R) const {
    return static_cast<std::size_t>(R) * static_cast<std::size_t>(FColumns) + static_cast<std::size_t>(C);
  }

  // Whether the boxes share an area (touching edges do not count): no edge of either
  // separates them.
  static bool Overlap(const TBox& A, const TBox& B) {
    if (A.Right <= B.Left || B.Right <= A.Left || A.Bottom <= B.Top || B.Bottom <= A.Top) return false;
    return !Separates(A, B) && !Separates(B, A);
  }
  static bool Separates(const TBox& A, const TBox& B) {
    constexpr double Touch = 1e-9;
    for (std::size_t e = 0; e < 2; ++e) {
      // The normal of edge e of A; A's extent on it, and B's.
      const double nx = A.Y[e + 1] - A.Y[e], ny = A.X[e] - A.X[e + 1];
      double aMin = 0.0, aMax = 0.0, bMin = 0.0, bMax = 0.0;
      for (std::size_t k = 0; k < 4; ++k) {
        const double pa = A.X[k] * nx + A.Y[k] * ny, pb = B.X[k] * nx + B.Y[k] * ny;
        aMin = k == 0 ? pa : std::min(aMin, pa);
        aMax = k == 0 ? pa : std::max(aMax, pa);
        bMin = k == 0 ? pb : std::min(bMin, pb);
        bMax = k == 0 ? pb : std::max(bMax, pb);
      }
      const double scale = Touch * (std::fabs(nx) + std::fabs(ny)) * (1.0 + std::fabs(aMin) + std::fabs(aMax));
      if (aMax <= bMin + scale || bMax <= aMin + scale) return true;
    }
    return false;
  }

  int32_t FColumns, FRows;
  std::vector<std::vector<uint32_t>> FCells;
  std::vector<TBox> FBoxes;
};

// The symbol of L, in the given colours, and with Caption its caption, at canvas
// pixel At, when the drawn-area pixel Area lies strictly inside the view; through
// Stamps when given. With Placer, a caption whose box overlaps a placed one is left
// out, and with SkipSymbol its symbol too.
void DrawBuiltIn(const TMapView& View, TLandMarkStamps* Stamps, TCaptionPlacer* Placer, bool SkipSymbol,
                 const TPoint& Area, const TPoint& At, const TLandMark& L, TColor ColorFg, TColor ColorBg,
                 bool Transparent, bool Caption) {
  if (Area.X <= 0 || Area.X >= View.Width || Area.Y <= 0 || Area.Y >= View.Height) return;
  TCanvas& canvas = *View.Canvas;
  Caption = Caption && !L.Caption.Text.empty();
  TPoint origin;
  if (Caption && Placer != nullptr) {
    // Boxes are placed in drawn-area pixels, so that every tile of an output decides alike.
    SetLandMarkCaptionStyle(canvas, L.Caption);
    const std::string text = L.Caption.Text.str();
    const TSize extent = canvas.TextExtent(text);
    if (!LandMarkCaptionOrigin(Area.X, Area.Y, L.Caption, extent, origin)) {
      Caption = false;
    } else if (!Placer->Place(TCaptionPlacer::BoxOf(origin, extent, L.Caption.Direction))) {
      if (SkipSymbol) return;
      Caption = false;
    }
    origin = {RoundToPixel(static_cast<double>(origin.X) - View.Offset.X),
              RoundToPixel(static_cast<double>(origin.Y) - View.Offset.Y)};
  }
  if (Stamps != nullptr)
    Stamps->Draw(canvas, At.X, At.Y, L.Element, ColorFg, ColorBg, L.Size, L.Direction, L.Length, Transparent);
  else
    DrawLandMarkSymbolOnCanvas(canvas, At.X, At.Y, L.Element, ColorFg, ColorBg, L.Size, L.Direction, L.Length,
                               Transparent);
  if (!Caption) return;
  if (Placer == nullptr) {
    DrawLandMarkCaption(canvas, At.X, At.Y, L.Caption);
    return;
  }
  SetLandMarkCaptionStyle(canvas, L.Caption);
  canvas.TextOut(origin.X, origin.Y, L.Caption.Text.str());
}

// Draws the landmark L whose map-image pixel is MapPixel: OnDrawLandmark is asked
// with the canvas pixel, and unless it takes the landmark the built-in drawing follows.
void DrawLandmark(TGeoMap& Map, const TMapView& View, TLandMarkStamps* Stamps, TCaptionPlacer* Placer,
                  bool SkipSymbol, const TPoint& MapPixel, const TLandMark& L, TColor ColorFg, TColor ColorBg,
                  bool Transparent, bool Caption) {
  const TPoint area = View.MapImageToControl(MapPixel);
  const TPoint at{RoundToPixel(static_cast<double>(area.X) - View.Offset.X),
                  RoundToPixel(static_cast<double>(area.Y) - View.Offset.Y)};
  if (!Map.OnDrawLandmark) {
    DrawBuiltIn(View, Stamps, Placer, SkipSymbol, area, at, L, ColorFg, ColorBg, Transparent, Caption);
    return;
  }
  // The handler gets a copy: it may change the landmark list under the reference.
  const TLandMark copy = L;
  bool handled = false;
  Map.OnDrawLandmark(&Map, handled, View.Canvas, at, copy);
  if (!handled) DrawBuiltIn(View, Stamps, Placer, SkipSymbol, area, at, copy, ColorFg, ColorBg, Transparent, Caption);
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
  std::optional<TCaptionPlacer> placer;
  if (FState->Style.DeclutterCaptions) placer.emplace(View.Width, View.Height);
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
    DrawLandmark(*this, View, &stamps, placer ? &*placer : nullptr, FState->Style.DeclutterSymbols, m, lm, lm.ColorFg,
                 lm.ColorBg, lm.Transparent, true);
  }
}

void TGeoMap::DrawHighlightLandmark(const TMapView& View) {
  if (View.Canvas == nullptr || FState->LandMarks.HighLM < 1 || FState->LandMarks.HighLM > FState->LandMarks.Count)
    return;
  const TLandMark& lm = FState->LandMarks.List[static_cast<std::size_t>(FState->LandMarks.HighLM - 1)];
  TPoint m;
  if (!FState->LandMarks.ClassVisible[lm.LMClass] || !CalcPixelCoords(lm.Latitude, lm.Longitude, m.X, m.Y)) return;
  DrawLandmark(*this, View, nullptr, nullptr, false, m, lm, FState->LandMarks.HighLMColorFg, FState->LandMarks.HighLMColorBg,
               FState->LandMarks.HighLMTransparent, false);
}

bool TGeoMap::GetDeclutterCaptions() const { return FState->Style.DeclutterCaptions; }

void TGeoMap::SetDeclutterCaptions(bool Value) {
  FState->Style.DeclutterCaptions = Value;
  Paint();
}

bool TGeoMap::GetDeclutterSymbols() const { return FState->Style.DeclutterSymbols; }

void TGeoMap::SetDeclutterSymbols(bool Value) {
  FState->Style.DeclutterSymbols = Value;
  Paint();
}

}  // namespace vrk
