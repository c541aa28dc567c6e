#include "support/drawframe.h"

#include <algorithm>

namespace vrk {

namespace {

// One ring of the rectangle [L, R] x [T, B] (inclusive); nothing when it is empty.
void Ring(TCanvas& C, int64_t L, int64_t T, int64_t R, int64_t B, TColor UpperLeft, TColor LowerRight) {
  if (R < L || B < T) return;
  // FillRect takes exclusive int32 bounds; clamping keeps R + 1 representable and
  // costs nothing, since everything off the bitmap is clipped anyway.
  auto fill = [&C](int64_t x0, int64_t y0, int64_t x1, int64_t y1, TColor color) {
    constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (x0 > x1 || y0 > y1) return;
    C.GetBrush()->SetColor(color);
    C.FillRect(TRect{static_cast<int32_t>(std::clamp(x0, lo, hi)), static_cast<int32_t>(std::clamp(y0, lo, hi)),
                     static_cast<int32_t>(std::clamp(x1 + 1, lo, hi)), static_cast<int32_t>(std::clamp(y1 + 1, lo, hi))});
  };
  fill(L, T, R - 1, T, UpperLeft);
  fill(L, T + 1, L, B - 1, UpperLeft);
  fill(L, B, R, B, LowerRight);
  fill(R, T, R, B - 1, LowerRight);
}

}  // namespace

void DrawFrame(TCanvas& Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
               TColor Hilite, TColor Face, TColor Shadow, TColor DkShadow, TColor Line) {
  if (Right < Left || Bottom < Top) return;
  TBrush saved;
  saved.Assign(Canvas.GetBrush());
  Canvas.GetBrush()->SetStyle(bsSolid);
  const int64_t l = Left, t = Top, r = Right, b = Bottom;
  switch (Style) {
    case frsNone: break;
    case frsFlat: Ring(Canvas, l, t, r, b, Line, Line); break;
    case frsRaised: Ring(Canvas, l, t, r, b, Hilite, Shadow); break;
    case frsLowered: Ring(Canvas, l, t, r, b, Shadow, Hilite); break;
    case frsRaisedDouble:
      Ring(Canvas, l, t, r, b, Hilite, DkShadow);
      Ring(Canvas, l + 1, t + 1, r - 1, b - 1, Face, Shadow);
      break;
    case frsLoweredDouble:
      Ring(Canvas, l, t, r, b, Shadow, Hilite);
      Ring(Canvas, l + 1, t + 1, r - 1, b - 1, DkShadow, Face);
      break;
  }
  Canvas.GetBrush()->Assign(&saved);
}

}  // namespace vrk
