// Grid labels: the values of parallels and meridians at the view's edges, inside a
// margin, none on another. Where each label goes is worked by hand from the test
// map's exact pixel relation and the measured extents of the texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomapcontrol.h"
#include "platform/graphics.h"

namespace vrk {
namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Grey = 0x808080;

// A 200 x 100 control showing, unscaled, a grey 200 x 200 map that puts (48 - 0.01 y,
// 8 + 0.01 x) at map pixel (x, y), with parallels and meridians every 0.5 degrees:
// parallels at map rows 50 (47.5 N), 100, 150, meridians at columns 0 (8 E), 50, 100, 150.
class TLabelMap : public test::TTestGeoMap {
 public:
  explicit TLabelMap(TPoint TopLeft) : TTestGeoMap(nullptr) {
    SetBounds(0, 0, 200, 100);
    SetFrameStyle(frsNone);
    TBitmap bmp;
    test::FillBitmap(bmp, 200, 200, Grey);
    SetMapBitMap(bmp);
    SetCalibModel(cmEquiRect);
    AddCalibPoint(48.0 - 0.1, 8.1, 10, 10);
    AddCalibPoint(48.0 - 0.2, 9.5, 150, 20);
    AddCalibPoint(48.0 - 1.6, 8.6, 60, 160);
    SetColorGratLine(0xFF0000);
    SetGratLineDist(0.5);
    SetShowGrat(sgLines);
    SetView(TopLeft, 1.0);
    SetGridLabels(true);
    Paint();
  }
  bool WhiteIn(const TRect& R) {
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        if (InternalCanvas().GetPixel(x, y) == White) return true;
    return false;
  }
};

TSize Extent(const std::string& Text) {
  TBitmap b;
  b.SetSize(4, 4);
  b.GetCanvas()->SetFont(TFont());
  return b.GetCanvas()->TextExtent(Text);
}

// The box of a parallel's label at the left (or right) edge for the line at area row Y,
// and of a meridian's at the top (or bottom) for the line at area column X.
TRect ParallelBox(const std::string& Text, int32_t Y, bool Right) {
  const TSize e = Extent(Text);
  const int32_t left = Right ? 200 - 4 - e.cx : 4;
  return Rect(left, Y - e.cy / 2, left + e.cx, Y - e.cy / 2 + e.cy);
}
TRect MeridianBox(const std::string& Text, int32_t X, bool Bottom) {
  const TSize e = Extent(Text);
  const int32_t top = Bottom ? 100 - 4 - e.cy : 4;
  return Rect(X - e.cx / 2, top, X - e.cx / 2 + e.cx, top + e.cy);
}

// Every white pixel lies in one of Want's boxes, and each box shows white.
void ExpectLabelsExactly(TLabelMap& Map, const std::vector<TRect>& Want) {
  for (const TRect& r : Want) EXPECT_TRUE(Map.WhiteIn(r)) << r.Left << "," << r.Top;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      if (Map.InternalCanvas().GetPixel(x, y) != White) continue;
      bool inside = false;
      for (const TRect& r : Want) inside = inside || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
      ASSERT_TRUE(inside) << x << "," << y;
    }
}

TEST(GridLabels, EachLineAtItsEdgesInsideTheMargin) {
  TLabelMap map({0, 0});
  // 47 N at row 100 and 8 E at column 0 would cross the margin: left out.
  const std::vector<TRect> want = {
      ParallelBox("47.5°N", 50, false), ParallelBox("47.5°N", 50, true),
      MeridianBox("8.5°E", 50, false),  MeridianBox("8.5°E", 50, true),
      MeridianBox("9.0°E", 100, false), MeridianBox("9.0°E", 100, true),
      MeridianBox("9.5°E", 150, false), MeridianBox("9.5°E", 150, true),
  };
  ExpectLabelsExactly(map, want);
  map.SetGridLabels(false);
  EXPECT_FALSE(map.WhiteIn(Rect(0, 0, 200, 100)));
}

// In the top-left corner a parallel's label and a meridian's meet: the parallel's,
// placed first, stays.
TEST(GridLabels, AtTheCornerTheFirstPlacedStays) {
  const TSize p = Extent("47.5°N"), m = Extent("8.5°E");
  const int32_t x = 4 + m.cx / 2 + 2, y = 4 + p.cy / 2 + 2;
  ASSERT_LT(x - m.cx / 2, 4 + p.cx);
  ASSERT_LT(y - p.cy / 2, 4 + m.cy);
  TLabelMap map({50 - x, 50 - y});
  const TRect parallel = ParallelBox("47.5°N", y, false);
  const TRect meridian = MeridianBox("8.5°E", x, false);
  EXPECT_TRUE(map.WhiteIn(parallel));
  // The meridian's box above the parallel's: the label's white ground would show there.
  ASSERT_LT(meridian.Top, parallel.Top);
  EXPECT_FALSE(map.WhiteIn(Rect(meridian.Left, meridian.Top, meridian.Right, parallel.Top)));
  map.SetGridLabels(false);
  map.SetShowGrat(sgNone);
  map.SetGridLabels(true);
  EXPECT_FALSE(map.WhiteIn(Rect(0, 0, 200, 100)));
}

// The same 200 x 100 control over a 170 x 170 map of UTM zone 32 north with
// N = N0 - S y and E = 600040 + S x (S metres a pixel), a grid line every Spacing
// metres. The map ends at column 170, short of the control's right edge.
class TUTMLabelMap : public TLabelMap {
 public:
  TUTMLabelMap(TPoint TopLeft, double N0, double S, int32_t Spacing) : TLabelMap(TopLeft) {
    SetGridLabels(false);
    TBitmap bmp;
    test::FillBitmap(bmp, 170, 170, Grey);
    SetMapBitMap(bmp);
    ClearCalibData();
    SetCalibModel(cmUTM);
    SetUTMZone(32);
    SetUTMHemisphere(hemiNorth);
    for (const TPoint& p : {TPoint{0, 0}, TPoint{170, 0}, TPoint{0, 170}})
      AddCalibPoint(N0 - S * p.Y, 600040.0 + S * p.X, 32, hemiNorth, p.X, p.Y);
    SetUTMGridDist(Spacing);
    SetShowGrat(sgUTMGrid);
    SetView(TopLeft, 1.0);
    SetGridLabels(true);
    Paint();
  }
};

// 20 m a pixel from N0 = 5300100, every 1000 m: northing lines at map rows 5
// (5300 km), 55, 105, 155 and 205 (below the map, not drawn), easting lines at columns
// -2 (left of the map, not drawn), 48 (601 km), 98 and 148, 50 pixels apart, wider
// than a label.
TEST(GridLabels, UTMGridLinesInKilometresOverTheMap) {
  ASSERT_LT(Extent("601 km").cx, 50);
  struct TCase {
    const char* Name;
    TPoint TopLeft;
    std::vector<TRect> Want;
  };
  const std::vector<TCase> cases = {
      // Row 5 would cross the margin; rows 105 and 155 lie below the view.
      {"top",
       {0, 0},
       {ParallelBox("5299 km", 55, false), MeridianBox("601 km", 48, false), MeridianBox("601 km", 48, true),
        MeridianBox("602 km", 98, false), MeridianBox("602 km", 98, true), MeridianBox("603 km", 148, false),
        MeridianBox("603 km", 148, true)}},
      // From map row 120 the map's bottom edge is view row 50: row 155 shows at view
      // row 35, row 205 would at 85 but is no line of the map; the easting lines end
      // above the bottom edge.
      {"bottom",
       {0, 120},
       {ParallelBox("5297 km", 35, false), MeridianBox("601 km", 48, false), MeridianBox("602 km", 98, false),
        MeridianBox("603 km", 148, false)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TUTMLabelMap map(c.TopLeft, 5300100.0, 20.0, 1000);
    ExpectLabelsExactly(map, c.Want);
  }
}

// 40 m a pixel from N0 = 5300080, every 1000 m: northing lines at rows 2 (5300 km),
// 27, 52, 77, easting lines at columns 24 (601 km), 49, 74, 99, 124, 149, 25 pixels
// apart, closer than their labels are wide: of each pair the western label stays,
// the first one just inside the margin at the top-left corner, where row 2's label
// would cross it. At the bottom the labels of columns 24 and 49 would meet that of
// row 77, placed before (northing lines first), and column 74's is the first to stay.
TEST(GridLabels, UTMLabelsTooCloseAreDropped) {
  const TSize e = Extent("601 km"), n = Extent("5297 km");
  ASSERT_GT(e.cx, 25);
  ASSERT_LT(e.cx, 50);
  ASSERT_EQ(24 - e.cx / 2, 4);
  ASSERT_GT(4 + n.cx, 49 - e.cx / 2);
  ASSERT_LE(4 + n.cx, 74 - e.cx / 2);
  ASSERT_GT(77 - n.cy / 2 + n.cy, 100 - 4 - e.cy);
  TUTMLabelMap map({0, 0}, 5300080.0, 40.0, 1000);
  ExpectLabelsExactly(map, {
                               ParallelBox("5299 km", 27, false),
                               ParallelBox("5298 km", 52, false),
                               ParallelBox("5297 km", 77, false),
                               MeridianBox("601 km", 24, false),
                               MeridianBox("603 km", 74, false),
                               MeridianBox("603 km", 74, true),
                               MeridianBox("605 km", 124, false),
                               MeridianBox("605 km", 124, true),
                           });
}

}  // namespace
}  // namespace vrk
