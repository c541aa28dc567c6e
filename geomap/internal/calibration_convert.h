// Helpers of the pixel and position conversions shared by the calibration sources.
// Internal to the calibration; not part of the unit's public interface.
#pragma once

#include <cstdint>

#include "support/pixelround.h"

namespace vrk {

// Exact product of two pixel coordinates.
inline double PixelProduct(int32_t A, int32_t B) {
  return static_cast<double>(static_cast<int64_t>(A) * static_cast<int64_t>(B));
}

}  // namespace vrk
