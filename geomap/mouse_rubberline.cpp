// TGeoMap: a rubber-band line toggled by left clicks; Ctrl+left click while it is
// active continues it as a polyline.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/mouse_gestures.h"

namespace vrk {

using G = TMouseGestures;

void G::TRubberLine::Press(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  const TPoint at{X, Y};
  if (Map.FRubberLineActive && (Shift & ssCtrl) != 0) {
    if (Map.OnContinueRubberBand) Map.OnContinueRubberBand(&Map, Map.FLastMouseDownPos);
    // The segment drawn so far stays on the window until the next paint; the new one
    // starts at the click.
    TFeedback(Map).Leave(fbRubberLine);
    Map.FRubberLineStart = at;
    TFeedback(Map).Show(fbRubberLine, skLine, Map.FRubberLineStart, Map.FRubberLineEnd);
  } else if (Map.FRubberLineActive) {
    Reset();
    if (Map.OnEndRubberBand) Map.OnEndRubberBand(&Map, Map.FLastMouseDownPos);
  } else {
    if (Map.OnBeginRubberBand) Map.OnBeginRubberBand(&Map, Map.FLastMouseDownPos);
    Map.FRubberLineStart = Map.FRubberLineEnd = at;
    Map.FRubberLineActive = true;
    TFeedback(Map).Show(fbRubberLine, skLine, at, at);
  }
}

void G::TRubberLine::Move(int32_t X, int32_t Y) {
  if (!Map.FRubberLineActive) return;
  Map.FRubberLineEnd = TPoint{X, Y};
  TFeedback(Map).Show(fbRubberLine, skLine, Map.FRubberLineStart, Map.FRubberLineEnd);
}

void G::TRubberLine::Reset() {
  Map.FRubberLineActive = false;
  TFeedback(Map).Remove(fbRubberLine);
  Map.FRubberLineStart = Map.FRubberLineEnd = TPoint{};
}

}  // namespace vrk
