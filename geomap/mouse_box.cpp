// TGeoMap: MouseBox, a blocking request for one rectangle dragged with the mouse.
#include <memory>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/mouse_gestures.h"
#include "platform/application.h"
#include "support/mathpack.h"

namespace vrk {

using G = TMouseGestures;

void G::TMouseBoxRequest::Press(TMouseButton Button, int32_t X, int32_t Y) {
  if (Map.FMouseBoxState != 1) return;
  if (Button == mbRight) {
    Reset();
    return;
  }
  Map.FMouseBoxStartX = X;
  Map.FMouseBoxStartY = Y;
  Map.FBoxCurrent = TPoint{X, Y};
  Map.FMouseBoxState = 2;
  TFeedback(Map).Show(fbMouseBox, skRect, Map.FBoxCurrent, Map.FBoxCurrent);
}

void G::TMouseBoxRequest::Move(int32_t& X, int32_t& Y) {
  if (Map.FMouseBoxState != 2) return;
  TBoxCorner(Map).Track(fbMouseBox, skRect, TPoint{Map.FMouseBoxStartX, Map.FMouseBoxStartY}, 1, X, Y);
}

void G::TMouseBoxRequest::Release(TMouseButton Button, int32_t X, int32_t Y) {
  if (Map.FMouseBoxState != 2) return;
  if (Button == mbRight) {
    Reset();
    return;
  }
  TFeedback(Map).Remove(fbMouseBox);
  Map.FMouseBoxEndX = X;
  Map.FMouseBoxEndY = Y;
  Map.FMouseBoxState = 3;
}

void G::TMouseBoxRequest::Reset() {
  Map.FMouseBoxState = 0;
  TFeedback(Map).Remove(fbMouseBox);
}

bool TGeoMap::MouseBox(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom) {
  if (!FAliveToken) FAliveToken = std::make_shared<char>();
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
      Map.FMouseMode = Saved;
    }
  } end{*this, FAliveToken, FMouseMode};
  FMouseMode = maNone;
  FMouseBoxState = 1;
  TApplication& app = Application();
  do {
    app.ProcessMessages();
    if (end.Alive.expired()) return false;
  } while (FMouseBoxState != 3 && FMouseBoxState != 0 && !app.GetTerminated());
  if (FMouseBoxState != 3) return false;
  Left = FMouseBoxStartX;
  Top = FMouseBoxStartY;
  Right = FMouseBoxEndX;
  Bottom = FMouseBoxEndY;
  if (Left > Right) ExChange(Left, Right);
  if (Top > Bottom) ExChange(Top, Bottom);
  return true;
}

void TGeoMap::MouseBoxAbort() {
  G::TMouseBoxRequest(*this).Reset();
}

}  // namespace vrk
