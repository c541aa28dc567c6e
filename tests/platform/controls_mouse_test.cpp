// Mouse delivery: routing to the control under the point, capture, click and
// double-click, disabled controls, handlers that destroy their control, posting, and
// the cursor shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls_support.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/forms.h"

using namespace vrk;

namespace {

using Log = std::vector<std::string>;

// Any button that is neither left nor right is logged as "M".
std::string ButtonName(TMouseButton B) { return B == mbLeft ? "L" : B == mbRight ? "R" : "M"; }

// Letters keep a fixed order l, r, s, d; flags not listed here are left out of the text.
std::string ShiftText(TShiftState S) {
  std::string t;
  if (S & ssLeft) t += "l";
  if (S & ssRight) t += "r";
  if (S & ssShift) t += "s";
  if (S & ssDouble) t += "d";
  return t;
}

// Records every handler call as "name:what(x,y)[shift]".
class TLogged : public vrktest::TSolid {
 public:
  // Each override logs before calling the base, so the control's own handling, such as firing its
  // event handlers, still runs afterwards.
  TLogged(TComponent* Owner, Log& L, std::string Name) : TSolid(Owner, clWhite), FLog(L), FName(std::move(Name)) {}
  void MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
    Add("down" + ButtonName(B), X, Y, S);
    TSolid::MouseDown(B, S, X, Y);
  }
  void MouseMove(TShiftState S, int32_t X, int32_t Y) override {
    Add("move", X, Y, S);
    TSolid::MouseMove(S, X, Y);
  }
  void MouseUp(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
    Add("up" + ButtonName(B), X, Y, S);
    TSolid::MouseUp(B, S, X, Y);
  }
  void Click() override {
    FLog.push_back(FName + ":click");
    TSolid::Click();
  }
  void DblClick() override {
    FLog.push_back(FName + ":dblclick");
    TSolid::DblClick();
  }

 private:
  void Add(const std::string& What, int32_t X, int32_t Y, TShiftState S) {
    FLog.push_back(FName + ":" + What + "(" + std::to_string(X) + "," + std::to_string(Y) + ")" + ShiftText(S));
  }
  Log& FLog;
  std::string FName;
};

// A window 200 x 200 at (1000, 500) with a child at (50, 40), 100 x 100, holding a
// grandchild at (10, 10), 20 x 20.
class Mouse : public vrktest::ControlTest {
 protected:
  // Bounds are relative to the parent, so in window coordinates the grandchild covers x 60..79, y
  // 50..69.
  void SetUp() override {
    ControlTest::SetUp();
    top.SetBounds(1000, 500, 200, 200);
    child->SetBounds(50, 40, 100, 100);
    child->SetParent(&top);
    grand->SetBounds(10, 10, 20, 20);
    grand->SetParent(child);
  }
  void TearDown() override {
    // Every test must end with all buttons released, so no control still holds capture.
    ASSERT_EQ(GetCaptureControl(), nullptr) << "a test left a button down";
    ControlTest::TearDown();
  }

  // Declared before top, which holds a reference to it, so it is built first and destroyed last.
  Log log;
  TLogged top{nullptr, log, "top"};
  TLogged* child = new TLogged(&top, log, "child");
  // Owned by top but parented to child in SetUp, so destroying top frees both.
  TLogged* grand = new TLogged(&top, log, "grand");
};

TEST_F(Mouse, PressGoesUnderThePointAndCapturesUntilRelease) {
  SendMouseMove(top, 0, 5, 5, 0);
  // At (65, 55) the grandchild is hit at its own (5, 5); it takes capture, and the shift text
  // gains "l" for the held button.
  SendMouseDown(top, mbLeft, ssShift, 65, 55, 0);
  EXPECT_EQ(GetCaptureControl(), grand);
  SendMouseMove(top, 0, 0, 0, 0);  // far outside the grandchild: still its
  SendMouseDown(top, mbRight, 0, 150, 150, 0);
  // The left release inside the grandchild clicks before its up handler runs, and capture stays
  // while the right button is down; the up's shift text already lacks "l".
  SendMouseUp(top, mbLeft, 0, 61, 52, 0);
  EXPECT_EQ(GetCaptureControl(), grand);
  SendMouseUp(top, mbRight, 0, 61, 52, 0);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  SendMouseMove(top, 0, 55, 45, 0);
  const Log expected = {"top:move(5,5)",     "grand:downL(5,5)ls", "grand:move(-60,-50)l", "grand:downR(90,100)lr",
                        "grand:click",       "grand:upL(1,2)r",    "grand:upR(1,2)",       "child:move(5,5)"};
  EXPECT_EQ(log, expected);
}

TEST_F(Mouse, ClickOnlyForALeftReleaseInsideThePressedControl) {
  SendMouseDown(top, mbLeft, 0, 65, 55, 0);
  // Released at grandchild x 20, one past its right edge, so there is no click.
  SendMouseUp(top, mbLeft, 0, 80, 55, 0);  // over the child, outside the grandchild
  SendMouseDown(top, mbRight, 0, 65, 55, 2000);
  SendMouseUp(top, mbRight, 0, 65, 55, 2000);
  // A release without a press goes where it is, without a click.
  SendMouseUp(top, mbLeft, 0, 5, 5, 4000);
  const Log expected = {"grand:downL(5,5)l", "grand:upL(20,5)", "grand:downR(5,5)r", "grand:upR(5,5)", "top:upL(5,5)"};
  EXPECT_EQ(log, expected);
}

TEST_F(Mouse, DoubleClickNeedsTheSamePlaceWithinHalfASecond) {
  struct Case {
    uint32_t Delay;
    int32_t Dx, Dy;
    bool Double;
  };
  // The cases mark the limits: up to 500 ms apart and up to 4 pixels off on each axis still
  // double-click; 501 ms or 5 pixels do not.
  const Case cases[] = {{400, 0, 0, true}, {500, 4, -4, true}, {501, 0, 0, false}, {100, 5, 0, false},
                        {100, 0, -5, false}};
  uint32_t t = 100000;
  for (const Case& c : cases) {
    log.clear();
    SendMouseDown(top, mbLeft, 0, 70, 60, t);
    SendMouseUp(top, mbLeft, 0, 70, 60, t);
    SendMouseDown(top, mbLeft, 0, 70 + c.Dx, 60 + c.Dy, t + c.Delay);
    SendMouseUp(top, mbLeft, 0, 70 + c.Dx, 60 + c.Dy, t + c.Delay);
    const bool dbl = std::find(log.begin(), log.end(), "grand:dblclick") != log.end();
    EXPECT_EQ(dbl, c.Double) << "delay " << c.Delay << " dx " << c.Dx << " dy " << c.Dy;
    t += 10000;
  }

  // The whole sequence, and a third press that starts over.
  log.clear();
  SendMouseDown(top, mbLeft, 0, 70, 60, t);
  SendMouseUp(top, mbLeft, 0, 70, 60, t + 50);
  // The second press fires DblClick before its own down handler, carries ssDouble, and its release
  // gives no click.
  SendMouseDown(top, mbLeft, 0, 70, 60, t + 100);
  SendMouseUp(top, mbLeft, 0, 70, 60, t + 150);
  // A third press soon after a double press counts as a fresh first press and clicks again.
  SendMouseDown(top, mbLeft, 0, 70, 60, t + 200);
  SendMouseUp(top, mbLeft, 0, 70, 60, t + 250);
  const Log expected = {"grand:downL(10,10)l", "grand:click", "grand:upL(10,10)",   "grand:dblclick",
                        "grand:downL(10,10)ld", "grand:upL(10,10)", "grand:downL(10,10)l", "grand:click",
                        "grand:upL(10,10)"};
  EXPECT_EQ(log, expected);

  // The right button marks its double press but does not double-click.
  log.clear();
  t += 10000;
  for (uint32_t dt : {0u, 100u}) {
    SendMouseDown(top, mbRight, 0, 70, 60, t + dt);
    SendMouseUp(top, mbRight, 0, 70, 60, t + dt);
  }
  const Log right = {"grand:downR(10,10)r", "grand:upR(10,10)", "grand:downR(10,10)rd", "grand:upR(10,10)"};
  EXPECT_EQ(log, right);
}

TEST_F(Mouse, DisabledControlsGetNothingAndTheirPressIsDroppedWithItsRelease) {
  child->SetEnabled(false);
  // A disabled child also shuts out its grandchild, so the press reaches no control and nothing
  // takes capture.
  SendMouseDown(top, mbLeft, 0, 65, 55, 0);  // on the grandchild of a disabled child
  EXPECT_EQ(GetCaptureControl(), nullptr);
  SendMouseMove(top, 0, 5, 5, 0);
  SendMouseUp(top, mbLeft, 0, 5, 5, 0);
  // The move and release that follow the dropped press are swallowed too; only this move, after
  // the release, reaches top.
  SendMouseMove(top, 0, 6, 6, 0);
  const Log expected = {"top:move(6,6)"};
  EXPECT_EQ(log, expected);
}

TEST_F(Mouse, AHandlerMayDestroyItsControl) {
  grand->OnClick = [this](TObject*) { delete grand; };
  SendMouseDown(top, mbLeft, 0, 65, 55, 0);
  // Capture is cleared and no up entry is logged, since the grandchild is gone before its release
  // is handled.
  SendMouseUp(top, mbLeft, 0, 65, 55, 0);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(child->GetControlCount(), 0);
  const Log expected = {"grand:downL(5,5)l", "grand:click"};
  EXPECT_EQ(log, expected);

  child->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { delete child; };
  SendMouseDown(top, mbLeft, 0, 55, 45, 0);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // With child deleted during its press, the release falls to top at window coordinates.
  SendMouseUp(top, mbLeft, 0, 55, 45, 0);
  EXPECT_EQ(log.back(), "top:upL(55,45)");
}

TEST_F(Mouse, PostedMessagesArriveInOrderOrAreWithdrawnWithTheirTarget) {
  // Posted coordinates are relative to the given control and are routed as if sent: child (15, 15)
  // is grandchild (5, 5).
  PostMouseDown(*child, mbLeft, 0, 15, 15);
  PostMouseMove(*child, 0, 16, 15);
  PostMouseUp(*child, mbLeft, 0, 16, 15);
  EXPECT_TRUE(log.empty());
  Application().ProcessMessages();
  const Log expected = {"grand:downL(5,5)l", "grand:move(6,5)l", "grand:click", "grand:upL(6,5)"};
  EXPECT_EQ(log, expected);

  const int32_t pending = Application().GetPendingMessageCount();
  PostMouseDown(*grand, mbLeft, 0, 1, 1);
  // Destroying a control withdraws messages posted to it, so the pending count is back where it
  // was.
  delete grand;
  EXPECT_EQ(Application().GetPendingMessageCount(), pending);
}

TEST_F(Mouse, CursorShownIsTheScreensOrTheNearestControlsAndTheBackendHearsOfIt) {
  // The recording backend logs each change of the shown cursor as a pair with the window, here
  // always top.
  vrktest::RecordingBackend& b = InstallBackend();
  child->SetCursor(crHandPoint);
  grand->SetCursor(1000);
  SendMouseMove(top, 0, 65, 55, 0);
  EXPECT_EQ(Screen().GetCursorShown(), 1000);
  SendMouseMove(top, 0, 90, 90, 0);
  EXPECT_EQ(Screen().GetCursorShown(), crHandPoint);
  SendMouseMove(top, 0, 5, 5, 0);
  EXPECT_EQ(Screen().GetCursorShown(), crDefault);
  top.SetCursor(crCross);  // under the mouse: shown at once
  EXPECT_EQ(Screen().GetCursorShown(), crCross);
  // A screen cursor other than crDefault overrides the control's; the following move adds no
  // backend entry because the shown cursor does not change.
  Screen().SetCursor(crHourGlass);
  SendMouseMove(top, 0, 65, 55, 0);
  EXPECT_EQ(Screen().GetCursorShown(), crHourGlass);
  Screen().SetCursor(crDefault);
  // Back at crDefault, the screen shows the cursor of the control under the mouse, still the
  // grandchild.
  EXPECT_EQ(Screen().GetCursorShown(), 1000);
  const std::vector<std::pair<TControl*, TCursor>> expected = {
      {&top, 1000}, {&top, crHandPoint}, {&top, crDefault}, {&top, crCross}, {&top, crHourGlass}, {&top, 1000}};
  EXPECT_EQ(b.Cursors, expected);
}

TEST(Screen, CursorTableHoldsRegisteredImagesAndRefusesBadOnes) {
  // Each character becomes one pixel, row by row: X black, . transparent, O white, ~ invert.
  const TCursorImage img = TCursorImage::FromRows({"X..", "OX.", "~OX"}, TPoint{0, 0});
  EXPECT_EQ(img.Width, 3);
  EXPECT_EQ(img.Height, 3);
  const std::vector<TCursorPixel> pixels = {cpBlack, cpTransparent, cpTransparent, cpWhite, cpBlack,
                                            cpTransparent, cpInvert, cpWhite, cpBlack};
  EXPECT_EQ(img.Pixels, pixels);
  Screen().SetCursors(1001, img);
  ASSERT_NE(Screen().GetCursors(1001), nullptr);
  EXPECT_EQ(Screen().GetCursors(1001)->Pixels, pixels);
  EXPECT_EQ(Screen().GetCursors(1002), nullptr);
  // Only registered ids are in the table; a built-in one such as crHandPoint also gives nullptr.
  EXPECT_EQ(Screen().GetCursors(crHandPoint), nullptr);

  // Ragged rows, an unknown character, a point outside the image and no rows at all are refused.
  EXPECT_THROW(TCursorImage::FromRows({"X.", "X"}, TPoint{0, 0}), EInvalidGraphic);
  EXPECT_THROW(TCursorImage::FromRows({"X?"}, TPoint{0, 0}), EInvalidGraphic);
  EXPECT_THROW(TCursorImage::FromRows({"XX"}, TPoint{2, 0}), EInvalidGraphic);
  EXPECT_THROW(TCursorImage::FromRows({}, TPoint{0, 0}), EInvalidGraphic);
  TCursorImage bad = img;
  bad.Pixels.pop_back();
  // A pixel list shorter than Width x Height is refused, and the image registered earlier is kept.
  EXPECT_THROW(Screen().SetCursors(1001, bad), EInvalidGraphic);
  EXPECT_EQ(Screen().GetCursors(1001)->Pixels, pixels);
}

}  // namespace
