// MouseBox: the blocking rectangle request, fed from the idle hook or by posted events,
// its ways of ending, and the control destroyed or the application terminated while
// it waits.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "mouse_test_support.h"

namespace vrk {
namespace {

using test::MouseFixture;

class MouseBoxTest : public MouseFixture {
 protected:
  // Each idle turn of the message loop runs the next step; with none left, Abort.
  void SetUp() override {
    MouseFixture::SetUp();
    Application().OnIdle = [this](TObject*, bool&) {
      if (steps.empty()) {
        map.MouseBoxAbort();
        return;
      }
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
    };
  }
  void Feed(std::deque<std::function<void()>> Steps) { steps = std::move(Steps); }
  bool Run() { return map.MouseBox(l, t, r, b); }
  std::deque<std::function<void()>> steps;
  int32_t l = -1, t = -2, r = -3, b = -4;
};

TEST_F(MouseBoxTest, ReturnsTheDraggedRectangleOrdered) {
  map.SetMouseAction(maZoomDrag);
  TMouseActMode during = maPan;
  Feed({[&] { SendMouseDown(map, mbLeft, 0, 300, 200); },
        [&] {
          during = map.GetMouseAction();
          SendMouseMove(map, 0, 100, 50);
        },
        [&] { SendMouseUp(map, mbLeft, 0, 100, 50); }});
  EXPECT_TRUE(Run());
  EXPECT_EQ(during, maNone);
  EXPECT_EQ(map.GetMouseAction(), maZoomDrag);
  EXPECT_EQ(map.MouseBoxState(), 0);
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{100, 50, 300, 200}));
}

// The end corner is the release point as it came; moves are limited to 1..Width and
// 1..Height, which is what OnMouseMove sees.
TEST_F(MouseBoxTest, MovesAreLimitedTheReleasePointIsNot) {
  int32_t seenX = 0, seenY = 0;
  map.OnMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) {
    seenX = X;
    seenY = Y;
  };
  Feed({[&] { SendMouseDown(map, mbMiddle, 0, 10, 20); }, [&] { SendMouseMove(map, 0, -50, 900); },
        [&] {
          EXPECT_EQ(seenX, 1);
          EXPECT_EQ(seenY, 400);
          SendMouseUp(map, mbMiddle, 0, -50, 900);
        }});
  EXPECT_TRUE(Run());
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{-50, 20, 10, 900}));
}

TEST_F(MouseBoxTest, PostedEventsDriveItToo) {
  PostMouseDown(map, mbLeft, 0, 40, 30);
  PostMouseMove(map, 0, 70, 90);
  PostMouseUp(map, mbLeft, 0, 70, 90);
  EXPECT_TRUE(Run());
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{40, 30, 70, 90}));
}

// Every way of ending without a rectangle gives false, leaves the arguments and
// restores MouseAction.
TEST_F(MouseBoxTest, EndsWithFalseOnRightButtonAbortAndTermination) {
  const std::vector<std::pair<const char*, std::deque<std::function<void()>>>> cases{
      {"right press", {[&] { SendMouseDown(map, mbRight, 0, 10, 10); }}},
      {"right release",
       {[&] { SendMouseDown(map, mbLeft, 0, 10, 10); }, [&] { SendMouseMove(map, 0, 50, 50); },
        [&] { SendMouseUp(map, mbRight, 0, 50, 50); }}},
      {"abort while dragging",
       {[&] { SendMouseDown(map, mbLeft, 0, 10, 10); }, [&] { SendMouseMove(map, 0, 50, 50); }}},
      {"terminated", {[&] { Application().Terminate(); }}},
  };
  for (const auto& [name, feed] : cases) {
    SCOPED_TRACE(name);
    map.SetMouseAction(maSelectRect);
    const auto before = test::Snapshot(map);
    Feed(feed);
    EXPECT_FALSE(Run());
    EXPECT_EQ((TRect{l, t, r, b}), (TRect{-1, -2, -3, -4}));
    EXPECT_EQ(map.GetMouseAction(), maSelectRect);
    EXPECT_EQ(map.MouseBoxState(), 0);
    EXPECT_EQ(test::Snapshot(map), before);  // no rectangle left on the window
    Application().ResetTerminated();
    test::ReleaseAllButtons(map);
  }
}

// A second MouseBox while one waits: the inner one gets the rectangle, the outer one
// returns false, and MouseAction comes back to what it was before the outer call.
TEST_F(MouseBoxTest, ANestedCallEndsTheOuterOne) {
  map.SetMouseAction(maRubberLine);
  bool inner = false;
  int32_t il = 0, it = 0, ir = 0, ib = 0;
  Feed({[&] {
    Feed({[&] { SendMouseDown(map, mbLeft, 0, 5, 6); }, [&] { SendMouseUp(map, mbLeft, 0, 7, 8); }});
    inner = map.MouseBox(il, it, ir, ib);
  }});
  EXPECT_FALSE(Run());
  EXPECT_TRUE(inner);
  EXPECT_EQ((TRect{il, it, ir, ib}), (TRect{5, 6, 7, 8}));
  EXPECT_EQ(map.GetMouseAction(), maRubberLine);
}

TEST_F(MouseBoxTest, AnEventHandlerThrowingEndsTheRequest) {
  map.SetMouseAction(maPanVert);
  map.OnMouseDown = [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { throw std::runtime_error("host"); };
  Feed({[&] { SendMouseDown(map, mbLeft, 0, 10, 10); }});
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_EQ(map.GetMouseAction(), maPanVert);
  EXPECT_EQ(map.MouseBoxState(), 0);
}

// The control destroyed while MouseBox waits: the wait ends without touching it.
TEST(MouseBox, TheControlDestroyedWhileWaitingEndsIt) {
  auto* map = new test::TMouseMap(nullptr);
  Application().OnIdle = [&](TObject*, bool&) {
    delete map;
    map = nullptr;
  };
  int32_t l = 1, t = 2, r = 3, b = 4;
  EXPECT_FALSE(map->MouseBox(l, t, r, b));
  Application().OnIdle = nullptr;
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{1, 2, 3, 4}));
}

TEST_F(MouseBoxTest, AbortWithoutARequestIsHarmless) {
  map.MouseBoxAbort();
  EXPECT_EQ(map.MouseBoxState(), 0);
  EXPECT_EQ(map.GetMouseAction(), maPan);
}

}  // namespace
}  // namespace vrk
