// Mouse gestures of the map control. Each gesture family is a small handler over the
// control's gesture fields with the phases the mouse handlers call (press, move,
// release) and a Reset that ends the gesture as a new control has it; mouse.cpp calls
// them in the order of the handlers' steps. A handler is made on the spot around the
// control and keeps no state of its own.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <cstdint>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"

namespace vrk {

// TGeoMap befriends this struct, so its nested handlers reach the gesture state.
struct TMouseGestures {
  // V limited to Lo..Hi: the lower bound first, then the upper, so that an empty
  // range (a control 0 wide) gives Hi.
  static int32_t Limit(int32_t V, int32_t Lo, int32_t Hi) {
    if (V < Lo) V = Lo;
    if (V > Hi) V = Hi;
    return V;
  }
  // Inside the control, edges included: 0 <= X <= Width and 0 <= Y <= Height.
  static bool Inside(const TGeoMap& Map, int32_t X, int32_t Y) {
    return X >= 0 && X <= Map.GetWidth() && Y >= 0 && Y <= Map.GetHeight();
  }

  enum TSlot : uint8_t { fbZoomBox, fbSelectRect, fbRubberLine, fbMouseBox };
  enum TKind : uint8_t { skNone, skRect, skDottedRect, skLine };

  // What every handler holds: the control it works on.
  class THandler {
   public:
    explicit THandler(TGeoMap& AMap) : Map(AMap) {}

   protected:
    TGeoMap& Map;
  };

  // Feedback on the window canvas: white pen in exclusive-or with a clear brush, then
  // pen mode copy and brush and pen style solid again. Every family shows its shape
  // through here, so the window always holds exactly the shapes recorded in
  // the control state's Feedback.
  class TFeedback : public THandler {
   public:
    using THandler::THandler;
    // Replaces the slot's shape on the window by Kind from A to B.
    void Show(TSlot Slot, TKind Kind, const TPoint& A, const TPoint& B);
    // Removes the slot's shape from the window.
    void Remove(TSlot Slot);
    // Leaves the slot's shape on the window for the next paint to remove.
    void Leave(TSlot Slot);
    // After Paint's copy has erased them: draws again the shapes of the gestures still
    // dragged in their own mode and forgets the others.
    void Restore();

   private:
    void Draw(const TGeoMap::TState::TFeedbackShape& Shape);
    bool StillDragged(TSlot Slot) const;
  };

  // The moving corner shared by the zoom box, the selection rectangle and MouseBox:
  // Gestures.BoxCurrent, shown as a rectangle from a fixed corner.
  class TBoxCorner : public THandler {
   public:
    using THandler::THandler;
    // BoxAnchor := BoxCurrent := (X, Y); the slot shows the empty box.
    void Anchor(TSlot Slot, TKind Kind, int32_t X, int32_t Y);
    // X limited to Lo..Width and Y to Lo..Height; the slot shows Fixed-(X, Y);
    // BoxCurrent := (X, Y).
    void Track(TSlot Slot, TKind Kind, const TPoint& Fixed, int32_t Lo, int32_t& X, int32_t& Y);
  };

  // Pan and drag zoom: a gesture starts at the first move with the left button held
  // (PanStartPos, PanStartTopLeft), lasts while moves come with it held, and ends at
  // the first move without it; every release pushes the view on the zoom history.
  class TViewDrag : public THandler {
   public:
    using THandler::THandler;
    // True when the move is a step of a gesture in progress with the pointer inside.
    bool Move(TShiftState Shift, int32_t X, int32_t Y);
    void Release();
    void Reset();
  };

  // maPan, maPanHoriz, maPanVert; release and reset are TViewDrag's.
  class TPan : public THandler {
   public:
    using THandler::THandler;
    void Move(TShiftState Shift, int32_t X, int32_t Y);
  };

  // maZoomDrag: zoom about the view's centre by a factor measured from the gesture's
  // start, applied at every move; release and reset are TViewDrag's.
  class TZoomDrag : public THandler {
   public:
    using THandler::THandler;
    void Move(TShiftState Shift, int32_t X, int32_t Y);
  };

  // maZoomBox.
  class TZoomBox : public THandler {
   public:
    using THandler::THandler;
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();
  };

  // maSelectRect.
  class TSelectRect : public THandler {
   public:
    using THandler::THandler;
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(TShiftState Shift, int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();
  };

  // maRubberLine: left clicks toggle the line, Ctrl+left continues a polyline.
  class TRubberLine : public THandler {
   public:
    using THandler::THandler;
    void Press(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Move(int32_t X, int32_t Y);
    void Reset();
  };

  // The rectangle MouseBox waits for (MouseBoxState 0 idle, 1 waiting for the
  // press, 2 dragging, 3 finished).
  class TMouseBoxRequest : public THandler {
   public:
    using THandler::THandler;
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();
  };

  // maDrawTrace: a point per move with the left button held, a stroke per release.
  class TTrace : public THandler {
   public:
    using THandler::THandler;
    void Move(TShiftState Shift, int32_t& X, int32_t& Y);
    void Release();
    void Reset();
  };
};

}  // namespace vrk
