// Landmark symbols and captions on any canvas: the ten shapes of TLandMarkElement
// (named by LMTypeNames) and the caption text of a landmark, drawn exactly as the map
// control draws them.
#pragma once

#include <cstdint>

#include "geomap/landmark_records.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace vrk {

// Draws the symbol Element centred on pixel (X, Y) of Canvas: lines in ColorFg, fill
// and the one-pixel halo of plus and cross in ColorBg. Size is the half size in
// pixels; Direction, in degrees clockwise from screen up, turns the triangle and
// points the arrows, which are Length pixels long; Transparent draws outlines only.
// lmUserDef draws nothing and leaves the canvas as it is; a value outside the
// enumeration draws a plus of half size 4 in ColorFg. Every other shape leaves the pen
// colour ColorFg and the brush colour ColorBg; filled shapes set the brush style
// solid, a transparent circle sets it clear. Pen width, style and mode are used as
// they are and left unchanged. Any 32-bit Size, Direction and Length is accepted:
// coordinates saturate at the 32-bit range and the canvas clips.
void DrawLandMarkSymbolOnCanvas(TCanvas& Canvas, int32_t X, int32_t Y, TLandMarkElement Element, TColor ColorFg,
                                TColor ColorBg, int32_t Size, int32_t Direction, int32_t Length, bool Transparent);

// Top-left corner of the caption text (before its rotation about that corner) for a
// landmark at (X, Y): the anchor (X + Caption.Dx, Y + Caption.Dy), moved back along
// the text by 0, 2 * (Extent.cx div 2) or Extent.cx div 2 for HAlign 0, 1, 2 and
// across it by 0, Extent.cy div 2 or 2 * (Extent.cy div 2) for VAlign 0, 1, 2, the
// text turned Caption.Direction degrees counter-clockwise; each shift is rounded to
// a pixel (halves to even) and the sum saturates at the 32-bit range. Extent is the
// size of the text measured along it. False, leaving Origin as it was, when HAlign
// or VAlign is outside 0..2 (no caption is drawn then).
bool LandMarkCaptionOrigin(int32_t X, int32_t Y, const TLMTextProperties& Caption, const TSize& Extent,
                           TPoint& Origin);

// Sets the font and brush DrawLandMarkCaption draws Caption with (below).
void SetLandMarkCaptionStyle(TCanvas& Canvas, const TLMTextProperties& Caption);

// Draws Caption.Text for a landmark at (X, Y): sets the font (name, size, style,
// colour ColorFg, escapement (Direction mod 360) * 10) and the brush (colour ColorBg,
// style clear when Caption.Transparent, else solid, so the text stands on a box of
// ColorBg), measures the text and writes it at LandMarkCaptionOrigin. With HAlign
// or VAlign out of range the font and brush are set but no text is drawn. An empty
// text draws nothing but sets them too.
void DrawLandMarkCaption(TCanvas& Canvas, int32_t X, int32_t Y, const TLMTextProperties& Caption);

}  // namespace vrk
