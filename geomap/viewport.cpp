// TGeoMap: the view. Conversions between control and map-image pixels,
// confinement, centring, fitting, the zoom history and resampling the map image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

bool PositiveFinite(double V) { return V > 0.0 && std::isfinite(V); }

// Half the extent of the control in map-image pixels, rounded: rnd(Size / M / 2).
int64_t HalfExtent(int32_t Size, double Magnification) { return RoundToPixel(Size / Magnification / 2.0); }

// Side of a resampled picture, saturated to 64 bits for the too-large message.
int64_t ResampledSide(int32_t Side, double Factor) {
  const double v = std::nearbyint(Side * Factor);
  return v < 9.2e18 ? static_cast<int64_t>(v) : std::numeric_limits<int64_t>::max();
}

}  // namespace

TMapView TGeoMap::ControlView(TCanvas* Canvas) const {
  TMapView v;
  v.Canvas = Canvas;
  v.Width = GetWidth();
  v.Height = GetHeight();
  v.Magnification = FState->View.Magnification;
  v.TopLeft = FState->View.TopLeft;
  return v;
}

TMapView TGeoMap::CurrentView() const {
  const TMapView* output = FState->Painting.OutputView;
  return output != nullptr ? *output : ControlView(nullptr);
}

double TGeoMap::GetMagnification() const { return CurrentView().Magnification; }

TPoint TGeoMap::GetTopLeft() const { return CurrentView().TopLeft; }

// In canvas pixels, which are the control's own except while an output is drawn.
TPoint TGeoMap::ControlToMapImage(const TPoint& P) const { return CurrentView().CanvasToMapImage(P); }

TPoint TGeoMap::MapImageToControl(const TPoint& P) const { return CurrentView().MapImageToCanvas(P); }

void TGeoMap::SetMagnification(double Value) {
  // A view needs a positive, finite scale; anything else leaves the view as it is.
  if (!PositiveFinite(Value)) return;
  FState->View.Magnification = Value;
  Paint();
}

void TGeoMap::SetTopLeft(const TPoint& P) {
  FState->View.TopLeft = P;
  Paint();
}

void TGeoMap::SetView(const TPoint& TopLeft, double Magnification) {
  if (!PositiveFinite(Magnification)) return;
  FState->View.TopLeft = TopLeft;
  FState->View.Magnification = Magnification;
  Paint();
}

bool TGeoMap::ZoomAt(double Factor, const TPoint& ControlPoint) {
  if (!PositiveFinite(Factor)) return false;
  const double m = FState->View.Magnification;
  const double m2 = std::clamp(m * Factor, MinMagnification, MaxMagnification);
  if (m2 == m) return false;
  // The map pixel under ControlPoint, P / m + TopLeft, stays under it.
  const TPoint tl = FState->View.TopLeft;
  SetView(TPoint{RoundToPixel(ControlPoint.X / m + tl.X - ControlPoint.X / m2),
                 RoundToPixel(ControlPoint.Y / m + tl.Y - ControlPoint.Y / m2)},
          m2);
  return true;
}

void TGeoMap::PanMapToFillWindow() {
  const double limX = FState->Image.Width - GetWidth() / FState->View.Magnification;
  if (FState->View.TopLeft.X > limX) FState->View.TopLeft.X = RoundToPixel(limX);
  const double limY = FState->Image.Height - GetHeight() / FState->View.Magnification;
  if (FState->View.TopLeft.Y > limY) FState->View.TopLeft.Y = RoundToPixel(limY);
  if (FState->View.TopLeft.X < 0) FState->View.TopLeft.X = 0;
  if (FState->View.TopLeft.Y < 0) FState->View.TopLeft.Y = 0;
}

void TGeoMap::BringMapPixelToCenter(const TPoint& P) {
  FState->View.TopLeft.X = RoundToPixel(static_cast<double>(P.X) - HalfExtent(GetWidth(), FState->View.Magnification));
  FState->View.TopLeft.Y = RoundToPixel(static_cast<double>(P.Y) - HalfExtent(GetHeight(), FState->View.Magnification));
  PanMapToFillWindow();
  Paint();
}

void TGeoMap::BringLocationToCenter(double Lat, double Long) {
  int32_t x = 0, y = 0;
  if (!FState->Calibration.CalcPixelCoords(Lat, Long, x, y)) return;
  // Kept inside the picture itself, so that the view shows as much of it as it can.
  const auto place = [](int64_t Centre, int64_t Half, int64_t PictureSide) {
    int64_t v = Centre - Half;
    if (v > PictureSide - 2 * Half) v = PictureSide - 2 * Half;
    if (v < 0) v = 0;
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
  };
  FState->View.TopLeft.X =
      place(x, HalfExtent(GetWidth(), FState->View.Magnification), FState->Image.Bitmap.GetWidth());
  FState->View.TopLeft.Y =
      place(y, HalfExtent(GetHeight(), FState->View.Magnification), FState->Image.Bitmap.GetHeight());
  Paint();
}

void TGeoMap::ZoomFitPage() {
  if (FState->Image.Width <= 0 || FState->Image.Height <= 0) return;
  const double m = std::min(static_cast<double>(GetHeight()) / FState->Image.Height,
                            static_cast<double>(GetWidth()) / FState->Image.Width);
  if (!PositiveFinite(m)) return;
  FState->View.Magnification = m;
  SetTopLeft(TPoint{0, 0});
}

void TGeoMap::ResizeMap(double Factor) {
  if (FState->Image.Width <= 0 || FState->Image.Height <= 0 || !PositiveFinite(Factor)) return;
  const int32_t w = FState->Image.Bitmap.GetWidth(), h = FState->Image.Bitmap.GetHeight();
  const int64_t newW = ResampledSide(w, Factor), newH = ResampledSide(h, Factor);
  // A side below one pixel would erase the map and collapse its calibration.
  if (newW < 1 || newH < 1) return;
  // Refused before anything is allocated or changed.
  if (newW > GetMaxMapPixels() / newH) RaiseMapTooLarge(newW, newH);

  // Averaging a 4-bit map back into 16 colours would ruin it: the result is 24-bit.
  TBitmap resampled;
  resampled.SetPixelFormat(pf24bit);
  resampled.SetSize(static_cast<int32_t>(newW), static_cast<int32_t>(newH));
  SetStretchBltMode(*resampled.GetCanvas(), FState->Style.AntiAliasing ? HALFTONE : COLORONCOLOR);
  StretchBlt(*resampled.GetCanvas(), 0, 0, resampled.GetWidth(), resampled.GetHeight(),
             *FState->Image.Bitmap.GetCanvas(), 0, 0, w, h);
  DropScaledMaps();
  FState->Image.Bitmap.Assign(&resampled);

  // Everything held in map-image pixels moves with the picture.
  FState->Calibration.ScalePixelCoords(Factor);
  for (int32_t i = 0; i < FState->Trace.Count; ++i) {
    TMTracePoint& p = FState->Trace.Points[static_cast<std::size_t>(i)];
    p.X *= Factor;
    p.Y *= Factor;
  }
  FState->Gestures.LastMouseDownPos = TPoint{RoundToPixel(FState->Gestures.LastMouseDownPos.X * Factor),
                                             RoundToPixel(FState->Gestures.LastMouseDownPos.Y * Factor)};
  // The calibration learns the new size first, so that its corners and resolution
  // are those of the new picture.
  MapImageChanged();
  FState->Calibration.RecalcCalibration();

  TakeOnMapImage();
  Paint();
}

void TGeoMap::ResizeMap(int32_t NewSize) {
  if (FState->Image.Width <= 0 || FState->Image.Height <= 0) return;
  ResizeMap(static_cast<double>(NewSize) / std::max(FState->Image.Width, FState->Image.Height));
}

void TGeoMap::ZoomStateOnStack() {
  if (GetComponentState() & csLoading) return;
  FState->View.ZoomStack[static_cast<std::size_t>(FState->View.ZoomStackPtr)] =
      TZoomStackEntry{FState->View.TopLeft, FState->View.Magnification};
  FState->View.ZoomStackPtr = FState->View.ZoomStackPtr % ZoomStackSize + 1;
}

void TGeoMap::ZoomHistory(int32_t Index) {
  if (Index < 1 - ZoomStackSize || Index > 0) return;
  const TZoomStackEntry e = GetZoomStackEntry(Index);
  // Every pushed view has a usable scale; an empty slot (all zero) has none.
  if (!PositiveFinite(e.Magnification)) return;
  FState->View.TopLeft = e.TopLeft;
  FState->View.Magnification = e.Magnification;
  Paint();
}

void TGeoMap::ClearZoomHistory() {
  FState->View.ZoomStack = {};
  FState->View.ZoomStackPtr = 1;
  ZoomStateOnStack();
}

TZoomStackEntry TGeoMap::GetZoomStackEntry(int32_t Index) const {
  if (Index < 1 - ZoomStackSize || Index > 0) return {};
  int32_t k = FState->View.ZoomStackPtr + Index - 1;
  if (k < 1) k += ZoomStackSize;
  return FState->View.ZoomStack[static_cast<std::size_t>(k)];
}

bool TGeoMap::GetLastMClick(double& Lat, double& Long) const {
  if (!FState->Gestures.HasMouseDown) return false;
  return FState->Calibration.CalcLatLong(FState->Gestures.LastMouseDownPos.X, FState->Gestures.LastMouseDownPos.Y, Lat,
                                         Long);
}

double TGeoMap::GetLastMClickLatitude() const {
  bool valid = false;
  const double lat = FState->Calibration.CalcLatitude(FState->Gestures.LastMouseDownPos, valid);
  return valid ? lat : 0.0;
}

double TGeoMap::GetLastMClickLongitude() const {
  bool valid = false;
  const double lon = FState->Calibration.CalcLongitude(FState->Gestures.LastMouseDownPos, valid);
  return valid ? lon : 0.0;
}

}  // namespace vrk
