// The scale bar: its length in pixels for a distance computed with GeodSolve
// (make_scale_bar_fixtures.sh), its corner, its units, and no bar without a
// calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control_test_support.h"
#include "geomap/geomapcontrol.h"

namespace vrk {
namespace {

// Geodesic on WGS 84 from (47.5 N, 8.5 E) to (47.5 N, 9.5 E), metres (GeodSolve).
constexpr double CentralRowMetres = 75343.047496953;

// A 200 x 100 control showing, unscaled, a blank map that puts (48 - 0.01 y,
// 8 + 0.01 x) at map pixel (x, y). The bar is measured between map pixels (50, 50) and
// (150, 50), a quarter of the width either side of the centre, 100 drawn pixels.
class TScaleMap : public test::TTestGeoMap {
 public:
  TScaleMap() : TTestGeoMap(nullptr) {
    SetBounds(0, 0, 200, 100);
    SetFrameStyle(frsNone);
    TBitmap bmp;
    test::FillBitmap(bmp, 200, 200, 0xFFFFFF);
    SetMapBitMap(bmp);
    SetCalibModel(cmEquiRect);
    AddCalibPoint(48.0 - 0.1, 8.1, 10, 10);
    AddCalibPoint(48.0 - 0.2, 9.5, 150, 20);
    AddCalibPoint(48.0 - 1.6, 8.6, 60, 160);
  }

  // The lowest of the longest runs of black pixels in a row: the bar's outline.
  struct TRun {
    int32_t Left = 0, Right = -1, Row = -1;
  };
  TRun LongestBlackRun() {
    Paint();
    TRun best;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200;) {
        if (InternalCanvas().GetPixel(x, y) != 0) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < 200 && InternalCanvas().GetPixel(x, y) == 0) ++x;
        if (x - start >= best.Right - best.Left + 1) best = {start, x - 1, y};
      }
    return best;
  }
};

TEST(ScaleBar, LengthIsARoundDistanceMeasuredAlongTheCentralRow) {
  // Metres per drawn pixel: CentralRowMetres / 100. The bar is at most 50 pixels:
  // 37.67 km, 20.34 nm, 23.41 mi, so 20 units of each.
  struct TCase {
    TScaleBarUnits Units;
    double UnitMetres;
  };
  for (const TCase c : {TCase{suMetric, 1000.0}, TCase{suNautical, 1852.0}, TCase{suStatute, 1609.344}}) {
    TScaleMap map;
    EXPECT_FALSE(map.GetScaleBar());
    EXPECT_EQ(map.LongestBlackRun().Row, -1);
    map.SetScaleBar(true);
    map.SetScaleBarUnits(c.Units);
    const int32_t length = static_cast<int32_t>(std::lround(20 * c.UnitMetres / (CentralRowMetres / 100)));
    // Bottom-left: the bar's ends at x 10 and 10 + length, its lower edge 11 pixels
    // above the bottom.
    const TScaleMap::TRun run = map.LongestBlackRun();
    EXPECT_EQ(run.Left, 10) << int(c.Units);
    EXPECT_EQ(run.Right, 10 + length) << int(c.Units);
    EXPECT_EQ(run.Row, 89) << int(c.Units);
    // Top-right: the right end 10 pixels from the right edge.
    map.SetScaleBarCorner(gcoTopRight);
    const TScaleMap::TRun top = map.LongestBlackRun();
    EXPECT_EQ(top.Right, 189) << int(c.Units);
    EXPECT_EQ(top.Left, 189 - length) << int(c.Units);
    EXPECT_LT(top.Row, 50) << int(c.Units);
  }
}

TEST(ScaleBar, NoBarWithoutACalibration) {
  TScaleMap map;
  map.SetScaleBar(true);
  ASSERT_GE(map.LongestBlackRun().Row, 0);
  map.ClearCalibData();
  EXPECT_EQ(map.LongestBlackRun().Row, -1);
}

}  // namespace
}  // namespace vrk
