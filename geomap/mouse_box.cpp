// TGeoMap: MouseBox, a blocking request for one rectangle dragged with the mouse.
#include <memory>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"
#include "platform/application.h"
#include "support/mathpack.h"

namespace vrk {

using G = TMouseGestures;

void G::TMouseBoxRequest::Press(TMouseButton Button, int32_t X, int32_t Y) {
  // MouseBoxState runs 0 (idle), 1 (waiting for a press), 2 (dragging), 3 (done). A right press
  // cancels back to 0, which makes MouseBox return false.
  if (Map.FState->Gestures.MouseBoxState != 1) return;
  if (Button == mbRight) {
    Reset();
    return;
  }
  Map.FState->Gestures.MouseBoxStartX = X;
  Map.FState->Gestures.MouseBoxStartY = Y;
  Map.FState->Gestures.BoxCurrent = TPoint{X, Y};
  Map.FState->Gestures.MouseBoxState = 2;
  TFeedback(Map).Show(fbMouseBox, skRect, Map.FState->Gestures.BoxCurrent, Map.FState->Gestures.BoxCurrent);
}

void G::TMouseBoxRequest::Move(int32_t& X, int32_t& Y) {
  if (Map.FState->Gestures.MouseBoxState != 2) return;
  // Track clamps X and Y to the range 1 to the control size and writes them back to the caller.
  TBoxCorner(Map).Track(fbMouseBox, skRect,
                        TPoint{Map.FState->Gestures.MouseBoxStartX, Map.FState->Gestures.MouseBoxStartY}, 1, X, Y);
}

void G::TMouseBoxRequest::Release(TMouseButton Button, int32_t X, int32_t Y) {
  if (Map.FState->Gestures.MouseBoxState != 2) return;
  // A right release cancels the request; any other button finishes it with state 3.
  if (Button == mbRight) {
    Reset();
    return;
  }
  TFeedback(Map).Remove(fbMouseBox);
  Map.FState->Gestures.MouseBoxEndX = X;
  Map.FState->Gestures.MouseBoxEndY = Y;
  Map.FState->Gestures.MouseBoxState = 3;
}

void G::TMouseBoxRequest::Reset() {
  Map.FState->Gestures.MouseBoxState = 0;
  TFeedback(Map).Remove(fbMouseBox);
}

bool TGeoMap::MouseBox(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom) {
  // The control keeps the only owning pointer, so the weak pointer held below expires when the
  // control's state is destroyed during the message loop.
  if (!FState->AliveToken) FState->AliveToken = std::make_shared<char>();
  // Ends the request however the wait ends (an event handler may throw): the
  // request's state and rectangle go, MouseAction comes back, unless the control
  // itself is gone.
  struct TRequestEnd {
    TGeoMap& Map;
    std::weak_ptr<char> Alive;
    TMouseActMode Saved;
    ~TRequestEnd() {
      if (Alive.expired()) return;
      G::TMouseBoxRequest(Map).Reset();
      Map.FState->Gestures.MouseMode = Saved;
    }
  } end{*this, FState->AliveToken, FState->Gestures.MouseMode};
  // With the mode set to maNone, no other gesture reacts while the box is being dragged.
  FState->Gestures.MouseMode = maNone;
  FState->Gestures.MouseBoxState = 1;
  TApplication& app = Application();
  do {
    app.ProcessMessages();
    if (end.Alive.expired()) return false;
  } while (FState->Gestures.MouseBoxState != 3 && FState->Gestures.MouseBoxState != 0 && !app.GetTerminated());
  if (FState->Gestures.MouseBoxState != 3) return false;
  Left = FState->Gestures.MouseBoxStartX;
  Top = FState->Gestures.MouseBoxStartY;
  Right = FState->Gestures.MouseBoxEndX;
  Bottom = FState->Gestures.MouseBoxEndY;
  // The corners are normalized: a drag from (50, 40) to (10, 60) yields 10, 40, 50, 60.
  if (Left > Right) ExChange(Left, Right);
  if (Top > Bottom) ExChange(Top, Bottom);
  return true;
}

void TGeoMap::MouseBoxAbort() {
  // Setting the state to 0 makes a waiting MouseBox leave its loop and return false.
  G::TMouseBoxRequest(*this).Reset();
}

}  // namespace vrk
