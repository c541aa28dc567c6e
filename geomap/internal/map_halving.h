// Halvings of a map image, the levels its zoomed-out views are resampled from.
// Internal to the map unit; not part of its public interface.
#pragma once

#include <cstdint>

#include "platform/graphics.h"

namespace vrk {

// Makes Result (pf24bit) the level Levels (at least 1) halvings below Source (any
// format). Each level has ceil(W / 2) x ceil(H / 2) pixels of the one above, pixel
// (x, y) the mean of its pixels 2x..2x+1 by 2y..2y+1, rounded to nearest with halves
// up; an odd last column or row takes its edge pixels twice. The levels between are
// made a row at a time and not kept. Raises EOutOfMemory when Result's pixels cannot
// be had.
void HalveMap(TBitmap& Source, int32_t Levels, TBitmap& Result);

}  // namespace vrk
