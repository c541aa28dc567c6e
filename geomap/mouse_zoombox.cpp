// TGeoMap: zooming to a box dragged with the left button.
#include <algorithm>
#include <cmath>
#include <utility>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

void G::TZoomBox::Press(TMouseButton Button, int32_t X, int32_t Y) {
  if (Map.FZoomBoxActive || Button != mbLeft || !Inside(Map, X, Y)) return;
  Map.FZoomBoxActive = true;
  TBoxCorner(Map).Anchor(fbZoomBox, skRect, X, Y);
}

void G::TZoomBox::Move(int32_t& X, int32_t& Y) {
  if (!Map.FZoomBoxActive) return;
  TBoxCorner(Map).Track(fbZoomBox, skRect, Map.FBoxAnchor, 0, X, Y);
}

void G::TZoomBox::Release(TMouseButton Button, int32_t X, int32_t Y) {
  if (!Map.FZoomBoxActive || Button == mbMiddle) return;
  // The box ends before the zoom's paint, also when no zoom follows.
  Reset();
  if (Button != mbLeft) return;
  if (Map.FBoxAnchor.X == Map.FBoxCurrent.X || Map.FBoxAnchor.Y == Map.FBoxCurrent.Y) return;
  // The corners are ordered with the release point as it came, not as limited.
  if (Map.FBoxAnchor.X > X) std::swap(X, Map.FBoxAnchor.X);
  if (Y < Map.FBoxAnchor.Y) std::swap(Y, Map.FBoxAnchor.Y);
  const TPoint a = Map.ControlToMapImage(Map.FBoxAnchor);
  const TPoint b = Map.ControlToMapImage(TPoint{X, Y});
  if (a.X == b.X || a.Y == b.Y) return;
  const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
  const double width = Map.GetWidth(), height = Map.GetHeight();
  const double mag = std::abs(dy) < std::abs(dx) ? width / std::abs(dx) : height / std::abs(dy);
  Map.FMagnification = std::clamp(mag, TGeoMap::MinMagnification, TGeoMap::MaxMagnification);
  // Centres the box in the view.
  Map.FTopLeft = TPoint{RoundToPixel(a.X + std::nearbyint((dx - width / Map.FMagnification) / 2)),
                        RoundToPixel(a.Y + std::nearbyint((dy - height / Map.FMagnification) / 2))};
  Map.Paint();
  Map.DoZoomPanEvent();
}

void G::TZoomBox::Reset() {
  Map.FZoomBoxActive = false;
  TFeedback(Map).Remove(fbZoomBox);
}

}  // namespace vrk
