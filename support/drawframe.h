// Frames around controls and rectangles, drawn as one- or two-pixel bevels.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "support/basepack.h"

namespace vrk {

// Draws a frame of the given style just inside the rectangle whose corner pixels are
// (Left, Top) and (Right, Bottom), both INCLUSIVE; a map control passes 0, 0,
// Width - 1, Height - 1. The canvas's brush, pen and pen position are left as they
// were; only frame pixels change. An empty rectangle (Right < Left or Bottom < Top)
// draws nothing.
//
// Each ring is one pixel wide. Its top row (Left .. Right - 1) and left column
// (Top .. Bottom - 1) take the ring's upper-left colour; its bottom row and right
// column, including the two corners where the sides meet (top-right and
// bottom-left), take the lower-right colour.
//
//   frsNone           nothing
//   frsFlat           one ring in Line on all four sides
//   frsRaised         one ring: upper-left Hilite, lower-right Shadow
//   frsLowered        one ring: upper-left Shadow, lower-right Hilite
//   frsRaisedDouble   outer ring: upper-left Hilite, lower-right DkShadow;
//                     inner ring: upper-left Face,   lower-right Shadow
//   frsLoweredDouble  outer ring: upper-left Shadow,   lower-right Hilite;
//                     inner ring: upper-left DkShadow, lower-right Face
//
// A style value outside the list draws nothing.
void DrawFrame(TCanvas& Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               TColor Hilite, TColor Face, TColor Shadow, TColor DkShadow, TColor Line);

}  // namespace vrk
