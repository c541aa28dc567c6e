// Controls: rectangles on a parent with a window surface, mouse input and painting.
//
// Every TCustomControl has its own window surface, a 24-bit bitmap of the control's
// size that its canvas draws on; a parent's surface never holds its children's
// pixels. The picture of a whole window is composed on demand (ComposeTo): the
// top-level control's surface with each visible child's surface on top, later
// children above earlier ones, each clipped to its parent. Without a window system
// the surfaces are the windows; a backend (TWindowBackend in platform/forms.h) is told
// which part of a top-level control changed and presents the composed picture.
//
// Painting follows the window-system model: Invalidate queues one paint message per
// control on Application() (coalesced; withdrawn when the control is destroyed or
// repainted), Repaint paints at once. A control is invalidated when its size changes,
// when it is shown and when it enters a parent. Only showing controls (visible, with
// all their ancestors visible) paint.
//
// Lifetime is ownership's business (TComponent): destroying a control takes it out of
// its parent, withdraws its queued messages and leaves its children without a parent;
// it does not destroy them.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace vrk {

// A control operation that cannot be carried out (a parent loop, for one).
class EInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Colours of the standard controls.
constexpr TColor clBtnFace = clSilver, clBtnShadow = clGray, clBtnHighlight = clWhite, clWindow = clWhite,
                 clWindowText = clBlack, clHighlight = clNavy, clHighlightText = clWhite;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = uint8_t;

// Cursor numbers: the standard ones are 0 and below and are the window system's own;
// hosts register images under their own numbers in Screen's cursor table.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeAll = -22,
                  crHandPoint = -21, crHourGlass = -11, crDrag = -12, crNo = -18;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // The parent lays out its children (Align), composes them over its picture and
  // delivers their input. Making a control its own ancestor raises EInvalidOperation.
  TControl* GetParent() const { return FParent; }
  virtual void SetParent(TControl* AParent);
  int32_t GetControlCount() const { return static_cast<int32_t>(FControls.size()); }
  // Child by index 0..count-1 in stacking order (later ones on top); nullptr outside.
  TControl* GetControl(int32_t Index) const;
  // The visible child under (X, Y) in this control's pixels, topmost first; nullptr when none.
  TControl* ControlAtPos(int32_t X, int32_t Y) const;
  // The ancestor without a parent (this control when it has none).
  TControl& GetTopLevel();

  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Negative sizes count as 0. Resizing resizes the window surface, realigns the
  // children, invalidates and fires OnResize. An aligned control is then placed by
  // its parent again, which keeps only the extent its Align leaves free.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect GetBoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TRect GetClientRect() const { return TRect{0, 0, FWidth, FHeight}; }
  // Position of a point of this control in the top-level control's pixels.
  TPoint ClientToTopLevel(const TPoint& P) const;
  // Screen pixels: a top-level control's Left and Top are its position on the screen.
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;

  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // Visible, and so are all the ancestors.
  bool GetShowing() const;
  // A disabled control, or one inside a disabled parent, gets no mouse input.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign Value);
  // The cursor shown while the mouse is over the control; crDefault uses the parent's.
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Background colour of the standard controls and of the default Paint.
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);

  // Requests a repaint: queued as a message to the application (one per control), so
  // the control paints when the messages are processed. Nothing for a hidden control.
  virtual void Invalidate();
  // Paints now; a plain TControl has no picture of its own.
  virtual void Repaint();

  // The picture of this control and its visible descendants as a window shows it:
  // Target becomes a 24-bit bitmap of the control's size.
  void ComposeTo(TBitmap& Target) const;

  // The dynamic mouse handlers: each fires its event (OnMouseDown ...) when assigned.
  // Derived controls override them and call the inherited handler.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // Fire OnClick / OnDblClick.
  virtual void Click();
  virtual void DblClick();

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;

 protected:
  // Called after the size changed; fires OnResize.
  virtual void Resize();
  // Places the children by their Align value: top, bottom, left and right ones in
  // stacking order from the outside in, then the client ones on what is left.
  void Realign();
  // The window surface; nullptr for a control without one.
  virtual const TBitmap* GetWindowSurface() const { return nullptr; }
  // Tells the window backend that Area (this control's pixels) of the picture changed.
  void PresentArea(const TRect& Area) const;

 private:
  void InsertControl(TControl* C);
  void RemoveControl(TControl* C);
  void InvalidateTree();
  void ComposeInto(TBitmap& Target, int32_t X, int32_t Y, const TRect& Clip) const;

  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FAligning = false;
  // Its address identifies the queued paint message.
  bool FPaintQueued = false;
  TAlign FAlign = alNone;
  TCursor FCursor = crDefault;
  TColor FColor = clBtnFace;
  std::string FCaption;
};

// A control with its own window surface and a Paint method.
class TCustomControl : public TControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // Canvas of the window surface (24 bits per pixel, the control's size). Drawing on
  // it outside Repaint is presented to the window backend at the next
  // ProcessMessages, as drawing on a window's device context shows at once.
  TCanvas* GetCanvas();
  // The window surface itself, as last painted.
  const TBitmap& GetSurface() const { return FSurface; }

  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Paints the control (when showing) and presents its surface.
  void Repaint() override;
  // Draws the control on its canvas. The default fills it with Color.
  virtual void Paint();

 protected:
  const TBitmap* GetWindowSurface() const override { return &FSurface; }

 private:
  TBitmap FSurface;
  bool FPainting = false;
  // Its address identifies the queued message that presents drawing done outside Repaint.
  bool FPresentQueued = false;
};

// Delivers input to a control the way a window system would. X, Y are pixels of Target;
// Time is the message time in milliseconds (the overloads without it use a steady
// clock).
// - A press goes to the deepest visible child under the point (Target itself when no
//   child is there); the control pressed captures the mouse until every button is
//   released, so moves and the release go to it wherever they are. Without capture,
//   moves go to the control under the point. Coordinates are translated to the
//   receiving control's pixels; Shift gains ssLeft/ssRight/ssMiddle for the buttons held.
// - A left release inside the pressed control calls Click, then MouseUp.
// - A second press of the same button on the same control within 500 ms and 4 pixels
//   in each direction of the first is a double press: for the left button DblClick is
//   called, then MouseDown with ssDouble; its release does not call Click. A third
//   press starts over.
// - Disabled controls (or those in a disabled parent) get nothing; a press there is
//   dropped with its release.
// - While a popup is open (BeginPopup), a press outside it closes it and is dropped
//   with its release.
// - Handlers may destroy the control they run on: delivery stops there.
void SendMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
void SendMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y);
void SendMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
void SendMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, uint32_t Time);
void SendMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y, uint32_t Time);
void SendMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, uint32_t Time);
// The same, queued on the application's message queue with the time of posting
// (withdrawn when Target is destroyed).
void PostMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
void PostMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y);
void PostMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

// The control holding the mouse capture (pressed and not yet released); nullptr when none.
TControl* GetCaptureControl();
// The control that received the last mouse message; nullptr when none.
TControl* GetMouseControl();

// A popup (a combo box's open list) takes the clicks inside it; the next press outside
// calls Cancel (once) and is dropped. Opening a popup cancels the one open before.
void BeginPopup(TControl& Popup, std::function<void()> Cancel);
// Forgets Popup without calling its Cancel (it closed itself).
void EndPopup(TControl& Popup);
TControl* GetPopupControl();

// Draws a bevel of Width pixels inside Rect: TopColor on the top and left edges,
// BottomColor on the bottom and right ones (which also take the top-right and
// bottom-left corner pixels), then shrinks Rect by Width on each side.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width);

}  // namespace vrk
