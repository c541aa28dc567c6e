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

TEST(GridLabels, EachLineAtItsEdgesInsideTheMargin) {
  TLabelMap map({0, 0});
  // 47 N at row 100 and 8 E at column 0 would cross the margin: left out.
  const std::vector<TRect> want = {
      ParallelBox("47.5°N", 50, false), ParallelBox("47.5°N", 50, true),
      MeridianBox("8.5°E", 50, false),  MeridianBox("8.5°E", 50, true),
      MeridianBox("9.0°E", 100, false), MeridianBox("9.0°E", 100, true),
      MeridianBox("9.5°E", 150, false), MeridianBox("9.5°E", 150, true),
  };
  for (const TRect& r : want) EXPECT_TRUE(map.WhiteIn(r)) << r.Left << "," << r.Top;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      if (map.InternalCanvas().GetPixel(x, y) != White) continue;
      bool inside = false;
      for (const TRect& r : want) inside = inside || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
      ASSERT_TRUE(inside) << x << "," << y;
    }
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

}  // namespace
}  // namespace vrk
