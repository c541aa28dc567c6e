// Mouse gestures of the map control. Each gesture family is a small handler over the
// control's gesture fields with the phases the mouse handlers call (press, move,
// release) and a Reset that ends the gesture as a new control has it; mouse.cpp calls
// them in the order of the handlers' steps. A handler is made on the spot around the
// control and keeps no state of its own.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <cstdint>

#include "geomap/geomapcontrol.h"

namespace vrk {

// TGeoMap befriends this struct, so its nested handlers reach the gesture fields.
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

  // Feedback on the window canvas: white pen in exclusive-or with a clear brush, then
  // pen mode copy and brush and pen style solid again. Every family shows its shape
  // through here, so the window always holds exactly the shapes recorded in
  // TGeoMap::FFeedback.
  class TFeedback {
   public:
    explicit TFeedback(TGeoMap& AMap) : Map(AMap) {}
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
    void Draw(const TGeoMap::TFeedbackShape& Shape);
    bool StillDragged(TSlot Slot) const;
    TGeoMap& Map;
  };

  // The moving corner shared by the zoom box, the selection rectangle and MouseBox:
  // FBoxCurrent, shown as a rectangle from a fixed corner.
  class TBoxCorner {
   public:
    explicit TBoxCorner(TGeoMap& AMap) : Map(AMap) {}
    // FBoxAnchor := FBoxCurrent := (X, Y); the slot shows the empty box.
    void Anchor(TSlot Slot, TKind Kind, int32_t X, int32_t Y);
    // X limited to Lo..Width and Y to Lo..Height; the slot shows Fixed-(X, Y);
    // FBoxCurrent := (X, Y).
    void Track(TSlot Slot, TKind Kind, const TPoint& Fixed, int32_t Lo, int32_t& X, int32_t& Y);

   private:
    TGeoMap& Map;
  };

  // Pan and drag zoom: a gesture starts at the first move with the left button held
  // (FPanStartPos, FPanStartTopLeft), lasts while moves come with it held, and ends at
  // the first move without it; every release pushes the view on the zoom history.
  class TViewDrag {
   public:
    explicit TViewDrag(TGeoMap& AMap) : Map(AMap) {}
    // True when the move is a step of a gesture in progress with the pointer inside.
    bool Move(TShiftState Shift, int32_t X, int32_t Y);
    void Release();
    void Reset();

   private:
    TGeoMap& Map;
  };

  // maPan, maPanHoriz, maPanVert; release and reset are TViewDrag's.
  class TPan {
   public:
    explicit TPan(TGeoMap& AMap) : Map(AMap) {}
    void Move(TShiftState Shift, int32_t X, int32_t Y);

   private:
    TGeoMap& Map;
  };

  // maZoomDrag: zoom about the view's centre by a factor measured from the gesture's
  // start, applied at every move; release and reset are TViewDrag's.
  class TZoomDrag {
   public:
    explicit TZoomDrag(TGeoMap& AMap) : Map(AMap) {}
    void Move(TShiftState Shift, int32_t X, int32_t Y);

   private:
    TGeoMap& Map;
  };

  // maZoomBox.
  class TZoomBox {
   public:
    explicit TZoomBox(TGeoMap& AMap) : Map(AMap) {}
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();

   private:
    TGeoMap& Map;
  };

  // maSelectRect.
  class TSelectRect {
   public:
    explicit TSelectRect(TGeoMap& AMap) : Map(AMap) {}
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(TShiftState Shift, int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();

   private:
    TGeoMap& Map;
  };

  // maRubberLine: left clicks toggle the line, Ctrl+left continues a polyline.
  class TRubberLine {
   public:
    explicit TRubberLine(TGeoMap& AMap) : Map(AMap) {}
    void Press(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void Move(int32_t X, int32_t Y);
    void Reset();

   private:
    TGeoMap& Map;
  };

  // The rectangle MouseBox waits for (FMouseBoxState 0 idle, 1 waiting for the
  // press, 2 dragging, 3 finished).
  class TMouseBoxRequest {
   public:
    explicit TMouseBoxRequest(TGeoMap& AMap) : Map(AMap) {}
    void Press(TMouseButton Button, int32_t X, int32_t Y);
    void Move(int32_t& X, int32_t& Y);
    void Release(TMouseButton Button, int32_t X, int32_t Y);
    void Reset();

   private:
    TGeoMap& Map;
  };

  // maDrawTrace: a point per move with the left button held, a stroke per release.
  class TTrace {
   public:
    explicit TTrace(TGeoMap& AMap) : Map(AMap) {}
    void Move(TShiftState Shift, int32_t& X, int32_t& Y);
    void Release();
    void Reset();

   private:
    TGeoMap& Map;
  };
};

}  // namespace vrk
