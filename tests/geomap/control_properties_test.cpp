// The map control's defaults, property setters (clamping and repaint rules), the
// zoom history and the confinement of the view.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// A control made with no owner starts at 500 x 400 with no map image, landmarks, trace points or
// calibration, a landmark capacity of 1000, both off-screen pictures in 15-bit format and no
// handler set.
TEST(ControlProperties, NewControlDefaults) {
  TTestGeoMap map(nullptr);
  EXPECT_EQ(map.GetWidth(), 500);
  EXPECT_EQ(map.GetHeight(), 400);
  EXPECT_TRUE(map.GetAllowPan());
  EXPECT_EQ(map.GetMouseAction(), maPan);
  EXPECT_TRUE(map.GetAntiAlias());
  EXPECT_EQ(map.GetCalibModel(), cmUndefined);
  EXPECT_DOUBLE_EQ(map.GetCacheMagLimit(), 2.0 / 3.0);
  EXPECT_EQ(map.GetColorBackGnd(), 0xC0C0C0u);
  EXPECT_EQ(map.GetColorGraticule(), 0xFF0000u);
  EXPECT_EQ(map.GetColorCalibPoints(), 0x0000FFu);
  EXPECT_EQ(map.GetColorFrame(), 0x000000u);
  EXPECT_TRUE(map.GetConfinePanToMapImage());
  EXPECT_EQ(map.GetEmptyMsg(), "GeoMap: empty");
  EXPECT_EQ(map.GetFrameStyle(), 1);
  EXPECT_EQ(map.GetGratLineDist(), 0.0);
  EXPECT_EQ(map.GetUTMGridDist(), 0);
  EXPECT_EQ(map.GetUTMZone(), 0);
  EXPECT_EQ(map.GetUTMHemisphere(), hemiNorth);
  EXPECT_EQ(map.GetMouseTraceColor(), 0xFFFFFFu);
  EXPECT_TRUE(map.GetMouseTraceInvert());
  EXPECT_EQ(map.GetShowGraticule(), sgNone);
  EXPECT_EQ(map.GetMagnification(), 1.0);
  EXPECT_EQ(map.GetTopLeft(), Point(0, 0));
  EXPECT_EQ(map.GetMapImgName(), "");
  EXPECT_EQ(map.GetMapCaption(), "");
  EXPECT_FALSE(map.GetSuppressPaint());
  EXPECT_EQ(map.GetRandSampleLimit(), 20000);
  EXPECT_EQ(map.GetMapWidth(), 0);
  EXPECT_EQ(map.GetMapHeight(), 0);
  EXPECT_EQ(map.GetNumLandMarks(), 0);
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
  EXPECT_EQ(map.GetMTraceCount(), 0);
  EXPECT_EQ(map.GetCacheMag(), 0.0);
  EXPECT_EQ(map.GetInternalMapImg().GetPixelFormat(), pf15bit);
  EXPECT_EQ(map.GetScaledMap().GetPixelFormat(), pf15bit);
  EXPECT_EQ(map.GetCalibData(), TCalibData{});
  EXPECT_EQ(map.GetLastMClickLatitude(), 0.0);
  EXPECT_EQ(map.GetLastMClickLongitude(), 0.0);
  // The or of all eleven handlers is false only when none of them is set.
  EXPECT_FALSE(map.OnDataLoading || map.OnDataRendered || map.OnBeforeRenderData || map.OnDrawLandmark ||
               map.OnMapImageRequest || map.OnLandMarkAction || map.OnZoomPan || map.OnBeginRubberBand ||
               map.OnContinueRubberBand || map.OnEndRubberBand || map.OnSelectRect);
}

// One setter call on a fresh control, and how many times it must call Paint.
struct RepaintCase {
  const char* Name;
  std::function<void(TGeoMap&)> Change;
  int Paints;
};

TEST(ControlProperties, SettersRepaintByTheirRule) {
  // Three rules show here: AntiAlias, ColorBackGnd and CalibModel repaint even when the value is
  // unchanged; FrameStyle, ShowGrat and RandSampleLimit repaint only when it changes; and the pan,
  // mouse, caption and UTM zone setters never repaint. RandSampleLimit 1000 is refused outright,
  // so it paints nothing, and CacheMagLimit paints nothing at magnification 1.
  const std::vector<RepaintCase> cases = {
      {"AntiAlias unchanged", [](TGeoMap& m) { m.SetAntiAlias(true); }, 1},
      {"AntiAlias changed", [](TGeoMap& m) { m.SetAntiAlias(false); }, 1},
      {"ColorBackGnd unchanged", [](TGeoMap& m) { m.SetColorBakGnd(0xC0C0C0); }, 1},
      {"ColorGraticule", [](TGeoMap& m) { m.SetColorGratLine(0x00FF00); }, 1},
      {"ColorCalibPoints", [](TGeoMap& m) { m.SetColorGratPoints(0x00FF00); }, 1},
      {"ColorFrame", [](TGeoMap& m) { m.SetColorFrame(0x00FF00); }, 1},
      {"EmptyMsg", [](TGeoMap& m) { m.SetEmptyMsg("none"); }, 1},
      {"FrameStyle unchanged", [](TGeoMap& m) { m.SetFrameStyle(frsFlat); }, 0},
      {"FrameStyle changed", [](TGeoMap& m) { m.SetFrameStyle(frsRaised); }, 1},
      {"ShowGraticule unchanged", [](TGeoMap& m) { m.SetShowGrat(sgNone); }, 0},
      {"ShowGraticule changed", [](TGeoMap& m) { m.SetShowGrat(sgLines); }, 1},
      {"GratLineDist", [](TGeoMap& m) { m.SetGratLineDist(5); }, 1},
      {"UTMGridDist", [](TGeoMap& m) { m.SetUTMGridDist(1000); }, 1},
      {"RandSampleLimit 1000", [](TGeoMap& m) { m.SetRandSampleLimit(1000); }, 0},
      {"RandSampleLimit 1001", [](TGeoMap& m) { m.SetRandSampleLimit(1001); }, 1},
      {"RandSampleLimit unchanged", [](TGeoMap& m) { m.SetRandSampleLimit(20000); }, 0},
      {"SuppressPaint unchanged", [](TGeoMap& m) { m.SetSuppressPaint(false); }, 0},
      {"CacheMagLimit at magnification 1", [](TGeoMap& m) { m.SetCacheMagLimit(0.5); }, 0},
      {"AllowPan", [](TGeoMap& m) { m.SetAllowPan(false); }, 0},
      {"ConfinePanToMapImage", [](TGeoMap& m) { m.SetConfinePan(true); }, 0},
      {"MouseAction", [](TGeoMap& m) { m.SetMouseAction(maZoomBox); }, 0},
      {"MouseTraceColor", [](TGeoMap& m) { m.SetMouseTraceColor(0); }, 0},
      {"MouseTraceInvert", [](TGeoMap& m) { m.SetMouseTraceInvert(false); }, 0},
      {"MapCaption", [](TGeoMap& m) { m.SetMapCaption("Alps"); }, 0},
      {"UTMZone", [](TGeoMap& m) { m.SetUTMZone(33); }, 0},
      {"UTMHemisphere", [](TGeoMap& m) { m.SetUTMHemisphere(hemiSouth); }, 0},
      {"Magnification", [](TGeoMap& m) { m.SetMagnification(2.0); }, 1},
      {"TopLeft", [](TGeoMap& m) { m.SetTopLeft(Point(3, 4)); }, 1},
      {"CalibModel unchanged", [](TGeoMap& m) { m.SetCalibModel(cmUndefined); }, 1},
  };
  // Each case gets a new control so that no earlier change alters the next case's starting state.
  for (const RepaintCase& c : cases) {
    TTestGeoMap map(nullptr);
    // Paints caused by construction are cleared so that only the setter's paints are counted.
    map.PaintCount = 0;
    c.Change(map);
    EXPECT_EQ(map.PaintCount, c.Paints) << c.Name;
  }
}

// Setting the limit repaints at magnification 0.6 but not at exactly two thirds, so the boundary
// itself counts as not below.
TEST(ControlProperties, CacheMagLimitRepaintsOnlyBelowTwoThirds) {
  TTestGeoMap map(nullptr);
  map.SetMagnification(0.6);
  map.PaintCount = 0;
  map.SetCacheMagLimit(0.1);
  EXPECT_EQ(map.PaintCount, 1);
  map.SetMagnification(2.0 / 3.0);
  map.PaintCount = 0;
  map.SetCacheMagLimit(0.1);
  EXPECT_EQ(map.PaintCount, 0);
}

TEST(ControlProperties, OutOfRangeValuesAreClampedOrIgnored) {
  TTestGeoMap map(nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // Below 0 gives 0 and above 60 gives 60; NaN is ignored and keeps the 12.5 set by the case
  // before it, so the order of the cases matters.
  const struct { double In, Out; } grat[] = {{-5, 0}, {75, 60}, {12.5, 12.5}, {nan, 12.5}};
  for (const auto& c : grat) {
    map.SetGratLineDist(c.In);
    EXPECT_EQ(map.GetGratLineDist(), c.Out) << c.In;
  }
  // The grid distance is held to 0..10000000.
  const struct { int32_t In, Out; } utm[] = {{-1, 0}, {10000001, 10000000}, {2500, 2500}};
  for (const auto& c : utm) {
    map.SetUTMGridDist(c.In);
    EXPECT_EQ(map.GetUTMGridDist(), c.Out) << c.In;
  }
  // The limit is held to 0..2/3, so 0.9 becomes two thirds; NaN again leaves the previous 0.25 in
  // place.
  const struct { double In, Out; } cache[] = {{0.9, 2.0 / 3.0}, {-1, 0}, {0.25, 0.25}, {nan, 0.25}};
  for (const auto& c : cache) {
    map.SetCacheMagLimit(c.In);
    EXPECT_EQ(map.GetCacheMagLimit(), c.Out) << c.In;
  }
  // 1000 is refused, which leaves the default 20000, while 1001 is taken.
  map.SetRandSampleLimit(1000);
  EXPECT_EQ(map.GetRandSampleLimit(), 20000);
  map.SetRandSampleLimit(1001);
  EXPECT_EQ(map.GetRandSampleLimit(), 1001);

  // A view needs a positive, finite scale.
  map.SetMagnification(0.5);
  // The count starts after the valid 0.5, so any paint here would come from a rejected value.
  map.PaintCount = 0;
  for (double bad : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) map.SetMagnification(bad);
  // Zero, negative, NaN and infinite magnifications are all dropped without a repaint.
  EXPECT_EQ(map.GetMagnification(), 0.5);
  EXPECT_EQ(map.PaintCount, 0);
}

// AllowPan is a view of MouseAction: false sets maNone, any action other than maPan reads as not
// allowed, and true restores maPan.
TEST(ControlProperties, AllowPanIsMouseActionPan) {
  TTestGeoMap map(nullptr);
  map.SetAllowPan(false);
  EXPECT_EQ(map.GetMouseAction(), maNone);
  map.SetMouseAction(maZoomBox);
  EXPECT_FALSE(map.GetAllowPan());
  map.SetAllowPan(true);
  EXPECT_EQ(map.GetMouseAction(), maPan);
}

// Setting true a second time adds nothing, and clearing the flag paints exactly once.
TEST(ControlProperties, SuppressPaintDefersPaintingUntilCleared) {
  TTestGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  map.PaintCount = 0;
  map.SetSuppressPaint(true);
  map.SetSuppressPaint(false);
  EXPECT_EQ(map.PaintCount, 1);
}

// The 2000 x 1000 map in the default 500 x 400 window can go no further than (2000 - 500, 1000 -
// 400) = (1500, 600) while still filling the window.
TEST(ControlProperties, ConfiningThePanKeepsTheMapInTheWindow) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  test::FillBitmap(bmp, 2000, 1000, 0x808080, pf4bit);
  map.SetMapBitMap(bmp);
  // Without confinement, any top-left is kept as set.
  map.SetConfinePan(false);
  map.SetTopLeft(Point(1800, 900));
  EXPECT_EQ(map.GetTopLeft(), Point(1800, 900));
  map.PaintCount = 0;
  // Turning confinement on pulls (1800, 900) back to (1500, 600) without painting.
  map.SetConfinePan(true);
  EXPECT_EQ(map.GetTopLeft(), Point(1500, 600));
  EXPECT_EQ(map.PaintCount, 0);

  // A map smaller than the window sits at the top-left corner.
  test::FillBitmap(bmp, 400, 300, 0x808080, pf4bit);
  map.SetMapBitMap(bmp);
  map.SetTopLeft(Point(50, -20));
  // The 400 x 300 map fits inside 500 x 400 on both axes, so (50, -20) is moved to (0, 0).
  map.PanMapToFillWindow();
  EXPECT_EQ(map.GetTopLeft(), Point(0, 0));
}

// Entry 0 is the newest stored view, and negative indices go back from it; positive indices and
// indices past the oldest give an empty entry.
TEST(ControlProperties, ZoomHistoryIsARingOfSixteenViews) {
  TTestGeoMap map(nullptr);
  EXPECT_EQ(map.GetZoomStackEntry(0), (TZoomStackEntry{Point(0, 0), 1.0}));
  EXPECT_EQ(map.GetZoomStackEntry(-1), TZoomStackEntry{});

  // The constructor's view is the 1st; push the 2nd to the 17th.
  for (int i = 2; i <= 17; ++i) {
    map.SetMagnification(i);
    map.SetTopLeft(Point(i, 2 * i));
    // Sixteen pushes onto the constructor's view make seventeen, one more than the ring holds, so
    // the view of magnification 1 is overwritten and entry -15 (magnification 2) becomes the
    // oldest.
    map.ZoomStateOnStack();
  }
  EXPECT_EQ(map.GetZoomStackEntry(0), (TZoomStackEntry{Point(17, 34), 17.0}));
  EXPECT_EQ(map.GetZoomStackEntry(-1).Magnification, 16.0);
  EXPECT_EQ(map.GetZoomStackEntry(-15).Magnification, 2.0);
  EXPECT_EQ(map.GetZoomStackEntry(-16), TZoomStackEntry{});
  EXPECT_EQ(map.GetZoomStackEntry(1), TZoomStackEntry{});

  // Clearing keeps only the newest view.
  map.ClearZoomHistory();
  EXPECT_EQ(map.GetZoomStackEntry(0), (TZoomStackEntry{Point(17, 34), 17.0}));
  EXPECT_EQ(map.GetZoomStackEntry(-1), TZoomStackEntry{});

  // Nothing is pushed while the control is being loaded from a stream.
  map.BeginLoading();
  map.SetMagnification(3.0);
  map.ZoomStateOnStack();
  map.Loaded();
  // Between BeginLoading and Loaded the push is skipped, so entry 0 still holds magnification 17
  // though the view is now at 3.
  EXPECT_EQ(map.GetZoomStackEntry(0).Magnification, 17.0);
}

// Raising the events with no handler set must do nothing; once set, each handler gets the control
// as sender and the rectangle's four values in call order.
TEST(ControlProperties, HostRaisedEvents) {
  TTestGeoMap map(nullptr);
  map.DoZoomPanEvent();
  map.DoSelectRectEvent(1, 1, 2, 3, 4);
  TObject* zoomSender = nullptr;
  std::vector<double> rect;
  int32_t kind = -1;
  map.OnZoomPan = [&](TObject* s) { zoomSender = s; };
  map.OnSelectRect = [&](TObject* s, int32_t k, double a, double b, double c, double d) {
    EXPECT_EQ(s, &map);
    kind = k;
    rect = {a, b, c, d};
  };
  map.DoZoomPanEvent();
  map.DoSelectRectEvent(1, 10.5, 47.25, 11.0, 47.0);
  EXPECT_EQ(zoomSender, &map);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(rect, (std::vector<double>{10.5, 47.25, 11.0, 47.0}));
}

}  // namespace
}  // namespace vrk
