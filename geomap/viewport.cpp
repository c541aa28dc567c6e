// TGeoMap: the view. Conversions between control and map-image pixels,
// confinement, centring, fitting, the zoom history and resampling the map image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geomap/geomapcontrol.h"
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
  v.Magnification = FMagnification;
  v.TopLeft = FTopLeft;
  return v;
}

TPoint TGeoMap::ControlToMapImage(const TPoint& P) const { return ControlView(nullptr).ControlToMapImage(P); }

TPoint TGeoMap::MapImageToControl(const TPoint& P) const { return ControlView(nullptr).MapImageToControl(P); }

void TGeoMap::SetMagnification(double Value) {
  // A view needs a positive, finite scale; anything else leaves the view as it is.
  if (!PositiveFinite(Value)) return;
  FMagnification = Value;
  Paint();
}

void TGeoMap::SetTopLeft(const TPoint& P) {
  FTopLeft = P;
  Paint();
}

void TGeoMap::PanMapToFillWindow() {
  const double limX = FMapWidth - GetWidth() / FMagnification;
  if (FTopLeft.X > limX) FTopLeft.X = RoundToPixel(limX);
  const double limY = FMapHeight - GetHeight() / FMagnification;
  if (FTopLeft.Y > limY) FTopLeft.Y = RoundToPixel(limY);
  if (FTopLeft.X < 0) FTopLeft.X = 0;
  if (FTopLeft.Y < 0) FTopLeft.Y = 0;
}

void TGeoMap::BringMapPixelToCenter(const TPoint& P) {
  FTopLeft.X = RoundToPixel(static_cast<double>(P.X) - HalfExtent(GetWidth(), FMagnification));
  FTopLeft.Y = RoundToPixel(static_cast<double>(P.Y) - HalfExtent(GetHeight(), FMagnification));
  PanMapToFillWindow();
  Paint();
}

void TGeoMap::BringLocationToCenter(double Lat, double Long) {
  int32_t x = 0, y = 0;
  if (!FCalibration.CalcPixelCoords(Lat, Long, x, y)) return;
  // Kept inside the picture itself, so that the view shows as much of it as it can.
  const auto place = [](int64_t Centre, int64_t Half, int64_t PictureSide) {
    int64_t v = Centre - Half;
    if (v > PictureSide - 2 * Half) v = PictureSide - 2 * Half;
    if (v < 0) v = 0;
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
  };
  FTopLeft.X = place(x, HalfExtent(GetWidth(), FMagnification), FMapImage.GetWidth());
  FTopLeft.Y = place(y, HalfExtent(GetHeight(), FMagnification), FMapImage.GetHeight());
  Paint();
}

void TGeoMap::ZoomFitPage() {
  if (FMapWidth <= 0 || FMapHeight <= 0) return;
  const double m = std::min(static_cast<double>(GetHeight()) / FMapHeight, static_cast<double>(GetWidth()) / FMapWidth);
  if (!PositiveFinite(m)) return;
  FMagnification = m;
  SetTopLeft(TPoint{0, 0});
}

void TGeoMap::ResizeMap(double Factor) {
  if (FMapWidth <= 0 || FMapHeight <= 0 || !PositiveFinite(Factor)) return;
  const int32_t w = FMapImage.GetWidth(), h = FMapImage.GetHeight();
  const int64_t newW = ResampledSide(w, Factor), newH = ResampledSide(h, Factor);
  // A side below one pixel would erase the map and collapse its calibration.
  if (newW < 1 || newH < 1) return;
  // Refused before anything is allocated or changed.
  if (newW > MaxMapPixels / newH) RaiseMapTooLarge(newW, newH);

  // Averaging a 4-bit map back into 16 colours would ruin it: the result is 24-bit.
  TBitmap resampled;
  resampled.SetPixelFormat(pf24bit);
  resampled.SetSize(static_cast<int32_t>(newW), static_cast<int32_t>(newH));
  SetStretchBltMode(*resampled.GetCanvas(), FAntiAliasing ? HALFTONE : COLORONCOLOR);
  StretchBlt(*resampled.GetCanvas(), 0, 0, resampled.GetWidth(), resampled.GetHeight(), *FMapImage.GetCanvas(), 0, 0,
             w, h);
  FCacheMag = 0.0;
  FMapImage.Assign(&resampled);

  // Everything held in map-image pixels moves with the picture.
  FCalibration.ScalePixelCoords(Factor);
  for (int32_t i = 0; i < FMTraceCount; ++i) {
    TMTracePoint& p = FMouseTrace[static_cast<std::size_t>(i)];
    p.X *= Factor;
    p.Y *= Factor;
  }
  FLastMouseDownPos = TPoint{RoundToPixel(FLastMouseDownPos.X * Factor), RoundToPixel(FLastMouseDownPos.Y * Factor)};
  // The calibration learns the new size first, so that its corners and resolution
  // are those of the new picture.
  MapImageChanged();
  FCalibration.RecalcCalibration();

  TakeOnMapImage();
  Paint();
}

void TGeoMap::ResizeMap(int32_t NewSize) {
  if (FMapWidth <= 0 || FMapHeight <= 0) return;
  ResizeMap(static_cast<double>(NewSize) / std::max(FMapWidth, FMapHeight));
}

void TGeoMap::ZoomStateOnStack() {
  if (GetComponentState() & csLoading) return;
  FZoomStack[static_cast<std::size_t>(FZoomStackPtr)] = TZoomStackEntry{FTopLeft, FMagnification};
  FZoomStackPtr = FZoomStackPtr % ZoomStackSize + 1;
}

void TGeoMap::ZoomHistory(int32_t Index) {
  if (Index < 1 - ZoomStackSize || Index > 0) return;
  const TZoomStackEntry e = GetZoomStackEntry(Index);
  // Every pushed view has a usable scale; an empty slot (all zero) has none.
  if (!PositiveFinite(e.Magnification)) return;
  FTopLeft = e.TopLeft;
  FMagnification = e.Magnification;
  Paint();
}

void TGeoMap::ClearZoomHistory() {
  FZoomStack = {};
  FZoomStackPtr = 1;
  ZoomStateOnStack();
}

TZoomStackEntry TGeoMap::GetZoomStackEntry(int32_t Index) const {
  if (Index < 1 - ZoomStackSize || Index > 0) return {};
  int32_t k = FZoomStackPtr + Index - 1;
  if (k < 1) k += ZoomStackSize;
  return FZoomStack[static_cast<std::size_t>(k)];
}

double TGeoMap::GetLastMClickLatitude() const {
  bool valid = false;
  const double lat = FCalibration.CalcLatitude(FLastMouseDownPos, valid);
  return valid ? lat : 0.0;
}

double TGeoMap::GetLastMClickLongitude() const {
  bool valid = false;
  const double lon = FCalibration.CalcLongitude(FLastMouseDownPos, valid);
  return valid ? lon : 0.0;
}

}  // namespace vrk
