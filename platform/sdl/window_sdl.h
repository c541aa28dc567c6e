// A window backend on SDL2: shows top-level controls in system windows, presents their
// pictures, delivers mouse input to them and follows their cursors.
//
// It lives in its own library (vrkgeo_sdl) so that the package's library needs no
// window system. Install it with Application().SetBackend; a host then runs the loop
//   while (!Application().GetTerminated()) { Application().ProcessMessages(); backend->WaitForEvents(50); }
// SDL picks its video driver; SDL_VIDEODRIVER=dummy or offscreen runs without a display.
// The process clipboard's picture (the one held when the backend starts, and each one
// put there later) reaches the system clipboard where an X display is reachable (see
// x11_clipboard.h); elsewhere it stays in the process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/sdl/x11_clipboard.h"

struct SDL_Window;
struct SDL_Cursor;

namespace vrk {

// SDL could not do what was asked (start, open a window); the message is SDL's.
class ESdlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSdlBackend : public TWindowBackend {
 public:
  // Starts SDL's video subsystem. Raises ESdlError when there is no usable video
  // driver. One backend at a time.
  TSdlBackend();
  ~TSdlBackend() override;
  TSdlBackend(const TSdlBackend&) = delete;
  TSdlBackend& operator=(const TSdlBackend&) = delete;

  // Shows top-level Window in a resizable system window of its size. Raises ESdlError
  // when the window cannot be made, EInvalidOperation for a control with a parent.
  void ShowWindow(TControl& Window, const std::string& Title);
  void SetTitle(TControl& Window, const std::string& Title);
  // The SDL window number of Window (0 when not shown), for events made by tests.
  uint32_t GetWindowID(const TControl& Window) const;

  // Waits up to Milliseconds for a system event (returns at once when one is queued),
  // also for a request to the clipboard mirror.
  void WaitForEvents(int32_t Milliseconds);
  // Copies the parts of the windows changed since the last call to the screen.
  // PumpEvents ends with it, so pictures show once per message loop pass.
  void Flush();
  // The picture last copied to Window's system window as a 24-bit bitmap (for tests
  // and screenshots); empty when not shown.
  void ReadPresented(const TControl& Window, TBitmap& Target) const;

  // The mirror of the process clipboard on the X display; nullptr without one.
  TX11Clipboard* GetClipboardMirror() { return FClipboardMirror.get(); }

  // Input without a control handler: the wheel (Delta in notches, positive away from
  // the user; X, Y in Window's pixels) and keys.
  std::function<void(TControl& Window, int32_t Delta, TShiftState Shift, int32_t X, int32_t Y)> OnMouseWheel;
  std::function<void(TControl& Window, int32_t Key, TShiftState Shift)> OnKeyDown;
  // The user asked to close Window; unassigned: Application().Terminate().
  std::function<void(TControl& Window)> OnCloseRequest;

  // ---- TWindowBackend
  void PumpEvents() override;
  void Present(TControl& Window, const TRect& Dirty) override;
  void WindowChanged(TControl& Window) override;
  void ReleaseWindow(TControl& Window) override;
  void CursorChanged(TControl& Window, TCursor Cursor) override;
  void ClipboardChanged(const TClipboard& Clipboard) override;

 private:
  struct TWindow {
    TControl* Control = nullptr;
    SDL_Window* Handle = nullptr;
    uint32_t ID = 0;
    TRect Dirty;  // empty: nothing to copy
  };
  TWindow* Find(const TControl& Control);
  const TWindow* Find(const TControl& Control) const;
  TWindow* FindID(uint32_t ID);
  void CopyToScreen(TWindow& W);
  void DeliverEvent(const void* Event);
  SDL_Cursor* CursorFor(TCursor Cursor);

  std::vector<TWindow> FWindows;
  std::map<TCursor, SDL_Cursor*> FCursors;
  std::unique_ptr<TX11Clipboard> FClipboardMirror;
};

}  // namespace vrk
