// The screen (cursor table and the cursor shown) and the seam through which a window
// system shows top-level controls.
//
// Headless is the default: with no TWindowBackend installed on Application(), control
// surfaces are the windows and input comes from SendMouse*/PostMouse*. A window
// backend is installed with Application().SetBackend; it
// - presents: Present tells it which rectangle of a top-level control's picture
//   changed, and it reads the picture with TControl::ComposeTo;
// - delivers input: from PumpEvents it calls SendMouseDown/Move/Up on the top-level
//   control under the pointer with the event's time, and may post messages;
// - follows windows: WindowChanged for bounds and visibility, ReleaseWindow when a
//   top-level control is destroyed or gets a parent (forget it then: the reference
//   is about to dangle);
// - shows cursors (CursorChanged) and may mirror the clipboard (ClipboardChanged).
// Every control without a parent is a top-level control; a backend shows only those
// its host asked it to and ignores the calls for the others.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"

namespace vrk {

class TClipboard;

// Pixels of a monochrome cursor image.
enum TCursorPixel : uint8_t { cpTransparent, cpBlack, cpWhite, cpInvert };

struct TCursorImage {
  int32_t Width = 0, Height = 0;
  // The pixel of the image that points.
  TPoint HotSpot;
  // Row by row, Width * Height pixels.
  std::vector<TCursorPixel> Pixels;

  // From rows of equal length: '.' transparent, 'X' black, 'O' white, '~' inverting.
  // Raises EInvalidGraphic for ragged rows, other characters or a hot spot outside.
  static TCursorImage FromRows(const std::vector<std::string>& Rows, const TPoint& HotSpot);
};

class TScreen : public TComponent {
 public:
  TScreen();

  // The image registered under Index; nullptr when none (standard numbers are the
  // window system's own cursors unless an image replaces them).
  const TCursorImage* GetCursors(TCursor Index) const;
  // Registers a copy of Image under Index, replacing any before. Raises
  // EInvalidGraphic for an empty or inconsistent image.
  void SetCursors(TCursor Index, const TCursorImage& Image);

  // Overrides every control's cursor while not crDefault (an hourglass, say).
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The cursor shown now: Cursor when set, else that of the control under the mouse or
  // of its nearest ancestor with one, else crDefault.
  TCursor GetCursorShown() const { return FShown; }
  // Shows the cursor for Control, the control under the mouse (nullptr: none), and
  // tells the backend when it changed.
  void UpdateCursor(TControl* Control);

 private:
  std::map<TCursor, TCursorImage> FCursors;
  TCursor FCursor = crDefault;
  TCursor FShown = crDefault;
};

// The process's screen.
TScreen& Screen();

// Keys a window backend passes to its host's OnKeyDown: a printable key is its
// character as typed without shift (letters lower case, '+' as '+' when the keyboard
// has it), the others these codes.
constexpr int32_t vkBackspace = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkPageUp = 0x121, vkPageDown = 0x122,
                  vkEnd = 0x123, vkHome = 0x124, vkLeft = 0x125, vkUp = 0x126, vkRight = 0x127, vkDown = 0x128;

class TWindowBackend : public TPlatformBackend {
 public:
  // Dirty (Window's pixels, inside its client rectangle) of top-level Window's picture changed.
  virtual void Present(TControl& Window, const TRect& Dirty) = 0;
  // Top-level Window's bounds or visibility changed.
  virtual void WindowChanged(TControl&) {}
  // Window is no longer a top-level control (destroyed, or given a parent). Called from
  // the control's destructor: read nothing but its address.
  virtual void ReleaseWindow(TControl&) {}
  // The pointer over Window now shows Cursor (look registered numbers up in Screen()).
  virtual void CursorChanged(TControl&, TCursor) {}
  // The process clipboard's contents changed.
  virtual void ClipboardChanged(const TClipboard&) {}
};

// The installed window backend; nullptr when headless.
TWindowBackend* GetWindowBackend();

}  // namespace vrk
