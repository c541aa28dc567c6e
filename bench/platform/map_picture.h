// The picture the image and printer benchmarks work on: map-like content of smooth
// shading, fine noise and hard-edged lines.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics.h"

namespace vrk::bench {

// NoiseBits: how many low bits of each channel are noise.
inline std::unique_ptr<TBitmap> MapPicture(int32_t Width, int32_t Height, int NoiseBits = 4) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(Width, Height);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* p = b->GetScanLine(y);
    for (int32_t x = 0; x < Width; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> (32 - NoiseBits));
      const bool line = x % 128 == 0 || y % 96 == 0 || (x + 2 * y) % 301 < 2;
      p[0] = static_cast<uint8_t>(line ? 40 : 150 + (x >> 4) % 60 + noise);
      p[1] = static_cast<uint8_t>(line ? 40 : 170 + (y >> 3) % 50 + noise);
      p[2] = static_cast<uint8_t>(line ? 160 : 200 + noise);
    }
  }
  return b;
}

}  // namespace vrk::bench
