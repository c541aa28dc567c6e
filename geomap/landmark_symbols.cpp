// Landmark symbols and captions. Every coordinate is worked out in double from
// 32-bit values, where sums are exact, and saturated to 32 bits by RoundToPixel, so
// no size, length or offset a file can hold overflows.
#include "geomap/landmark_symbols.h"

#include <cmath>
#include <string>

#include "support/pixelround.h"

namespace vrk {

namespace {

// The angles of the shapes, as radians.
constexpr double ThirdTurn = 2.0943951023931957;    // 2 pi / 3: triangle vertices
constexpr double BarbAngle = 0.3490658503988659;    // 20 degrees: arrow barbs

// Degrees to radians, multiplying by pi before dividing by 180.
double Radians(int32_t Degrees) { return Degrees * 3.14159265358979323846 / 180.0; }

// A + B, saturated to 32 bits.
int32_t Add(int32_t A, double B) { return RoundToPixel(static_cast<double>(A) + B); }

class TSymbolPainter {
 public:
  TSymbolPainter(TCanvas& Canvas, int32_t X, int32_t Y) : FCanvas(Canvas), FX(X), FY(Y) {}

  // Point (X + Dx, Y + Dy) for whole offsets.
  TPoint At(double Dx, double Dy) const { return TPoint{Add(FX, Dx), Add(FY, Dy)}; }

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
  void SquareCorners(double S, TPoint (&P)[4]) const {
    P[0] = At(-S, -S);
    P[1] = At(-S, S);
    P[2] = At(S, S);
    P[3] = At(S, -S);
  }

  TCanvas& FCanvas;
  int32_t FX, FY;
};

void DrawPlus(TSymbolPainter& D, double S) {
  D.Line(D.At(0, -S), D.At(0, S + 1));
  D.Line(D.At(-S, 0), D.At(S + 1, 0));
}

void DrawCross(TSymbolPainter& D, double S) {
  D.Line(D.At(-S, -S), D.At(S + 1, S + 1));
  D.Line(D.At(-S, S), D.At(S + 1, -S - 1));
}

void DrawSquareBase(TSymbolPainter& D, double S, TColor Fg, TColor Bg) {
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
  const double s = Size;
  const double a = Radians(Direction);
  Canvas.GetBrush()->SetColor(ColorBg);

  switch (Element) {
    case lmPlus:
      if (!Transparent) {
        d.Pen(ColorBg);
        for (int r = -1; r <= 1; ++r)
          for (int t = -1; t <= 1; ++t) {
            d.Line(d.At(r, t - s), d.At(r, t + s + 1));
            d.Line(d.At(r - s, t), d.At(r + s + 1, t));
          }
      }
      d.Pen(ColorFg);
      DrawPlus(d, s);
      break;

    case lmCross:
      if (!Transparent) {
        d.Pen(ColorBg);
        for (int r = -1; r <= 1; ++r)
          for (int t = -1; t <= 1; ++t) {
            d.Line(d.At(s + r, t - s), d.At(-s + r - 1, t + s + 1));
            d.Line(d.At(-s + r, -s + t), d.At(s + r + 1, s + t + 1));
          }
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
        p[k] = TPoint{RoundToPixel(X + s * std::sin(a + phi[k])), RoundToPixel(Y - s * std::cos(a + phi[k]))};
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
      const double sign = Element == lmArrowFrom ? -1.0 : 1.0;
      TPoint p[3] = {head, {}, {}};
      const double barb[2] = {a + BarbAngle, a - BarbAngle};
      for (int k = 0; k < 2; ++k)
        p[k + 1] = TPoint{Add(head.X, sign * RoundToPixel(s * std::sin(barb[k]))),
                          Add(head.Y, -sign * RoundToPixel(s * std::cos(barb[k])))};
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

void DrawLandMarkCaption(TCanvas& Canvas, int32_t X, int32_t Y, const TLMTextProperties& Caption) {
  TBrush& brush = *Canvas.GetBrush();
  TFont& font = *Canvas.GetFont();
  brush.SetColor(Caption.ColorBg);
  font.SetColor(Caption.ColorFg);
  font.SetSize(Caption.Size);
  font.SetStyle(Caption.FontStyle);
  font.SetName(Caption.FontName);
  brush.SetStyle(Caption.Transparent ? bsClear : bsSolid);
  font.SetEscapement(Caption.Direction % 360 * 10);
  if (Caption.HAlign > 2 || Caption.VAlign > 2) return;

  const std::string text = Caption.Text.str();
  TPoint origin;
  LandMarkCaptionOrigin(X, Y, Caption, Canvas.TextExtent(text), origin);
  Canvas.TextOut(origin.X, origin.Y, text);
}

}  // namespace vrk
