// TGeoMap: zooming by dragging the mouse up and down.
#include <algorithm>
#include <cmath>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"
#include "support/pixelround.h"

namespace vrk {

using G = TMouseGestures;

void G::TZoomDrag::Move(TShiftState Shift, int32_t X, int32_t Y) {
  if (!TViewDrag(Map).Move(Shift, X, Y)) return;
  const double width = Map.GetWidth(), height = Map.GetHeight();
  // Up zooms in, down out; right in slightly, left out slightly. Measured from the
  // gesture's start and applied to the current magnification, so it compounds.
  const double factor = 1.0 - 0.05 * (static_cast<double>(Map.FState->Gestures.PanStartPos.X) - X) / width +
                        (static_cast<double>(Map.FState->Gestures.PanStartPos.Y) - Y) / height;
  // A drag down over the whole height (or a control without area) gives no scale.
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  const double mag = Map.FState->View.Magnification;
  const double newMag = std::clamp(mag * factor, TGeoMap::MinMagnification, TGeoMap::MaxMagnification);
  // The map pixel at the centre of the view stays there.
  const double cx = std::nearbyint(width / mag / 2) + Map.FState->View.TopLeft.X;
  const double cy = std::nearbyint(height / mag / 2) + Map.FState->View.TopLeft.Y;
  Map.FState->View.Magnification = newMag;
  Map.FState->View.TopLeft = TPoint{RoundToPixel(cx - std::nearbyint(width / newMag / 2)),
                                    RoundToPixel(cy - std::nearbyint(height / newMag / 2))};
  Map.Paint();
  Map.DoZoomPanEvent();
}

}  // namespace vrk
