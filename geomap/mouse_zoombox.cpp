// TGeoMap: zooming to a box dragged with the left button.
#include <algorithm>
#include <cmath>
#include <utility>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

void G::TZoomBox::Press(TMouseButton Button, int32_t X, int32_t Y) {
  if (Map.FState->Gestures.ZoomBoxActive || Button != mbLeft || !Inside(Map, X, Y)) return;
  Map.FState->Gestures.ZoomBoxActive = true;
  TBoxCorner(Map).Anchor(fbZoomBox, skRect, X, Y);
}

void G::TZoomBox::Move(int32_t& X, int32_t& Y) {
  if (!Map.FState->Gestures.ZoomBoxActive) return;
  TBoxCorner(Map).Track(fbZoomBox, skRect, Map.FState->Gestures.BoxAnchor, 0, X, Y);
}

void G::TZoomBox::Release(TMouseButton Button, int32_t X, int32_t Y) {
  if (!Map.FState->Gestures.ZoomBoxActive || Button == mbMiddle) return;
  // The box ends before the zoom's paint, also when no zoom follows.
  Reset();
  if (Button != mbLeft) return;
  if (Map.FState->Gestures.BoxAnchor.X == Map.FState->Gestures.BoxCurrent.X ||
      Map.FState->Gestures.BoxAnchor.Y == Map.FState->Gestures.BoxCurrent.Y)
    return;
  // The corners are ordered with the release point as it came, not as limited.
  if (Map.FState->Gestures.BoxAnchor.X > X) std::swap(X, Map.FState->Gestures.BoxAnchor.X);
  if (Y < Map.FState->Gestures.BoxAnchor.Y) std::swap(Y, Map.FState->Gestures.BoxAnchor.Y);
  const TPoint a = Map.ControlToMapImage(Map.FState->Gestures.BoxAnchor);
  const TPoint b = Map.ControlToMapImage(TPoint{X, Y});
  if (a.X == b.X || a.Y == b.Y) return;
  const double dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
  const double width = Map.GetWidth(), height = Map.GetHeight();
  const double mag = std::abs(dy) < std::abs(dx) ? width / std::abs(dx) : height / std::abs(dy);
  Map.FState->View.Magnification = std::clamp(mag, TGeoMap::MinMagnification, TGeoMap::MaxMagnification);
  // Centres the box in the view.
  Map.FState->View.TopLeft =
      TPoint{RoundToPixel(a.X + std::nearbyint((dx - width / Map.FState->View.Magnification) / 2)),
             RoundToPixel(a.Y + std::nearbyint((dy - height / Map.FState->View.Magnification) / 2))};
  Map.Paint();
  Map.DoZoomPanEvent();
}

void G::TZoomBox::Reset() {
  Map.FState->Gestures.ZoomBoxActive = false;
  TFeedback(Map).Remove(fbZoomBox);
}

}  // namespace vrk
