// Halvings of a map image, the levels its zoomed-out views are resampled from.
// Internal to the map unit; not part of its public interface.
#pragma once

#include "platform/graphics.h"

namespace vrk {

// Makes Half (pf24bit, ceil(W / 2) x ceil(H / 2)) from Source (any format): pixel
// (x, y) is the mean of source pixels 2x..2x+1 by 2y..2y+1, rounded to nearest with
// halves up; an odd last column or row takes its edge pixels twice. Raises
// EOutOfMemory when Half's pixels cannot be had.
void HalveMap(TBitmap& Source, TBitmap& Half);

}  // namespace vrk
