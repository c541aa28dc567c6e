// TGeoMap: a selection rectangle dragged with the left button and reported to the host.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"

namespace vrk {

using G = TMouseGestures;

void G::TSelectRect::Press(TMouseButton Button, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  TBoxCorner(Map).Anchor(fbSelectRect, skDottedRect, X, Y);
  Map.FState->Gestures.SelectRectActive = true;
  if (Map.OnBeginRubberBand) Map.OnBeginRubberBand(&Map, Map.FState->Gestures.LastMouseDownPos);
}

void G::TSelectRect::Move(TShiftState Shift, int32_t& X, int32_t& Y) {
  if (!Map.FState->Gestures.SelectRectActive || (Shift & ssLeft) == 0) return;
  TBoxCorner(Map).Track(fbSelectRect, skDottedRect, Map.FState->Gestures.BoxAnchor, 0, X, Y);
}

void G::TSelectRect::Release(TMouseButton Button, int32_t X, int32_t Y) {
  // Only a rectangle actually dragged is reported: a left release whose press came
  // in another mode reports nothing.
  if (Button != mbLeft || !Map.FState->Gestures.SelectRectActive) return;
  Reset();
  const TPoint a = Map.ControlToMapImage(Map.FState->Gestures.BoxAnchor);
  const TPoint b = Map.ControlToMapImage(TPoint{X, Y});
  bool valid = false;
  const double longA = Map.CalcLongitude(a, valid);
  double latA = 0.0, longB = 0.0, latB = 0.0;
  if (valid) latA = Map.CalcLatitude(a, valid);
  if (valid) longB = Map.CalcLongitude(b, valid);
  if (valid) latB = Map.CalcLatitude(b, valid);
  if (valid)
    Map.DoSelectRectEvent(1, longA, latA, longB, latB);
  else
    Map.DoSelectRectEvent(0, a.X, a.Y, b.X, b.Y);
}

void G::TSelectRect::Reset() {
  Map.FState->Gestures.SelectRectActive = false;
  TFeedback(Map).Remove(fbSelectRect);
}

}  // namespace vrk
