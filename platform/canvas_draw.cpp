// Canvas primitives: lines, rectangles, ellipses and polygons.
//
// Everything is clipped before any pixel loop: lines analytically on their parameter,
// shapes row by row over the visible rows only, so coordinates millions of pixels
// outside the bitmap cost nothing. Geometry is computed in 64- or 128-bit integers
// where exactness matters (thin lines, polygon edges, ellipse rows), so the extreme
// int32 coordinates neither overflow nor drift.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/internal/canvas_pixels.h"

namespace vrk {

using namespace canvas_internal;

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

Int128 FloorDiv(Int128 A, Int128 B) {  // B > 0
  Int128 q = A / B;
  if (A % B != 0 && A < 0) --q;
  return q;
}
Int128 CeilDiv(Int128 A, Int128 B) {  // B > 0
  Int128 q = A / B;
  if (A % B != 0 && A > 0) ++q;
  return q;
}

// What a drawing operation does to a stored pixel value: replace it or XOR into it.
struct Ink {
  uint32_t Value = 0;
  bool Xor = false;
};

Ink MakeInk(TPenMode Mode, TColor Color, TPixelFormat Format) {
  switch (Mode) {
    case pmXor: return Ink{EncodeColor(Format, Color), true};
    case pmNot:
      return Ink{DispatchFormat(Format, [](auto P) -> uint32_t { return decltype(P)::AllBits; }), true};
    case pmBlack: return Ink{EncodeColor(Format, clBlack), false};
    case pmWhite: return Ink{EncodeColor(Format, clWhite), false};
    case pmCopy: break;
  }
  return Ink{EncodeColor(Format, Color), false};
}

// Writes one pixel or a run of pixels of one row with a fixed value and operation.
template <class P, bool Xor>
struct Writer {
  static constexpr int32_t Bytes = P::Bytes;
  const Surface* S;
  typename P::Stored V;

  void Pixel(uint8_t* Ptr) const {
    if constexpr (Xor)
      P::Store(Ptr, static_cast<typename P::Stored>(P::Load(Ptr) ^ V));
    else
      P::Store(Ptr, V);
  }
  // Pixels X0..X1-1 of row Y, already clipped.
  void Span(int64_t Y, int64_t X0, int64_t X1) const {
    uint8_t* p = S->Row(Y) + X0 * Bytes;
    if constexpr (!Xor && Bytes == 1) {
      std::memset(p, V, static_cast<std::size_t>(X1 - X0));
    } else {
      for (int64_t n = X1 - X0; n > 0; --n, p += Bytes) Pixel(p);
    }
  }
  // Clips the run X0..X1-1 of row Y to the surface, then writes it.
  void ClippedSpan(int64_t Y, int64_t X0, int64_t X1) const {
    if (Y < 0 || Y >= S->Height) return;
    X0 = std::max<int64_t>(X0, 0);
    X1 = std::min<int64_t>(X1, S->Width);
    if (X0 < X1) Span(Y, X0, X1);
  }
};

// Calls Fn with the Writer that matches the surface's format and the ink.
template <class Fn>
void WithWriter(const Surface& S, Ink I, Fn&& F) {
  DispatchFormat(S.Format, [&](auto P) {
    using Fmt = decltype(P);
    const auto v = static_cast<typename Fmt::Stored>(I.Value);
    if (I.Xor)
      F(Writer<Fmt, true>{&S, v});
    else
      F(Writer<Fmt, false>{&S, v});
  });
}

// Dot and dash patterns of one-pixel pens: On pixels drawn, then Period - On skipped.
struct Pattern {
  int64_t On = 0, Period = 0;
};

const Pattern* PatternOf(TPenStyle Style) {
  static constexpr Pattern dash{18, 24}, dot{3, 6};
  if (Style == psDash) return &dash;
  if (Style == psDot) return &dot;
  return nullptr;
}

// Thin line from (X0, Y0) toward (X1, Y1) without the end point. Pixel i of the n
// pixels (n = the larger of |dx| and |dy|) steps i along the major axis and
// round(i * dminor / dmajor) along the minor one, halves away from the start. The
// visible range of i is found arithmetically before stepping. Pattern index of pixel
// i is Phase + i.
template <class W>
void ThinLine(const Surface& S, const W& Wr, int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, const Pattern* Pat,
              int64_t Phase) {
  const int64_t dx = X1 - X0, dy = Y1 - Y0;
  if ((dx == 0 && dy == 0) || S.Empty()) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t M0 = xMajor ? X0 : Y0, m0 = xMajor ? Y0 : X0;
  const int64_t dM = xMajor ? dx : dy, dm = xMajor ? dy : dx;
  const int64_t n = std::llabs(dM), a = std::llabs(dm);
  const int64_t sM = dM > 0 ? 1 : -1, sm = dm < 0 ? -1 : 1;
  const int64_t MLimit = xMajor ? S.Width : S.Height, mLimit = xMajor ? S.Height : S.Width;

  int64_t lo = 0, hi = n - 1;
  // Minor-axis step and error term of pixel lo; for lo = 0 they are 0 and n.
  int64_t k = 0, e = n;
  // A line with both ends on the surface has every pixel on it: no clipping, and
  // none of the wide divisions below, which dominate short lines.
  const bool onSurface = X0 >= 0 && X0 < S.Width && Y0 >= 0 && Y0 < S.Height && X1 >= 0 && X1 < S.Width &&
                         Y1 >= 0 && Y1 < S.Height;
  if (!onSurface) {
    if (sM > 0) {
      lo = std::max(lo, -M0);
      hi = std::min(hi, MLimit - 1 - M0);
    } else {
      lo = std::max(lo, M0 - (MLimit - 1));
      hi = std::min(hi, M0);
    }
    const int64_t kLo = sm > 0 ? -m0 : m0 - (mLimit - 1);
    const int64_t kHi = sm > 0 ? mLimit - 1 - m0 : m0;
    const Int128 b2 = Int128{2} * n;
    if (a == 0) {
      if (kLo > 0 || kHi < 0) return;
    } else {
      const Int128 a2 = Int128{2} * a;
      const Int128 iLo = CeilDiv(b2 * kLo - n, a2);
      const Int128 iHi = CeilDiv(b2 * kHi + n, a2) - 1;
      if (iLo > hi || iHi < lo) return;
      lo = static_cast<int64_t>(std::max<Int128>(iLo, lo));
      hi = static_cast<int64_t>(std::min<Int128>(iHi, hi));
    }
    if (lo > hi) return;
    const Int128 num = Int128{2} * lo * a + n;
    k = static_cast<int64_t>(FloorDiv(num, b2));
    e = static_cast<int64_t>(num - b2 * k);
  }
  const int64_t twoA = 2 * a, twoB = 2 * n;
  const int64_t M = M0 + sM * lo, m = m0 + sm * k;
  const int64_t x = xMajor ? M : m, y = xMajor ? m : M;
  uint8_t* p = S.Row(y) + x * W::Bytes;
  const int64_t stepX = static_cast<int64_t>(W::Bytes) * (xMajor ? sM : sm);
  const int64_t stepY = S.Stride * (xMajor ? sm : sM);
  const int64_t stepMajor = xMajor ? stepX : stepY, stepMinor = xMajor ? stepY : stepX;

  int64_t pos = 0;
  if (Pat) pos = ((Phase + lo) % Pat->Period + Pat->Period) % Pat->Period;
  for (int64_t i = lo; i <= hi; ++i) {
    if (!Pat || pos < Pat->On) Wr.Pixel(p);
    if (Pat && ++pos == Pat->Period) pos = 0;
    p += stepMajor;
    e += twoA;
    if (e >= twoB) {
      e -= twoB;
      p += stepMinor;
    }
  }
}

int64_t LineLength(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) {
  return std::max(std::llabs(X1 - X0), std::llabs(Y1 - Y0));
}

// A run of pixels X0..X1-1 of row Y.
struct Span {
  int64_t Y, X0, X1;
};

// Rows of a line of width R * 2 with round caps through the pixel centres of P and Q:
// the pixels whose centre, nudged by a tiny amount down and right, lies within R of
// the segment (the nudge makes even widths cover exactly their width). Only the
// visible rows are computed; Emit(y, x0, x1) gets runs clipped to the surface.
template <class E>
void CapsuleRows(const Surface& S, double Px, double Py, double Qx, double Qy, double R, E&& Emit) {
  constexpr double kNudge = 1.0 / 1024;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double dx = Qx - Px, dy = Qy - Py;
  const double L2 = dx * dx + dy * dy, L = std::sqrt(L2);
  const double invDx = dx != 0 ? 1 / dx : 0, invDy = dy != 0 ? 1 / dy : 0;
  const double yLo = std::max(std::ceil(std::min(Py, Qy) - R - kNudge), 0.0);
  const double yHi = std::min(std::floor(std::max(Py, Qy) + R - kNudge), static_cast<double>(S.Height) - 1);
  for (double yy = yLo; yy <= yHi; yy += 1) {
    const double Y = yy + kNudge;
    double lo = kInf, hi = -kInf;
    auto hull = [&](double a, double b) {
      if (a > b) return;
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    };
    for (const auto& [cx, cy] : {std::pair{Px, Py}, std::pair{Qx, Qy}}) {
      const double d = Y - cy;
      if (std::fabs(d) <= R) {
        const double h = std::sqrt(R * R - d * d);
        hull(cx - h, cx + h);
      }
    }
    if (L2 > 0) {
      const double ey = Y - Py;
      double bLo = -kInf, bHi = kInf;
      if (dy == 0) {
        if (std::fabs(ey) > R) bLo = kInf;
      } else {
        const double c1 = (ey * dx - R * L) * invDy + Px, c2 = (ey * dx + R * L) * invDy + Px;
        bLo = std::min(c1, c2);
        bHi = std::max(c1, c2);
      }
      if (dx == 0) {
        if (ey * dy < 0 || ey * dy > L2) bLo = kInf;
      } else {
        const double p1 = -ey * dy * invDx + Px, p2 = (L2 - ey * dy) * invDx + Px;
        bLo = std::max(bLo, std::min(p1, p2));
        bHi = std::min(bHi, std::max(p1, p2));
      }
      hull(bLo, bHi);
    }
    if (lo > hi) continue;
    const double x0 = std::max(std::ceil(lo - kNudge), 0.0);
    const double x1 = std::min(std::floor(hi - kNudge) + 1, static_cast<double>(S.Width));
    if (x0 < x1) Emit(static_cast<int64_t>(yy), static_cast<int64_t>(x0), static_cast<int64_t>(x1));
  }
}

// Writes the union of the runs: overlapping runs of one row are merged first, so an
// XOR pen touches every pixel once.
template <class W>
void FillSpanUnion(const W& Wr, std::vector<Span>& Spans) {
  std::sort(Spans.begin(), Spans.end(),
            [](const Span& a, const Span& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  std::size_t i = 0;
  while (i < Spans.size()) {
    Span cur = Spans[i++];
    while (i < Spans.size() && Spans[i].Y == cur.Y && Spans[i].X0 <= cur.X1) cur.X1 = std::max(cur.X1, Spans[i++].X1);
    Wr.Span(cur.Y, cur.X0, cur.X1);
  }
}

// Wide pen along the open or closed path through the points.
template <class W>
void WidePath(const Surface& S, const W& Wr, const TPoint* Pts, int32_t Count, bool Closed, int32_t Width) {
  std::vector<Span> spans;
  const double r = Width / 2.0;
  auto add = [&](const TPoint& a, const TPoint& b) {
    CapsuleRows(S, a.X, a.Y, b.X, b.Y, r, [&](int64_t y, int64_t x0, int64_t x1) { spans.push_back({y, x0, x1}); });
  };
  if (Count == 1) add(Pts[0], Pts[0]);
  for (int32_t i = 0; i + 1 < Count; ++i) add(Pts[i], Pts[i + 1]);
  if (Closed && Count > 2) add(Pts[Count - 1], Pts[0]);
  FillSpanUnion(Wr, spans);
}

// One-pixel outline of [L, R) x [T, B) (non-empty), each pixel once, clockwise from
// the top-left corner; with a pattern the index runs along that path.
template <class W>
void RectOutline(const Surface& S, const W& Wr, int64_t L, int64_t T, int64_t R, int64_t B, const Pattern* Pat) {
  const int64_t w = R - L, h = B - T;
  if (!Pat) {
    Wr.ClippedSpan(T, L, R);
    if (h > 1) Wr.ClippedSpan(B - 1, L, R);
    const int64_t y0 = std::max<int64_t>(T + 1, 0), y1 = std::min<int64_t>(B - 1, S.Height);
    for (int64_t y = y0; y < y1; ++y) {
      Wr.ClippedSpan(y, L, L + 1);
      if (w > 1) Wr.ClippedSpan(y, R - 1, R);
    }
    return;
  }
  // Each edge is the run k = k0..k1-1 of pixels (X + k * sx, Y + k * sy) with pattern
  // index Base + k; the run is clipped on k before stepping.
  auto edge = [&](int64_t X, int64_t Y, int64_t sx, int64_t sy, int64_t k0, int64_t k1, int64_t Base) {
    auto clip = [&](int64_t c, int64_t s, int64_t limit) {
      if (s == 0) {
        if (c < 0 || c >= limit) k1 = k0;
      } else if (s > 0) {
        k0 = std::max(k0, -c);
        k1 = std::min(k1, limit - c);
      } else {
        k0 = std::max(k0, c - limit + 1);
        k1 = std::min(k1, c + 1);
      }
    };
    clip(X, sx, S.Width);
    clip(Y, sy, S.Height);
    for (int64_t k = k0; k < k1; ++k)
      if ((Base + k) % Pat->Period < Pat->On) Wr.Pixel(S.Row(Y + k * sy) + (X + k * sx) * W::Bytes);
  };
  edge(L, T, 1, 0, 0, w, 0);
  edge(R - 1, T, 0, 1, 1, h, w - 1);
  if (h > 1 && w > 1) {
    edge(R - 1, B - 1, -1, 0, 1, w, (w - 1) + (h - 1));
    edge(L, B - 1, 0, -1, 1, h - 1, 2 * (w - 1) + (h - 1));
  }
}

// Row extents of the ellipse inscribed in a W x H box (W, H > 0): pixel column c
// (0-based in the box) of box row Rw is inside when its centre is inside, that is
// (2c + 1 - W)^2 / W^2 + (2Rw + 1 - H)^2 / H^2 <= 1, decided in exact integers.
// Returns the half extent X (in doubled units, X = 2c + 1 - W at the right end), or
// -1 when the row holds no pixel. Symmetric about the box centre by construction.
int64_t EllipseHalfExtent(int64_t W, int64_t H, int64_t Rw) {
  const int64_t Y = 2 * Rw + 1 - H;
  if (Y <= -H || Y >= H) return -1;
  const UInt128 WW = static_cast<UInt128>(W) * static_cast<UInt128>(W);
  const UInt128 HH = static_cast<UInt128>(H) * static_cast<UInt128>(H);
  const UInt128 YY = static_cast<UInt128>(Y < 0 ? -Y : Y) * static_cast<UInt128>(Y < 0 ? -Y : Y);
  const UInt128 rhs = WW * (HH - YY);
  auto fits = [&](int64_t X) {
    const UInt128 xx = static_cast<UInt128>(X) * static_cast<UInt128>(X);
    return xx * HH <= rhs;
  };
  const int64_t parity = (W + 1) & 1;  // X has the parity of W + 1
  const long double ratio = static_cast<long double>(Y) / static_cast<long double>(H);
  int64_t X = static_cast<int64_t>(static_cast<long double>(W) * std::sqrt(std::max<long double>(0, 1 - ratio * ratio)));
  X = std::min(X, W);
  if ((X & 1) != parity) --X;
  while (X >= 0 && !fits(X)) X -= 2;
  while (X + 2 <= W && fits(X + 2)) X += 2;
  return X < 0 ? -1 : X;
}

// Pixels [c0, c1) of box row Rw of the ellipse in a W x H box; empty when c0 >= c1.
struct Extent {
  int64_t C0 = 0, C1 = 0;
};
Extent EllipseRow(int64_t W, int64_t H, int64_t Rw) {
  if (Rw < 0 || Rw >= H) return {};
  const int64_t X = EllipseHalfExtent(W, H, Rw);
  if (X < 0) return {};
  return {(W - 1 - X) / 2, (W - 1 + X) / 2 + 1};
}

}  // namespace

// ---------------------------------------------------------------------------

void TCanvas::LineTo(int32_t X, int32_t Y) {
  const TPoint from = FPenPos;
  const Surface s = SurfaceOf(FBitmap);
  if (FPen.GetStyle() != psClear && !s.Empty()) {
    WithWriter(s, MakeInk(FPen.GetMode(), FPen.GetColor(), s.Format), [&](const auto& w) {
      if (FPen.GetWidth() <= 1) {
        ThinLine(s, w, from.X, from.Y, X, Y, PatternOf(FPen.GetStyle()), FStylePhase);
      } else {
        const TPoint pts[2] = {from, TPoint{X, Y}};
        WidePath(s, w, pts, 2, false, FPen.GetWidth());
      }
    });
  }
  FStylePhase = (FStylePhase + LineLength(from.X, from.Y, X, Y)) % kPatternCycle;
  FPenPos = TPoint{X, Y};
}

void TCanvas::Polyline(const TPoint* Points, int32_t Count) {
  const Surface s = SurfaceOf(FBitmap);
  if (Points == nullptr || Count < 2 || FPen.GetStyle() == psClear || s.Empty()) return;
  WithWriter(s, MakeInk(FPen.GetMode(), FPen.GetColor(), s.Format), [&](const auto& w) {
    if (FPen.GetWidth() > 1) {
      WidePath(s, w, Points, Count, false, FPen.GetWidth());
      return;
    }
    const Pattern* pat = PatternOf(FPen.GetStyle());
    int64_t phase = 0;
    for (int32_t i = 0; i + 1 < Count; ++i) {
      const TPoint& a = Points[i];
      const TPoint& b = Points[i + 1];
      ThinLine(s, w, a.X, a.Y, b.X, b.Y, pat, phase);
      phase += LineLength(a.X, a.Y, b.X, b.Y);
    }
  });
}

void TCanvas::Polygon(const TPoint* Points, int32_t Count) {
  const Surface s = SurfaceOf(FBitmap);
  if (Points == nullptr || Count < 2 || s.Empty()) return;

  if (FBrush.GetStyle() != bsClear && Count > 2) {
    // Even-odd fill sampled at pixel centres (the vertices' own coordinates), with
    // left and top edges inside and right and bottom edges outside.
    struct Edge {
      int64_t XTop, YTop, XBot, YBot;
    };
    std::vector<Edge> edges;
    int64_t yMin = std::numeric_limits<int64_t>::max(), yMax = std::numeric_limits<int64_t>::min();
    for (int32_t i = 0; i < Count; ++i) {
      const TPoint& a = Points[i];
      const TPoint& b = Points[(i + 1) % Count];
      if (a.Y == b.Y) continue;
      const Edge e = a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y} : Edge{b.X, b.Y, a.X, a.Y};
      edges.push_back(e);
      yMin = std::min(yMin, e.YTop);
      yMax = std::max(yMax, e.YBot);
    }
    const int64_t y0 = std::max<int64_t>(yMin, 0), y1 = std::min<int64_t>(yMax, s.Height);
    if (!edges.empty() && y0 < y1) {
      std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.YTop < b.YTop; });
      std::vector<const Edge*> active;
      std::vector<int64_t> xs;
      std::size_t next = 0;
      WithWriter(s, MakeInk(FPen.GetMode(), FBrush.GetColor(), s.Format), [&](const auto& w) {
        for (int64_t y = y0; y < y1; ++y) {
          while (next < edges.size() && edges[next].YTop <= y) active.push_back(&edges[next++]);
          active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->YBot <= y; }),
                       active.end());
          xs.clear();
          for (const Edge* e : active) {
            // First pixel column at or right of the edge's crossing of row y.
            const Int128 den = e->YBot - e->YTop;
            const Int128 num = Int128{e->XTop} * den + Int128{y - e->YTop} * (e->XBot - e->XTop);
            xs.push_back(static_cast<int64_t>(CeilDiv(num, den)));
          }
          std::sort(xs.begin(), xs.end());
          for (std::size_t i = 0; i + 1 < xs.size(); i += 2) w.ClippedSpan(y, xs[i], xs[i + 1]);
        }
      });
    }
  }

  if (FPen.GetStyle() == psClear) return;
  WithWriter(s, MakeInk(FPen.GetMode(), FPen.GetColor(), s.Format), [&](const auto& w) {
    if (FPen.GetWidth() > 1) {
      WidePath(s, w, Points, Count, true, FPen.GetWidth());
      return;
    }
    const Pattern* pat = PatternOf(FPen.GetStyle());
    int64_t phase = 0;
    for (int32_t i = 0; i < Count; ++i) {
      const TPoint& a = Points[i];
      const TPoint& b = Points[(i + 1) % Count];
      ThinLine(s, w, a.X, a.Y, b.X, b.Y, pat, phase);
      phase += LineLength(a.X, a.Y, b.X, b.Y);
    }
  });
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const Surface s = SurfaceOf(FBitmap);
  const int64_t l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), b = std::max(Y1, Y2);
  if (s.Empty() || l == r || t == b) return;
  const bool pen = FPen.GetStyle() != psClear;
  // A wide pen is drawn inside the rectangle, so the outline never grows it.
  const int64_t pw = pen ? FPen.GetWidth() : 0;
  if (FBrush.GetStyle() != bsClear && r - l > 2 * pw && b - t > 2 * pw) {
    WithWriter(s, MakeInk(FPen.GetMode(), FBrush.GetColor(), s.Format), [&](const auto& w) {
      const int64_t y0 = std::max<int64_t>(t + pw, 0), y1 = std::min<int64_t>(b - pw, s.Height);
      for (int64_t y = y0; y < y1; ++y) w.ClippedSpan(y, l + pw, r - pw);
    });
  }
  if (!pen) return;
  WithWriter(s, MakeInk(FPen.GetMode(), FPen.GetColor(), s.Format), [&](const auto& w) {
    if (pw <= 1) {
      RectOutline(s, w, l, t, r, b, PatternOf(FPen.GetStyle()));
      return;
    }
    const int64_t topEnd = std::min(t + pw, b), botStart = std::max(b - pw, topEnd);
    const int64_t leftEnd = std::min(l + pw, r), rightStart = std::max(r - pw, leftEnd);
    const int64_t y0 = std::max<int64_t>(t, 0), y1 = std::min<int64_t>(b, s.Height);
    for (int64_t y = y0; y < y1; ++y) {
      if (y < topEnd || y >= botStart) {
        w.ClippedSpan(y, l, r);
      } else {
        w.ClippedSpan(y, l, leftEnd);
        w.ClippedSpan(y, rightStart, r);
      }
    }
  });
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const Surface s = SurfaceOf(FBitmap);
  const int64_t l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), b = std::max(Y1, Y2);
  if (s.Empty() || l == r || t == b) return;
  const int64_t W = r - l, H = b - t;
  const bool pen = FPen.GetStyle() != psClear, brush = FBrush.GetStyle() != bsClear;
  const int64_t pw = pen ? FPen.GetWidth() : 0;
  const int64_t y0 = std::max<int64_t>(t, 0), y1 = std::min<int64_t>(b, s.Height);
  if (y0 >= y1) return;

  // Per row: the outer extent, and the interior extent (pixels not on the outline).
  // A one-pixel outline is the set of ellipse pixels with a 4-neighbour outside it; a
  // wider one is the ellipse minus the ellipse inset by the pen width.
  auto rowOf = [&](int64_t y, Extent& outer, Extent& inner) {
    outer = EllipseRow(W, H, y - t);
    if (pw == 0) {
      inner = outer;
    } else if (pw == 1) {
      const Extent up = EllipseRow(W, H, y - t - 1), down = EllipseRow(W, H, y - t + 1);
      inner.C0 = std::max({outer.C0 + 1, up.C0, down.C0});
      inner.C1 = std::min({outer.C1 - 1, up.C1, down.C1});
      if (up.C0 >= up.C1 || down.C0 >= down.C1) inner = {};
    } else if (W > 2 * pw && H > 2 * pw) {
      inner = EllipseRow(W - 2 * pw, H - 2 * pw, y - t - pw);
      inner.C0 += pw;
      inner.C1 += pw;
    } else {
      inner = {};
    }
    if (inner.C0 >= inner.C1) inner = {};
  };

  if (brush) {
    WithWriter(s, MakeInk(FPen.GetMode(), FBrush.GetColor(), s.Format), [&](const auto& w) {
      Extent outer, inner;
      for (int64_t y = y0; y < y1; ++y) {
        rowOf(y, outer, inner);
        if (inner.C0 < inner.C1) w.ClippedSpan(y, l + inner.C0, l + inner.C1);
      }
    });
  }
  if (!pen) return;
  const Pattern* pat = pw == 1 ? PatternOf(FPen.GetStyle()) : nullptr;
  WithWriter(s, MakeInk(FPen.GetMode(), FPen.GetColor(), s.Format), [&](const auto& w) {
    Extent outer, inner;
    // Styled outlines: the pattern index is the arc length from the rightmost point,
    // read from a table of the arc length against the parametric angle t (x = a cos t,
    // y = b sin t), integrated once per call.
    constexpr int kSteps = 1024;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    std::vector<double> arc;
    if (pat) {
      const double a = static_cast<double>(W) / 2, bb = static_cast<double>(H) / 2;
      auto speed = [&](double t) { return std::hypot(a * std::sin(t), bb * std::cos(t)); };
      arc.resize(kSteps + 1);
      arc[0] = 0;
      for (int i = 1; i <= kSteps; ++i)
        arc[i] = arc[i - 1] + (speed((i - 1) * kTwoPi / kSteps) + speed(i * kTwoPi / kSteps)) / 2 * kTwoPi / kSteps;
    }
    auto ring = [&](int64_t y, int64_t c0, int64_t c1) {
      if (!pat) {
        w.ClippedSpan(y, l + c0, l + c1);
        return;
      }
      const int64_t x0 = std::max<int64_t>(l + c0, 0), x1 = std::min<int64_t>(l + c1, s.Width);
      const double Y = static_cast<double>(2 * (y - t) + 1 - H) / static_cast<double>(H);
      for (int64_t x = x0; x < x1; ++x) {
        const double X = static_cast<double>(2 * (x - l) + 1 - W) / static_cast<double>(W);
        double angle = std::atan2(Y, X);
        if (angle < 0) angle += kTwoPi;
        const double pos = angle / kTwoPi * kSteps;
        const int i = std::min(static_cast<int>(pos), kSteps - 1);
        const double len = arc[i] + (arc[i + 1] - arc[i]) * (pos - i);
        if (static_cast<int64_t>(len) % pat->Period < pat->On) w.Pixel(s.Row(y) + x * std::decay_t<decltype(w)>::Bytes);
      }
    };
    for (int64_t y = y0; y < y1; ++y) {
      rowOf(y, outer, inner);
      if (outer.C0 >= outer.C1) continue;
      if (inner.C0 >= inner.C1) {
        ring(y, outer.C0, outer.C1);
      } else {
        ring(y, outer.C0, inner.C0);
        ring(y, inner.C1, outer.C1);
      }
    }
  });
}

void TCanvas::FillRect(const TRect& R) {
  const Surface s = SurfaceOf(FBitmap);
  if (s.Empty() || FBrush.GetStyle() == bsClear) return;
  const int64_t y0 = std::max<int64_t>(R.Top, 0), y1 = std::min<int64_t>(R.Bottom, s.Height);
  const int64_t x0 = std::max<int64_t>(R.Left, 0), x1 = std::min<int64_t>(R.Right, s.Width);
  if (x0 >= x1 || y0 >= y1) return;
  WithWriter(s, MakeInk(pmCopy, FBrush.GetColor(), s.Format), [&](const auto& w) {
    for (int64_t y = y0; y < y1; ++y) w.Span(y, x0, x1);
  });
}

void TCanvas::FrameRect(const TRect& R) {
  const Surface s = SurfaceOf(FBitmap);
  if (s.Empty() || FBrush.GetStyle() == bsClear || R.Left >= R.Right || R.Top >= R.Bottom) return;
  WithWriter(s, MakeInk(pmCopy, FBrush.GetColor(), s.Format),
             [&](const auto& w) { RectOutline(s, w, R.Left, R.Top, R.Right, R.Bottom, nullptr); });
}

}  // namespace vrk
