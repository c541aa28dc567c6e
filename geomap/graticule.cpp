// TGeoMap: the graticule layer. Parallels and meridians, the fitted calibration
// lines, the UTM grid and the calibration-point markers, all drawn through a view
// record so that painting and output share them; the labels of the parallels and
// meridians at the view's edges; the spacing chosen for a view.
#include "geomap/graticule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "geomap/calibration.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "support/mathpack.h"
#include "support/pixelround.h"

namespace vrk {

namespace {

// A family with more lines than this is not drawn: a corner far off or a tiny
// spacing must not hang a paint.
constexpr int64_t MaxFamilyLines = TGeoMap::MaxGraticuleLines;

// Points of one fitted calibration line at most; beyond, columns are skipped evenly
// (a view zoomed out that far shows the whole map in a few pixels).
constexpr int64_t MaxCurveSteps = int64_t{1} << 20;

// Half-diagonals of the marker's diamonds; the cross has the first.
constexpr int32_t MarkerInner = 8;
constexpr int32_t MarkerHalo = 9;
constexpr int32_t MarkerOuter = 10;
constexpr TColor MarkerHaloColor = 0xFFFFFF;

// Lines per degree for the automatic spacing: the power of ten that brings Span to
// at least 1. 0 when Span is 0 or not a number, so that the family is left out.
double AutoLinesPerUnit(double Span) {
  double s = std::fabs(Span);
  if (!(s > 0.0) || !std::isfinite(s)) return 0.0;
  double f = 1.0;
  while (s < 1.0) {
    f *= 10.0;
    s *= 10.0;
  }
  return f;
}

// Number of lines k = 0, 1, ... whose value Line(k) lies below Limit; 0 when there
// would be more than MaxFamilyLines. Each value is computed from k afresh, so the
// lines do not drift as repeated additions would.
template <class TLineValue>
int64_t FamilySize(TLineValue Line, double Limit) {
  int64_t n = 0;
  while (n <= MaxFamilyLines && Line(n) < Limit) ++n;
  return n > MaxFamilyLines ? 0 : n;
}

// Draws polylines given in map-image pixels on the view's canvas; a Break starts a
// new piece with a move.
class TViewPolyline {
 public:
  explicit TViewPolyline(const TMapView& View) : FView(View), FCanvas(*View.Canvas) {}
  void Add(const TPoint& MapPixel) {
    const TPoint c = FView.MapImageToCanvas(MapPixel);
    if (FOpen) FCanvas.LineTo(c.X, c.Y);
    else FCanvas.MoveTo(c.X, c.Y);
    FOpen = true;
  }
  void Break() { FOpen = false; }

 private:
  const TMapView& FView;
  TCanvas& FCanvas;
  bool FOpen = false;
};

// Draws the line between two drawn-area points clipped to the box; nothing when no
// part of it lies in the box or a clipped end is no pixel.
void DrawClipped(const TMapView& View, const TSLine& Line, double Left, double Top, double Right, double Bottom) {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  if (!Line.ClipBox(Left, Top, Right, Bottom, x1, y1, x2, y2)) return;
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  if (!RoundToPixel(x1, ax) || !RoundToPixel(y1, ay) || !RoundToPixel(x2, bx) || !RoundToPixel(y2, by)) return;
  TCanvas& canvas = *View.Canvas;
  canvas.MoveTo(RoundToPixel(static_cast<double>(ax) - View.Offset.X),
                RoundToPixel(static_cast<double>(ay) - View.Offset.Y));
  canvas.LineTo(RoundToPixel(static_cast<double>(bx) - View.Offset.X),
                RoundToPixel(static_cast<double>(by) - View.Offset.Y));
}

// Segments per parallel and per meridian of the point models (a meridian of the
// conic model is one straight segment).
int32_t ParallelSegments(TCalibModel Model) {
  return Model == cmEquiRect || Model == cmUTM ? 10 : 100;
}
int32_t MeridianSegments(TCalibModel Model) {
  if (Model == cmConicConformal) return 1;
  return ParallelSegments(Model);
}

// One family of graticule lines: parallels (values of latitude, each line running
// from West to East) or meridians (values of longitude, from South to North).
struct TGratFamily {
  bool Parallels;
  // The lines' values lie from From up to, not including, To.
  double From, To;
  // What each line runs across, in Segments straight pieces.
  double AcrossFrom, AcrossTo;
  int32_t Segments;
};

// Lines at (T + k) / F from T = trunc(From * F) while below To, F being the lines per
// degree of Spacing (0: automatic from the family's span). Calls Line(V, Step, Point)
// for each, V its value, Step the family's spacing, Point(i, P) giving the pixel of
// its i-th point (i = 0..Segments) or false when that point has none.
template <class TLineFn>
void ForEachGratLine(const TMapCalibration& Cal, double Spacing, const TGratFamily& Family, TLineFn Line) {
  const double f = Spacing > 0.0 ? 1.0 / Spacing : AutoLinesPerUnit(Family.To - Family.From);
  const double t = std::trunc(Family.From * f);
  if (!std::isfinite(f) || !(f > 0.0) || !std::isfinite(t)) return;
  const auto value = [&](int64_t k) { return (t + static_cast<double>(k)) / f; };
  const int64_t count = FamilySize(value, Family.To);
  const int32_t n = Family.Segments;
  for (int64_t k = 0; k < count; ++k) {
    const double v = value(k);
    Line(v, 1.0 / f, [&](int32_t i, TPoint& p) {
      const double across = Family.AcrossFrom + (Family.AcrossTo - Family.AcrossFrom) * i / n;
      return Family.Parallels ? Cal.CalcPixelCoords(v, across, p.X, p.Y) : Cal.CalcPixelCoords(across, v, p.X, p.Y);
    });
  }
}

// The lines of a family; a point without a pixel breaks its line, as a column
// without one breaks a fitted calibration line.
void DrawGratFamily(const TMapView& View, const TMapCalibration& Cal, double Spacing, const TGratFamily& Family) {
  ForEachGratLine(Cal, Spacing, Family, [&](double, double, const auto& Point) {
    TViewPolyline poly(View);
    TPoint p{};
    for (int32_t i = 0; i <= Family.Segments; ++i) {
      if (Point(i, p)) poly.Add(p);
      else poly.Break();
    }
  });
}

// The UTM grid's lines over the map, in the map's own zone and hemisphere so that they
// stay straight and continuous where the map reaches into the next zone or across the
// equator: Line(Northing, V, Step, A, B) for each line of value V (metres) from map
// pixel A on the map's left (top) edge to B on its right (bottom) edge, northing lines
// first, from south to north, then easting lines from west to east. Spacing 0 picks a
// round step of about a tenth of the map's height.
template <class TLineFn>
void ForEachUTMGridLine(const TMapCalibration& Cal, int32_t Spacing, int32_t Width, int32_t Height, TLineFn Line) {
  const TCoords& c = Cal.GetCalibData().Corners;
  double nTL = 0.0, eTL = 0.0, nBL = 0.0, eBL = 0.0, nBR = 0.0, eBR = 0.0;
  if (!Cal.GeoToUTM(c[gcoTopLeft].Lat, c[gcoTopLeft].Long, nTL, eTL) ||
      !Cal.GeoToUTM(c[gcoBottomLeft].Lat, c[gcoBottomLeft].Long, nBL, eBL) ||
      !Cal.GeoToUTM(c[gcoBottomRight].Lat, c[gcoBottomRight].Long, nBR, eBR))
    return;
  const double step = Spacing > 0 ? static_cast<double>(Spacing) : std::max(1.0, Round125(std::fabs(nTL - nBL) / 10.0));
  // Northing lines run one step past the top-left corner's northing.
  const double tN = std::trunc(nBL / step);
  if (std::isfinite(tN)) {
    const auto northing = [&](int64_t k) { return (tN + static_cast<double>(k)) * step; };
    const int64_t count = FamilySize(northing, nTL + step);
    for (int64_t k = 0; k < count; ++k) {
      const double v = northing(k);
      Line(true, v, step, TPoint{0, Cal.CalcUTMyFromNorthingX(v, 0)}, TPoint{Width, Cal.CalcUTMyFromNorthingX(v, Width)});
    }
  }
  // Easting lines stop before the bottom-right corner's easting.
  const double tE = std::trunc(eBL / step);
  if (std::isfinite(tE)) {
    const auto easting = [&](int64_t k) { return (tE + static_cast<double>(k)) * step; };
    const int64_t count = FamilySize(easting, eBR);
    for (int64_t k = 0; k < count; ++k) {
      const double v = easting(k);
      Line(false, v, step, TPoint{Cal.CalcUTMxFromEastingY(v, 0), 0}, TPoint{Cal.CalcUTMxFromEastingY(v, Height), Height});
    }
  }
}

bool ShowsPoints(TShowGrat Mode) { return Mode == sgPoints || Mode == sgPointsAndLines; }
bool ShowsLines(TShowGrat Mode) { return Mode == sgLines || Mode == sgPointsAndLines; }
bool ShowsGrid(TShowGrat Mode) { return Mode == sgUTMGrid || Mode == sgPointsAndUTMGrid; }

}  // namespace

void TGeoMap::DrawGraticuleLayer(const TMapView& View) {
  // A view needs a positive, finite scale; the fitted lines step along it.
  if (FState->Style.GraticuleMode == sgNone || View.Canvas == nullptr || !(View.Magnification > 0.0) ||
      !std::isfinite(View.Magnification))
    return;
  const TMapCalibration& cal = FState->Calibration;
  const TCalibData& data = cal.GetCalibData();
  const TCalibModel model = cal.GetCalibModel();
  TPen& pen = *View.Canvas->GetPen();
  pen.SetStyle(psSolid);

  if (model == cmParabolicIp) {
    if (ShowsGrid(FState->Style.GraticuleMode)) return;
    // The display fit is made per paint from the lines' own points; the matrix of
    // the conversions is not used for it.
    TCurveFit fit;
    const int32_t lines = std::clamp(data.NumCalLines, 0, MaxCalLines);
    for (int32_t l = 1; l <= lines; ++l) {
      const TCalLine& line = data.CalLines[l];
      const int32_t points = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
      const bool parallel = line.Kind == gtlParallel;
      if (ShowsLines(FState->Style.GraticuleMode)) {
        pen.SetColor(FState->Style.GraticuleColor);
        fit.Init();
        for (int32_t i = 1; i <= points; ++i) {
          const TPoint& p = line.Points[i];
          if (parallel) fit.EnterStatValue(p.X, p.Y);
          else fit.EnterStatValue(p.Y, p.X);
        }
        double k0 = 0.0, k1 = 0.0, k2 = 0.0, quality = 0.0;
        fit.CalcParabolFit(k0, k1, k2, quality);
        // Along the visible columns (rows for a meridian), up to and including the
        // first one that is not below the view's far edge.
        const int64_t start = parallel ? View.TopLeft.X : View.TopLeft.Y;
        const double limit = (parallel ? View.Width : View.Height) / View.Magnification + static_cast<double>(start);
        const double far = std::min(std::ceil(limit), static_cast<double>(std::numeric_limits<int32_t>::max()));
        const int64_t end = std::max(start, static_cast<int64_t>(far));
        // Zoomed out beyond a pixel per MaxCurveSteps columns, every stride-th column.
        const int64_t stride = std::max<int64_t>(1, (end - start + MaxCurveSteps - 1) / MaxCurveSteps);
        TViewPolyline poly(View);
        for (int64_t t = start;; t = std::min(t + stride, end)) {
          const double td = static_cast<double>(t);
          int32_t across = 0;
          if (RoundToPixel(k0 + k1 * td + k2 * td * td, across)) {
            const int32_t along = static_cast<int32_t>(t);
            poly.Add(parallel ? TPoint{along, across} : TPoint{across, along});
          } else {
            poly.Break();
          }
          if (t == end) break;
        }
      }
      if (ShowsPoints(FState->Style.GraticuleMode))
        for (int32_t i = 1; i <= points; ++i) DrawCalibPointMarker(View, line.Points[i].X, line.Points[i].Y);
    }
    return;
  }

  if (model < cmBiquadraticPn || model > cmUTM) return;
  const int32_t numPoints = std::clamp(data.NumCalPoints, 0, MaxCalPoints);
  const bool fitted = numPoints >= (model == cmBiquadraticPn ? 6 : 3);

  if (fitted && ShowsLines(FState->Style.GraticuleMode)) {
    const TCoords& c = data.Corners;
    const double south = std::min(c[gcoBottomLeft].Lat, c[gcoBottomRight].Lat);
    const double north = std::max(c[gcoTopLeft].Lat, c[gcoTopRight].Lat);
    const double west = std::min(c[gcoTopLeft].Long, c[gcoBottomLeft].Long);
    const double east = std::max(c[gcoTopRight].Long, c[gcoBottomRight].Long);
    pen.SetColor(FState->Style.GraticuleColor);
    if (std::isfinite(south) && std::isfinite(north) && std::isfinite(west) && std::isfinite(east)) {
      DrawGratFamily(View, cal, FState->Style.GraticuleSpacing, {true, south, north, west, east, ParallelSegments(model)});
      DrawGratFamily(View, cal, FState->Style.GraticuleSpacing, {false, west, east, south, north, MeridianSegments(model)});
    }
  }

  if (fitted && model == cmUTM && ShowsGrid(FState->Style.GraticuleMode)) {
    pen.SetColor(FState->Style.GraticuleColor);
    // The map's rectangle in drawn-area pixels.
    const double mag = View.Magnification;
    const double left = -static_cast<double>(View.TopLeft.X) * mag;
    const double top = -static_cast<double>(View.TopLeft.Y) * mag;
    const double right = (static_cast<double>(FState->Image.Width) - View.TopLeft.X) * mag;
    const double bottom = (static_cast<double>(FState->Image.Height) - View.TopLeft.Y) * mag;
    TSLine clipper;
    ForEachUTMGridLine(cal, FState->Style.UTMGridSpacing, FState->Image.Width, FState->Image.Height,
                       [&](bool, double, double, const TPoint& A, const TPoint& B) {
                         const TPoint a = View.MapImageToControl(A);
                         const TPoint b = View.MapImageToControl(B);
                         clipper.LineFrom2Points(a.X, a.Y, b.X, b.Y);
                         DrawClipped(View, clipper, left, top, right, bottom);
                       });
  }

  const bool markers = ShowsPoints(FState->Style.GraticuleMode) || (model == cmUTM && FState->Style.GraticuleMode == sgPointsAndUTMGrid);
  if (markers)
    for (int32_t i = 1; i <= numPoints; ++i) DrawCalibPointMarker(View, data.CalPoints[i].X, data.CalPoints[i].Y);
}

namespace {

// Distance of the grid labels from the view's edges, clear of any frame.
constexpr int32_t LabelInset = 4;

// A line's value as its label: the decimals the family's spacing needs in the last
// field of Format, and the hemisphere's letter (none on the equator and the
// meridians 0 and 180).
std::string GridLabel(double V, bool Parallel, TDegreeFormat Format, double Step) {
  const double scale = Format == dfDegMin ? 60.0 : Format == dfDegMinSec ? 3600.0 : 1.0;
  int32_t decimals = 0;
  for (double s = Step * scale; decimals < 6 && std::fabs(s - std::nearbyint(s)) > 1e-6 * std::max(1.0, s); s *= 10.0)
    ++decimals;
  const double a = std::fabs(V) < 1e-9 ? 0.0 : V;
  const char* letter = Parallel ? (a > 0.0 ? "N" : a < 0.0 ? "S" : "")
                                : (a > 0.0 && a < 180.0 ? "E" : a < 0.0 && a > -180.0 ? "W" : "");
  return DegreeToStr(std::fabs(a), Format, decimals) + letter;
}

// Boxes of the labels placed so far, in drawn-area pixels (right and bottom
// excluded); a box that leaves the inset area or meets a placed one is refused.
class TLabelBoxes {
 public:
  TLabelBoxes(int32_t Width, int32_t Height) : FWidth(Width), FHeight(Height) {}
  bool Place(const TRect& Box) {
    if (Box.Left < LabelInset || Box.Top < LabelInset || Box.Right > FWidth - LabelInset ||
        Box.Bottom > FHeight - LabelInset)
      return false;
    for (const TRect& b : FBoxes)
      if (Box.Left < b.Right && b.Left < Box.Right && Box.Top < b.Bottom && b.Top < Box.Bottom) return false;
    FBoxes.push_back(Box);
    return true;
  }
  // A box no label may meet, wherever it lies.
  void Reserve(const TRect& Box) { FBoxes.push_back(Box); }

 private:
  int32_t FWidth, FHeight;
  std::vector<TRect> FBoxes;
};

// Labels a line with Text where it first crosses each of its two edges of the view:
// the left and right edge for a line running across (Across), else the top and
// bottom edge. Point(i, X, Y) gives the line's i-th point (i = 0 .. Last) in
// map-image pixels, or false where the line breaks.
template <class TPointFn>
void LabelLine(const TMapView& View, TLabelBoxes& Boxes, const std::string& Text, bool Across, int32_t Last,
               TPointFn Point) {
  TCanvas& canvas = *View.Canvas;
  const double mag = View.Magnification;
  const TSize extent = canvas.TextExtent(Text);
  const double edges[2] = {0.0, static_cast<double>(Across ? View.Width : View.Height)};
  bool done[2] = {false, false};
  bool havePrev = false;
  double px = 0.0, py = 0.0, mx = 0.0, my = 0.0;
  for (int32_t i = 0; i <= Last; ++i) {
    if (!Point(i, mx, my)) {
      havePrev = false;
      continue;
    }
    const double x = (mx - View.TopLeft.X) * mag;
    const double y = (my - View.TopLeft.Y) * mag;
    for (int e = 0; e < 2 && havePrev; ++e) {
      // Along the line's run across its edges: x for a line across, y for one down.
      const double a0 = Across ? px : py, a1 = Across ? x : y;
      if (done[e] || a0 == a1 || edges[e] < std::min(a0, a1) || edges[e] > std::max(a0, a1)) continue;
      done[e] = true;
      const double t = (edges[e] - a0) / (a1 - a0);
      const int32_t at = RoundToPixel(Across ? py + t * (y - py) : px + t * (x - px));
      TRect box;
      if (Across) {
        const int32_t left = e == 0 ? LabelInset : View.Width - LabelInset - extent.cx;
        box = Rect(left, at - extent.cy / 2, left + extent.cx, at - extent.cy / 2 + extent.cy);
      } else {
        const int32_t top = e == 0 ? LabelInset : View.Height - LabelInset - extent.cy;
        box = Rect(at - extent.cx / 2, top, at - extent.cx / 2 + extent.cx, top + extent.cy);
      }
      if (Boxes.Place(box)) canvas.TextOut(box.Left - View.Offset.X, box.Top - View.Offset.Y, Text);
    }
    havePrev = true;
    px = x;
    py = y;
  }
}

// A UTM grid line's value V (metres) as its label, in kilometres with the decimals
// the grid's Step needs.
std::string UTMGridLabel(double V, double Step) {
  int32_t decimals = 0;
  for (double s = Step / 1000.0; decimals < 3 && std::fabs(s - std::nearbyint(s)) > 1e-9 * std::max(1.0, s); s *= 10.0)
    ++decimals;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f km", decimals, V / 1000.0);
  return text;
}

}  // namespace

void TGeoMap::DrawGridLabelLayer(const TMapView& View) {
  const TState::TStyle& style = FState->Style;
  const bool lines = ShowsLines(style.GraticuleMode), grid = ShowsGrid(style.GraticuleMode);
  if (!style.GridLabels || !(lines || grid) || View.Canvas == nullptr || !(View.Magnification > 0.0) ||
      !std::isfinite(View.Magnification))
    return;
  const TMapCalibration& cal = FState->Calibration;
  const TCalibData& data = cal.GetCalibData();
  const TCalibModel model = cal.GetCalibModel();
  if (model < cmBiquadraticPn || model > cmUTM ||
      std::clamp(data.NumCalPoints, 0, MaxCalPoints) < (model == cmBiquadraticPn ? 6 : 3))
    return;
  const TCoords& c = data.Corners;
  const double south = std::min(c[gcoBottomLeft].Lat, c[gcoBottomRight].Lat);
  const double north = std::max(c[gcoTopLeft].Lat, c[gcoTopRight].Lat);
  const double west = std::min(c[gcoTopLeft].Long, c[gcoBottomLeft].Long);
  const double east = std::max(c[gcoTopRight].Long, c[gcoBottomRight].Long);
  if (!std::isfinite(south) || !std::isfinite(north) || !std::isfinite(west) || !std::isfinite(east)) return;

  TCanvas& canvas = *View.Canvas;
  // The scale bar keeps its corner.
  TLabelBoxes boxes(View.Width, View.Height);
  TRect bar;
  if (ScaleBarBox(View, bar)) boxes.Reserve(bar);
  // The default font, as the empty message: a caption font left rotated by the
  // landmark pass must not tilt the labels.
  canvas.SetFont(TFont());
  canvas.GetFont()->SetColor(style.GraticuleColor);
  canvas.GetBrush()->SetStyle(bsSolid);
  canvas.GetBrush()->SetColor(0xFFFFFF);
  // Parallels and northing lines are labelled at the left and right edge, meridians
  // and easting lines at the top and bottom edge.
  const auto label = [&](const TGratFamily& Family) {
    ForEachGratLine(cal, style.GraticuleSpacing, Family, [&](double V, double Step, const auto& Point) {
      LabelLine(View, boxes, GridLabel(V, Family.Parallels, style.GridLabelFormat, Step), Family.Parallels,
                Family.Segments, [&](int32_t I, double& X, double& Y) {
                  TPoint p{};
                  if (!Point(I, p)) return false;
                  X = p.X;
                  Y = p.Y;
                  return true;
                });
    });
  };
  if (lines) {
    label({true, south, north, west, east, ParallelSegments(model)});
    label({false, west, east, south, north, MeridianSegments(model)});
  }
  if (grid && model == cmUTM) {
    const double width = FState->Image.Width, height = FState->Image.Height;
    TSLine line;
    ForEachUTMGridLine(cal, style.UTMGridSpacing, FState->Image.Width, FState->Image.Height,
                       [&](bool Northing, double V, double Step, const TPoint& A, const TPoint& B) {
                         // A line is drawn, and so labelled, only over the map.
                         double x[2] = {}, y[2] = {};
                         line.LineFrom2Points(A.X, A.Y, B.X, B.Y);
                         if (!line.ClipBox(0.0, 0.0, width, height, x[0], y[0], x[1], y[1])) return;
                         LabelLine(View, boxes, UTMGridLabel(V, Step), Northing, 1, [&](int32_t I, double& X, double& Y) {
                           X = x[I];
                           Y = y[I];
                           return true;
                         });
                       });
  }
}

bool TGeoMap::GetGridLabels() const { return FState->Style.GridLabels; }

void TGeoMap::SetGridLabels(bool Value) {
  FState->Style.GridLabels = Value;
  Paint();
}

TDegreeFormat TGeoMap::GetGridLabelFormat() const { return FState->Style.GridLabelFormat; }

void TGeoMap::SetGridLabelFormat(TDegreeFormat Value) {
  if (Value > dfDegMinSec) return;
  FState->Style.GridLabelFormat = Value;
  Paint();
}

double AutoGraticuleSpacing(const TGeoMap& Map) {
  double south = 90, north = -90, west = 180, east = -180;
  bool any = false;
  const int32_t w = Map.GetWidth(), h = Map.GetHeight();
  for (int32_t i = 0; i <= 4; ++i)
    for (int32_t j = 0; j <= 4; ++j) {
      const TPoint p = Map.ControlToMapImage(TPoint{w * i / 4, h * j / 4});
      double lat = 0, lon = 0;
      if (!Map.CalcLatLong(p.X, p.Y, lat, lon) || !std::isfinite(lat) || !std::isfinite(lon)) continue;
      any = true;
      south = std::min(south, lat);
      north = std::max(north, lat);
      west = std::min(west, lon);
      east = std::max(east, lon);
    }
  const double span = any ? std::max(north - south, east - west) : 0;
  static constexpr double Steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30};
  for (const double s : Steps)
    if (span / s <= 12) return s;
  return 30;
}

void TGeoMap::DrawCalibPointMarker(const TMapView& View, int32_t X, int32_t Y) {
  if (View.Canvas == nullptr) return;
  const TPoint c = View.MapImageToCanvas(TPoint{X, Y});
  // A marker whose outline would leave the 32-bit range lies far outside any canvas.
  constexpr int32_t lo = std::numeric_limits<int32_t>::min() + MarkerOuter;
  constexpr int32_t hi = std::numeric_limits<int32_t>::max() - MarkerOuter;
  if (c.X < lo || c.X > hi || c.Y < lo || c.Y > hi) return;
  TCanvas& canvas = *View.Canvas;
  TPen& pen = *canvas.GetPen();
  pen.SetStyle(psSolid);
  auto diamond = [&](int32_t r) {
    canvas.MoveTo(c.X - r, c.Y);
    canvas.LineTo(c.X, c.Y - r);
    canvas.LineTo(c.X + r, c.Y);
    canvas.LineTo(c.X, c.Y + r);
    canvas.LineTo(c.X - r, c.Y);
  };
  pen.SetColor(FState->Style.CalibPointColor);
  canvas.MoveTo(c.X - MarkerInner, c.Y);
  canvas.LineTo(c.X + MarkerInner, c.Y);
  canvas.MoveTo(c.X, c.Y - MarkerInner);
  canvas.LineTo(c.X, c.Y + MarkerInner);
  diamond(MarkerInner);
  pen.SetColor(MarkerHaloColor);
  diamond(MarkerHalo);
  pen.SetColor(FState->Style.CalibPointColor);
  diamond(MarkerOuter);
}

}  // namespace vrk
