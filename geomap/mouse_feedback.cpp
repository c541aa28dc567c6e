// TGeoMap: the exclusive-or feedback of the gestures on the window, and the moving
// corner the box gestures share.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"

namespace vrk {

using G = TMouseGestures;

// The shape is drawn in exclusive-or with white, so drawing the same shape twice restores the
// pixels; Draw both shows and erases. The pen and brush are put back to copy, solid and clear
// style afterwards.
void G::TFeedback::Draw(const TGeoMap::TState::TFeedbackShape& Shape) {
  if (Shape.Kind == skNone) return;
  TCanvas& canvas = *Map.GetCanvas();
  TPen& pen = *canvas.GetPen();
  pen.SetColor(clWhite);
  pen.SetMode(pmXor);
  canvas.GetBrush()->SetStyle(bsClear);
  if (Shape.Kind == skDottedRect) pen.SetStyle(psDot);
  if (Shape.Kind == skLine) {
    canvas.MoveTo(Shape.A.X, Shape.A.Y);
    canvas.LineTo(Shape.B.X, Shape.B.Y);
  } else {
    canvas.Rectangle(Shape.A.X, Shape.A.Y, Shape.B.X, Shape.B.Y);
  }
  pen.SetMode(pmCopy);
  canvas.GetBrush()->SetStyle(bsSolid);
  pen.SetStyle(psSolid);
}

void G::TFeedback::Show(TSlot Slot, TKind Kind, const TPoint& A, const TPoint& B) {
  TGeoMap::TState::TFeedbackShape& shape = Map.FState->Feedback[Slot];
  // The slot's old shape is erased before the new one is stored and drawn; reversing the order
  // would leave the old shape on the window.
  Draw(shape);
  shape = TGeoMap::TState::TFeedbackShape{Kind, A, B};
  Draw(shape);
}

void G::TFeedback::Remove(TSlot Slot) {
  Draw(Map.FState->Feedback[Slot]);
  Map.FState->Feedback[Slot] = {};
}

// Leave forgets a shape without drawing it, for pixels that are already gone or are meant to stay.
void G::TFeedback::Leave(TSlot Slot) { Map.FState->Feedback[Slot] = {}; }

bool G::TFeedback::StillDragged(TSlot Slot) const {
  switch (Slot) {
    case fbZoomBox:
      return Map.FState->Gestures.ZoomBoxActive && Map.FState->Gestures.MouseMode == maZoomBox;
    case fbSelectRect:
      return Map.FState->Gestures.SelectRectActive && Map.FState->Gestures.MouseMode == maSelectRect;
    case fbRubberLine:
      return Map.FState->Gestures.RubberLineActive && Map.FState->Gestures.MouseMode == maRubberLine;
    case fbMouseBox:
      return Map.FState->Gestures.MouseBoxState == 2;
  }
  return false;
}

void G::TFeedback::Restore() {
  // This goes through the slot values fbZoomBox to fbMouseBox. Shapes still being dragged are
  // drawn again; the slots of all others are emptied without drawing.
  for (uint8_t s = fbZoomBox; s <= fbMouseBox; ++s) {
    const auto slot = static_cast<TSlot>(s);
    if (StillDragged(slot))
      Draw(Map.FState->Feedback[slot]);
    else
      Leave(slot);
  }
}

void G::TBoxCorner::Anchor(TSlot Slot, TKind Kind, int32_t X, int32_t Y) {
  Map.FState->Gestures.BoxAnchor = Map.FState->Gestures.BoxCurrent = TPoint{X, Y};
  TFeedback(Map).Show(Slot, Kind, Map.FState->Gestures.BoxAnchor, Map.FState->Gestures.BoxCurrent);
}

void G::TBoxCorner::Track(TSlot Slot, TKind Kind, const TPoint& Fixed, int32_t Lo, int32_t& X, int32_t& Y) {
  // Lo is the lower clamp: 1 for the mouse box and 0 for the selection rectangle. The clamped
  // values are written back through X and Y.
  X = Limit(X, Lo, Map.GetWidth());
  Y = Limit(Y, Lo, Map.GetHeight());
  TFeedback(Map).Show(Slot, Kind, Fixed, TPoint{X, Y});
  Map.FState->Gestures.BoxCurrent = TPoint{X, Y};
}

void TGeoMap::DrawGestureShapes() {
  TMouseGestures::TFeedback(*this).Restore();
}

}  // namespace vrk
