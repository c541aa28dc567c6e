// Helpers of the pixel and position conversions shared by the calibration sources.
// Internal to the calibration; not part of the unit's public interface.
#pragma once

#include <cmath>
#include <cstdint>

namespace vrk {

// Nearest integer, halves to the even neighbour. False, with Out untouched, when V is
// not a number or lies outside the 32-bit range.
inline bool RoundToPixel(double V, int32_t& Out) {
  if (!(V > -2147483648.5 && V < 2147483647.5)) return false;
  Out = static_cast<int32_t>(std::nearbyint(V));
  return true;
}

// Exact product of two pixel coordinates.
inline double PixelProduct(int32_t A, int32_t B) {
  return static_cast<double>(static_cast<int64_t>(A) * static_cast<int64_t>(B));
}

}  // namespace vrk
