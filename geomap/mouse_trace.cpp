// TGeoMap: the mouse trace. Points are recorded in map-image pixels while the left
// button is held, each new segment drawn on the window at once; the whole trace is
// drawn again on every paint.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

namespace {

TPoint PixelOf(const TMTracePoint& P) {
  // Stored coordinates are doubles and are rounded back to whole pixels for drawing and
  // calibration.
  return TPoint{RoundToPixel(P.X), RoundToPixel(P.Y)};
}

}  // namespace

void G::TTrace::Move(TShiftState Shift, int32_t& X, int32_t& Y) {
  // The trace ignores moves while a zoom box is active or the left button is up. Coordinates are
  // clamped to the control and written back before conversion.
  if (Map.FState->Gestures.ZoomBoxActive || (Shift & ssLeft) == 0) return;
  X = Limit(X, 0, Map.GetWidth());
  Y = Limit(Y, 0, Map.GetHeight());
  // Once the trace is full, further points are dropped silently.
  if (Map.FState->Trace.Count >= TGeoMap::MaxMouseTracePoints) return;
  const TPoint p = Map.ControlToMapImage(TPoint{X, Y});
  // The invert choice is stored with each point, so a repaint draws the segment in the mode it had
  // when recorded.
  const int16_t flags = Map.FState->Trace.Invert ? mtfInverted : 0;
  Map.FState->Trace.Points[static_cast<std::size_t>(Map.FState->Trace.Count)] =
      TMTracePoint{1.0 * p.X, 1.0 * p.Y, flags, Map.FState->Trace.Color};
  ++Map.FState->Trace.Count;
  // A first point has no segment to draw. A segment is also skipped after a stroke-end point, so
  // separate strokes are never joined.
  if (Map.FState->Trace.Count < 2) return;
  const TMTracePoint& prev = Map.FState->Trace.Points[static_cast<std::size_t>(Map.FState->Trace.Count - 2)];
  if ((prev.Flags & mtfStrokeEnd) != 0) return;
  TCanvas& canvas = *Map.GetCanvas();
  canvas.GetPen()->SetColor(Map.FState->Trace.Color);
  canvas.GetPen()->SetMode(Map.FState->Trace.Invert ? pmXor : pmCopy);
  const TPoint a = Map.MapImageToControl(PixelOf(prev));
  const TPoint b = Map.MapImageToControl(p);
  canvas.MoveTo(a.X, a.Y);
  canvas.LineTo(b.X, b.Y);
  canvas.GetPen()->SetMode(pmCopy);
}

void G::TTrace::Release() {
  // Marking the last point as a stroke end makes the next press start a new stroke.
  if (Map.FState->Trace.Count > 0)
    Map.FState->Trace.Points[static_cast<std::size_t>(Map.FState->Trace.Count - 1)].Flags |= mtfStrokeEnd;
}

void G::TTrace::Reset() { Map.FState->Trace.Count = 0; }

void TGeoMap::ClearMouseTrace() {
  G::TTrace(*this).Reset();
  Paint();
}

bool TGeoMap::AddTracePoint(const TPoint& MapPixel, bool EndStroke) {
  TState::TTrace& trace = FState->Trace;
  // This returns false when the trace is full. The point is stored in map-image pixels as given,
  // and a full Paint follows rather than drawing one segment.
  if (trace.Count >= MaxMouseTracePoints) return false;
  const int16_t flags = static_cast<int16_t>((trace.Invert ? mtfInverted : 0) | (EndStroke ? mtfStrokeEnd : 0));
  trace.Points[static_cast<std::size_t>(trace.Count)] =
      TMTracePoint{1.0 * MapPixel.X, 1.0 * MapPixel.Y, flags, trace.Color};
  ++trace.Count;
  Paint();
  return true;
}

void TGeoMap::DrawMouseTrace(int32_t, int32_t, TBitmap& Bitmap) {
  DrawMouseTraceLayer(ControlView(Bitmap.GetCanvas()));
}

void TGeoMap::DrawMouseTraceLayer(const TMapView& View) {
  if (FState->Trace.Count <= 0 || View.Canvas == nullptr) return;
  TCanvas& canvas = *View.Canvas;
  TPen& pen = *canvas.GetPen();
  const TColor color = pen.GetColor();
  const int32_t width = pen.GetWidth();
  const TPenStyle style = pen.GetStyle();
  const TBrushStyle brushStyle = canvas.GetBrush()->GetStyle();
  // The segment from point i - 1 to point i takes point i's color and mode, and the pen goes back
  // to copy mode after each one. The pen and brush settings saved above are restored afterwards,
  // so the canvas is left as found.
  for (int32_t i = 1; i < FState->Trace.Count; ++i) {
    const TMTracePoint& from = FState->Trace.Points[static_cast<std::size_t>(i - 1)];
    if ((from.Flags & mtfStrokeEnd) != 0) continue;
    const TMTracePoint& to = FState->Trace.Points[static_cast<std::size_t>(i)];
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
  // Index is 1-based, from 1 to Count. Out of range, the result is a point with flags -1.
  if (Index < 1 || Index > FState->Trace.Count) return TMTracePoint{0.0, 0.0, -1, 0};
  TMTracePoint p = FState->Trace.Points[static_cast<std::size_t>(Index - 1)];
  const TPoint pixel = PixelOf(p);
  bool valid = false;
  const double lat = FState->Calibration.CalcLatitude(pixel, valid);
  const double lon = FState->Calibration.CalcLongitude(pixel, valid);
  // On success X becomes the longitude and Y the latitude. Otherwise the pixel coordinates stay
  // and flags -1 marks the failure.
  if (valid) {
    p.X = lon;
    p.Y = lat;
  } else {
    p.Flags = -1;
  }
  return p;
}

}  // namespace vrk
