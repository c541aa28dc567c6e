// TGeoMap: the mouse trace. Points are recorded in map-image pixels while the left
// button is held, each new segment drawn on the window at once; the whole trace is
// drawn again on every paint.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

namespace {

TPoint PixelOf(const TMTracePoint& P) {
  return TPoint{RoundToPixel(P.X), RoundToPixel(P.Y)};
}

}  // namespace

void G::TTrace::Move(TShiftState Shift, int32_t& X, int32_t& Y) {
  if (Map.FZoomBoxActive || (Shift & ssLeft) == 0) return;
  X = Limit(X, 0, Map.GetWidth());
  Y = Limit(Y, 0, Map.GetHeight());
  if (Map.FMTraceCount >= TGeoMap::MaxMouseTracePoints) return;
  const TPoint p = Map.ControlToMapImage(TPoint{X, Y});
  const int16_t flags = Map.FTraceInvert ? mtfInverted : 0;
  Map.FMouseTrace[static_cast<std::size_t>(Map.FMTraceCount)] =
      TMTracePoint{1.0 * p.X, 1.0 * p.Y, flags, Map.FTraceColor};
  ++Map.FMTraceCount;
  if (Map.FMTraceCount < 2) return;
  const TMTracePoint& prev = Map.FMouseTrace[static_cast<std::size_t>(Map.FMTraceCount - 2)];
  if ((prev.Flags & mtfStrokeEnd) != 0) return;
  TCanvas& canvas = *Map.GetCanvas();
  canvas.GetPen()->SetColor(Map.FTraceColor);
  canvas.GetPen()->SetMode(Map.FTraceInvert ? pmXor : pmCopy);
  const TPoint a = Map.MapImageToControl(PixelOf(prev));
  const TPoint b = Map.MapImageToControl(p);
  canvas.MoveTo(a.X, a.Y);
  canvas.LineTo(b.X, b.Y);
  canvas.GetPen()->SetMode(pmCopy);
}

void G::TTrace::Release() {
  if (Map.FMTraceCount > 0) Map.FMouseTrace[static_cast<std::size_t>(Map.FMTraceCount - 1)].Flags |= mtfStrokeEnd;
}

void G::TTrace::Reset() {
  Map.FMTraceCount = 0;
}

void TGeoMap::ClearMouseTrace() {
  G::TTrace(*this).Reset();
  Paint();
}

void TGeoMap::DrawMouseTrace(int32_t, int32_t, TBitmap& Bitmap) {
  DrawMouseTraceLayer(ControlView(Bitmap.GetCanvas()));
}

void TGeoMap::DrawMouseTraceLayer(const TMapView& View) {
  if (FMTraceCount <= 0 || View.Canvas == nullptr) return;
  TCanvas& canvas = *View.Canvas;
  TPen& pen = *canvas.GetPen();
  const TColor color = pen.GetColor();
  const int32_t width = pen.GetWidth();
  const TPenStyle style = pen.GetStyle();
  const TBrushStyle brushStyle = canvas.GetBrush()->GetStyle();
  for (int32_t i = 1; i < FMTraceCount; ++i) {
    const TMTracePoint& from = FMouseTrace[static_cast<std::size_t>(i - 1)];
    if ((from.Flags & mtfStrokeEnd) != 0) continue;
    const TMTracePoint& to = FMouseTrace[static_cast<std::size_t>(i)];
    pen.SetColor(to.Color);
    pen.SetMode((to.Flags & mtfInverted) != 0 ? pmXor : pmCopy);
    const TPoint a = View.MapImageToCanvas(PixelOf(from));
    const TPoint b = View.MapImageToCanvas(PixelOf(to));
    canvas.MoveTo(a.X, a.Y);
    canvas.LineTo(b.X, b.Y);
    pen.SetMode(pmCopy);
  }
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetStyle(style);
  canvas.GetBrush()->SetStyle(brushStyle);
}

TMTracePoint TGeoMap::GetMTracePoint(int32_t Index) const {
  if (Index < 1 || Index > FMTraceCount) return TMTracePoint{0.0, 0.0, -1, 0};
  TMTracePoint p = FMouseTrace[static_cast<std::size_t>(Index - 1)];
  const TPoint pixel = PixelOf(p);
  bool valid = false;
  const double lat = FCalibration.CalcLatitude(pixel, valid);
  const double lon = FCalibration.CalcLongitude(pixel, valid);
  if (valid) {
    p.X = lon;
    p.Y = lat;
  } else {
    p.Flags = -1;
  }
  return p;
}

}  // namespace vrk
