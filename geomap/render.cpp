// TGeoMap: painting. The picture of the control is built off screen and then copied
// to the window surface in one piece.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "support/drawframe.h"

namespace vrk {

namespace {

// The grey face colour of the frame's double bevels.
constexpr TColor FrameFaceColor = 0xC0C0C0;

void FillBackground(TCanvas& Canvas, TColor Color, int32_t Width, int32_t Height) {
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetBrush()->SetColor(Color);
  Canvas.GetPen()->SetColor(Color);
  Canvas.Rectangle(0, 0, Width, Height);
}

}  // namespace

void TGeoMap::Paint() {
  if (FSuppressPaint) return;
  ConstructInternalMapImg();
  const TRect area = Rect(0, 0, GetWidth(), GetHeight());
  GetCanvas()->CopyRect(area, *FInternalMapImg.GetCanvas(), area);
}

void TGeoMap::ConstructInternalMapImg() {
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
    canvas.GetFont()->SetColor(FFrameColor);
    if (!FEmptyMessage.empty()) canvas.TextOut(10, 10, FEmptyMessage);
  } else if (GetVisible()) {
    FillBackground(canvas, FBackgroundColor, width, height);
  }

  DrawFrame(canvas, FFrameKind, 0, 0, width - 1, height - 1, FFrameHilite, FrameFaceColor, FFrameShadow,
            FFrameDkShadow, 0x000000);
}

// Layers whose drawing comes with their own concern; empty until then.
void TGeoMap::DrawGraticuleLayer(const TMapView&) {}
void TGeoMap::DrawCalibPointMarker(const TMapView&, int32_t, int32_t) {}
void TGeoMap::DrawMouseTrace(int32_t, int32_t, TBitmap&) {}
void TGeoMap::DrawMouseTraceLayer(const TMapView&) {}
void TGeoMap::DrawGestureShapes() {}

}  // namespace vrk
