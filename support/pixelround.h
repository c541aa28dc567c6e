// Rounding a real coordinate to a whole pixel: the one rule every unit uses.
//
// Rounding is to the nearest integer with halves going to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), as the process's default floating-point
// rounding mode does it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vrk {

// V rounded to a pixel, saturated to the 32-bit range: NaN gives 0, values at or
// beyond the range (infinities included) give INT32_MIN or INT32_MAX. For callers
// that draw or clamp, where a far-off coordinate must stay far off.
inline int32_t RoundToPixel(double V) {
  if (V > -2147483648.5 && V < 2147483647.5) return static_cast<int32_t>(std::nearbyint(V));
  if (std::isnan(V)) return 0;
  return V > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

// V rounded to a pixel, reporting "no pixel": false, with Out untouched, when V is
// NaN or its rounded value does not fit 32 bits (infinities included). For callers
// whose result must be a real pixel or a refusal.
inline bool RoundToPixel(double V, int32_t& Out) {
  if (!(V > -2147483648.5 && V < 2147483647.5)) return false;
  Out = static_cast<int32_t>(std::nearbyint(V));
  return true;
}

}  // namespace vrk
