/*
 * Builds cursor images from rows of characters, keeps the screen's table of cursor images and
 * works out which cursor shows, telling the installed window backend of changes. SetCursor and
 * UpdateCursor both end in a comparison with FShown, so the backend hears only when the shown
 * number changes; SetCursors adds a call when the image behind the shown number is replaced.
 */
#include "platform/forms.h"

#include "platform/errors.h"

namespace vrk {

TCursorImage TCursorImage::FromRows(const std::vector<std::string>& Rows, const TPoint& HotSpot) {
  TCursorImage img;
  img.Height = static_cast<int32_t>(Rows.size());
  // The width comes from the first row and every row is checked against it. For example, {"X.",
  // "OX"} gives a 2 by 2 image: black, transparent, white, black.
  img.Width = Rows.empty() ? 0 : static_cast<int32_t>(Rows.front().size());
  img.HotSpot = HotSpot;
  img.Pixels.reserve(static_cast<std::size_t>(img.Width) * static_cast<std::size_t>(img.Height));
  for (const std::string& row : Rows) {
    if (static_cast<int32_t>(row.size()) != img.Width) throw EInvalidGraphic("Cursor rows differ in length");
    for (char ch : row) {
      switch (ch) {
        case '.': img.Pixels.push_back(cpTransparent); break;
        case 'X': img.Pixels.push_back(cpBlack); break;
        case 'O': img.Pixels.push_back(cpWhite); break;
        case '~': img.Pixels.push_back(cpInvert); break;
        default: throw EInvalidGraphic(std::string("Invalid cursor pixel '") + ch + "'");
      }
    }
  }
  // Checked after the loop, so an empty list of rows or rows of length 0 raise this error.
  if (img.Width == 0 || img.Height == 0) throw EInvalidGraphic("Empty cursor image");
  if (HotSpot.X < 0 || HotSpot.Y < 0 || HotSpot.X >= img.Width || HotSpot.Y >= img.Height)
    throw EInvalidGraphic("Cursor hot spot outside the image");
  return img;
}

TScreen::TScreen() : TComponent(nullptr) { SetName("Screen"); }

const TCursorImage* TScreen::GetCursors(TCursor Index) const {
  auto it = FCursors.find(Index);
  return it == FCursors.end() ? nullptr : &it->second;
}

void TScreen::SetCursors(TCursor Index, const TCursorImage& Image) {
  // Widened to 64 bits so that w * h cannot overflow.
  const auto w = static_cast<int64_t>(Image.Width), h = static_cast<int64_t>(Image.Height);
  if (w <= 0 || h <= 0 || static_cast<int64_t>(Image.Pixels.size()) != w * h || Image.HotSpot.X < 0 ||
      Image.HotSpot.Y < 0 || Image.HotSpot.X >= w || Image.HotSpot.Y >= h)
    throw EInvalidGraphic("Invalid cursor image");
  FCursors.insert_or_assign(Index, Image);
  // The number shown may now stand for another image.
  if (FShown == Index)
    if (TControl* c = GetMouseControl())
      if (TWindowBackend* b = GetWindowBackend()) b->CursorChanged(c->GetTopLevel(), Index);
}

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  UpdateCursor(GetMouseControl());
}

void TScreen::UpdateCursor(TControl* Control) {
  TCursor shown = FCursor;
  // The screen's own cursor wins. Otherwise the walk goes up the parents until one has a cursor
  // other than crDefault.
  for (const TControl* c = Control; shown == crDefault && c != nullptr; c = c->GetParent()) shown = c->GetCursor();
  if (shown == FShown) return;
  FShown = shown;
  // With no control under the mouse, the shown number is updated but the backend is not told.
  if (Control == nullptr) return;
  if (TWindowBackend* b = GetWindowBackend()) b->CursorChanged(Control->GetTopLevel(), shown);
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

}  // namespace vrk
