// TGeoMap: painting. The picture of the control is built off screen, layer by layer,
// and then copied to the window surface in one piece.
#include <cmath>
#include <cstdint>
#include <exception>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "support/drawframe.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// The grey face colour of the frame's double bevels.
constexpr TColor FrameFaceColor = 0xC0C0C0;
// The pen the landmark pass starts with.
constexpr TColor LandmarkPenColor = 0x00FF00;

// Brush and pen in the background colour, and the area filled with them unless
// something covering all of it is drawn next.
void FillBackground(TCanvas& Canvas, TColor Color, int32_t Width, int32_t Height, bool Covered = false) {
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetBrush()->SetColor(Color);
  Canvas.GetPen()->SetColor(Color);
  if (!Covered) Canvas.Rectangle(0, 0, Width, Height);
}

// Right or bottom edge of the direct map layer's source: rnd(Extent / M + Start),
// at least one pixel past Start, saturated to 32 bits.
int32_t SourceEnd(int32_t Start, int32_t Extent, double Magnification) {
  const int32_t end = RoundToPixel(Extent / Magnification + Start);
  return end > Start ? end : (Start < INT32_MAX ? Start + 1 : Start);
}

}  // namespace

void TGeoMap::Paint() {
  TState::TPainting& painting = FState->Painting;
  if (painting.SuppressPaint) return;
  if (painting.BatchDepth > 0) {
    painting.Pending = true;
    return;
  }
  if (painting.Building) {
    painting.Stale = true;
    return;
  }
  ConstructInternalMapImg();
  const TRect area = Rect(0, 0, GetWidth(), GetHeight());
  GetCanvas()->CopyRect(area, *painting.Picture.GetCanvas(), area);
  DrawGestureShapes();
}

TGeoMap::TPaintBatch::TPaintBatch(TGeoMap& Map) : FMap(Map), FUncaught(std::uncaught_exceptions()) {
  ++FMap.FState->Painting.BatchDepth;
}

TGeoMap::TPaintBatch::~TPaintBatch() noexcept(false) {
  TState::TPainting& painting = FMap.FState->Painting;
  if (--painting.BatchDepth > 0 || !painting.Pending) return;
  painting.Pending = false;
  // Ending by an exception, the batch still shows what changed; an error of that
  // paint must not replace the exception on its way.
  if (std::uncaught_exceptions() > FUncaught) {
    try {
      FMap.Paint();
    } catch (...) {
    }
    return;
  }
  FMap.Paint();
}

void TGeoMap::ConstructInternalMapImg() {
  // A hook that paints while the picture is being built would draw over it halfway
  // (or recurse without end); its request is remembered and served once at the end.
  if (FState->Painting.Building) {
    FState->Painting.Stale = true;
    return;
  }
  FState->Painting.Building = true;
  struct Finish {
    bool& Building;
    ~Finish() { Building = false; }
  } finish{FState->Painting.Building};
  FState->Painting.Stale = false;
  BuildPicture();
  if (FState->Painting.Stale) {
    FState->Painting.Stale = false;
    BuildPicture();
  }
}

void TGeoMap::BuildPicture() {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  // The off-screen picture only grows, so that panning and repainting at a constant
  // control size never reallocate it.
  if (FState->Painting.Picture.GetHeight() < height) FState->Painting.Picture.SetHeight(height);
  if (FState->Painting.Picture.GetWidth() < width) FState->Painting.Picture.SetWidth(width);

  TCanvas& canvas = *FState->Painting.Picture.GetCanvas();
  canvas.GetPen()->SetStyle(psSolid);
  canvas.GetPen()->SetMode(pmCopy);

  const TMapView view = ControlView(&canvas);
  if ((GetComponentState() & csDesigning) != 0 || FState->Image.Name.empty()) {
    DrawEmptyState(view);
  } else if (GetVisible()) {
    UpdateScaledMapCache(view);
    DrawDataLayers(view);
  }

  DrawMouseTrace(0, 0, FState->Painting.Picture);
  const TState::TStyle& style = FState->Style;
  DrawFrame(canvas, style.FrameKind, 0, 0, width - 1, height - 1, style.FrameHilite, FrameFaceColor, style.FrameShadow,
            style.FrameDkShadow, 0x000000);
}

void TGeoMap::DrawEmptyState(const TMapView& View) {
  TCanvas& canvas = *View.Canvas;
  FillBackground(canvas, FState->Style.BackgroundColor, View.Width - View.Offset.X, View.Height - View.Offset.Y);
  // The default font each time: a caption font left rotated by the landmark pass
  // must not tilt the message.
  canvas.SetFont(TFont());
  canvas.GetFont()->SetColor(FState->Style.FrameColor);
  if (!FState->Style.EmptyMessage.empty())
    canvas.TextOut(10 - View.Offset.X, 10 - View.Offset.Y, FState->Style.EmptyMessage);
}

void TGeoMap::DrawDataLayers(const TMapView& View) {
  TCanvas& canvas = *View.Canvas;
  // Painting takes the control's view again after each hook, which may have moved
  // it; an output's view is its own and stays.
  const auto current = [&] { return View.Output ? View : ControlView(View.Canvas); };
  FillBackground(canvas, FState->Style.BackgroundColor, View.Width - View.Offset.X, View.Height - View.Offset.Y,
                 CacheCoversView(View));
  DrawMapLayer(View);
  if (OnBeforeRenderData) OnBeforeRenderData(this, &canvas);
  if (FState->Style.GraticuleMode != sgNone) DrawGraticuleLayer(current());
  DrawTrackLayer(current());
  canvas.GetPen()->SetColor(LandmarkPenColor);
  DrawLandmarkPass(current());
  if (OnDataRendered) OnDataRendered(this, &canvas);
  DrawHighlightLandmark(current());
  DrawGridLabelLayer(current());
  DrawScaleBarLayer(current());
}

void TGeoMap::DrawMapLayer(const TMapView& View) {
  if (FState->Image.Bitmap.GetEmpty() || View.Canvas == nullptr) return;
  TCanvas& canvas = *View.Canvas;
  const int32_t x = -View.Offset.X, y = -View.Offset.Y;
  // Where the source lies outside the map, the stretch leaves the destination alone:
  // the background shows there.
  if (CacheServesView(View)) {
    const int32_t x0 = RoundToPixel(View.TopLeft.X * View.Magnification);
    const int32_t y0 = RoundToPixel(View.TopLeft.Y * View.Magnification);
    SetStretchBltMode(canvas, COLORONCOLOR);
    StretchBlt(canvas, x, y, View.Width, View.Height, *FState->Cache.ScaledMap.GetCanvas(), x0, y0, View.Width,
               View.Height);
    return;
  }
  TRect source = Rect(View.TopLeft.X, View.TopLeft.Y, SourceEnd(View.TopLeft.X, View.Width, View.Magnification),
                      SourceEnd(View.TopLeft.Y, View.Height, View.Magnification));
  TRect dest = Rect(x, y, x + View.Width, y + View.Height);
  if (View.Output) {
    // Output keeps the scale exact: whole map pixels covering the area, stretched to
    // their own size and cut at the canvas's edge.
    source.Right = RoundToPixel(std::ceil(View.Width / View.Magnification) + View.TopLeft.X);
    source.Bottom = RoundToPixel(std::ceil(View.Height / View.Magnification) + View.TopLeft.Y);
    dest.Right = RoundToPixel(x + (static_cast<double>(source.Right) - source.Left) * View.Magnification);
    dest.Bottom = RoundToPixel(y + (static_cast<double>(source.Bottom) - source.Top) * View.Magnification);
  }
  // The control's view of a large map comes from a halving of it; output stays exact.
  TBitmap& map = View.Output ? FState->Image.Bitmap : MapSourceFor(View.Magnification, source);
  SetStretchBltMode(canvas, FState->Style.AntiAliasing ? HALFTONE : COLORONCOLOR);
  canvas.CopyRect(dest, *map.GetCanvas(), source);
}

}  // namespace vrk
