// Halvings of a map image: each pixel the exact 2 x 2 average of the level below.
#include "geomap/internal/map_halving.h"

#include <algorithm>
#include <cstdint>

namespace vrk {

namespace {

// Writes Count pixels of the 2 x 2 averages of rows A and B (blue, green, red); X1
// is the column paired with the last one (itself for an odd width).
void AverageRows(const uint8_t* A, const uint8_t* B, uint8_t* Out, int32_t Pairs, int32_t Count, int32_t X1) {
  for (int32_t x = 0; x < Pairs; ++x, A += 6, B += 6, Out += 3) {
    for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[c + 3] + B[c] + B[c + 3] + 2) >> 2);
  }
  if (Count == Pairs) return;
  const int32_t off = (X1 - 2 * Pairs) * 3;
  for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint8_t>((A[c] + A[off + c] + B[c] + B[off + c] + 2) >> 2);
}

}  // namespace

void HalveMap(TBitmap& Source, TBitmap& Half) {
  const int32_t w = Source.GetWidth(), h = Source.GetHeight();
  const int32_t hw = (w + 1) / 2, hh = (h + 1) / 2;
  Half.SetPixelFormat(pf24bit);
  Half.SetSize(hw, hh);
  // Rows of other formats are widened to 24 bits first, a pair at a time.
  const bool direct = Source.GetPixelFormat() == pf24bit;
  TBitmap pair;
  if (!direct) {
    pair.SetPixelFormat(pf24bit);
    pair.SetSize(w, 2);
    SetStretchBltMode(*pair.GetCanvas(), COLORONCOLOR);
  }
  for (int32_t y = 0; y < hh; ++y) {
    const int32_t y0 = 2 * y, y1 = std::min(2 * y + 1, h - 1);
    const uint8_t* a;
    const uint8_t* b;
    if (direct) {
      a = Source.GetScanLine(y0);
      b = Source.GetScanLine(y1);
    } else {
      StretchBlt(*pair.GetCanvas(), 0, 0, w, 2, *Source.GetCanvas(), 0, y0, w, y1 - y0 + 1);
      a = pair.GetScanLine(0);
      b = pair.GetScanLine(1);
    }
    AverageRows(a, b, Half.GetScanLine(y), w / 2, hw, w - 1);
  }
}

}  // namespace vrk
