// TGeoMap: painting. The picture of the control is built off screen, layer by layer,
// and then copied to the window surface in one piece.
#include <cmath>
#include <cstdint>

#include "geomap/geomapcontrol.h"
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
  if (FSuppressPaint) return;
  if (FBuildingPicture) {
    FPictureStale = true;
    return;
  }
  ConstructInternalMapImg();
  const TRect area = Rect(0, 0, GetWidth(), GetHeight());
  GetCanvas()->CopyRect(area, *FInternalMapImg.GetCanvas(), area);
  DrawGestureShapes();
}

void TGeoMap::ConstructInternalMapImg() {
  // A hook that paints while the picture is being built would draw over it halfway
  // (or recurse without end); its request is remembered and served once at the end.
  if (FBuildingPicture) {
    FPictureStale = true;
    return;
  }
  FBuildingPicture = true;
  struct Finish {
    bool& Building;
    ~Finish() { Building = false; }
  } finish{FBuildingPicture};
  FPictureStale = false;
  BuildPicture();
  if (FPictureStale) {
    FPictureStale = false;
    BuildPicture();
  }
}

void TGeoMap::BuildPicture() {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  // The off-screen picture only grows, so that panning and repainting at a constant
  // control size never reallocate it.
  if (FInternalMapImg.GetHeight() < height) FInternalMapImg.SetHeight(height);
  if (FInternalMapImg.GetWidth() < width) FInternalMapImg.SetWidth(width);

  TCanvas& canvas = *FInternalMapImg.GetCanvas();
  canvas.GetPen()->SetStyle(psSolid);
  canvas.GetPen()->SetMode(pmCopy);

  if ((GetComponentState() & csDesigning) != 0 || FMapImgName.empty()) {
    FillBackground(canvas, FBackgroundColor, width, height);
    // The default font each time: a caption font left rotated by the landmark pass
    // must not tilt the message.
    canvas.SetFont(TFont());
    canvas.GetFont()->SetColor(FFrameColor);
    if (!FEmptyMessage.empty()) canvas.TextOut(10, 10, FEmptyMessage);
  } else if (GetVisible()) {
    UpdateScaledMapCache();
    const TMapView view = ControlView(&canvas);
    FillBackground(canvas, FBackgroundColor, width, height, CacheCoversView(view));
    DrawMapLayer(view);
    if (OnBeforeRenderData) OnBeforeRenderData(this, &canvas);
    if (FGraticuleMode != sgNone) DrawGraticuleLayer(ControlView(&canvas));
    canvas.GetPen()->SetColor(LandmarkPenColor);
    DrawLandmarkPass(ControlView(&canvas));
    if (OnDataRendered) OnDataRendered(this, &canvas);
    DrawHighlightLandmark(ControlView(&canvas));
  }

  DrawMouseTrace(0, 0, FInternalMapImg);
  DrawFrame(canvas, FFrameKind, 0, 0, width - 1, height - 1, FFrameHilite, FrameFaceColor, FFrameShadow,
            FFrameDkShadow, 0x000000);
}

void TGeoMap::DrawMapLayer(const TMapView& View) {
  if (FMapImage.GetEmpty() || View.Canvas == nullptr) return;
  TCanvas& canvas = *View.Canvas;
  const int32_t x = -View.Offset.X, y = -View.Offset.Y;
  // Where the source lies outside the map, the stretch leaves the destination alone:
  // the background shows there.
  if (CacheServesView(View)) {
    const int32_t x0 = RoundToPixel(View.TopLeft.X * View.Magnification);
    const int32_t y0 = RoundToPixel(View.TopLeft.Y * View.Magnification);
    SetStretchBltMode(canvas, COLORONCOLOR);
    StretchBlt(canvas, x, y, View.Width, View.Height, *FScaledMap.GetCanvas(), x0, y0, View.Width, View.Height);
    return;
  }
  const TRect source = Rect(View.TopLeft.X, View.TopLeft.Y, SourceEnd(View.TopLeft.X, View.Width, View.Magnification),
                            SourceEnd(View.TopLeft.Y, View.Height, View.Magnification));
  SetStretchBltMode(canvas, FAntiAliasing ? HALFTONE : COLORONCOLOR);
  canvas.CopyRect(Rect(x, y, x + View.Width, y + View.Height), *FMapImage.GetCanvas(), source);
}

}  // namespace vrk
