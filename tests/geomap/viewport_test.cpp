// The view: conversions, confinement, centring, fitting, the zoom history and
// resampling the map image with everything held in its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

class TViewMap : public TTestGeoMap {
 public:
  using TTestGeoMap::TTestGeoMap;
  void SetLastMouseDown(const TPoint& P) {
    State().Gestures.LastMouseDownPos = P;
    State().Gestures.HasMouseDown = true;
  }
};

// A control holding a white map of the given size.
void LoadMap(TGeoMap& Map, int32_t Width, int32_t Height, TPixelFormat Format = pf24bit) {
  TBitmap bmp;
  test::FillBitmap(bmp, Width, Height, 0xFFFFFF, Format);
  Map.SetMapBitMap(bmp);
}

// Latitude 47 - y / 200, longitude 10 + x / 150.
void CalibrateEquiRect(TGeoMap& Map) {
  Map.SetCalibModel(cmEquiRect);
  Map.AddCalibPoint(47.0, 10.0, 0, 0);
  Map.AddCalibPoint(46.0, 10.0, 0, 200);
  Map.AddCalibPoint(47.0, 12.0, 300, 0);
}

TEST(Viewport, ConversionsRoundHalvesToEvenAndSaturate) {
  TViewMap map(nullptr);
  map.SetMagnification(2.0);
  map.SetTopLeft(TPoint{100, 50});
  EXPECT_EQ(map.ControlToMapImage(TPoint{10, 11}), (TPoint{105, 56}));  // rnd(5.5) = 6
  EXPECT_EQ(map.ControlToMapImage(TPoint{9, 13}), (TPoint{104, 56}));   // rnd(4.5) = 4, rnd(6.5) = 6
  EXPECT_EQ(map.MapImageToControl(TPoint{105, 56}), (TPoint{10, 12}));
  map.SetMagnification(1e-300);
  // -1e301 + 50 is still far below the 32-bit range.
  EXPECT_EQ(map.ControlToMapImage(TPoint{10, -10}),
            (TPoint{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
  map.SetMagnification(1e300);
  EXPECT_EQ(map.MapImageToControl(TPoint{0, 101}),
            (TPoint{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}));
}

TEST(Viewport, ConfinementAndCentring) {
  TViewMap map(nullptr);
  LoadMap(map, 400, 300);
  for (TPoint p : {TPoint{-5, -5}, TPoint{50, 40}, TPoint{1000, 1000}}) {
    map.SetTopLeft(p);
    map.PanMapToFillWindow();
    EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  }
  LoadMap(map, 2000, 1000);
  map.SetTopLeft(TPoint{1800, 900});
  map.PanMapToFillWindow();
  EXPECT_EQ(map.GetTopLeft(), (TPoint{1500, 600}));

  // Centring confines whatever ConfinePanToMapImage says, and paints once.
  map.SetConfinePan(false);
  const int paints = map.PaintCount;
  map.BringMapPixelToCenter(TPoint{0, 0});
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.PaintCount, paints + 1);
  map.BringMapPixelToCenter(TPoint{1000, 750});
  EXPECT_EQ(map.GetTopLeft(), (TPoint{750, 550}));
  map.SetMagnification(2.0);
  map.BringMapPixelToCenter(TPoint{1000, 750});  // half extents rnd(125), rnd(100)
  EXPECT_EQ(map.GetTopLeft(), (TPoint{875, 650}));
  map.BringMapPixelToCenter(TPoint{1990, 990});  // 1865, 890 confined to 2000 - 250, 1000 - 200
  EXPECT_EQ(map.GetTopLeft(), (TPoint{1750, 800}));
}

TEST(Viewport, BringLocationToCenterKeepsTheViewInsideThePicture) {
  TViewMap map(nullptr);
  LoadMap(map, 2000, 1500);
  // Without a calibration the position cannot be converted: nothing changes or paints.
  map.SetTopLeft(TPoint{7, 9});
  int paints = map.PaintCount;
  map.BringLocationToCenter(46.0, 12.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{7, 9}));
  EXPECT_EQ(map.PaintCount, paints);

  CalibrateEquiRect(map);
  map.SetConfinePan(false);
  paints = map.PaintCount;
  map.BringLocationToCenter(46.0, 12.0);  // pixel (300, 200)
  EXPECT_EQ(map.GetTopLeft(), (TPoint{50, 0}));
  EXPECT_EQ(map.PaintCount, paints + 1);
  map.BringLocationToCenter(40.0, 22.0);  // pixel (1800, 1400): against the far edges
  EXPECT_EQ(map.GetTopLeft(), (TPoint{1500, 1100}));
  map.SetMagnification(0.25);  // the control shows more than the picture
  map.BringLocationToCenter(45.0, 14.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
}

TEST(Viewport, ZoomFitPage) {
  TViewMap map(nullptr);
  // Without a map the view stays.
  map.ZoomFitPage();
  EXPECT_EQ(map.GetMagnification(), 1.0);
  LoadMap(map, 400, 300);
  map.SetTopLeft(TPoint{30, 20});
  const int paints = map.PaintCount;
  map.ZoomFitPage();
  EXPECT_EQ(map.GetMagnification(), 1.25);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.PaintCount, paints + 1);
  // A control of no size has no fitting magnification.
  map.SetBounds(0, 0, 0, 400);
  map.ZoomFitPage();
  EXPECT_EQ(map.GetMagnification(), 1.25);
}

TEST(Viewport, ZoomHistoryIsARingOfSixteen) {
  TViewMap map(nullptr);
  int zoomPans = 0;
  map.OnZoomPan = [&](TObject*) { ++zoomPans; };
  // The constructor pushed view 1; views 2..17 follow.
  for (int v = 2; v <= 17; ++v) {
    map.SetTopLeft(TPoint{v, 10 * v});
    map.SetMagnification(v);
    map.ZoomStateOnStack();
  }
  EXPECT_EQ(map.GetZoomStackEntry(0).TopLeft, (TPoint{17, 170}));
  EXPECT_EQ(map.GetZoomStackEntry(-1).TopLeft, (TPoint{16, 160}));
  EXPECT_EQ(map.GetZoomStackEntry(-15).TopLeft, (TPoint{2, 20}));
  EXPECT_EQ(map.GetZoomStackEntry(-16), TZoomStackEntry{});
  EXPECT_EQ(map.GetZoomStackEntry(1), TZoomStackEntry{});

  map.ZoomHistory(-1);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{16, 160}));
  EXPECT_EQ(map.GetMagnification(), 16.0);
  map.ZoomHistory(-1);  // the pointer does not move: the same view again
  EXPECT_EQ(map.GetTopLeft(), (TPoint{16, 160}));
  map.ZoomHistory(-15);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{2, 20}));
  const int paints = map.PaintCount;
  map.ZoomHistory(-16);
  map.ZoomHistory(1);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{2, 20}));
  EXPECT_EQ(map.PaintCount, paints);

  // After clearing only the current view is held; empty slots do nothing.
  map.ClearZoomHistory();
  EXPECT_EQ(map.GetZoomStackEntry(0).TopLeft, (TPoint{2, 20}));
  map.SetTopLeft(TPoint{5, 5});
  map.ZoomHistory(-1);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{5, 5}));
  EXPECT_EQ(zoomPans, 0);
}

TEST(Viewport, ResizeMapScalesPictureCalibrationTraceAndLastPress) {
  TViewMap map(nullptr);
  LoadMap(map, 1001, 600);
  CalibrateEquiRect(map);
  map.AddCalibPoint(47.0 - 101 / 200.0, 10.0 + 301 / 150.0, 301, 101);
  map.SeedTrace(3);  // (0, 0), (1, 2), (2, 4)
  map.SetLastMouseDown(TPoint{600, 400});
  EXPECT_NEAR(map.GetLastMClickLatitude(), 45.0, 1e-9);
  map.SetTopLeft(TPoint{40, 30});
  const int paints = map.PaintCount;

  map.ResizeMap(0.5);
  EXPECT_EQ(map.GetMapImage().GetWidth(), 500);  // rnd(500.5)
  EXPECT_EQ(map.GetMapImage().GetHeight(), 300);
  EXPECT_EQ(map.GetMapWidth(), 500);
  EXPECT_EQ(map.GetMapHeight(), 300);
  EXPECT_EQ(map.GetInternalMapImg().GetWidth(), 500);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.GetMagnification(), 1.0);
  EXPECT_EQ(map.PaintCount, paints + 1);
  const TCalibData& cd = map.GetCalibData();
  ASSERT_EQ(cd.NumCalPoints, 4);
  EXPECT_EQ(cd.CalPoints[2].Y, 100);
  EXPECT_EQ(cd.CalPoints[3].X, 150);
  EXPECT_EQ(cd.CalPoints[4].X, 150);  // rnd(150.5)
  EXPECT_EQ(cd.CalPoints[4].Y, 50);   // rnd(50.5)
  // The refit describes the new picture: its corners are those of 500 x 300.
  bool valid = false;
  EXPECT_DOUBLE_EQ(cd.Corners[gcoBottomRight].Lat, map.CalcLatitude(500, 300, valid));
  EXPECT_DOUBLE_EQ(cd.Corners[gcoBottomRight].Long, map.CalcLongitude(500, 300, valid));
  EXPECT_NEAR(cd.Corners[gcoBottomRight].Lat, 47.0 - 600 / 200.0, 0.02);
  // The last press and the trace name the same places as before, up to the shift of
  // the fit by the rounded calibration point (under a pixel, 1/75 degree); left in
  // the old pixels they would be 2 and 4 degrees off.
  EXPECT_NEAR(map.GetLastMClickLatitude(), 45.0, 0.02);
  EXPECT_NEAR(map.GetLastMClickLongitude(), 14.0, 0.02);
  EXPECT_NEAR(map.GetMTracePoint(3).Y, 47.0 - 4 / 200.0, 0.02);
  EXPECT_NEAR(map.GetMTracePoint(3).X, 10.0 + 2 / 150.0, 0.02);
}

TEST(Viewport, ResizeMapByNewSizeAndIntoTwentyFourBits) {
  TViewMap map(nullptr);
  LoadMap(map, 2000, 1500);
  map.ResizeMap(1000);
  EXPECT_EQ(map.GetMapImage().GetWidth(), 1000);
  EXPECT_EQ(map.GetMapImage().GetHeight(), 750);

  // A 4-bit black and white checkerboard averages to grey, which 16 colours lack.
  TBitmap four;
  four.SetPixelFormat(pf4bit);
  four.SetSize(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) four.GetCanvas()->SetPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
  map.SetMapBitMap(four);
  map.ResizeMap(0.5);
  EXPECT_EQ(map.GetMapImage().GetPixelFormat(), pf24bit);
  TBitmap copy;
  copy.Assign(&map.GetMapImage());
  EXPECT_EQ(copy.GetCanvas()->GetPixel(0, 0), 0x808080u);
  EXPECT_EQ(copy.GetCanvas()->GetPixel(1, 0), 0x808080u);
}

TEST(Viewport, ResizeMapRefusesFactorsThatWouldRuinTheMap) {
  TViewMap map(nullptr);
  map.SetName("Map1");
  map.ResizeMap(0.5);  // no map
  map.ResizeMap(100);
  EXPECT_EQ(map.GetMapImage().GetWidth(), 0);

  LoadMap(map, 2000, 1500);
  CalibrateEquiRect(map);
  map.SetTopLeft(TPoint{3, 4});
  const TCalibData before = map.GetCalibData();
  const int paints = map.PaintCount;
  for (double f : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e-4}) {
    map.ResizeMap(f);
    EXPECT_EQ(map.GetMapImage().GetWidth(), 2000) << f;
  }
  map.ResizeMap(0);
  try {
    map.ResizeMap(100.0);
    ADD_FAILURE() << "no error";
  } catch (const EVrkGeoMapError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Component \"Map1\": Cannot use map image, maximum of 3000000 pixels exceeded (size of map is "
              "200000 x 150000)");
  }
  EXPECT_EQ(map.GetMapImage().GetWidth(), 2000);
  EXPECT_EQ(map.GetMapImage().GetHeight(), 1500);
  EXPECT_EQ(map.GetMapWidth(), 2000);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{3, 4}));
  EXPECT_TRUE(map.GetCalibData() == before);
  EXPECT_EQ(map.PaintCount, paints);
}

TEST(Viewport, SetViewTakesBothWithOnePaint) {
  TViewMap map(nullptr);
  LoadMap(map, 400, 300);
  const int paints = map.PaintCount;
  map.SetView(TPoint{-7, 250}, 2.5);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{-7, 250}));  // not confined
  EXPECT_EQ(map.GetMagnification(), 2.5);
  EXPECT_EQ(map.PaintCount, paints + 1);
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    map.SetView(TPoint{1, 1}, bad);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{-7, 250})) << bad;
    EXPECT_EQ(map.GetMagnification(), 2.5) << bad;
  }
  EXPECT_EQ(map.PaintCount, paints + 1);
}

// The map pixel under the control point is P / M + TopLeft before and after; the new
// TopLeft is rnd(TopLeft + P / M - P / M'), worked by hand.
TEST(Viewport, ZoomAtKeepsTheControlPointOnItsMapPixel) {
  const struct {
    double Mag;
    TPoint TopLeft;
    double Factor;
    TPoint At;
    double NewMag;
    TPoint NewTopLeft;
    TPoint Fixed;  // map pixel under At, before and after
  } cases[] = {
      // 200 / 1 + 100 = 300, 100 / 1 + 50 = 150; 300 - 200 / 2 = 200, 150 - 100 / 2 = 100.
      {1.0, {100, 50}, 2.0, {200, 100}, 2.0, {200, 100}, {300, 150}},
      // 100 / 2 + 200 = 250, 60 / 2 + 10 = 40; 250 - 100 / 1 = 150, 40 - 60 / 1 = -20.
      {2.0, {200, 10}, 0.5, {100, 60}, 1.0, {150, -20}, {250, 40}},
      // 0.8 * 1.25 is 1 in doubles: 100 / 0.8 - 100 = 25, 32 / 0.8 - 32 = 8.
      {0.8, {0, 0}, 1.25, {100, 32}, 1.0, {25, 8}, {125, 40}},
      // Limited to MaxMagnification: 5000 * 4 -> 10000; (0, 0) stays on TopLeft.
      {5000.0, {7, 9}, 4.0, {0, 0}, TGeoMap::MaxMagnification, {7, 9}, {7, 9}},
      // Limited to MinMagnification: 2e-4 / 4 -> 1e-4; 1 / 2e-4 = 5000, 1 / 1e-4 = 10000,
      // so TopLeft moves by -5000.
      {2e-4, {0, 0}, 0.25, {1, 0}, TGeoMap::MinMagnification, {-5000, 0}, {5000, 0}},
  };
  for (const auto& c : cases) {
    TViewMap map(nullptr);
    map.SetView(c.TopLeft, c.Mag);
    ASSERT_EQ(map.ControlToMapImage(c.At), c.Fixed) << c.Mag;
    const int paints = map.PaintCount;
    EXPECT_TRUE(map.ZoomAt(c.Factor, c.At)) << c.Mag;
    EXPECT_EQ(map.GetMagnification(), c.NewMag) << c.Mag;
    EXPECT_EQ(map.GetTopLeft(), c.NewTopLeft) << c.Mag;
    EXPECT_EQ(map.ControlToMapImage(c.At), c.Fixed) << c.Mag;
    EXPECT_EQ(map.PaintCount, paints + 1) << c.Mag;
  }

  // A zoom that changes nothing, or a factor that is no scale, leaves view and window.
  TViewMap map(nullptr);
  map.SetView(TPoint{3, 4}, TGeoMap::MaxMagnification);
  const int paints = map.PaintCount;
  for (double f : {2.0, 1.0, 0.0, -2.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(map.ZoomAt(f, TPoint{50, 50})) << f;
  EXPECT_EQ(map.GetMagnification(), TGeoMap::MaxMagnification);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{3, 4}));
  EXPECT_EQ(map.PaintCount, paints);
}

TEST(Viewport, LastClickIsKnownOnlyAfterAPressTheMapCanPlace) {
  TViewMap map(nullptr);
  LoadMap(map, 400, 300);
  double lat = -1.0, lon = -1.0;
  // A press before the map is calibrated cannot be placed.
  map.MouseDown(mbLeft, 0, 30, 20);
  EXPECT_FALSE(map.GetLastMClick(lat, lon));
  EXPECT_EQ(lat, -1.0);
  EXPECT_EQ(lon, -1.0);

  TViewMap fresh(nullptr);
  LoadMap(fresh, 400, 300);
  CalibrateEquiRect(fresh);
  // Calibrated, but no press yet: unknown, although (0, 0) lies on the map.
  EXPECT_FALSE(fresh.GetLastMClick(lat, lon));
  EXPECT_EQ(lat, -1.0);
  fresh.SetView(TPoint{60, 100}, 2.0);
  // Control (30, 20) is map pixel (15 + 60, 10 + 100): 47 - 110 / 200, 10 + 75 / 150.
  fresh.MouseDown(mbLeft, 0, 30, 20);
  ASSERT_TRUE(fresh.GetLastMClick(lat, lon));
  EXPECT_NEAR(lat, 46.45, 1e-9);
  EXPECT_NEAR(lon, 10.5, 1e-9);
  EXPECT_NEAR(fresh.GetLastMClickLatitude(), 46.45, 1e-9);
  EXPECT_NEAR(fresh.GetLastMClickLongitude(), 10.5, 1e-9);
}

}  // namespace
}  // namespace vrk
