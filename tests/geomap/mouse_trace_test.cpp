// The mouse trace: recording, strokes, the live segments against the painted trace,
// DrawMouseTrace on a bitmap, and reading points back.
#include <gtest/gtest.h>

#include <algorithm>

#include "mouse_test_support.h"

namespace vrk {
namespace {

using test::InvertedPixels;
using test::MouseFixture;
using test::Snapshot;

class MouseTrace : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    map.SetMouseAction(maDrawTrace);
    map.SetView(1.0, TPoint{0, 0});
  }
  // Two strokes: (10,10)-(60,10)-(60,60), released, then (10,60)-(10,100).
  void DrawTwoStrokes() {
    SendMouseDown(map, mbLeft, 0, 10, 10);
    for (const TPoint p : {TPoint{10, 10}, TPoint{60, 10}, TPoint{60, 60}}) SendMouseMove(map, 0, p.X, p.Y);
    SendMouseUp(map, mbLeft, 0, 60, 60);
    SendMouseDown(map, mbLeft, 0, 10, 60);
    for (const TPoint p : {TPoint{10, 60}, TPoint{10, 100}}) SendMouseMove(map, 0, p.X, p.Y);
  }
};

// Segments 1-2, 2-3 and 4-5 are drawn at once on the window, 3-4 is not (point 3
// ends a stroke); a paint then draws the same picture from the recorded points.
TEST_F(MouseTrace, LiveSegmentsMatchThePaintedTrace) {
  const auto before = Snapshot(map);
  DrawTwoStrokes();
  ASSERT_EQ(map.GetMTraceCount(), 5);
  std::vector<int32_t> expected;
  for (int32_t x = 10; x < 60; ++x) expected.push_back(10 * 500 + x);
  for (int32_t y = 10; y < 60; ++y) expected.push_back(y * 500 + 60);
  for (int32_t y = 60; y < 100; ++y) expected.push_back(y * 500 + 10);
  std::sort(expected.begin(), expected.end());
  const auto live = Snapshot(map);
  EXPECT_EQ(InvertedPixels(before, live), expected);
  const std::vector<int16_t> flags{2, 2, 3, 2, 2};
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(map.RawTracePoint(i).Flags, flags[static_cast<std::size_t>(i - 1)]);
  map.Paint();
  EXPECT_EQ(Snapshot(map), live);
  SendMouseUp(map, mbLeft, 0, 10, 100);
  EXPECT_EQ(map.RawTracePoint(5).Flags, 3);
}

TEST_F(MouseTrace, CopyModeTraceInAColourOf15BitsMatchesThePaintedTrace) {
  map.SetMouseTraceInvert(false);
  map.SetMouseTraceColor(clRed);
  DrawTwoStrokes();
  EXPECT_EQ(map.GetCanvas()->GetPixel(30, 10), clRed);
  EXPECT_EQ(map.RawTracePoint(2).Flags, 0);
  EXPECT_EQ(map.RawTracePoint(2).Color, clRed);
  const auto live = Snapshot(map);
  map.Paint();
  EXPECT_EQ(Snapshot(map), live);
}

// Recorded points keep their colour and mode; later settings apply to later points.
TEST_F(MouseTrace, SettingsApplyToPointsRecordedAfterwards) {
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, 10, 10);
  map.SetMouseTraceColor(clYellow);
  map.SetMouseTraceInvert(false);
  SendMouseMove(map, 0, 20, 10);
  EXPECT_EQ(map.RawTracePoint(1), (TMTracePoint{10, 10, 2, clWhite}));
  EXPECT_EQ(map.RawTracePoint(2), (TMTracePoint{20, 10, 0, clYellow}));
}

TEST_F(MouseTrace, EveryReleaseEndsTheStroke) {
  for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
    SendMouseDown(map, mbLeft, 0, 10, 10);
    SendMouseMove(map, 0, 10, 10);
    SendMouseUp(map, b, 0, 10, 10);
    EXPECT_EQ(map.RawTracePoint(map.GetMTraceCount()).Flags & mtfStrokeEnd, mtfStrokeEnd);
    test::ReleaseAllButtons(map);
  }
  map.ClearMouseTrace();
  SendMouseUp(map, mbLeft, 0, 10, 10);  // an empty trace has nothing to end
  EXPECT_EQ(map.GetMTraceCount(), 0);
}

// Positions are limited to the control (also for OnMouseMove); at 5000 points further
// moves record nothing and raise nothing.
TEST_F(MouseTrace, LimitsPositionsAndStopsSilentlyAt5000) {
  map.SetView(2.0, TPoint{100, 50});
  TPoint seen;
  map.OnMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) { seen = TPoint{X, Y}; };
  map.SeedTrace(4999);
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, -50, 900);
  EXPECT_EQ(seen, (TPoint{0, 400}));
  ASSERT_EQ(map.GetMTraceCount(), 5000);
  EXPECT_EQ(map.RawTracePoint(5000).X, 100.0);
  EXPECT_EQ(map.RawTracePoint(5000).Y, 250.0);
  for (const TPoint p : {TPoint{20, 20}, TPoint{2147483647, -2147483647 - 1}}) {
    SendMouseMove(map, 0, p.X, p.Y);
    EXPECT_EQ(map.GetMTraceCount(), 5000);
  }
  EXPECT_EQ(seen, (TPoint{500, 0}));
}

TEST_F(MouseTrace, RecordsOnlyWithTheLeftButtonAndNoZoomBox) {
  SendMouseMove(map, ssRight | ssMiddle, 10, 10);
  EXPECT_EQ(map.GetMTraceCount(), 0);
  map.SetMouseAction(maZoomBox);
  SendMouseDown(map, mbLeft, 0, 10, 10);
  map.SetMouseAction(maDrawTrace);
  SendMouseMove(map, 0, 20, 20);
  EXPECT_EQ(map.GetMTraceCount(), 0);
  EXPECT_TRUE(map.ZoomBoxActive());
}

TEST_F(MouseTrace, ClearMouseTraceEmptiesAndRepaints) {
  DrawTwoStrokes();
  const int paints = map.PaintCount;
  map.ClearMouseTrace();
  EXPECT_EQ(map.GetMTraceCount(), 0);
  EXPECT_EQ(map.PaintCount, paints + 1);
}

// DrawMouseTrace draws through the control's view onto any bitmap; drawn twice in
// exclusive-or it restores the picture, and the canvas keeps its pen colour, width
// and style and its brush style, with the pen mode left at copy.
TEST_F(MouseTrace, DrawMouseTraceOnABitmapRestoresPictureAndCanvas) {
  DrawTwoStrokes();
  TBitmap bmp;
  test::FillBitmap(bmp, 500, 400, 0x336699);
  TCanvas& c = *bmp.GetCanvas();
  c.GetPen()->SetColor(0x123456);
  c.GetPen()->SetWidth(3);
  c.GetPen()->SetStyle(psDash);
  c.GetBrush()->SetStyle(bsClear);
  map.DrawMouseTrace(7, -9, bmp);  // DX, DY have no effect
  EXPECT_EQ(c.GetPixel(30, 10), 0x336699u ^ 0xFFFFFFu);
  EXPECT_EQ(c.GetPixel(35, 35), 0x336699u);  // 3-4 not drawn
  map.DrawMouseTrace(0, 0, bmp);
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 500; ++x) ASSERT_EQ(c.GetPixel(x, y), 0x336699u) << x << "," << y;
  EXPECT_EQ(c.GetPen()->GetColor(), 0x123456u);
  EXPECT_EQ(c.GetPen()->GetWidth(), 3);
  EXPECT_EQ(c.GetPen()->GetStyle(), psDash);
  EXPECT_EQ(c.GetPen()->GetMode(), pmCopy);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsClear);
}

TEST_F(MouseTrace, ReadsPointsBackInDegreesWhenCalibrated) {
  map.SetView(2.0, TPoint{100, 50});
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, 200, 100);  // map pixel (200, 100)
  for (int32_t i : {0, 2, -1}) EXPECT_EQ(map.GetMTracePoint(i), (TMTracePoint{0, 0, -1, 0})) << i;
  EXPECT_EQ(map.GetMTracePoint(1), (TMTracePoint{200, 100, -1, clWhite}));
  // lat = 50 - y / 100, long = 10 + x / 100
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(50.0, 10.0, 0, 0);
  map.AddCalibPoint(40.0, 10.0, 0, 1000);
  map.AddCalibPoint(50.0, 30.0, 2000, 0);
  const TMTracePoint p = map.GetMTracePoint(1);
  EXPECT_NEAR(p.X, 12.0, 1e-9);
  EXPECT_NEAR(p.Y, 49.0, 1e-9);
  EXPECT_EQ(p.Flags, 2);
  EXPECT_EQ(p.Color, clWhite);
}

// Points given by the host are recorded as drawn ones are, in the trace's colour and
// mode, with the strokes they are told; each repaints, and the painted picture shows
// the segments within the strokes only.
TEST_F(MouseTrace, AddTracePointRecordsStrokesAsTheMouseDoes) {
  map.SetMouseTraceColor(0x0000FF);
  map.SetMouseTraceInvert(false);
  const struct {
    TPoint P;
    bool End;
  } points[] = {{{10, 10}, false}, {{60, 10}, false}, {{60, 60}, true}, {{10, 60}, false}, {{10, 100}, true}};
  const int paints = map.PaintCount;
  for (const auto& p : points) EXPECT_TRUE(map.AddTracePoint(p.P, p.End));
  EXPECT_EQ(map.PaintCount, paints + 5);
  ASSERT_EQ(map.GetMTraceCount(), 5);
  for (int32_t i = 1; i <= 5; ++i) {
    const TPoint p = points[i - 1].P;
    const int16_t flags = points[i - 1].End ? mtfStrokeEnd : 0;
    EXPECT_EQ(map.RawTracePoint(i), (TMTracePoint{1.0 * p.X, 1.0 * p.Y, flags, 0x0000FF})) << i;
  }
  TCanvas& window = *map.GetCanvas();
  EXPECT_EQ(window.GetPixel(35, 10), 0x0000FFu);
  EXPECT_EQ(window.GetPixel(60, 35), 0x0000FFu);
  EXPECT_EQ(window.GetPixel(10, 80), 0x0000FFu);
  EXPECT_NE(window.GetPixel(35, 60), 0x0000FFu) << "no segment across the end of a stroke";

  // The inverted mode is recorded with the point.
  map.SetMouseTraceInvert(true);
  EXPECT_TRUE(map.AddTracePoint(TPoint{5, 5}, false));
  EXPECT_EQ(map.RawTracePoint(6).Flags, mtfInverted);
}

TEST_F(MouseTrace, AddTracePointStopsAtTheTraceCapacity) {
  map.SeedTrace(TGeoMap::MaxMouseTracePoints - 1);
  EXPECT_TRUE(map.AddTracePoint(TPoint{1, 2}, true));
  const int paints = map.PaintCount;
  EXPECT_FALSE(map.AddTracePoint(TPoint{3, 4}, false));
  EXPECT_EQ(map.GetMTraceCount(), TGeoMap::MaxMouseTracePoints);
  EXPECT_EQ(map.RawTracePoint(TGeoMap::MaxMouseTracePoints).X, 1.0);
  EXPECT_EQ(map.PaintCount, paints);
}

}  // namespace
}  // namespace vrk
