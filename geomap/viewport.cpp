// TGeoMap: the view. Conversions between control and map-image pixels,
// confinement, centring, fitting and the zoom history.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "support/pixelround.h"

namespace vrk {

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

void TGeoMap::PanMapToFillWindow() {
  const double limX = FMapWidth - GetWidth() / FMagnification;
  if (FTopLeft.X > limX) FTopLeft.X = RoundToPixel(limX);
  const double limY = FMapHeight - GetHeight() / FMagnification;
  if (FTopLeft.Y > limY) FTopLeft.Y = RoundToPixel(limY);
  if (FTopLeft.X < 0) FTopLeft.X = 0;
  if (FTopLeft.Y < 0) FTopLeft.Y = 0;
}

void TGeoMap::ZoomStateOnStack() {
  if (GetComponentState() & csLoading) return;
  FZoomStack[static_cast<std::size_t>(FZoomStackPtr)] = TZoomStackEntry{FTopLeft, FMagnification};
  FZoomStackPtr = FZoomStackPtr % ZoomStackSize + 1;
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

}  // namespace vrk
