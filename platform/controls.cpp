/*
 * Implements the control tree, its drawing and its mouse delivery. A control's parent and child
 * links are kept apart from component ownership. Changes of geometry or visibility realign aligned
 * siblings and ask the window backend to present the touched area of the top-level control.
 * Repaints and presents are deferred as application messages keyed on a flag's address, so they
 * coalesce and can be withdrawn. Mouse input enters through SendMouse* or PostMouse* and shares
 * one MouseState for capture, hover, popup, held buttons and double-click tracking. A press
 * captures the target, moves follow the capture, and the capture is dropped only when every button
 * is up.
 */
#include "platform/controls.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/application.h"
#include "platform/forms.h"

namespace vrk {

namespace {

// A reference to a control that becomes null when the control is destroyed, so that
// delivery can stop when a handler destroys the control it runs on.
class ControlRef {
 public:
  // Each live ref records its own address in a shared registry, and Forget walks that registry.
  ControlRef() { Registry().push_back(this); }
  explicit ControlRef(TControl* C) : ControlRef() { FControl = C; }
  ~ControlRef() { std::erase(Registry(), this); }
  // A defaulted copy would bypass the registering constructor and leave a ref that Forget cannot
  // null, so copying is deleted.
  ControlRef(const ControlRef&) = delete;
  ControlRef& operator=(const ControlRef&) = delete;
  // Retargeting changes only the pointer; the registration stays as it is.
  ControlRef& operator=(TControl* C) {
    FControl = C;
    return *this;
  }
  TControl* get() const { return FControl; }
  explicit operator bool() const { return FControl != nullptr; }

  static void Forget(const TControl* C) {
    for (ControlRef* r : Registry())
      if (r->FControl == C) r->FControl = nullptr;
  }

 private:
  // A function-local static, created on first use.
  static std::vector<ControlRef*>& Registry() {
    static std::vector<ControlRef*> refs;
    return refs;
  }
  TControl* FControl = nullptr;
};

// A second press counts as a double click within this many milliseconds and pixels per axis of the
// previous press, measured in screen coordinates.
constexpr uint32_t DoubleClickTime = 500;
constexpr int32_t DoubleClickDistance = 4;

struct MouseState {
  ControlRef Capture;
  ControlRef Hover;
  ControlRef Popup;
  std::function<void()> PopupCancel;
  ControlRef LastPress;
  TMouseButton LastButton = mbLeft;
  TPoint LastPos;
  uint32_t LastTime = 0;
  uint8_t Held = 0;        // buttons pressed, one bit per TMouseButton
  bool ClickArmed = false;  // the left press in progress may end in Click
  bool Swallow = false;     // a dropped press: drop everything until all buttons are up
};

MouseState& Mouse() {
  static MouseState state;
  return state;
}

// One bit per TMouseButton value, held in a uint8_t mask.
uint8_t ButtonBit(TMouseButton B) { return static_cast<uint8_t>(1u << B); }

TShiftState HeldShift(uint8_t Held) {
  TShiftState s = 0;
  if (Held & ButtonBit(mbLeft)) s |= ssLeft;
  if (Held & ButtonBit(mbRight)) s |= ssRight;
  if (Held & ButtonBit(mbMiddle)) s |= ssMiddle;
  return s;
}

// This is steady-clock milliseconds truncated to 32 bits. Unsigned subtraction in SendMouseDown
// survives the wrap: LastTime 0xFFFFFF00 and Time 0x64 differ by 356 ms.
uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Half-open: in {0,0,10,10}, the point (10,5) is outside.
bool Inside(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  // No overlap returns TRect{} rather than an inverted rectangle.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect{};
  return r;
}

bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool EnabledChain(const TControl* C) {
  for (; C != nullptr; C = C->GetParent())
    if (!C->GetEnabled()) return false;
  return true;
}

// A control counts as within itself; a null C is within nothing.
bool IsWithin(const TControl* C, const TControl* Ancestor) {
  for (; C != nullptr; C = C->GetParent())
    if (C == Ancestor) return true;
  return false;
}

// The deepest visible control under (X, Y) of Target; Target when no child is there.
TControl* HitTest(TControl& Target, int32_t X, int32_t Y) {
  // p stays in the current control's client coordinates. A child at (10,20) turns the point
  // (15,25) into (5,5).
  TControl* c = &Target;
  TPoint p{X, Y};
  while (TControl* child = c->ControlAtPos(p.X, p.Y)) {
    p.X -= child->GetLeft();
    p.Y -= child->GetTop();
    c = child;
  }
  return c;
}

void CancelPopup() {
  MouseState& s = Mouse();
  // The callback and the state are taken out before the call, so the callback may start a new
  // popup without being overwritten. It runs only if the popup control is still alive.
  std::function<void()> cancel = std::move(s.PopupCancel);
  s.PopupCancel = nullptr;
  const bool open = static_cast<bool>(s.Popup);
  s.Popup = nullptr;
  if (open && cancel) cancel();
}

// Where a press without capture goes: nullptr when it is dropped.
TControl* PressTarget(TControl& Target, int32_t X, int32_t Y) {
  MouseState& s = Mouse();
  if (s.Capture) return s.Capture.get();
  if (!Target.GetShowing()) return nullptr;
  TControl* c = HitTest(Target, X, Y);
  // A press outside the open popup closes the popup and is itself consumed.
  if (s.Popup && !IsWithin(c, s.Popup.get())) {
    CancelPopup();
    return nullptr;
  }
  return EnabledChain(c) ? c : nullptr;
}

// Where a move or an unpaired release goes: nullptr when nowhere.
TControl* PointTarget(TControl& Target, int32_t X, int32_t Y) {
  MouseState& s = Mouse();
  if (s.Capture) return s.Capture.get();
  if (!Target.GetShowing()) return nullptr;
  TControl* c = HitTest(Target, X, Y);
  return EnabledChain(c) ? c : nullptr;
}

void Arrive(TControl* C) {
  Mouse().Hover = C;
  Screen().UpdateCursor(C);
}

}  // namespace

// Null when there is no application backend or it is not a TWindowBackend.
TWindowBackend* GetWindowBackend() { return dynamic_cast<TWindowBackend*>(Application().GetBackend()); }

// ---------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // In-flight deliveries holding a ControlRef see null from here on. Posted mouse messages (keyed
  // on this) and the queued paint (keyed on &FPaintQueued) are withdrawn.
  ControlRef::Forget(this);
  Application().RemoveMessages(this);
  Application().RemoveMessages(&FPaintQueued);
  // Children are only unlinked, not deleted; their lifetime belongs to their owner.
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  if (FParent != nullptr) {
    FParent->RemoveControl(this);
  } else if (TWindowBackend* b = GetWindowBackend()) {
    b->ReleaseWindow(*this);
  }
}

void TControl::SetParent(TControl* AParent) {
  if (AParent == FParent) return;
  // IsWithin is true when AParent is this control or one of its descendants, so no cycle can form.
  if (IsWithin(AParent, this)) throw EInvalidOperation("A control cannot be its own parent or ancestor");
  if (FParent != nullptr) {
    FParent->RemoveControl(this);
  } else if (TWindowBackend* b = GetWindowBackend()) {
    b->ReleaseWindow(*this);
  }
  if (AParent != nullptr) AParent->InsertControl(this);
  // The whole subtree is repainted in its new place.
  InvalidateTree();
}

void TControl::InsertControl(TControl* C) {
  // Appending puts the child on top: ControlAtPos scans from the end, and ComposeInto draws in
  // list order.
  FControls.push_back(C);
  C->FParent = this;
  if (C->FAlign != alNone) Realign();
  // The area the child now covers is presented in this control's coordinates.
  if (C->FVisible) PresentArea(C->GetBoundsRect());
}

void TControl::RemoveControl(TControl* C) {
  std::erase(FControls, C);
  C->FParent = nullptr;
  if (C->FAlign != alNone) Realign();
  if (C->FVisible) PresentArea(C->GetBoundsRect());
}

TControl* TControl::GetControl(int32_t Index) const {
  if (Index < 0 || Index >= GetControlCount()) return nullptr;
  return FControls[static_cast<std::size_t>(Index)];
}

// X and Y are in this control's client coordinates, the space of its children's bounds rects. The
// topmost visible child containing the point wins.
TControl* TControl::ControlAtPos(int32_t X, int32_t Y) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if ((*it)->FVisible && Inside((*it)->GetBoundsRect(), TPoint{X, Y})) return *it;
  return nullptr;
}

TControl& TControl::GetTopLevel() {
  TControl* c = this;
  while (c->FParent != nullptr) c = c->FParent;
  return *c;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Negative sizes clamp to 0, and a call that changes nothing returns before any notification.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const TRect old = GetBoundsRect();
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FParent != nullptr && FVisible) {
    // Both the uncovered old rect and the covered new one are presented.
    FParent->PresentArea(old);
    FParent->PresentArea(GetBoundsRect());
  } else if (FParent == nullptr) {
    if (TWindowBackend* b = GetWindowBackend()) b->WindowChanged(*this);
  }
  if (resized) {
    // A size change lays out this control's own aligned children, repaints, and then fires
    // OnResize.
    Realign();
    Invalidate();
    Resize();
  }
  // FAligning stops the parent from being realigned again while it is placing its children through
  // this very call.
  if (FAlign != alNone && FParent != nullptr && !FParent->FAligning) FParent->Realign();
}

void TControl::Realign() {
  // Re-entry is refused because SetBounds on an aligned child calls back into Realign. Reset
  // clears the flag even if SetBounds throws.
  if (FAligning) return;
  FAligning = true;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{FAligning};
  TRect r = GetClientRect();
  // Each pass peels a strip off r, in the order top, bottom, left, right, then client. For a
  // 100x80 client with a 10-high top, a 20-wide left and a client child, SetBounds gets
  // (0,0,100,10), then (0,10,20,70), then (20,10,80,70).
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (!c->FVisible || c->FAlign != a) continue;
      // Once strips overrun the client area, the remaining width and height clamp to 0.
      const int32_t w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
      switch (a) {
        case alTop:
          c->SetBounds(r.Left, r.Top, w, c->FHeight);
          r.Top += c->FHeight;
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->FHeight, w, c->FHeight);
          r.Bottom -= c->FHeight;
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->FWidth, h);
          r.Left += c->FWidth;
          break;
        case alRight:
          c->SetBounds(r.Right - c->FWidth, r.Top, c->FWidth, h);
          r.Right -= c->FWidth;
          break;
        default:
          c->SetBounds(r.Left, r.Top, w, h);
          break;
      }
    }
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TPoint TControl::ClientToTopLevel(const TPoint& P) const {
  TPoint r = P;
  // The top-level control's own position is left out, since its client space is the top-level
  // space.
  for (const TControl* c = this; c->FParent != nullptr; c = c->FParent) {
    r.X += c->FLeft;
    r.Y += c->FTop;
  }
  return r;
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
  TPoint r = P;
  // Unlike ClientToTopLevel, this adds the top-level control's position as well, treating it as a
  // screen position.
  for (const TControl* c = this; c != nullptr; c = c->FParent) {
    r.X += c->FLeft;
    r.Y += c->FTop;
  }
  return r;
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  const TPoint origin = ClientToScreen(TPoint{0, 0});
  return TPoint{P.X - origin.X, P.Y - origin.Y};
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent != nullptr) {
    // Hidden children are skipped by Realign, so a change in visibility reflows the aligned
    // siblings.
    if (FAlign != alNone) FParent->Realign();
    FParent->PresentArea(GetBoundsRect());
  } else if (TWindowBackend* b = GetWindowBackend()) {
    b->WindowChanged(*this);
  }
  if (Value) InvalidateTree();
}

bool TControl::GetShowing() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  // Descendants are repainted too, because EnabledChain makes their input depend on every
  // ancestor's flag.
  InvalidateTree();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  // The cursor is recomputed for whatever control is under the mouse, which may not be this one.
  Screen().UpdateCursor(GetMouseControl());
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TControl::Invalidate() {
  // At most one paint per control is queued. Hidden controls queue none and get a paint from
  // InvalidateTree when shown.
  if (FPaintQueued || !GetShowing()) return;
  FPaintQueued = true;
  Application().PostMessage(
      [this] {
        FPaintQueued = false;
        Repaint();
      },
      &FPaintQueued);
}

void TControl::Repaint() {
  FPaintQueued = false;
  // An explicit repaint cancels the queued one, which has nothing left to do.
  Application().RemoveMessages(&FPaintQueued);
}

void TControl::InvalidateTree() {
  Invalidate();
  for (TControl* c : FControls) c->InvalidateTree();
}

void TControl::PresentArea(const TRect& Area) const {
  // Area is in this control's client coordinates. Each step shifts it by the control's offset and
  // clips it to the parent's client rect. A 50x50 area in a child at (10,10) of a parent whose
  // client rect is {0,0,40,40} reaches the parent as {10,10,40,40}.
  TWindowBackend* b = GetWindowBackend();
  if (b == nullptr || !GetShowing()) return;
  TRect r = Intersect(Area, GetClientRect());
  const TControl* c = this;
  for (; c->FParent != nullptr && !IsEmpty(r); c = c->FParent) {
    r = TRect{r.Left + c->FLeft, r.Top + c->FTop, r.Right + c->FLeft, r.Bottom + c->FTop};
    r = Intersect(r, c->FParent->GetClientRect());
  }
  // The rectangle ends up in the top-level control's coordinates, and it is presented on that
  // control.
  if (!IsEmpty(r)) b->Present(const_cast<TControl&>(*c), r);
}

void TControl::ComposeTo(TBitmap& Target) const {
  // The target is reset to 24-bit at the control's size and filled with its color. The canvas
  // brush is restored afterwards.
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(FWidth, FHeight);
  TCanvas* canvas = Target.GetCanvas();
  TBrush saved;
  saved.Assign(canvas->GetBrush());
  canvas->GetBrush()->SetColor(FColor);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(GetClientRect());
  canvas->SetBrush(saved);
  ComposeInto(Target, 0, 0, GetClientRect());
}

void TControl::ComposeInto(TBitmap& Target, int32_t X, int32_t Y, const TRect& Clip) const {
  // X and Y are this control's origin in Target, and Clip is in Target coordinates. A surface in
  // another format is copied and converted first, because rows are copied as 3 bytes per pixel.
  if (const TBitmap* surface = GetWindowSurface()) {
    TBitmap converted;
    const TBitmap* src = surface;
    if (surface->GetPixelFormat() != pf24bit) {
      converted.Assign(surface);
      converted.SetPixelFormat(pf24bit);
      src = &converted;
    }
    const TRect area = Intersect(Clip, TRect{X, Y, X + src->GetWidth(), Y + src->GetHeight()});
    if (!IsEmpty(area)) {
      const auto bytes = static_cast<std::size_t>(area.Width()) * 3;
      // Target row y maps to source row y - Y, and target column area.Left maps to source column
      // area.Left - X.
      for (int32_t y = area.Top; y < area.Bottom; ++y)
        std::memcpy(Target.GetScanLine(y) + static_cast<std::size_t>(area.Left) * 3,
                    src->GetScanLine(y - Y) + static_cast<std::size_t>(area.Left - X) * 3, bytes);
    }
  }
  // Children are drawn after their parent and in list order, so later children cover earlier ones,
  // as in hit testing.
  for (const TControl* c : FControls) {
    if (!c->FVisible) continue;
    const TRect clip = Intersect(Clip, TRect{X + c->FLeft, Y + c->FTop, X + c->FLeft + c->FWidth,
                                             Y + c->FTop + c->FHeight});
    if (!IsEmpty(clip)) c->ComposeInto(Target, X + c->FLeft, Y + c->FTop, clip);
  }
}

// The mouse and click virtuals below only forward to the event handlers that are set.
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// ---------------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TControl(AOwner) { FSurface.SetPixelFormat(pf24bit); }

// A present still queued would run on a destroyed control, so it is withdrawn.
TCustomControl::~TCustomControl() { Application().RemoveMessages(&FPresentQueued); }

TCanvas* TCustomControl::GetCanvas() {
  // Drawing on the canvas outside Paint queues one present of the whole client area, coalesced by
  // FPresentQueued. During Paint nothing is queued, because Repaint presents afterwards itself.
  if (!FPainting && !FPresentQueued && GetWindowBackend() != nullptr && GetShowing()) {
    FPresentQueued = true;
    Application().PostMessage(
        [this] {
          FPresentQueued = false;
          PresentArea(GetClientRect());
        },
        &FPresentQueued);
  }
  return FSurface.GetCanvas();
}

void TCustomControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const int32_t w = std::max(AWidth, 0), h = std::max(AHeight, 0);
  // The surface takes the clamped size before the base call, so OnResize, fired from there,
  // already draws on a surface of the new size.
  if (w != FSurface.GetWidth() || h != FSurface.GetHeight()) FSurface.SetSize(w, h);
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomControl::Repaint() {
  TControl::Repaint();
  if (!GetShowing()) return;
  FPresentQueued = false;
  // The pending present is dropped because this call presents the client area itself. FPainting
  // keeps GetCanvas from queueing another one while Paint draws.
  Application().RemoveMessages(&FPresentQueued);
  FPainting = true;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{FPainting};
  Paint();
  PresentArea(GetClientRect());
}

void TCustomControl::Paint() {
  TCanvas* canvas = FSurface.GetCanvas();
  TBrush saved;
  saved.Assign(canvas->GetBrush());
  canvas->GetBrush()->SetColor(GetColor());
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(GetClientRect());
  canvas->SetBrush(saved);
}

// ---------------------------------------------------------------------------------
// Mouse delivery

void SendMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, uint32_t Time) {
  // Screen coordinates are taken first, because the receiver may differ from Target and they are
  // used to check double clicks. During a swallow, only the held mask is updated.
  MouseState& s = Mouse();
  const uint8_t bit = ButtonBit(Button);
  const TPoint screen = Target.ClientToScreen(TPoint{X, Y});
  if (s.Swallow) {
    s.Held |= bit;
    return;
  }
  ControlRef c(PressTarget(Target, X, Y));
  if (!c) {
    // A dropped press turns on swallowing, so its matching moves and releases never reach any
    // control.
    s.Swallow = true;
    s.Held |= bit;
    return;
  }
  // Capture makes later moves and releases go to this control, even outside it.
  s.Capture = c.get();
  s.Held |= bit;
  const bool dbl = s.LastPress.get() == c.get() && s.LastButton == Button && Time - s.LastTime <= DoubleClickTime &&
                   std::abs(int64_t{screen.X} - s.LastPos.X) <= DoubleClickDistance &&
                   std::abs(int64_t{screen.Y} - s.LastPos.Y) <= DoubleClickDistance;
  // After a double click LastPress is cleared, so a third quick press starts a new pair instead of
  // another double.
  if (dbl) {
    s.LastPress = nullptr;
  } else {
    s.LastPress = c.get();
    s.LastButton = Button;
    s.LastPos = screen;
    s.LastTime = Time;
  }
  // Only the left button arms Click, and a double press does not.
  if (Button == mbLeft) s.ClickArmed = !dbl;
  Arrive(c.get());
  if (dbl && Button == mbLeft) {
    c.get()->DblClick();
    // If OnDblClick destroyed the control, Forget has nulled c and MouseDown is skipped.
    if (!c) return;
  }
  const TPoint p = c.get()->ScreenToClient(screen);
  // The shift state includes every held button, this one among them, plus ssDouble on a double
  // press.
  const TShiftState shift = Shift | HeldShift(s.Held) | (dbl ? ssDouble : 0);
  c.get()->MouseDown(Button, shift, p.X, p.Y);
}

void SendMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y, uint32_t) {
  MouseState& s = Mouse();
  // While a dropped press is being swallowed, moves are ignored. A move over nothing leaves the
  // hover control unchanged.
  if (s.Swallow) return;
  const TPoint screen = Target.ClientToScreen(TPoint{X, Y});
  TControl* c = PointTarget(Target, X, Y);
  if (c == nullptr) return;
  Arrive(c);
  const TPoint p = c->ScreenToClient(screen);
  c->MouseMove(Shift | HeldShift(s.Held), p.X, p.Y);
}

void SendMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, uint32_t) {
  MouseState& s = Mouse();
  const uint8_t bit = ButtonBit(Button);
  if (s.Swallow) {
    s.Held &= static_cast<uint8_t>(~bit);
    // The swallow ends only when the last held button comes up.
    if (s.Held == 0) s.Swallow = false;
    return;
  }
  const TPoint screen = Target.ClientToScreen(TPoint{X, Y});
  ControlRef c(PointTarget(Target, X, Y));
  // PointTarget returns the capture whenever one is live, so this is true only while a capture
  // exists.
  const bool captured = s.Capture.get() == c.get() && c;
  s.Held &= static_cast<uint8_t>(~bit);
  // Capture outlives the release of one button while another is still held.
  if (s.Held == 0) s.Capture = nullptr;
  if (!c) return;
  const TPoint p = c.get()->ScreenToClient(screen);
  // Click needs the armed left press, a live capture and a release inside the control's client
  // rect.
  const bool click = Button == mbLeft && s.ClickArmed && captured && Inside(c.get()->GetClientRect(), p);
  if (Button == mbLeft) s.ClickArmed = false;
  Arrive(c.get());
  if (click) {
    c.get()->Click();
    // If OnClick destroyed the control, MouseUp is skipped; otherwise MouseUp follows Click.
    if (!c) return;
  }
  c.get()->MouseUp(Button, Shift | HeldShift(s.Held), p.X, p.Y);
}

void SendMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  SendMouseDown(Target, Button, Shift, X, Y, NowMs());
}

void SendMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y) {
  SendMouseMove(Target, Shift, X, Y, NowMs());
}

void SendMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  SendMouseUp(Target, Button, Shift, X, Y, NowMs());
}

// The time is taken at posting, so double-click timing reflects when the input arrived. Keying on
// the target lets its destructor withdraw the message.
void PostMouseDown(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const uint32_t t = NowMs();
  TControl* target = &Target;
  Application().PostMessage([=] { SendMouseDown(*target, Button, Shift, X, Y, t); }, target);
}

void PostMouseMove(TControl& Target, TShiftState Shift, int32_t X, int32_t Y) {
  const uint32_t t = NowMs();
  TControl* target = &Target;
  Application().PostMessage([=] { SendMouseMove(*target, Shift, X, Y, t); }, target);
}

void PostMouseUp(TControl& Target, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const uint32_t t = NowMs();
  TControl* target = &Target;
  Application().PostMessage([=] { SendMouseUp(*target, Button, Shift, X, Y, t); }, target);
}

TControl* GetCaptureControl() { return Mouse().Capture.get(); }

TControl* GetMouseControl() { return Mouse().Hover.get(); }

void BeginPopup(TControl& Popup, std::function<void()> Cancel) {
  MouseState& s = Mouse();
  // A different open popup is cancelled first and its callback runs. Beginning the same popup
  // again only replaces its callback.
  if (s.Popup && s.Popup.get() != &Popup) CancelPopup();
  s.Popup = &Popup;
  s.PopupCancel = std::move(Cancel);
}

void EndPopup(TControl& Popup) {
  MouseState& s = Mouse();
  // Ending a popup that is not the current one does nothing, and the cancel callback is dropped
  // without running.
  if (s.Popup.get() != &Popup) return;
  s.Popup = nullptr;
  s.PopupCancel = nullptr;
}

TControl* GetPopupControl() { return Mouse().Popup.get(); }

// Draws Width nested one-pixel rings, with top and left in TopColor and bottom and right in
// BottomColor. It shrinks Rect one pixel per side per ring, so {0,0,10,10} with Width 2 leaves
// {2,2,8,8}. It stops early once Rect is empty.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) {
  TBrush saved;
  saved.Assign(Canvas.GetBrush());
  Canvas.GetBrush()->SetStyle(bsSolid);
  for (int32_t i = 0; i < Width && !IsEmpty(Rect); ++i) {
    const TRect& r = Rect;
    Canvas.GetBrush()->SetColor(TopColor);
    // The top and left edges stop one pixel short, so BottomColor owns the top-right and
    // bottom-left corners.
    Canvas.FillRect(TRect{r.Left, r.Top, r.Right - 1, r.Top + 1});
    Canvas.FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom - 1});
    Canvas.GetBrush()->SetColor(BottomColor);
    Canvas.FillRect(TRect{r.Right - 1, r.Top, r.Right, r.Bottom});
    Canvas.FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom});
    Rect = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  Canvas.SetBrush(saved);
}

}  // namespace vrk
