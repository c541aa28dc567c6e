// TGeoMap: panning with the mouse, and the gesture rule panning and drag zoom share.
#include <cmath>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

bool G::TViewDrag::Move(TShiftState Shift, int32_t X, int32_t Y) {
  if ((Shift & ssLeft) == 0) {
    Reset();
    return false;
  }
  if (!Map.FState->Gestures.PanDragging) {
    Map.FState->Gestures.PanStartPos = TPoint{X, Y};
    Map.FState->Gestures.PanStartTopLeft = Map.FState->View.TopLeft;
    Map.FState->Gestures.PanDragging = true;
    return false;
  }
  // Outside the control nothing moves, but the gesture goes on.
  return Inside(Map, X, Y);
}

void G::TViewDrag::Release() {
  Map.ZoomStateOnStack();
}

void G::TViewDrag::Reset() {
  Map.FState->Gestures.PanDragging = false;
  Map.FState->Gestures.PanStartPos = TPoint{};
  Map.FState->Gestures.PanStartTopLeft = TPoint{};
}

void G::TPan::Move(TShiftState Shift, int32_t X, int32_t Y) {
  if (!TViewDrag(Map).Move(Shift, X, Y)) return;
  // Differences and sums in double: the start may lie anywhere in 32 bits.
  const double mag = Map.FState->View.Magnification;
  if (Map.FState->Gestures.MouseMode != maPanVert)
    Map.FState->View.TopLeft.X =
        RoundToPixel(std::nearbyint((static_cast<double>(Map.FState->Gestures.PanStartPos.X) - X) / mag) +
                     Map.FState->Gestures.PanStartTopLeft.X);
  if (Map.FState->Gestures.MouseMode != maPanHoriz)
    Map.FState->View.TopLeft.Y =
        RoundToPixel(std::nearbyint((static_cast<double>(Map.FState->Gestures.PanStartPos.Y) - Y) / mag) +
                     Map.FState->Gestures.PanStartTopLeft.Y);
  if (Map.FState->View.ConfinePan) Map.PanMapToFillWindow();
  Map.Paint();
  Map.DoZoomPanEvent();
}

}  // namespace vrk
