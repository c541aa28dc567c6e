// TGeoMap: panning with the mouse, and the gesture rule panning and drag zoom share.
#include <cmath>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

bool G::TViewDrag::Move(TShiftState Shift, int32_t X, int32_t Y) {
  if ((Shift & ssLeft) == 0) {
    Reset();
    return false;
  }
  if (!Map.FPanDragging) {
    Map.FPanStartPos = TPoint{X, Y};
    Map.FPanStartTopLeft = Map.FTopLeft;
    Map.FPanDragging = true;
    return false;
  }
  // Outside the control nothing moves, but the gesture goes on.
  return Inside(Map, X, Y);
}

void G::TViewDrag::Release() {
  Map.ZoomStateOnStack();
}

void G::TViewDrag::Reset() {
  Map.FPanDragging = false;
  Map.FPanStartPos = TPoint{};
  Map.FPanStartTopLeft = TPoint{};
}

void G::TPan::Move(TShiftState Shift, int32_t X, int32_t Y) {
  if (!TViewDrag(Map).Move(Shift, X, Y)) return;
  // Differences and sums in double: the start may lie anywhere in 32 bits.
  const double mag = Map.FMagnification;
  if (Map.FMouseMode != maPanVert)
    Map.FTopLeft.X =
        RoundToPixel(std::nearbyint((static_cast<double>(Map.FPanStartPos.X) - X) / mag) + Map.FPanStartTopLeft.X);
  if (Map.FMouseMode != maPanHoriz)
    Map.FTopLeft.Y =
        RoundToPixel(std::nearbyint((static_cast<double>(Map.FPanStartPos.Y) - Y) / mag) + Map.FPanStartTopLeft.Y);
  if (Map.FConfinePan) Map.PanMapToFillWindow();
  Map.Paint();
  Map.DoZoomPanEvent();
}

}  // namespace vrk
