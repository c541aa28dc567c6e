// The gestures' exclusive-or feedback on the window, pixel for pixel: while a shape is
// dragged exactly its pixels differ from a snapshot of the window, each inverted; a
// paint keeps it; once it is removed the window is the snapshot again.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "mouse_test_support.h"

namespace vrk {
namespace {

using test::InvertedPixels;
using test::MouseFixture;
using test::Snapshot;

constexpr int32_t W = 500;

// The one-pixel outline of the rectangle X1..X2-1 by Y1..Y2-1, by hand.
std::vector<int32_t> Outline(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  std::vector<int32_t> px;
  for (int32_t y = Y1; y < Y2; ++y)
    for (int32_t x = X1; x < X2; ++x)
      if (y == Y1 || y == Y2 - 1 || x == X1 || x == X2 - 1) px.push_back(y * W + x);
  return px;
}

// The pixels a shape covers by the canvas's own rules (dotted pattern, line steps):
// drawn once on an empty picture of the control's size.
std::vector<int32_t> CanvasPixels(const std::function<void(TCanvas&)>& Draw) {
  TBitmap bmp;
  test::FillBitmap(bmp, W, 400, clBlack);
  TCanvas& c = *bmp.GetCanvas();
  c.GetPen()->SetColor(clWhite);
  c.GetBrush()->SetStyle(bsClear);
  Draw(c);
  std::vector<int32_t> px;
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < W; ++x)
      if (c.GetPixel(x, y) != clBlack) px.push_back(y * W + x);
  return px;
}

class MouseFeedback : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    map.SetView(1.0, TPoint{0, 0});
    snapshot = Snapshot(map);
  }
  std::vector<int32_t> Diff() { return InvertedPixels(snapshot, Snapshot(map)); }
  std::vector<TColor> snapshot;
};

TEST_F(MouseFeedback, ZoomBox) {
  map.SetMouseAction(maZoomBox);
  SendMouseDown(map, mbLeft, 0, 100, 100);
  EXPECT_TRUE(Diff().empty());
  SendMouseMove(map, 0, 300, 200);
  EXPECT_EQ(Diff(), Outline(100, 100, 300, 200));
  SendMouseMove(map, 0, 50, 20);  // corners in the other order
  EXPECT_EQ(Diff(), Outline(50, 20, 100, 100));
  map.Paint();
  EXPECT_EQ(Diff(), Outline(50, 20, 100, 100));
  SendMouseUp(map, mbRight, 0, 50, 20);
  EXPECT_EQ(Snapshot(map), snapshot);
  // A box within one map pixel zooms nothing and leaves nothing either.
  map.SetView(100.0, TPoint{0, 0});
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, 30, 40);
  EXPECT_EQ(Diff(), Outline(10, 10, 30, 40));
  SendMouseUp(map, mbLeft, 0, 30, 40);
  EXPECT_EQ(map.GetMagnification(), 100.0);
  EXPECT_EQ(Snapshot(map), snapshot);
}

TEST_F(MouseFeedback, SelectionRectangleIsDotted) {
  map.SetMouseAction(maSelectRect);
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseMove(map, 0, 300, 200);
  const auto dotted = CanvasPixels([](TCanvas& c) {
    c.GetPen()->SetStyle(psDot);
    c.Rectangle(100, 100, 300, 200);
  });
  EXPECT_EQ(Diff(), dotted);
  EXPECT_LT(dotted.size(), Outline(100, 100, 300, 200).size());
  map.Paint();
  EXPECT_EQ(Diff(), dotted);
  SendMouseUp(map, mbLeft, 0, 300, 200);
  EXPECT_EQ(Snapshot(map), snapshot);
  // The window canvas is back to copy mode with solid pen and brush.
  TCanvas& c = *map.GetCanvas();
  EXPECT_EQ(c.GetPen()->GetMode(), pmCopy);
  EXPECT_EQ(c.GetPen()->GetStyle(), psSolid);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsSolid);
  EXPECT_EQ(c.GetPen()->GetColor(), clWhite);
}

TEST_F(MouseFeedback, RubberSegment) {
  map.SetMouseAction(maRubberLine);
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseUp(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, 60, 35);
  EXPECT_EQ(Diff(), CanvasPixels([](TCanvas& c) {
              c.MoveTo(10, 10);
              c.LineTo(60, 35);
            }));
  SendMouseMove(map, 0, 200, 300);
  const auto segment = CanvasPixels([](TCanvas& c) {
    c.MoveTo(10, 10);
    c.LineTo(200, 300);
  });
  EXPECT_EQ(Diff(), segment);
  map.Paint();
  EXPECT_EQ(Diff(), segment);
  SendMouseDown(map, mbLeft, 0, 200, 300);
  EXPECT_EQ(Snapshot(map), snapshot);
}

// A Ctrl-click keeps the segment drawn so far; the next paint removes it.
TEST_F(MouseFeedback, PolylineSegmentsStayUntilThePaint) {
  map.SetMouseAction(maRubberLine);
  SendMouseDown(map, mbLeft, 0, 10, 10);
  SendMouseUp(map, mbLeft, 0, 10, 10);
  SendMouseMove(map, 0, 100, 10);
  SendMouseDown(map, mbLeft, ssCtrl, 100, 10);
  SendMouseUp(map, mbLeft, ssCtrl, 100, 10);
  SendMouseMove(map, 0, 100, 80);
  auto both = CanvasPixels([](TCanvas& c) {
    c.MoveTo(10, 10);
    c.LineTo(100, 10);
    c.LineTo(100, 80);
  });
  EXPECT_EQ(Diff(), both);
  map.Paint();
  EXPECT_EQ(Diff(), CanvasPixels([](TCanvas& c) {
              c.MoveTo(100, 10);
              c.LineTo(100, 80);
            }));
  SendMouseDown(map, mbLeft, 0, 100, 80);
  EXPECT_EQ(Snapshot(map), snapshot);
}

TEST_F(MouseFeedback, MouseBoxRectangle) {
  std::deque<std::function<void()>> steps{
      [&] { SendMouseDown(map, mbLeft, 0, 50, 60); },       [&] { SendMouseMove(map, 0, 120, 90); },
      [&] { EXPECT_EQ(Diff(), Outline(50, 60, 120, 90)); }, [&] { map.Paint(); },
      [&] { EXPECT_EQ(Diff(), Outline(50, 60, 120, 90)); }, [&] { SendMouseUp(map, mbLeft, 0, 120, 90); },
  };
  Application().OnIdle = [&](TObject*, bool&) {
    if (steps.empty()) return map.MouseBoxAbort();
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  };
  int32_t l = 0, t = 0, r = 0, b = 0;
  EXPECT_TRUE(map.MouseBox(l, t, r, b));
  EXPECT_EQ(Snapshot(map), snapshot);
}

// Shapes of different gestures coexist when the mode changes under them; each is
// removed exactly as it was drawn.
TEST_F(MouseFeedback, ShapesOfSeveralGesturesStayApart) {
  map.SetMouseAction(maZoomBox);
  SendMouseDown(map, mbLeft, 0, 20, 20);
  SendMouseMove(map, 0, 200, 100);
  map.SetMouseAction(maSelectRect);
  SendMouseDown(map, mbLeft, 0, 300, 300);  // moves the shared anchor
  SendMouseMove(map, 0, 400, 350);
  map.SetMouseAction(maZoomBox);
  SendMouseMove(map, 0, 250, 120);  // the zoom box now spans from the new anchor
  const auto dotted = CanvasPixels([](TCanvas& c) {
    c.GetPen()->SetStyle(psDot);
    c.Rectangle(300, 300, 400, 350);
  });
  auto expected = Outline(250, 120, 300, 300);
  expected.insert(expected.end(), dotted.begin(), dotted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Diff(), expected);
  SendMouseUp(map, mbRight, 0, 250, 120);
  map.SetMouseAction(maSelectRect);
  SendMouseUp(map, mbLeft, 0, 400, 350);
  EXPECT_EQ(Snapshot(map), snapshot);
}

}  // namespace
}  // namespace vrk
