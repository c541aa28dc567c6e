// The atlas's own button glyphs and cursor images.
#pragma once

#include <string_view>

#include "platform/forms.h"
#include "platform/graphics.h"

namespace vrk {

// The glyph bitmap of a button by its resource name, "POINTR" or "ZOOMIN": 40 x 20,
// pf24bit, the normal and the disabled glyph side by side, its bottom-left pixel in
// the transparent colour. Another name raises EInvalidGraphic.
void LoadAtlasGlyph(std::string_view Name, TBitmap& Glyph);

// The cursors "CURGEOZOOM" (hot spot (6, 6)) and "CURGEOHAND" (hot spot (0, 0)):
// 32 x 32, monochrome.
TCursorImage AtlasZoomCursor();
TCursorImage AtlasHandCursor();

}  // namespace vrk
