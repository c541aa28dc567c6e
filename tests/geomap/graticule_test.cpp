// The graticule layer drawn through a view record onto a bitmap: parallels and
// meridians, fitted calibration lines, the UTM grid and the calibration-point
// markers. Expected pixels are worked by hand from the exact linear pixel relations
// of the test maps; the map across a UTM zone border uses values of cs2cs recorded
// by make_cal_fixtures.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calibration_test_util.h"
#include "geomap/geomapcontrol.h"
#include "geomap/graticule.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "platform/graphics.h"

namespace vrk {
namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Red = 0x0000FF;

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

class TLayerMap : public TGeoMap {
 public:
  TLayerMap() : TGeoMap(nullptr) {}

  // Draws the layer on a white bitmap of the given size.
  void Draw(TBitmap& Bmp, int32_t W, int32_t H, double Mag = 1.0, TPoint TopLeft = {}, TPoint Offset = {}) {
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(W, H);
    Bmp.GetCanvas()->GetBrush()->SetColor(White);
    Bmp.GetCanvas()->FillRect(Rect(0, 0, W, H));
    TMapView v;
    v.Canvas = Bmp.GetCanvas();
    v.Width = W + Offset.X;
    v.Height = H + Offset.Y;
    v.Magnification = Mag;
    v.TopLeft = TopLeft;
    v.Offset = Offset;
    DrawGraticuleLayer(v);
  }
  void SetCorners(const TCoords& C) { State().Calibration.EditCalibData().Corners = C; }

  // A blank map image of W x H pixels.
  void TakeMap(int32_t W, int32_t H) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(W, H);
    SetMapBitMap(bmp);
  }
};

TPixelSet PixelsOf(TBitmap& Bmp, TColor Color) {
  TPixelSet s;
  for (int32_t y = 0; y < Bmp.GetHeight(); ++y)
    for (int32_t x = 0; x < Bmp.GetWidth(); ++x)
      if (Bmp.GetCanvas()->GetPixel(x, y) == Color) s.insert({x, y});
  return s;
}

std::string Describe(const TPixelSet& Got, const TPixelSet& Want) {
  std::string out;
  int n = 0;
  for (const auto& p : Want)
    if (!Got.count(p) && n++ < 8) out += " missing(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  for (const auto& p : Got)
    if (!Want.count(p) && n++ < 16) out += " extra(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  return out;
}

// An equirectangular map of W x H pixels with lat = Top - 0.01 y, long = Left + 0.01 x,
// calibrated with three exact points.
void MakeEquiRect(TLayerMap& M, int32_t W, int32_t H, double Top, double Left) {
  M.TakeMap(W, H);
  M.SetCalibModel(cmEquiRect);
  M.AddCalibPoint(Top - 0.01 * 10, Left + 0.01 * 10, 10, 10);
  M.AddCalibPoint(Top - 0.01 * 20, Left + 0.01 * 150, 150, 20);
  M.AddCalibPoint(Top - 0.01 * 160, Left + 0.01 * 60, 60, 160);
}

// Expected pixels of parallels (rows, drawn from x 0 to W - 1) and meridians
// (columns, drawn from the south edge y = H up to y = 1) inside a canvas.
TPixelSet GridMask(const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols, int32_t W, int32_t H,
                   int32_t CanvasW, int32_t CanvasH) {
  TPixelSet s;
  auto add = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < CanvasW && y < CanvasH) s.insert({x, y});
  };
  for (int32_t y : Rows)
    for (int32_t x = 0; x < W; ++x) add(x, y);
  for (int32_t x : Cols)
    for (int32_t y = 1; y <= H; ++y) add(x, y);
  return s;
}

struct TGratCase {
  const char* Name;
  double Top, Left, Spacing;
  std::vector<int32_t> Rows, Cols;
};

TEST(GraticuleLayer, ParallelsAndMeridiansOfLinearMaps) {
  // Map 180 x 170 pixels. North-east: 48.9..47.2 N, 8.3..10.1 E; truncation of the
  // start puts the 47 degree parallel (row 190) and the 8 degree meridian (column
  // -30) outside the map. South-west: -31.7..-33.4, -71.6..-69.8; truncation towards
  // zero starts inside, at -33 (row 130) and -71 (column 60).
  const TGratCase cases[] = {
      {"northeast", 48.9, 8.3, 0.0, {190, 90}, {70, 170}},
      {"northeast_half", 48.9, 8.3, 0.5, {190, 140, 90, 40}, {20, 70, 120, 170}},
      {"southwest", -31.7, -71.6, 0.0, {130, 30}, {60, 160}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLayerMap m;
    MakeEquiRect(m, 180, 170, c.Top, c.Left);
    m.SetGratLineDist(c.Spacing);
    m.SetShowGrat(sgLines);
    TBitmap bmp;
    m.Draw(bmp, 260, 240);
    const TPixelSet want = GridMask(c.Rows, c.Cols, 180, 170, 260, 240);
    const TPixelSet got = PixelsOf(bmp, Blue);
    EXPECT_EQ(got, want) << Describe(got, want);
    EXPECT_TRUE(PixelsOf(bmp, Red).empty());
  }
}

TEST(GraticuleLayer, AutomaticSpacingFollowsTheSpan) {
  // A map of 0.01 degree per pixel (lat = 50 - 0.01 y); the corners are set by hand
  // with North = 50.03125 and South = North - Span, West 10, East 10.3 (meridians in
  // columns 0, 10 and 20). Parallels are the rows blue in column 5.
  struct TCase {
    double Span, First, Step;
    int Count;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TCase cases[] = {
      {12.0, 38.0, 1.0, 13}, {1.7, 48.0, 1.0, 3},   {1.0, 49.0, 1.0, 2}, {0.999, 49.0, 0.1, 11},
      {0.35, 49.6, 0.1, 5},  {0.05, 49.98, 0.01, 3}, {0.0, 0.0, 0.0, 0},  {nan, 0.0, 0.0, 0},
  };
  TLayerMap m;
  MakeEquiRect(m, 40, 100, 50.0, 10.0);
  m.SetShowGrat(sgLines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Span);
    const double north = 50.03125, south = north - c.Span;
    TCoords k;
    k[gcoTopLeft] = {north, 10.0};
    k[gcoTopRight] = {north, 10.3};
    k[gcoBottomLeft] = {south, 10.0};
    k[gcoBottomRight] = {south, 10.3};
    m.SetCorners(k);
    TBitmap bmp;
    m.Draw(bmp, 40, 1300);
    std::vector<int32_t> want, got;
    for (int i = 0; i < c.Count; ++i) want.push_back(static_cast<int32_t>(std::lround((50.0 - (c.First + i * c.Step)) * 100)));
    for (int32_t y = 1299; y >= 0; --y)
      if (bmp.GetCanvas()->GetPixel(5, y) == Blue) got.push_back(y);
    EXPECT_EQ(got, want);
  }
}

TEST(GraticuleLayer, FamiliesTooLargeOrUnboundedAreLeftOut) {
  TLayerMap m;
  MakeEquiRect(m, 180, 170, 48.9, 8.3);
  m.SetShowGrat(sgLines);
  TBitmap bmp;
  // A spacing of 1e-9 degrees would give millions of lines.
  m.SetGratLineDist(1e-9);
  m.Draw(bmp, 200, 200);
  EXPECT_TRUE(PixelsOf(bmp, Blue).empty());
  // A corner at 1e300 degrees north: the parallels are left out; of each meridian
  // only the southern end has a pixel, and a line of one point draws nothing.
  m.SetGratLineDist(0.0);
  TCoords k = m.GetCalibData().Corners;
  k[gcoTopLeft].Lat = 1e300;
  m.SetCorners(k);
  m.Draw(bmp, 200, 200);
  const TPixelSet got = PixelsOf(bmp, Blue);
  EXPECT_TRUE(got.empty());
  int row48 = 0;                      // the 48 degree parallel would fill row 90
  for (int32_t x = 0; x < 200; ++x) row48 += got.count({x, 90}) ? 1 : 0;
  EXPECT_LT(row48, 5);
}

TEST(GraticuleLayer, PositionsWithoutAPixelBreakTheLine) {
  // Corners 47.9 N and 3e7 degrees south (rows 100 and 3e9): the meridians' first
  // three of ten points (3e7, 2.7e7 and 2.4e7 degrees south) lie beyond the 32-bit
  // pixel range; the others, from 2.1e7 degrees south up to row 100, draw the 9 and
  // 10 degree meridians in rows 101..199 of the canvas. Nothing is drawn from the
  // pixel a failed conversion leaves behind (row 0). The parallels, 3e7 of them at
  // 1 degree, are left out.
  TLayerMap m;
  MakeEquiRect(m, 180, 170, 48.9, 8.3);
  m.SetShowGrat(sgLines);
  TCoords k = m.GetCalibData().Corners;
  k[gcoTopLeft].Lat = k[gcoTopRight].Lat = 47.9;
  k[gcoBottomLeft].Lat = k[gcoBottomRight].Lat = -3e7;
  m.SetCorners(k);
  TBitmap bmp;
  m.Draw(bmp, 200, 200);
  TPixelSet want;
  for (int32_t x : {70, 170})
    for (int32_t y = 101; y < 200; ++y) want.insert({x, y});
  const TPixelSet got = PixelsOf(bmp, Blue);
  EXPECT_EQ(got, want) << Describe(got, want);
}

TEST(GraticuleLayer, AutomaticSpacingForTheView) {
  // Views of the 180 x 170 map (0.01 degree per pixel), which also converts beyond
  // its edges; the wider span over twelve, rounded up to 0.001, 0.002, 0.005, ...,
  // 5, 10, 15, 30.
  struct TCase {
    int32_t W, H;
    double Mag, Want;
  };
  const TCase cases[] = {
      {180, 170, 1.0, 0.2},      // 1.8 degrees wide: 18 lines of 0.1, 9 of 0.2
      {110, 60, 1.0, 0.1},       // 1.1 degrees wide: 11 lines of 0.1
      {1000, 900, 0.1, 10.0},    // 100 degrees wide: 20 lines of 5, 10 of 10
      {1000, 900, 0.01, 30.0},   // 1000 degrees wide: more than twelve of any, so 30
      {120, 60, 1000.0, 0.001},  // every sampled pixel rounds to one map pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " mag " << c.Mag);
    TLayerMap m;
    MakeEquiRect(m, 180, 170, 48.9, 8.3);
    m.SetBounds(0, 0, c.W, c.H);
    m.SetMagnification(c.Mag);
    EXPECT_DOUBLE_EQ(AutoGraticuleSpacing(m), c.Want);
  }
  // Without a calibration no pixel has a position.
  TLayerMap blank;
  blank.TakeMap(100, 100);
  blank.SetBounds(0, 0, 100, 100);
  EXPECT_EQ(AutoGraticuleSpacing(blank), 0.001);
}

TEST(GraticuleLayer, ModeTableAndPointMinimum) {
  TBitmap bmp;
  {
    // UTM modes on a model without a UTM grid draw nothing.
    TLayerMap m;
    MakeEquiRect(m, 180, 170, 48.9, 8.3);
    for (TShowGrat g : {sgNone, sgUTMGrid, sgPointsAndUTMGrid}) {
      m.SetShowGrat(g);
      m.Draw(bmp, 200, 200);
      EXPECT_EQ(PixelsOf(bmp, White).size(), 200u * 200u) << int(g);
    }
    // Points only: three markers, no lines.
    m.SetShowGrat(sgPoints);
    m.Draw(bmp, 200, 200);
    EXPECT_TRUE(PixelsOf(bmp, Blue).empty());
    EXPECT_EQ(bmp.GetCanvas()->GetPixel(150, 20), Red);
  }
  {
    // Biquadratic needs six points: with five only the markers are drawn.
    TLayerMap m;
    m.TakeMap(180, 170);
    m.SetCalibModel(cmBiquadraticPn);
    const int32_t px[5][2] = {{10, 10}, {150, 20}, {60, 160}, {170, 150}, {90, 80}};
    for (const auto& p : px) m.AddCalibPoint(48.9 - 0.01 * p[1], 8.3 + 0.01 * p[0], p[0], p[1]);
    m.SetShowGrat(sgPointsAndLines);
    m.Draw(bmp, 200, 200);
    EXPECT_TRUE(PixelsOf(bmp, Blue).empty());
    for (const auto& p : px) EXPECT_EQ(bmp.GetCanvas()->GetPixel(p[0], p[1]), Red);
    // The sixth point brings the lines.
    m.AddCalibPoint(48.9 - 0.01 * 30, 8.3 + 0.01 * 120, 120, 30);
    m.Draw(bmp, 200, 200);
    EXPECT_FALSE(PixelsOf(bmp, Blue).empty());
  }
  {
    TLayerMap m;
    m.SetShowGrat(sgPointsAndLines);
    m.Draw(bmp, 50, 50);  // cmUndefined
    EXPECT_EQ(PixelsOf(bmp, White).size(), 50u * 50u);
  }
}

// Marker pixels by hand: cross and diamond of half-diagonal 8 and the diamond of
// 10 in the marker colour, the diamond of 9 in white.
void AddMarker(TPixelSet& RedSet, TPixelSet& WhiteSet, int32_t X, int32_t Y) {
  for (int32_t dy = -10; dy <= 10; ++dy)
    for (int32_t dx = -10; dx <= 10; ++dx) {
      const int32_t d = std::abs(dx) + std::abs(dy);
      const bool cross = (dy == 0 && dx >= -8 && dx <= 7) || (dx == 0 && dy >= -8 && dy <= 7);
      if (d == 8 || d == 10 || cross) RedSet.insert({X + dx, Y + dy});
      else if (d == 9) WhiteSet.insert({X + dx, Y + dy});
    }
}

TEST(GraticuleLayer, MarkersThroughTheView) {
  TLayerMap m;
  MakeEquiRect(m, 180, 170, 48.9, 8.3);
  m.SetShowGrat(sgPoints);
  TBitmap bmp;
  // Magnification 2, top-left map pixel (5, 3), canvas holding the tile whose
  // top-left corner is drawn-area pixel (4, 6): map (10, 10) lands at (6, 8).
  m.Draw(bmp, 320, 340, 2.0, TPoint{5, 3}, TPoint{4, 6});
  TPixelSet red, white;
  for (const auto& p : std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {150, 20}, {60, 160}})
    AddMarker(red, white, (p.first - 5) * 2 - 4, (p.second - 3) * 2 - 6);
  // Markers overlap nothing here; pixels outside the canvas are not expected.
  TPixelSet redIn, whiteIn;
  for (const auto& p : red)
    if (p.first >= 0 && p.second >= 0 && p.first < 320 && p.second < 340) redIn.insert(p);
  for (const auto& p : white)
    if (p.first >= 0 && p.second >= 0 && p.first < 320 && p.second < 340) whiteIn.insert(p);
  const TPixelSet gotRed = PixelsOf(bmp, Red);
  EXPECT_EQ(gotRed, redIn) << Describe(gotRed, redIn);
  TPixelSet gotWhiteMarked;
  for (const auto& p : whiteIn)
    if (bmp.GetCanvas()->GetPixel(p.first, p.second) == White) gotWhiteMarked.insert(p);
  EXPECT_EQ(gotWhiteMarked, whiteIn);
  EXPECT_EQ(PixelsOf(bmp, White).size() + gotRed.size(), 320u * 340u);
}

TEST(GraticuleLayer, FittedCalibrationLines) {
  // A parallel through (0, 50), (50, 55), (100, 50), (150, 35): y = 50 + x/5 - x^2/500,
  // never a half at whole x, so each column's pixel is rnd of that by hand.
  TLayerMap m;
  m.TakeMap(300, 200);
  m.SetCalibModel(cmParabolicIp);
  for (const auto& p : std::vector<TPoint>{{0, 50}, {50, 55}, {100, 50}, {150, 35}})
    m.AddCalibPoint(gtlParallel, 47.0, p.X, p.Y);
  auto curve = [](int32_t x) { return static_cast<int32_t>(std::lround(50.0 + x / 5.0 - x * x / 500.0)); };
  TBitmap bmp;
  m.SetShowGrat(sgLines);
  m.Draw(bmp, 200, 120);
  const TPixelSet got = PixelsOf(bmp, Blue);
  EXPECT_TRUE(PixelsOf(bmp, Red).empty());
  for (int32_t x = 0; x < 200; ++x) {
    const int32_t y = curve(x);
    if (y >= 0 && y < 120) {
      EXPECT_TRUE(got.count({x, y})) << x;
    }
  }
  // Every drawn pixel lies between the curve points of its column's neighbours.
  for (const auto& [x, y] : got) {
    const int32_t a = curve(x - 1), b = curve(x), c = curve(x + 1);
    EXPECT_GE(y, std::min({a, b, c})) << x;
    EXPECT_LE(y, std::max({a, b, c})) << x;
  }
  // Through the view: magnification 2 from map column 50 on, up to column 150
  // (the first not below 200 / 2 + 50).
  m.Draw(bmp, 200, 120, 2.0, TPoint{50, 0});
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(0, 110), Blue);    // map (50, 55)
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(100, 100), Blue);  // map (100, 50)
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(198, 70), Blue);   // map (149, 35), rnd(35.398)
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(196, 72), Blue);   // map (148, 36), rnd(35.792)

  // Zoomed out to 1e-9: the curve is sampled, not stepped through 2e11 columns.
  m.Draw(bmp, 200, 120, 1e-9);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(0, 0), Blue);

  // Points and lines: markers at the line's points; UTM modes draw nothing.
  m.SetShowGrat(sgPointsAndLines);
  m.Draw(bmp, 200, 120);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(50 - 10, 55), Red);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(50 - 9, 55), White);
  m.SetShowGrat(sgPointsAndUTMGrid);
  m.Draw(bmp, 200, 120);
  EXPECT_EQ(PixelsOf(bmp, White).size(), 200u * 120u);
}

// A UTM map of zone 32 north with N = N0 - S y + Ny x and E = E0 + S x.
void MakeUTM(TLayerMap& M, int32_t W, int32_t H, double N0, double E0, double S, double Ny = 0.0) {
  M.TakeMap(W, H);
  M.SetCalibModel(cmUTM);
  M.SetUTMZone(32);
  M.SetUTMHemisphere(hemiNorth);
  const int32_t px[3][2] = {{0, 0}, {W, 0}, {0, H}};
  for (const auto& p : px) M.AddCalibPoint(N0 - S * p[1] + Ny * p[0], E0 + S * p[0], 32, hemiNorth, p[0], p[1]);
}

TEST(GraticuleLayer, UTMGridStepAndLines) {
  struct TCase {
    const char* Name;
    int32_t W, H;
    double N0, E0, S;
    int32_t RowProbeX, ColProbeY;
    std::vector<int32_t> Rows, Cols;
  };
  // 3400 m of northing span: step Round125(340) = 500 m = 25 pixels. 75000 m: step
  // 10000 m = 20 pixels. Lines outside the map rectangle are not drawn.
  const TCase cases[] = {
      {"span3400", 170, 170, 5300100.0, 600040.0, 20.0, 10, 12, {155, 130, 105, 80, 55, 30, 5}, {23, 48, 73, 98, 123, 148}},
      {"span75000", 150, 150, 5300100.0, 600040.0, 500.0, 10, 10,
       {140, 120, 100, 80, 60, 40, 20, 0}, {0, 20, 40, 60, 80, 100, 120, 140}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLayerMap m;
    MakeUTM(m, c.W, c.H, c.N0, c.E0, c.S);
    m.SetShowGrat(sgUTMGrid);
    TBitmap bmp;
    m.Draw(bmp, 200, 200);
    std::vector<int32_t> rows, cols;
    for (int32_t y = 199; y >= 0; --y)
      if (bmp.GetCanvas()->GetPixel(c.RowProbeX, y) == Blue) rows.push_back(y);
    for (int32_t x = 0; x < 200; ++x)
      if (bmp.GetCanvas()->GetPixel(x, c.ColProbeY) == Blue) cols.push_back(x);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(cols, c.Cols);
    // Grid lines stay inside the map rectangle; no markers in sgUTMGrid.
    for (const auto& [x, y] : PixelsOf(bmp, Blue)) {
      EXPECT_LE(x, c.W);
      EXPECT_LE(y, c.H);
    }
    EXPECT_TRUE(PixelsOf(bmp, Red).empty());
  }
  // A northing span of 0: the step is 1 m, so the easting lines of a 1 m per pixel
  // map from E 600000.25 to 600040.25 fill columns 0..40.
  TLayerMap m;
  MakeUTM(m, 100, 100, 5300000.5, 600000.25, 1.0);
  TCoords k = m.GetCalibData().Corners;
  k[gcoTopLeft] = k[gcoBottomLeft];
  bool valid = false;
  k[gcoBottomRight] = {m.CalcLatitude(40, 100, valid), m.CalcLongitude(40, 100, valid)};
  m.SetCorners(k);
  m.SetShowGrat(sgPointsAndUTMGrid);
  TBitmap bmp;
  m.Draw(bmp, 120, 120);
  std::vector<int32_t> cols, want;
  for (int32_t x = 0; x < 120; ++x)
    if (bmp.GetCanvas()->GetPixel(x, 50) == Blue) cols.push_back(x);
  for (int32_t x = 0; x <= 40; ++x) want.push_back(x);
  EXPECT_EQ(cols, want);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(100 - 10, 0), Red);  // marker at map (100, 0)
}

TEST(GraticuleLayer, UTMGridIsClippedToTheMapRectangle) {
  // N = 5300050 - 10 y - 2 x: northing lines fall by 40 pixels across the 200 pixel
  // width; with the map shown from map pixel (-20, -20) its rectangle is control
  // (20, 20)..(220, 170). The line N = 5300000 runs from control (20, 25) towards
  // (220, -15) and is cut at y = 20, x = 45.
  TLayerMap m;
  MakeUTM(m, 200, 150, 5300050.0, 600030.0, 10.0, -2.0);
  m.SetShowGrat(sgUTMGrid);
  TBitmap bmp;
  m.Draw(bmp, 260, 200, 1.0, TPoint{-20, -20});
  const TPixelSet got = PixelsOf(bmp, Blue);
  ASSERT_FALSE(got.empty());
  for (const auto& [x, y] : got) {
    EXPECT_GE(x, 20);
    EXPECT_GE(y, 20);
    EXPECT_LE(x, 220);
    EXPECT_LE(y, 170);
  }
  EXPECT_TRUE(got.count({20, 25}));
  EXPECT_TRUE(got.count({44, 20}));
  EXPECT_FALSE(got.count({45, 19}));
}

TEST(GraticuleLayer, UTMGridAcrossTheZoneBorder) {
  // Zone 32 north, 1 km per pixel: E = 707000 + 1000 x, N = 5401000 - 1000 y over
  // 200 x 150 pixels, reaching past 12 degrees east into zone 33. Corners, and the
  // graticule points in zone 33, by cs2cs in the map's zone (make_cal_fixtures.py).
  const auto fx = caltest::ReadKeyed("cal_grid.txt");
  ASSERT_TRUE(fx.count("zone_corner"));
  TLayerMap m;
  MakeUTM(m, 200, 150, 5401000.0, 707000.0, 1000.0);
  const TCoords& k = m.GetCalibData().Corners;
  for (const auto& row : fx.at("zone_corner")) {
    const auto c = static_cast<std::size_t>(row[0]);
    EXPECT_NEAR(k[c].Lat, row[1], 1e-8);
    EXPECT_NEAR(k[c].Long, row[2], 1e-8);
    double n = 0.0, e = 0.0;
    ASSERT_TRUE(m.GeoToUTM(row[1], row[2], n, e));
    EXPECT_NEAR(n, row[3], 1e-3);
    EXPECT_NEAR(e, row[4], 1e-3);
  }
  // The grid: step Round125(15000) = 20000 m; unbroken straight lines across the
  // border (12 degrees east is near column 20 at the top and 27 at the bottom).
  m.SetShowGrat(sgUTMGrid);
  TBitmap bmp;
  m.Draw(bmp, 220, 170);
  TPixelSet want;
  for (int32_t y = 1; y <= 141; y += 20)
    for (int32_t x = 0; x < 200; ++x) want.insert({x, y});
  for (int32_t x = 13; x <= 193; x += 20)
    for (int32_t y = 0; y < 150; ++y) want.insert({x, y});
  const TPixelSet got = PixelsOf(bmp, Blue);
  EXPECT_EQ(got, want) << Describe(got, want);
  // Parallels and meridians: the vertices of the 13 degree meridian and the 48
  // degree parallel, in zone 33, fall on cs2cs's pixels.
  m.SetShowGrat(sgLines);
  m.Draw(bmp, 220, 170);
  ASSERT_TRUE(fx.count("zone_vertex"));
  for (const auto& row : fx.at("zone_vertex")) {
    int32_t x = 0, y = 0;
    m.CalcPixelCoords(row[0], row[1], x, y);
    EXPECT_EQ(x, static_cast<int32_t>(row[2])) << row[0] << " " << row[1];
    EXPECT_EQ(y, static_cast<int32_t>(row[3])) << row[0] << " " << row[1];
    if (row[4] != 0.0) {
      EXPECT_EQ(bmp.GetCanvas()->GetPixel(x, y), Blue) << row[0] << " " << row[1];
    }
  }
}

}  // namespace
}  // namespace vrk
