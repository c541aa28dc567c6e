// TGeoMap: a rubber-band line toggled by left clicks; Ctrl+left click while it is
// active continues it as a polyline.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"

namespace vrk {

using G = TMouseGestures;

void G::TRubberLine::Press(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  const TPoint at{X, Y};
  if (Map.FState->Gestures.RubberLineActive && (Shift & ssCtrl) != 0) {
    if (Map.OnContinueRubberBand) Map.OnContinueRubberBand(&Map, Map.FState->Gestures.LastMouseDownPos);
    // The segment drawn so far stays on the window until the next paint; the new one
    // starts at the click.
    TFeedback(Map).Leave(fbRubberLine);
    Map.FState->Gestures.RubberLineStart = at;
    TFeedback(Map).Show(fbRubberLine, skLine, Map.FState->Gestures.RubberLineStart, Map.FState->Gestures.RubberLineEnd);
  } else if (Map.FState->Gestures.RubberLineActive) {
    Reset();
    if (Map.OnEndRubberBand) Map.OnEndRubberBand(&Map, Map.FState->Gestures.LastMouseDownPos);
  } else {
    if (Map.OnBeginRubberBand) Map.OnBeginRubberBand(&Map, Map.FState->Gestures.LastMouseDownPos);
    Map.FState->Gestures.RubberLineStart = Map.FState->Gestures.RubberLineEnd = at;
    Map.FState->Gestures.RubberLineActive = true;
    TFeedback(Map).Show(fbRubberLine, skLine, at, at);
  }
}

void G::TRubberLine::Move(int32_t X, int32_t Y) {
  if (!Map.FState->Gestures.RubberLineActive) return;
  Map.FState->Gestures.RubberLineEnd = TPoint{X, Y};
  TFeedback(Map).Show(fbRubberLine, skLine, Map.FState->Gestures.RubberLineStart, Map.FState->Gestures.RubberLineEnd);
}

void G::TRubberLine::Reset() {
  Map.FState->Gestures.RubberLineActive = false;
  TFeedback(Map).Remove(fbRubberLine);
  Map.FState->Gestures.RubberLineStart = Map.FState->Gestures.RubberLineEnd = TPoint{};
}

}  // namespace vrk
