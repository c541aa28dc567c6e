/*
 * Implements the SDL2 window backend, which gives each shown top-level control an SDL window
 * recorded in FWindows with its control, handle, ID and pending dirty rectangle. Present only
 * widens that rectangle. PumpEvents drains SDL's queue through DeliverEvent, which maps window IDs
 * back to controls and turns SDL input into SendMouseDown/Move/Up or the wheel, key and close
 * callbacks. It then lets the X clipboard mirror answer requests and ends with Flush, which
 * composes each dirty area straight from the control tree into the window surface. Cursors are
 * built once per TCursor and cached in FCursors until replaced or the backend is destroyed.
 */
#include "platform/sdl/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/controls.h"

namespace vrk {

namespace {

// An empty A (nothing dirty yet) yields B as is; otherwise the bounding box, e.g. {0,0,10,10} and
// {5,5,20,30} give {0,0,20,30}.
TRect Union(const TRect& A, const TRect& B) {
  if (A.Right <= A.Left || A.Bottom <= A.Top) return B;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Reads SDL's current modifier state rather than the event's own; KMOD_SHIFT and the others cover
// both left and right keys.
TShiftState ModShift() {
  const SDL_Keymod m = SDL_GetModState();
  TShiftState s = 0;
  if (m & KMOD_SHIFT) s |= ssShift;
  if (m & KMOD_ALT) s |= ssAlt;
  if (m & KMOD_CTRL) s |= ssCtrl;
  return s;
}

// Only left, right and middle are mapped; any other button returns false and the caller drops the
// event.
bool MouseButton(uint8_t Button, TMouseButton& Out) {
  switch (Button) {
    case SDL_BUTTON_LEFT: Out = mbLeft; return true;
    case SDL_BUTTON_RIGHT: Out = mbRight; return true;
    case SDL_BUTTON_MIDDLE: Out = mbMiddle; return true;
    default: return false;
  }
}

// Keypad plus and minus become their ASCII characters, and other printable keycodes (32 to 126)
// pass through as the character, e.g. SDLK_a gives 97; anything else gives 0, which DeliverEvent
// treats as no key.
int32_t KeyCode(SDL_Keycode K) {
  switch (K) {
    case SDLK_BACKSPACE: return vkBackspace;
    case SDLK_TAB: return vkTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vkReturn;
    case SDLK_ESCAPE: return vkEscape;
    case SDLK_PAGEUP: return vkPageUp;
    case SDLK_PAGEDOWN: return vkPageDown;
    case SDLK_END: return vkEnd;
    case SDLK_HOME: return vkHome;
    case SDLK_LEFT: return vkLeft;
    case SDLK_UP: return vkUp;
    case SDLK_RIGHT: return vkRight;
    case SDLK_DOWN: return vkDown;
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    default: return K >= 32 && K < 127 ? static_cast<int32_t>(K) : 0;
  }
}

// Rows of a 24-bit bitmap are apart by this many bytes.
int BitmapPitch(const TBitmap& B) {
  // The distance between rows 0 and 1 includes any padding the bitmap keeps; with fewer than two
  // rows it falls back to Width * 3, e.g. 15 for width 5.
  return B.GetHeight() > 1 ? static_cast<int>(B.GetScanLine(1) - B.GetScanLine(0)) : B.GetWidth() * 3;
}

// Used only when no image is registered for the cursor; any value not listed, crDefault included,
// shows the arrow.
SDL_SystemCursor SystemCursor(TCursor C) {
  switch (C) {
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    case crHourGlass: return SDL_SYSTEM_CURSOR_WAIT;
    case crNo: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

TSdlBackend::TSdlBackend() {
  // Raised before anything else is made, so a failed start leaves nothing to free.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw ESdlError(std::string("cannot start the video system: ") + SDL_GetError());
  // SDL's x11 driver, and XWayland under its wayland driver, serve the display DISPLAY
  // names; the mirror takes it whichever driver SDL chose, and nothing without one.
  FClipboardMirror = TX11Clipboard::Open();
  if (FClipboardMirror) FClipboardMirror->SetPicture(Clipboard().GetBitmap());
}

// Windows and cached cursors are freed before the video subsystem is shut down; the hosted
// controls are not touched.
TSdlBackend::~TSdlBackend() {
  for (auto& w : FWindows) SDL_DestroyWindow(w.Handle);
  for (auto& [id, c] : FCursors) SDL_FreeCursor(c);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns a pointer into FWindows, which any push_back or erase on the vector invalidates.
TSdlBackend::TWindow* TSdlBackend::Find(const TControl& Control) {
  for (auto& w : FWindows)
    if (w.Control == &Control) return &w;
  return nullptr;
}

const TSdlBackend::TWindow* TSdlBackend::Find(const TControl& Control) const {
  for (const auto& w : FWindows)
    if (w.Control == &Control) return &w;
  return nullptr;
}

// Looks a window up by the SDL window ID that events carry.
TSdlBackend::TWindow* TSdlBackend::FindID(uint32_t ID) {
  for (auto& w : FWindows)
    if (w.ID == ID) return &w;
  return nullptr;
}

void TSdlBackend::ShowWindow(TControl& Window, const std::string& Title) {
  // A control that already has a window is only retitled.
  if (Window.GetParent() != nullptr) throw EInvalidOperation("Only a control without a parent has a window");
  if (Find(Window)) {
    SetTitle(Window, Title);
    return;
  }
  // Sizes are raised to at least 1, so a 0×0 control still gets a 1×1 window.
  SDL_Window* h = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   std::max(1, Window.GetWidth()), std::max(1, Window.GetHeight()),
                                   SDL_WINDOW_RESIZABLE | (Window.GetVisible() ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
  if (!h) throw ESdlError(std::string("cannot open a window: ") + SDL_GetError());
  // Dirty starts as the whole client rect, so the first Flush paints the full window.
  FWindows.push_back(TWindow{&Window, h, SDL_GetWindowID(h), Window.GetClientRect()});
}

void TSdlBackend::SetTitle(TControl& Window, const std::string& Title) {
  if (TWindow* w = Find(Window)) SDL_SetWindowTitle(w->Handle, Title.c_str());
}

uint32_t TSdlBackend::GetWindowID(const TControl& Window) const {
  const TWindow* w = Find(Window);
  return w ? w->ID : 0;
}

void TSdlBackend::WaitForEvents(int32_t Milliseconds) {
  // A negative timeout becomes 0, which only checks without waiting.
  Milliseconds = std::max(0, Milliseconds);
  if (!FClipboardMirror) {
    SDL_WaitEventTimeout(nullptr, Milliseconds);
    return;
  }
  // SDL cannot wait on a second connection: the wait goes in slices, looking at the
  // mirror's connection between them; clipboard requests wait at most one slice.
  constexpr int32_t Slice = 10;
  // E.g. 25 ms waits 10, 10 and 5, then reaches wait 0 and returns; it returns sooner when SDL has
  // an event or the mirror's connection has data.
  const uint64_t end = SDL_GetTicks64() + static_cast<uint64_t>(Milliseconds);
  for (;;) {
    if (FClipboardMirror->Pending()) return;
    const uint64_t now = SDL_GetTicks64();
    const int32_t wait = now >= end ? 0 : static_cast<int32_t>(std::min<uint64_t>(end - now, Slice));
    if (SDL_WaitEventTimeout(nullptr, wait) || wait == 0) return;
  }
}

// SDL events come first so that resizes and exposes mark windows dirty before the Flush at the
// end.
void TSdlBackend::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) DeliverEvent(&e);
  if (FClipboardMirror) FClipboardMirror->Process();
  Flush();
}

void TSdlBackend::ClipboardChanged(const TClipboard& Clipboard) {
  if (FClipboardMirror) FClipboardMirror->SetPicture(Clipboard.GetBitmap());
}

// The event arrives as void* so that the header needs no SDL.h.
void TSdlBackend::DeliverEvent(const void* Event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(Event);
  const auto target = [&](uint32_t id) -> TControl* {
    TWindow* w = FindID(id);
    return w ? w->Control : nullptr;
  };
  TMouseButton button;
  switch (e.type) {
    case SDL_QUIT:
      Application().Terminate();
      break;
    case SDL_WINDOWEVENT: {
      TWindow* w = FindID(e.window.windowID);
      if (!w) break;
      TControl& c = *w->Control;
      switch (e.window.event) {
        // Only a real size difference reaches the control, so a resize that WindowChanged itself
        // requested does not loop. Code run by SetBounds may add or remove windows, moving the
        // entry w points at, so the window is looked up again by ID.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (e.window.data1 != c.GetWidth() || e.window.data2 != c.GetHeight())
            c.SetBounds(c.GetLeft(), c.GetTop(), e.window.data1, e.window.data2);
          // The window's surface is new and empty: all of it is to be copied.
          if ((w = FindID(e.window.windowID))) w->Dirty = w->Control->GetClientRect();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          w->Dirty = c.GetClientRect();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          Screen().UpdateCursor(nullptr);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          // The handler decides whether to close; unassigned, the message loop is ended.
          if (OnCloseRequest) OnCloseRequest(c);
          else Application().Terminate();
          break;
        default:
          break;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      // Events for windows no longer in FWindows, or for unmapped buttons, are dropped.
      if (TControl* c = target(e.button.windowID); c && MouseButton(e.button.button, button))
        SendMouseDown(*c, button, ModShift(), e.button.x, e.button.y, e.button.timestamp);
      break;
    case SDL_MOUSEBUTTONUP:
      if (TControl* c = target(e.button.windowID); c && MouseButton(e.button.button, button))
        SendMouseUp(*c, button, ModShift(), e.button.x, e.button.y, e.button.timestamp);
      break;
    case SDL_MOUSEMOTION:
      if (TControl* c = target(e.motion.windowID)) SendMouseMove(*c, ModShift(), e.motion.x, e.motion.y, e.motion.timestamp);
      break;
    case SDL_MOUSEWHEEL:
      if (TControl* c = target(e.wheel.windowID); c && OnMouseWheel) {
        // Flipped wheels are negated so that positive always means away from the user; a purely
        // horizontal scroll has y 0 and is not reported.
        const int32_t delta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (delta != 0) OnMouseWheel(*c, delta, ModShift(), e.wheel.mouseX, e.wheel.mouseY);
      }
      break;
    case SDL_KEYDOWN:
      if (TControl* c = target(e.key.windowID); c && OnKeyDown)
        if (const int32_t k = KeyCode(e.key.keysym.sym)) OnKeyDown(*c, k, ModShift());
      break;
    default:
      break;
  }
}

// Only records the damage; nothing is drawn until Flush. Controls without a window are ignored.
void TSdlBackend::Present(TControl& Window, const TRect& Dirty) {
  if (TWindow* w = Find(Window)) w->Dirty = Union(w->Dirty, Dirty);
}

// Windows whose Dirty is empty are skipped.
void TSdlBackend::Flush() {
  for (auto& w : FWindows)
    if (w.Dirty.Right > w.Dirty.Left && w.Dirty.Bottom > w.Dirty.Top) CopyToScreen(w);
}

namespace {

// The result may be inverted, e.g. {0,0,10,10} and {20,0,30,10} give {20,0,10,10}; Empty treats
// any such rectangle as empty.
TRect Intersect(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool Contains(const TRect& Outer, const TRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}

// Composes control C, whose top-left corner lies at (X, Y) of the window, and its
// visible children into the window surface S inside Clip (window pixels), the way
// TControl::ComposeTo does, without an intermediate picture: a control's own pixels
// are skipped where one child covers all of Clip.
void Compose(const TControl& C, int32_t X, int32_t Y, const TRect& Clip, SDL_Surface* S) {
  std::vector<std::pair<const TControl*, TRect>> children;
  bool covered = false;
  for (int32_t i = 0; i < C.GetControlCount(); ++i) {
    const TControl* child = C.GetControl(i);
    if (!child->GetVisible()) continue;
    // The child's rectangle in window pixels, offset by the parent's origin (X, Y).
    const TRect r{X + child->GetLeft(), Y + child->GetTop(), X + child->GetLeft() + child->GetWidth(),
                  Y + child->GetTop() + child->GetHeight()};
    const TRect clip = Intersect(Clip, r);
    if (Empty(clip)) continue;
    children.emplace_back(child, clip);
    // A later sibling is drawn above, so any child covering the clip hides the parent.
    covered = covered || Contains(r, Clip);
  }
  if (!covered) {
    const auto* custom = dynamic_cast<const TCustomControl*>(&C);
    const TBitmap* surface = custom ? &custom->GetSurface() : nullptr;
    // Only 24-bit surfaces are copied, converted from BGR24 to the window's format. The source
    // starts at row area.Top - Y and byte (area.Left - X) * 3: for a control at (10, 20) and area
    // corner (15, 25) that is row 5, byte 15.
    if (surface && surface->GetPixelFormat() == pf24bit) {
      const TRect area = Intersect(Clip, TRect{X, Y, X + surface->GetWidth(), Y + surface->GetHeight()});
      if (!Empty(area))
        SDL_ConvertPixels(area.Width(), area.Height(), SDL_PIXELFORMAT_BGR24,
                          surface->GetScanLine(area.Top - Y) + static_cast<std::ptrdiff_t>(area.Left - X) * 3,
                          BitmapPitch(*surface), S->format->format,
                          static_cast<uint8_t*>(S->pixels) + static_cast<std::ptrdiff_t>(area.Top) * S->pitch +
                              static_cast<std::ptrdiff_t>(area.Left) * S->format->BytesPerPixel,
                          S->pitch);
    } else {
      // A control without a picture of its own shows its colour.
      const TColor c = C.GetColor();
      const SDL_Rect r{Clip.Left, Clip.Top, Clip.Width(), Clip.Height()};
      SDL_FillRect(S, &r, SDL_MapRGB(S->format, GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  }
  // Children are drawn after their parent and in index order, so later siblings overwrite earlier
  // ones.
  for (const auto& [child, clip] : children) Compose(*child, X + child->GetLeft(), Y + child->GetTop(), clip, S);
}

}  // namespace

void TSdlBackend::CopyToScreen(TWindow& W) {
  const TRect dirty = W.Dirty;
  // Dirty is cleared first, so damage is dropped even when the surface is missing or cannot be
  // locked.
  W.Dirty = TRect{};
  SDL_Surface* s = SDL_GetWindowSurface(W.Handle);
  if (!s) return;
  // Clamped to the control's client rect and the surface's own size, which can differ from it
  // after a resize.
  const TRect area = Intersect(dirty, Intersect(W.Control->GetClientRect(), TRect{0, 0, s->w, s->h}));
  if (Empty(area)) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  Compose(*W.Control, 0, 0, area, s);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  const SDL_Rect r{area.Left, area.Top, area.Width(), area.Height()};
  // Only the composed area is pushed to the screen.
  SDL_UpdateWindowSurfaceRects(W.Handle, &r, 1);
}

void TSdlBackend::ReadPresented(const TControl& Window, TBitmap& Target) const {
  Target.SetPixelFormat(pf24bit);
  const TWindow* w = Find(Window);
  SDL_Surface* s = w ? SDL_GetWindowSurface(w->Handle) : nullptr;
  if (!s) {
    // A control without a window, or a window without a surface, gives a 0×0 bitmap.
    Target.SetSize(0, 0);
    return;
  }
  Target.SetSize(s->w, s->h);
  if (s->w == 0 || s->h == 0) return;
  // If locking fails, Target keeps its new size but its pixels are not filled.
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_BGR24, Target.GetScanLine(0),
                    BitmapPitch(Target));
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void TSdlBackend::WindowChanged(TControl& Window) {
  TWindow* w = Find(Window);
  if (!w) return;
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w->Handle, &cw, &ch);
  // The window follows the control's size only when that size is positive, so a control of zero
  // width or height leaves the window as it is.
  if ((cw != Window.GetWidth() || ch != Window.GetHeight()) && Window.GetWidth() > 0 && Window.GetHeight() > 0)
    SDL_SetWindowSize(w->Handle, Window.GetWidth(), Window.GetHeight());
  if (Window.GetVisible()) SDL_ShowWindow(w->Handle);
  else SDL_HideWindow(w->Handle);
  // The whole client area is repainted on the next Flush.
  w->Dirty = Window.GetClientRect();
}

void TSdlBackend::ReleaseWindow(TControl& Window) {
  const auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& w) { return w.Control == &Window; });
  // Controls without a window are ignored; erasing invalidates pointers into FWindows.
  if (it == FWindows.end()) return;
  SDL_DestroyWindow(it->Handle);
  FWindows.erase(it);
}

SDL_Cursor* TSdlBackend::CursorFor(TCursor Cursor) {
  // A cursor already built is reused from the cache.
  if (const auto it = FCursors.find(Cursor); it != FCursors.end()) return it->second;
  SDL_Cursor* c = nullptr;
  if (const TCursorImage* img = Screen().GetCursors(Cursor)) {
    // SDL's monochrome cursors: data 1 mask 1 black, data 0 mask 1 white, data 1
    // mask 0 inverted where the system can, both 0 transparent. Rows are whole bytes.
    const int w = (img->Width + 7) / 8 * 8;
    // Both buffers start zeroed, so a pixel that sets no bit is transparent.
    std::vector<Uint8> data(static_cast<std::size_t>(w / 8 * img->Height)), mask(data.size());
    for (int y = 0; y < img->Height; ++y)
      for (int x = 0; x < img->Width; ++x) {
        const TCursorPixel p = img->Pixels[static_cast<std::size_t>(y * img->Width + x)];
        const std::size_t byte = static_cast<std::size_t>(y * (w / 8) + x / 8);
        // Bits run from the most significant end: x = 9 lands in byte 1 as 0x40.
        const Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));
        if (p == cpBlack || p == cpInvert) data[byte] |= bit;
        if (p == cpBlack || p == cpWhite) mask[byte] |= bit;
      }
    c = SDL_CreateCursor(data.data(), mask.data(), w, img->Height, img->HotSpot.X, img->HotSpot.Y);
  } else {
    c = SDL_CreateSystemCursor(SystemCursor(Cursor));
  }
  // A failed creation is not cached, so it is tried again on the next call.
  if (c) FCursors[Cursor] = c;
  return c;
}

void TSdlBackend::CursorChanged(TControl& Window, TCursor Cursor) {
  // Controls without a window are ignored.
  if (!Find(Window)) return;
  // A registered image replaces the cursor it was registered under: make it anew.
  if (const auto it = FCursors.find(Cursor); it != FCursors.end() && Screen().GetCursors(Cursor)) {
    SDL_FreeCursor(it->second);
    FCursors.erase(it);
  }
  // crNone hides the pointer unless an image is registered under it.
  if (Cursor == crNone && !Screen().GetCursors(Cursor)) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // Shown again because an earlier crNone may have hidden it.
  SDL_ShowCursor(SDL_ENABLE);
  if (SDL_Cursor* c = CursorFor(Cursor)) SDL_SetCursor(c);
}

}  // namespace vrk
