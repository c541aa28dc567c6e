// TGeoMap: the mouse handlers. They hand each event to the gesture handlers in the
// order of their steps; every step reads MouseAction afresh, since an event fired by
// an earlier step may change it.
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/mouse_gestures.h"

namespace vrk {

namespace {

// These are the modes in which dragging moves the view; on release, all of them store the zoom
// state through TViewDrag.
bool IsViewDragMode(TMouseActMode Mode) {
  return Mode == maPan || Mode == maPanHoriz || Mode == maPanVert || Mode == maZoomDrag;
}

}  // namespace

void TGeoMap::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The position is stored before any gesture runs, so the rubber-band events fired below can
  // report it in map-image pixels.
  FState->Gestures.LastMouseDownPos = ControlToMapImage(TPoint{X, Y});
  FState->Gestures.HasMouseDown = true;
  // The mouse-box request runs first. While MouseBox waits, MouseMode is maNone, so none of the
  // mode gestures below react.
  TMouseGestures::TMouseBoxRequest(*this).Press(Button, X, Y);
  if (FState->Gestures.MouseMode == maZoomBox) TMouseGestures::TZoomBox(*this).Press(Button, X, Y);
  if (FState->Gestures.MouseMode == maSelectRect) TMouseGestures::TSelectRect(*this).Press(Button, X, Y);
  if (FState->Gestures.MouseMode == maRubberLine) TMouseGestures::TRubberLine(*this).Press(Button, Shift, X, Y);
  // The inherited handler runs after the gestures here, but before them in MouseUp.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TGeoMap::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TMouseGestures::TMouseBoxRequest(*this).Move(X, Y);
  // Several Move calls take X and Y by reference and clamp them to the control. The inherited
  // MouseMove below therefore receives the clamped coordinates.
  switch (FState->Gestures.MouseMode) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
      TMouseGestures::TPan(*this).Move(Shift, X, Y);
      break;
    case maZoomDrag:
      TMouseGestures::TZoomDrag(*this).Move(Shift, X, Y);
      break;
    case maZoomBox:
      TMouseGestures::TZoomBox(*this).Move(X, Y);
      break;
    case maSelectRect:
      TMouseGestures::TSelectRect(*this).Move(Shift, X, Y);
      break;
    case maRubberLine:
      TMouseGestures::TRubberLine(*this).Move(X, Y);
      break;
    case maDrawTrace:
      TMouseGestures::TTrace(*this).Move(Shift, X, Y);
      break;
    default:
      break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TGeoMap::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Each test below reads MouseMode afresh, because a release event may change it. The selection
  // rectangle is handled before the zoom box.
  TCustomControl::MouseUp(Button, Shift, X, Y);
  TMouseGestures::TMouseBoxRequest(*this).Release(Button, X, Y);
  if (FState->Gestures.MouseMode == maSelectRect) TMouseGestures::TSelectRect(*this).Release(Button, X, Y);
  if (FState->Gestures.MouseMode == maZoomBox) TMouseGestures::TZoomBox(*this).Release(Button, X, Y);
  if (IsViewDragMode(FState->Gestures.MouseMode)) TMouseGestures::TViewDrag(*this).Release();
  if (FState->Gestures.MouseMode == maDrawTrace) TMouseGestures::TTrace(*this).Release();
}

}  // namespace vrk
