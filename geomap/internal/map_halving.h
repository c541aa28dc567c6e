// Halvings of a map image, the levels its zoomed-out views are resampled from.
// Internal to the map unit; not part of its public interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"

namespace vrk {

// Makes Result (pf24bit) the level Levels (at least 1) halvings below Source (any
// format). Each level has ceil(W / 2) x ceil(H / 2) pixels of the one above, pixel
// (x, y) the mean of its pixels 2x..2x+1 by 2y..2y+1, rounded to nearest with halves
// up; an odd last column or row takes its edge pixels twice. The levels between are
// made a row at a time and dropped, except level K (1 <= K < Levels) where Keep has a
// bitmap at K - 1: that one is made whole, in the same pass. Raises EOutOfMemory when
// the pixels cannot be had.
void HalveMap(TBitmap& Source, int32_t Levels, TBitmap& Result, const std::vector<TBitmap*>& Keep = {});

// Writes Area (in Half's pixels) of the halving of Finer into Half, both pf24bit and
// Half of the halved size, with HalveMap's pixels; the padding of each row whose end
// Area reaches is cleared.
void HalveArea(const TBitmap& Finer, TBitmap& Half, const TRect& Area);

}  // namespace vrk
