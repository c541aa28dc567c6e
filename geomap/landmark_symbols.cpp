// Landmark symbols and captions. Coordinates are worked out in 64 bits (whole
// offsets) or in double (turned shapes) and saturated to 32 bits, so no size, length
// or offset a file can hold overflows.
#include "geomap/landmark_symbols.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "support/pixelround.h"

namespace vrk {

namespace {

// The angles of the shapes, as radians.
constexpr double ThirdTurn = 2.0943951023931957;    // 2 pi / 3: triangle vertices
constexpr double BarbAngle = 0.3490658503988659;    // 20 degrees: arrow barbs

// Degrees to radians, multiplying by pi before dividing by 180.
double Radians(int32_t Degrees) { return Degrees * 3.14159265358979323846 / 180.0; }

int32_t Saturated(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

class TSymbolPainter {
 public:
  TSymbolPainter(TCanvas& Canvas, int32_t X, int32_t Y) : FCanvas(Canvas), FX(X), FY(Y) {}

  // Point (X + Dx, Y + Dy), saturated.
  TPoint At(int64_t Dx, int64_t Dy) const { return TPoint{Saturated(FX + Dx), Saturated(FY + Dy)}; }

  void Pen(TColor Color) { FCanvas.GetPen()->SetColor(Color); }
  void FillWith(TColor Color) {
    FCanvas.GetBrush()->SetColor(Color);
    FCanvas.GetBrush()->SetStyle(bsSolid);
  }
  void Line(const TPoint& P, const TPoint& Q) {
    FCanvas.MoveTo(P.X, P.Y);
    FCanvas.LineTo(Q.X, Q.Y);
  }
  // Lines through the points and back to the first, as one chain of the pen.
  void ClosedOutline(const TPoint* P, int N) {
    FCanvas.MoveTo(P[0].X, P[0].Y);
    for (int i = 1; i < N; ++i) FCanvas.LineTo(P[i].X, P[i].Y);
    FCanvas.LineTo(P[0].X, P[0].Y);
  }
  void Polygon(const TPoint* P, int N) { FCanvas.Polygon(P, N); }

  // The square's corners from top-left, counter-clockwise on screen.
  void SquareCorners(int64_t S, TPoint (&P)[4]) const {
    P[0] = At(-S, -S);
    P[1] = At(-S, S);
    P[2] = At(S, S);
    P[3] = At(S, -S);
  }

  TCanvas& FCanvas;
  int32_t FX, FY;
};

// A pen whose lines only set pixels: copy mode, solid, one pixel wide. Under it a
// set of lines shows just the union of their pixels.
bool PlainPen(TCanvas& Canvas) {
  const TPen& pen = *Canvas.GetPen();
  return pen.GetMode() == pmCopy && pen.GetStyle() == psSolid && pen.GetWidth() == 1;
}

// The halo of a plus: for r, s in {-1, 0, 1} the lines (X+r, Y+s-S) to (X+r, Y+s+S+1)
// and (X+r-S, Y+s) to (X+r+S+1, Y+s). Under a plain pen the three lines of each row
// and column merge into one over the union of their pixels.
void DrawPlusHalo(TSymbolPainter& D, int64_t S) {
  if (S >= 0 && PlainPen(D.FCanvas)) {
    for (int r = -1; r <= 1; ++r) {
      D.Line(D.At(r, -S - 1), D.At(r, S + 2));
      D.Line(D.At(-S - 1, r), D.At(S + 2, r));
    }
    return;
  }
  for (int r = -1; r <= 1; ++r)
    for (int t = -1; t <= 1; ++t) {
      D.Line(D.At(r, t - S), D.At(r, t + S + 1));
      D.Line(D.At(r - S, t), D.At(r + S + 1, t));
    }
}

// The halo of a cross: for r, s in {-1, 0, 1} the lines (X+S+r, Y+s-S) to
// (X-S+r-1, Y+s+S+1) and (X-S+r, Y-S+s) to (X+S+r+1, Y+S+s+1). Under a plain pen the
// lines on one diagonal (r + s or r - s = k) merge into one over the union of their
// pixels, from the smallest shift r (k-1 or -1) to the largest (k+1 or 1).
void DrawCrossHalo(TSymbolPainter& D, int64_t S) {
  if (S >= 0 && PlainPen(D.FCanvas)) {
    for (int k = -2; k <= 2; ++k) {
      const int lo = std::max(-1, k - 1), hi = std::min(1, k + 1);
      D.Line(D.At(S + hi, k - S - hi), D.At(-S + lo - 1, k + S - lo + 1));
      D.Line(D.At(-S + lo, -S + lo - k), D.At(S + hi + 1, S + hi + 1 - k));
    }
    return;
  }
  for (int r = -1; r <= 1; ++r)
    for (int t = -1; t <= 1; ++t) {
      D.Line(D.At(S + r, t - S), D.At(-S + r - 1, t + S + 1));
      D.Line(D.At(-S + r, -S + t), D.At(S + r + 1, S + t + 1));
    }
}

void DrawPlus(TSymbolPainter& D, int64_t S) {
  D.Line(D.At(0, -S), D.At(0, S + 1));
  D.Line(D.At(-S, 0), D.At(S + 1, 0));
}

void DrawCross(TSymbolPainter& D, int64_t S) {
  D.Line(D.At(-S, -S), D.At(S + 1, S + 1));
  D.Line(D.At(-S, S), D.At(S + 1, -S - 1));
}

void DrawSquareBase(TSymbolPainter& D, int64_t S, TColor Fg, TColor Bg) {
  TPoint p[4];
  D.SquareCorners(S, p);
  D.Pen(Bg);
  D.ClosedOutline(p, 4);
  D.Pen(Fg);
  D.FillWith(Bg);
  const TPoint a = D.At(-S + 1, -S + 1), b = D.At(S, S);
  D.FCanvas.Rectangle(a.X, a.Y, b.X, b.Y);
}

}  // namespace

void DrawLandMarkSymbolOnCanvas(TCanvas& Canvas, int32_t X, int32_t Y, TLandMarkElement Element, TColor ColorFg,
                                TColor ColorBg, int32_t Size, int32_t Direction, int32_t Length, bool Transparent) {
  if (Element == lmUserDef) return;
  TSymbolPainter d(Canvas, X, Y);
  const int64_t s = Size;
  const double a = Radians(Direction);
  Canvas.GetBrush()->SetColor(ColorBg);

  switch (Element) {
    case lmPlus:
      if (!Transparent) {
        d.Pen(ColorBg);
        DrawPlusHalo(d, s);
      }
      d.Pen(ColorFg);
      DrawPlus(d, s);
      break;

    case lmCross:
      if (!Transparent) {
        d.Pen(ColorBg);
        DrawCrossHalo(d, s);
      }
      d.Pen(ColorFg);
      DrawCross(d, s);
      break;

    case lmSquare:
    case lmCrossBox:
      if (!Transparent) {
        DrawSquareBase(d, s, ColorFg, ColorBg);
        if (Element == lmCrossBox) {
          d.Line(d.At(-s + 1, s - 1), d.At(s, -s));
          d.Line(d.At(s - 1, s - 1), d.At(-s, -s));
        }
      } else {
        TPoint p[4];
        d.SquareCorners(s, p);
        d.Pen(ColorFg);
        d.ClosedOutline(p, 4);
        if (Element == lmCrossBox) {
          Canvas.LineTo(p[2].X, p[2].Y);
          d.Line(p[1], p[3]);
        }
      }
      break;

    case lmTriangle: {
      TPoint p[3];
      const double phi[3] = {0.0, ThirdTurn, -ThirdTurn};
      for (int k = 0; k < 3; ++k)
        p[k] = TPoint{RoundToPixel(X + static_cast<double>(s) * std::sin(a + phi[k])),
                      RoundToPixel(Y - static_cast<double>(s) * std::cos(a + phi[k]))};
      d.Pen(ColorFg);
      if (Transparent) {
        d.ClosedOutline(p, 3);
      } else {
        d.FillWith(ColorBg);
        d.Polygon(p, 3);
      }
      break;
    }

    case lmCircle: {
      d.Pen(ColorFg);
      if (Transparent)
        Canvas.GetBrush()->SetStyle(bsClear);
      else
        d.FillWith(ColorBg);
      const TPoint p = d.At(-s, -s), q = d.At(s, s);
      Canvas.Ellipse(p.X, p.Y, q.X, q.Y);
      break;
    }

    case lmArrowFrom:
    case lmArrowTo: {
      const double l = Length;
      const TPoint c{X, Y};
      const TPoint q{RoundToPixel(X + l * std::sin(a)), RoundToPixel(Y - l * std::cos(a))};
      // The head sits at the tip for an arrow pointing away from the landmark, at the
      // landmark for one pointing to it; its barbs lie back along the shaft.
      const TPoint& head = Element == lmArrowFrom ? q : c;
      const int sign = Element == lmArrowFrom ? -1 : 1;
      TPoint p[3] = {head, {}, {}};
      const double barb[2] = {a + BarbAngle, a - BarbAngle};
      for (int k = 0; k < 2; ++k)
        p[k + 1] = TPoint{Saturated(head.X + int64_t{sign} * RoundToPixel(static_cast<double>(s) * std::sin(barb[k]))),
                          Saturated(head.Y - int64_t{sign} * RoundToPixel(static_cast<double>(s) * std::cos(barb[k])))};
      d.Pen(ColorFg);
      if (Element == lmArrowFrom)
        d.Line(c, q);
      else
        d.Line(q, c);
      if (Transparent) {
        d.Line(head, p[1]);
        d.Line(head, p[2]);
      } else {
        d.FillWith(ColorBg);
        d.Polygon(p, 3);
      }
      break;
    }

    case lmSpade:
      d.Pen(ColorFg);
      if (Transparent) {
        const TPoint p[4] = {d.At(0, -s), d.At(s, 0), d.At(0, s), d.At(-s, 0)};
        d.ClosedOutline(p, 4);
      } else {
        const TPoint p[4] = {d.At(s, 0), d.At(0, s), d.At(-s, 0), d.At(0, -s)};
        d.FillWith(ColorBg);
        d.Polygon(p, 4);
      }
      break;

    default:
      d.Pen(ColorFg);
      d.Line(d.At(-4, 0), d.At(5, 0));
      d.Line(d.At(0, -4), d.At(0, 5));
      break;
  }
}

bool LandMarkCaptionOrigin(int32_t X, int32_t Y, const TLMTextProperties& Caption, const TSize& Extent,
                           TPoint& Origin) {
  if (Caption.HAlign > 2 || Caption.VAlign > 2) return false;
  const int32_t w2 = Extent.cx / 2, h2 = Extent.cy / 2;
  const double along = Caption.HAlign == 0 ? 0.0 : Caption.HAlign == 1 ? 2.0 * w2 : w2;
  const double across = Caption.VAlign == 0 ? 0.0 : Caption.VAlign == 1 ? h2 : 2.0 * h2;
  const double theta = Radians(Caption.Direction);
  const double c = std::cos(theta), s = std::sin(theta);
  const double dx = RoundToPixel(-along * c - across * s);
  const double dy = RoundToPixel(along * s - across * c);
  Origin = TPoint{RoundToPixel(static_cast<double>(X) + Caption.Dx + dx),
                  RoundToPixel(static_cast<double>(Y) + Caption.Dy + dy)};
  return true;
}

void SetLandMarkCaptionStyle(TCanvas& Canvas, const TLMTextProperties& Caption) {
  TBrush& brush = *Canvas.GetBrush();
  TFont& font = *Canvas.GetFont();
  brush.SetColor(Caption.ColorBg);
  font.SetColor(Caption.ColorFg);
  font.SetSize(Caption.Size);
  font.SetStyle(Caption.FontStyle);
  font.SetName(Caption.FontName);
  brush.SetStyle(Caption.Transparent ? bsClear : bsSolid);
  font.SetEscapement(Caption.Direction % 360 * 10);
}

void DrawLandMarkCaption(TCanvas& Canvas, int32_t X, int32_t Y, const TLMTextProperties& Caption) {
  SetLandMarkCaptionStyle(Canvas, Caption);
  if (Caption.HAlign > 2 || Caption.VAlign > 2) return;

  const std::string text = Caption.Text.str();
  TPoint origin;
  LandMarkCaptionOrigin(X, Y, Caption, Canvas.TextExtent(text), origin);
  Canvas.TextOut(origin.X, origin.Y, text);
}

}  // namespace vrk
