// Mouse gestures of the map control driven through the platform's mouse delivery:
// pan, drag zoom, zoom box, selection rectangle, rubber line, the order of the
// gestures' events against the platform's, and the modes without a gesture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mouse_test_support.h"

namespace vrk {
namespace {

using test::MouseFixture;

class MousePan : public MouseFixture {};

// Magnification 2, TopLeft (200, 200), gesture begun at (100, 100), move to (140, 90):
// TopLeft moves by (rnd(-40 / 2), rnd(10 / 2)) = (-20, +5) along the mode's axes.
TEST_F(MousePan, MovesTopLeftByTheDragAlongTheModesAxes) {
  struct Case {
    TMouseActMode Mode;
    TPoint Expected;
  };
  // Each mode leaves the coordinate off its axis at 200, so maPanHoriz ends at (180, 200),
  // maPanVert at (200, 205), and maPan moves both.
  for (const Case& c : {Case{maPan, {180, 205}}, Case{maPanHoriz, {180, 200}}, Case{maPanVert, {200, 205}}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    // The view is reset on every pass so that each mode starts from the same TopLeft; the previous
    // pass has already ended its gesture with a button-less move.
    map.SetView(2.0, TPoint{200, 200});
    map.SetMouseAction(c.Mode);
    int events = 0;
    // Counts OnZoomPan and checks that the sender is the control itself; the press and the
    // starting move must raise none.
    map.OnZoomPan = [&](TObject* Sender) {
      EXPECT_EQ(Sender, &map);
      ++events;
    };
    SendMouseDown(map, mbLeft, 0, 100, 100);
    SendMouseMove(map, 0, 100, 100);  // the gesture begins here, not at the press
    EXPECT_TRUE(map.PanDragging());
    EXPECT_EQ(events, 0);
    // The paint count is taken after the gesture has begun, so the single pan move must cause
    // exactly one paint.
    const int paints = map.PaintCount;
    SendMouseMove(map, 0, 140, 90);
    EXPECT_EQ(map.GetTopLeft(), c.Expected);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(map.PaintCount, paints + 1);
    // The release is checked only through the move that follows, so this test does not claim that
    // the release alone ends the drag.
    SendMouseUp(map, mbLeft, 0, 140, 90);
    SendMouseMove(map, 0, 150, 90);  // the first move without the button ends it
    EXPECT_FALSE(map.PanDragging());
    EXPECT_EQ(map.GetTopLeft(), c.Expected);
  }
}

// TopLeft.X is 200 + rnd((100 - X) / 2), always measured from the gesture start at X 100 and not
// from the previous move: 95 gives 2.5, which rounds to 2 and so to 202, the same as 97.
TEST_F(MousePan, RoundsHalvesToEvenFromTheGestureStart) {
  map.SetView(2.0, TPoint{200, 200});
  map.SetMouseAction(maPanHoriz);
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseMove(map, 0, 100, 100);
  // (100 - X) / 2 for X = 99, 97, 95, 101, 103: 0.5, 1.5, 2.5, -0.5, -1.5.
  const std::vector<std::pair<int32_t, int32_t>> steps{{99, 200}, {97, 202}, {95, 202}, {101, 200}, {103, 198}};
  for (const auto& [x, left] : steps) {
    SendMouseMove(map, 0, x, 100);
    EXPECT_EQ(map.GetTopLeft().X, left) << x;
  }
}

// Uses the fixture's default mode; the drag begins at (100, 100) with magnification 2.
TEST_F(MousePan, OutsideTheControlNothingMovesButTheGestureGoesOn) {
  map.SetView(2.0, TPoint{200, 200});
  int events = 0;
  map.OnZoomPan = [&](TObject*) { ++events; };
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseMove(map, 0, 100, 100);
  // -2147483647 - 1 is the lowest int32_t, written this way because the literal 2147483648 would
  // not fit an int; these extremes must be ignored without any arithmetic overflow.
  for (const TPoint p : {TPoint{501, 90}, TPoint{140, -1}, TPoint{-2147483647 - 1, 2147483647}}) {
    SendMouseMove(map, 0, p.X, p.Y);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{200, 200}));
  }
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(map.PanDragging());
  SendMouseMove(map, 0, 500, 400);  // edges count as inside
  // (100 - 500) / 2 = -200 and (100 - 400) / 2 = -150, so TopLeft (200, 200) becomes (0, 50).
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 50}));
  EXPECT_EQ(events, 1);
}

// At magnification 1 from (0, 0), a drag of (+100, +150) would move TopLeft to (-100, -150); with
// confinement it stays at (0, 0).
TEST_F(MousePan, ConfinesToTheMapOnlyWhenAsked) {
  for (const bool confine : {true, false}) {
    map.SetConfinePan(confine);
    map.SetView(1.0, TPoint{0, 0});
    SendMouseDown(map, mbLeft, 0, 100, 100);
    SendMouseMove(map, 0, 100, 100);
    SendMouseMove(map, 0, 200, 250);
    EXPECT_EQ(map.GetTopLeft(), (confine ? TPoint{0, 0} : TPoint{-100, -150}));
    // Release, then a move with no button, so the pan ends before the next pass presses again.
    SendMouseUp(map, mbLeft, 0, 200, 250);
    SendMouseMove(map, 0, 200, 250);
  }
}

// Every release of any button in a pan or drag-zoom mode pushes the view, even
// unchanged; other modes never do.
TEST_F(MousePan, EveryReleaseInViewDragModesPushesTheView) {
  struct Case {
    TMouseActMode Mode;
    bool Pushes;
  };
  for (const Case& c :
       {Case{maPan, true}, Case{maPanHoriz, true}, Case{maPanVert, true}, Case{maZoomDrag, true},
        Case{maZoomBox, false}, Case{maSelectRect, false}, Case{maNone, false}, Case{maDrawTrace, false}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    map.SetMouseAction(c.Mode);
    map.SetView(1.5, TPoint{30, 40});
    const int32_t ptr = map.ZoomStackPtr();
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) SendMouseUp(map, b, 0, 10, 10);
    // The stack pointer runs 1..16 in a ring and each of the three releases pushes once: from 15,
    // (15 + 2) % 16 + 1 = 2.
    EXPECT_EQ(map.ZoomStackPtr(), c.Pushes ? (ptr + 2) % 16 + 1 : ptr);
    if (c.Pushes) {
      // Every push stores the same unchanged view, so entry 0 holds it whichever push it came
      // from.
      EXPECT_EQ(map.GetZoomStackEntry(0), (TZoomStackEntry{{30, 40}, 1.5}));
    }
  }
}

class MouseZoomDrag : public MouseFixture {
 protected:
  // As with pan, the gesture starts at the first move, so Begin presses and moves at the same
  // point, at magnification 1 and TopLeft (0, 0).
  void Begin(int32_t X, int32_t Y) {
    map.SetMouseAction(maZoomDrag);
    map.SetView(1.0, TPoint{0, 0});
    SendMouseDown(map, mbLeft, 0, X, Y);
    SendMouseMove(map, 0, X, Y);
  }
};

// Gesture begun at (250, 200); two moves to (250, 100): factor 1 + 100 / 400 each time.
TEST_F(MouseZoomDrag, CompoundsTheFactorFromTheGestureStart) {
  Begin(250, 200);
  int events = 0;
  map.OnZoomPan = [&](TObject*) { ++events; };
  // The factor is 1 + (200 - 100) / 400 = 1.25, and the map point under the gesture start stays
  // put: 250 - 250 / 1.25 = 50 and 200 - 200 / 1.25 = 40.
  SendMouseMove(map, 0, 250, 100);
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 1.25);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{50, 40}));
  // The same point again multiplies by 1.25 once more, 1.5625, and TopLeft becomes 50 + 200 - 160
  // = 90 and 40 + 160 - 128 = 72.
  SendMouseMove(map, 0, 250, 100);
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 1.5625);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{90, 72}));
  EXPECT_EQ(events, 2);
}

// A longer drag, expected values from mouse_zoomdrag_expected.py (numpy.rint rounds
// halves to even); the map is not confined during a drag zoom.
TEST_F(MouseZoomDrag, FollowsAScriptedDrag) {
  struct Step {
    int32_t X, Y;
    double Mag;
    TPoint TopLeft;
  };
  const std::vector<Step> steps{
      {260, 180, 1.051, {12, 10}},
      {270, 150, 1.184477, {39, 31}},
      {240, 120, 1.420187923, {74, 59}},
      {230, 210, 1.381842849079, {69, 55}},
      {250, 300, 1.03638213680925, {9, 7}},
      {300, 390, 0.5492825325089025, {-205, -164}},
      {100, 50, 0.7470242442121073, {-85, -68}},
      {0, 0, 1.1018607602128583, {23, 18}},
      {500, 400, 0.5784768991117505, {-182, -146}},
      {500, 399, 0.3051465642814483, {-569, -455}},
      {499, 0, 0.4653179958727805, {-287, -230}},
      {250, 200, 0.4653179958727805, {-287, -230}},
  };
  // The last step returns to the start point, where the factor is 1, so nothing changes.
  Begin(250, 200);
  for (const Step& s : steps) {
    SendMouseMove(map, 0, s.X, s.Y);
    EXPECT_NEAR(map.GetMagnification(), s.Mag, 1e-12 * s.Mag) << s.X << "," << s.Y;
    EXPECT_EQ(map.GetTopLeft(), s.TopLeft) << s.X << "," << s.Y;
  }
}

// Starting at the top edge, a move to the bottom gives a factor of exactly 0, and any lower move a
// negative factor.
TEST_F(MouseZoomDrag, IgnoresAMoveWithoutAPositiveFactor) {
  Begin(250, 0);
  int events = 0;
  map.OnZoomPan = [&](TObject*) { ++events; };
  const int paints = map.PaintCount;
  SendMouseMove(map, 0, 250, 400);  // 1 + (0 - 400) / 400 = 0
  SendMouseMove(map, 0, 240, 400);  // slightly below 0
  EXPECT_EQ(map.GetMagnification(), 1.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(map.PaintCount, paints);
  // 1 + (0 - 390) / 400 = 0.025, multiplied onto magnification 1.
  SendMouseMove(map, 0, 250, 390);  // 0.025: still a zoom
  EXPECT_NEAR(map.GetMagnification(), 0.025, 1e-15);
  EXPECT_EQ(events, 1);
}

// With zero width or height the factor divides by zero; such moves must leave the view alone
// rather than produce NaN or infinity.
TEST_F(MouseZoomDrag, IgnoresMovesInAControlWithoutArea) {
  for (const TPoint size : {TPoint{0, 400}, TPoint{500, 0}}) {
    map.SetBounds(0, 0, size.X, size.Y);
    Begin(0, 0);
    SendMouseMove(map, 0, 0, 0);  // 0 / 0 in the factor
    EXPECT_EQ(map.GetMagnification(), 1.0);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
    // Releasing and then moving with no button ends the gesture before the next size is tried.
    test::ReleaseAllButtons(map);
    SendMouseMove(map, 0, 0, 0);
  }
}

TEST_F(MouseZoomDrag, StaysWithinTheMagnificationLimits) {
  Begin(250, 400);
  // Repeated growth must stop exactly at MaxMagnification, and repeated shrinking at
  // MinMagnification, instead of overshooting them.
  for (int i = 0; i < 40; ++i) SendMouseMove(map, 0, 500, 0);  // factor 2.025 each
  EXPECT_EQ(map.GetMagnification(), TGeoMap::MaxMagnification);
  SendMouseUp(map, mbLeft, 0, 500, 0);
  SendMouseMove(map, 0, 0, 0);
  Begin(250, 0);
  map.SetView(1.0, TPoint{0, 0});
  for (int i = 0; i < 40; ++i) SendMouseMove(map, 0, 250, 380);  // factor 0.05
  EXPECT_EQ(map.GetMagnification(), TGeoMap::MinMagnification);
  EXPECT_TRUE(std::isfinite(map.GetMagnification()));
}

class MouseZoomBox : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    map.SetMouseAction(maZoomBox);
    map.SetView(1.0, TPoint{0, 0});
    map.OnZoomPan = [this](TObject*) { ++events; };
  }
  // When the box ends with another button, the left button is also released so that the next Drag
  // starts with no button held.
  void Drag(TPoint From, TPoint To, TMouseButton Release = mbLeft) {
    SendMouseDown(map, mbLeft, 0, From.X, From.Y);
    SendMouseMove(map, 0, To.X, To.Y);
    SendMouseUp(map, Release, 0, To.X, To.Y);
    if (Release != mbLeft) SendMouseUp(map, mbLeft, 0, To.X, To.Y);
  }
  int events = 0;
};

// Map pixels 100..300 x 100..200 in a 500 x 400 control: 500 / 200 = 2.5, and
// TopLeft (100 + rnd((200 - 200) / 2), 100 + rnd((100 - 160) / 2)) = (100, 70).
TEST_F(MouseZoomBox, ZoomsToTheBoxInEitherDirection) {
  // The same box is dragged from three different corners; each order must give the same zoom.
  for (const auto& [from, to] :
       {std::pair{TPoint{100, 100}, TPoint{300, 200}}, std::pair{TPoint{300, 200}, TPoint{100, 100}},
        std::pair{TPoint{300, 100}, TPoint{100, 200}}}) {
    map.SetView(1.0, TPoint{0, 0});
    events = 0;
    Drag(from, to);
    EXPECT_DOUBLE_EQ(map.GetMagnification(), 2.5);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{100, 70}));
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(map.ZoomBoxActive());
  }
}

TEST_F(MouseZoomBox, ATallBoxFitsTheHeight) {
  // At magnification 2 the control shows 250 map pixels across, so the 50-pixel-wide box is
  // centred: TopLeft.X = 100 - 100 = 0.
  Drag({100, 0}, {150, 200});  // DY 200 >= DX 50: 400 / 200
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 2.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{100 + (50 - 250) / 2, 0}));
}

TEST_F(MouseZoomBox, OrdersTheCornersWithTheReleasePointAsItCame) {
  SendMouseDown(map, mbLeft, 0, 300, 200);
  SendMouseMove(map, 0, 600, 100);
  // The box corner tracked by moves is clamped to the control width of 500, but the release corner
  // at 656 uses 600 as it came.
  EXPECT_EQ(map.BoxCurrent(), (TPoint{500, 100}));
  SendMouseUp(map, mbLeft, 0, 600, 100);
  // A = (300, 100), B = (600, 200): 500 / 300, TopLeft (300 + 0, 100 + rnd(-70)).
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 500.0 / 300.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{300, 30}));
}

TEST_F(MouseZoomBox, DegenerateCancelledOrOutsideBoxesZoomNothing) {
  const int paints = map.PaintCount;
  Drag({10, 10}, {10, 200});  // no width
  EXPECT_FALSE(map.ZoomBoxActive());
  Drag({10, 10}, {300, 200}, mbRight);  // cancelled
  EXPECT_FALSE(map.ZoomBoxActive());
  // Press and release outside the box, so neither starts a zoom; the release at 668 finds no box
  // to end.
  SendMouseDown(map, mbLeft, 0, 501, 10);  // a press outside starts no box
  EXPECT_FALSE(map.ZoomBoxActive());
  SendMouseUp(map, mbLeft, 0, 10, 300);
  EXPECT_EQ(map.GetMagnification(), 1.0);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(map.PaintCount, paints);
}

TEST_F(MouseZoomBox, MiddleReleaseKeepsTheBoxAndMovesFollowWithoutButtons) {
  // A middle-button release keeps the box open; only the later left release at the anchor closes
  // it, and because anchor and current corner coincide it does not zoom.
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseUp(map, mbMiddle, 0, 120, 120);
  EXPECT_TRUE(map.ZoomBoxActive());
  SendMouseUp(map, mbLeft, 0, 100, 100);  // anchor == current: ends without zoom
  EXPECT_FALSE(map.ZoomBoxActive());
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseUp(map, mbMiddle, 0, 100, 100);
  // While the box is open, moves update its corner whatever buttons they carry, clamped to 0..500
  // by 0..400.
  SendMouseMove(map, ssMiddle, 700, -20);  // any buttons; limited to the control
  EXPECT_EQ(map.BoxCurrent(), (TPoint{500, 0}));
}

TEST_F(MouseZoomBox, ClampsTheResultToTheLimits) {
  map.SetView(TGeoMap::MaxMagnification / 2, TPoint{0, 0});
  SendMouseDown(map, mbLeft, 0, 0, 0);
  SendMouseMove(map, 0, 500, 400);
  SendMouseUp(map, mbLeft, 0, 500, 400);  // 500 / 5000 rounds to 0 map pixels: A == B

  // A box that rounds to zero map pixels zooms nothing, so the magnification stays unchanged.
  EXPECT_EQ(map.GetMagnification(), TGeoMap::MaxMagnification / 2);
  map.SetView(0.001, TPoint{0, 0});
  Drag({0, 0}, {500, 1});  // 500000 x 1000 map pixels: 500 / 500000 = 0.001
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 0.001);
  map.SetView(0.0002, TPoint{0, 0});
  Drag({0, 0}, {500, 1});  // 2500000 map pixels wide: 0.0002
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 0.0002);
  // 0.0002 is accepted but 0.00005 is clamped, so these cases need MinMagnification to be above
  // 0.00005 and no greater than 0.0002.
  map.SetView(0.00005, TPoint{0, 0});
  Drag({0, 0}, {500, 1});  // 0.00005 is below the limit
  EXPECT_EQ(map.GetMagnification(), TGeoMap::MinMagnification);
}

class MouseSelectRect : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    map.SetMouseAction(maSelectRect);
    map.SetView(1.0, TPoint{0, 0});
    // Each report is stored as the kind followed by the four corner values, all as doubles, so it
    // can be compared as one vector.
    map.OnSelectRect = [this](TObject*, int32_t Kind, double A, double B, double C, double D) {
      reports.push_back({1.0 * Kind, A, B, C, D});
    };
  }
  std::vector<std::vector<double>> reports;
};

TEST_F(MouseSelectRect, ReportsMapPixelsOnAnUncalibratedMap) {
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseMove(map, 0, 300, 200);
  SendMouseUp(map, mbLeft, 0, 300, 200);
  ASSERT_EQ(reports.size(), 1u);
  // Kind 0 on an uncalibrated map; at magnification 1 and TopLeft (0, 0), map pixels equal the
  // window pixels.
  EXPECT_EQ(reports[0], (std::vector<double>{0, 100, 100, 300, 200}));
  EXPECT_FALSE(map.SelectRectActive());
}

// Calibrated under cmEquiRect with lat = 50 - y / 100 and long = 10 + x / 100.
TEST_F(MouseSelectRect, ReportsLongitudeAndLatitudeOnACalibratedMap) {
  // The three calibration points give lat = 50 - y / 100 and long = 10 + x / 100, so the corners
  // (100, 100) and (300, 200) report kind 1 with long 11, lat 49, long 13, lat 48.
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(50.0, 10.0, 0, 0);
  map.AddCalibPoint(40.0, 10.0, 0, 1000);
  map.AddCalibPoint(50.0, 30.0, 2000, 0);
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseMove(map, 0, 300, 200);
  SendMouseUp(map, mbLeft, 0, 300, 200);
  ASSERT_EQ(reports.size(), 1u);
  const std::vector<double> expected{1, 11, 49, 13, 48};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(reports[0][i], expected[i], 1e-9) << i;
}

TEST_F(MouseSelectRect, TheSecondCornerIsTheReleasePointAsItCame) {
  SendMouseDown(map, mbLeft, 0, 100, 100);
  int32_t seenX = 0, seenY = 0;
  map.OnMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) {
    seenX = X;
    seenY = Y;
  };
  SendMouseMove(map, 0, 900, -50);
  // OnMouseMove sees the move clamped to (500, 0), yet the report at 753 carries (900, -50).
  EXPECT_EQ(seenX, 500);
  EXPECT_EQ(seenY, 0);
  SendMouseUp(map, mbLeft, 0, 900, -50);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<double>{0, 100, 100, 900, -50}));
}

// A left release without a rectangle dragged (its press came in another mode) draws
// and reports nothing.
TEST_F(MouseSelectRect, AReleaseWithoutARectangleReportsNothing) {
  // The press happens under maNone, so no rectangle is started; only the release occurs in
  // maSelectRect.
  map.SetMouseAction(maNone);
  SendMouseDown(map, mbLeft, 0, 100, 100);
  map.SetMouseAction(maSelectRect);
  const auto before = test::Snapshot(map);
  SendMouseUp(map, mbLeft, 0, 300, 200);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(test::Snapshot(map), before);
  // Right and middle releases never end a rectangle.
  SendMouseDown(map, mbLeft, 0, 100, 100);
  SendMouseUp(map, mbRight, 0, 300, 200);
  SendMouseUp(map, mbMiddle, 0, 300, 200);
  EXPECT_TRUE(map.SelectRectActive());
  EXPECT_TRUE(reports.empty());
}

class MouseRubberLine : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    map.SetMouseAction(maRubberLine);
    map.SetView(2.0, TPoint{100, 50});
    // Each rubber-band event is logged with its point, so both the order and the map positions can
    // be checked.
    map.OnBeginRubberBand = [this](TObject*, const TPoint& P) { log.push_back("begin " + Str(P)); };
    map.OnContinueRubberBand = [this](TObject*, const TPoint& P) { log.push_back("continue " + Str(P)); };
    map.OnEndRubberBand = [this](TObject*, const TPoint& P) { log.push_back("end " + Str(P)); };
  }
  static std::string Str(const TPoint& P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }
  void Click(int32_t X, int32_t Y, TShiftState Shift = 0) {
    SendMouseDown(map, mbLeft, Shift, X, Y);
    SendMouseUp(map, mbLeft, Shift, X, Y);
  }
  std::vector<std::string> log;
};

// Events carry the map-image position of the press (magnification 2, TopLeft (100, 50)).
TEST_F(MouseRubberLine, ClicksToggleAndCtrlClicksContinueAPolyline) {
  // (10, 11) at magnification 2 from (100, 50) gives 105 and 50 + rnd(5.5) = 56, with the half
  // rounded to even.
  Click(10, 11);
  EXPECT_TRUE(map.RubberLineActive());
  SendMouseMove(map, 0, 60, 40);
  EXPECT_EQ(map.RubberLineEnd(), (TPoint{60, 40}));
  Click(60, 40, ssCtrl);
  // The Ctrl-click continues the line: its point is logged as "continue" and becomes the start of
  // the next segment.
  EXPECT_EQ(map.RubberLineStart(), (TPoint{60, 40}));
  SendMouseMove(map, 0, 90, 20);
  Click(90, 20);
  EXPECT_FALSE(map.RubberLineActive());
  EXPECT_EQ(log, (std::vector<std::string>{"begin 105,56", "continue 130,70", "end 145,60"}));
  Click(5, 5, ssCtrl);  // Ctrl without an active line starts one
  EXPECT_TRUE(map.RubberLineActive());
  SendMouseDown(map, mbRight, 0, 5, 5);  // other buttons do nothing
  EXPECT_TRUE(map.RubberLineActive());
  // The only new entry is the "begin" from the Ctrl-click; the right press added nothing.
  EXPECT_EQ(log.size(), 4u);
}

// The gestures' own events against the platform's: MouseDown's steps come before
// OnMouseDown, MouseMove's before OnMouseMove, MouseUp's after OnMouseUp (and a left
// release inside the control clicks first).
TEST_F(MouseFixture, GestureEventsComeInTheHandlersOrder) {
  std::vector<std::string> log;
  map.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("down"); };
  map.OnMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) {
    log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  };
  map.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("up"); };
  map.OnClick = [&](TObject*) { log.push_back("click"); };
  map.OnZoomPan = [&](TObject*) { log.push_back("zoompan"); };
  map.OnBeginRubberBand = [&](TObject*, const TPoint&) { log.push_back("begin"); };
  map.OnSelectRect = [&](TObject*, int32_t, double, double, double, double) { log.push_back("select"); };

  map.SetMouseAction(maSelectRect);
  // In maSelectRect the press raises OnBeginRubberBand before OnMouseDown, which is why the log
  // opens with "begin".
  SendMouseDown(map, mbLeft, 0, 10, 10);
  // The move handler receives the position clamped to the control, 500, while the release below
  // reports (50, 20).
  SendMouseMove(map, 0, 600, 20);
  SendMouseUp(map, mbLeft, 0, 50, 20);
  // Presses far apart, so that none is a double click.
  map.SetMouseAction(maZoomBox);
  SendMouseDown(map, mbLeft, 0, 30, 30);
  SendMouseMove(map, 0, 80, 60);
  SendMouseUp(map, mbLeft, 0, 80, 60);
  map.SetMouseAction(maPan);
  SendMouseDown(map, mbLeft, 0, 200, 200);
  SendMouseMove(map, 0, 200, 200);
  // The second move raises the pan's OnZoomPan before OnMouseMove; the first move only starts the
  // gesture and raises none.
  SendMouseMove(map, 0, 210, 200);
  // The pan release raises no OnZoomPan, so the log ends with "click", "up".
  SendMouseUp(map, mbLeft, 0, 210, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "down", "move 500,20", "click", "up", "select", "down",
                                           "move 80,60", "click", "up", "zoompan", "down", "move 200,200", "zoompan",
                                           "move 210,200", "click", "up"}));
}

// Ordinals without a meaning, and values past 17, act as maNone.
TEST_F(MouseFixture, ModesWithoutAGestureDoNothing) {
  // Each button is pressed with Ctrl, moved and released in every such mode; the checks below
  // require that the view, the zoom stack, the trace count and the window all stay untouched.
  for (int mode : {0, 4, 6, 8, 10, 11, 12, 13, 14, 15, 18, 19, 200, 255}) {
    SCOPED_TRACE(mode);
    map.SetMouseAction(static_cast<TMouseActMode>(mode));
    EXPECT_EQ(map.GetAllowPan(), false);
    int events = 0;
    map.OnZoomPan = [&](TObject*) { ++events; };
    map.OnSelectRect = [&](TObject*, int32_t, double, double, double, double) { ++events; };
    map.OnBeginRubberBand = [&](TObject*, const TPoint&) { ++events; };
    const auto before = test::Snapshot(map);
    const int32_t ptr = map.ZoomStackPtr();
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
      SendMouseDown(map, b, ssCtrl, 100, 100);
      SendMouseMove(map, 0, 100, 100);
      SendMouseMove(map, 0, 200, 300);
      SendMouseUp(map, b, 0, 200, 300);
    }
    EXPECT_EQ(events, 0);
    EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(map.GetMagnification(), 1.0);
    EXPECT_EQ(map.ZoomStackPtr(), ptr);
    EXPECT_EQ(map.GetMTraceCount(), 0);
    EXPECT_EQ(test::Snapshot(map), before);
    EXPECT_FALSE(map.PanDragging() || map.ZoomBoxActive() || map.SelectRectActive() || map.RubberLineActive());
  }
}

// MouseAction is a plain field: changing it ends no gesture.
TEST_F(MouseFixture, ChangingTheModeResetsNoGesture) {
  map.SetMouseAction(maZoomBox);
  // The zoom box is started under maZoomBox and stays open through the switch to maPan; the move
  // at (10, 10) then starts a pan as well.
  SendMouseDown(map, mbLeft, 0, 10, 10);
  map.SetMouseAction(maPan);
  EXPECT_TRUE(map.ZoomBoxActive());
  EXPECT_EQ(map.GetMouseAction(), maPan);
  SendMouseMove(map, 0, 10, 10);
  map.SetMouseAction(maZoomBox);
  EXPECT_TRUE(map.PanDragging());
  // Back in maZoomBox, the move updates the box to (110, 60) and the release zooms it: 100 wide
  // against 50 high gives 500 / 100 = 5.
  SendMouseMove(map, 0, 110, 60);
  SendMouseUp(map, mbLeft, 0, 110, 60);
  EXPECT_FALSE(map.ZoomBoxActive());
  EXPECT_DOUBLE_EQ(map.GetMagnification(), 5.0);  // a 100 x 50 box
}

TEST_F(MouseFixture, EveryPressRemembersItsMapPixel) {
  map.SetView(2.0, TPoint{100, 50});
  for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
    SendMouseDown(map, b, 0, 10, 11);
    // Every button records the map pixel of its press: 100 + 10 / 2 and 50 + rnd(5.5) = 56.
    EXPECT_EQ(map.LastMouseDownPos(), (TPoint{105, 56}));
    SendMouseUp(map, b, 0, 10, 11);
    SendMouseDown(map, b, 0, -2147483647 - 1, 2147483647);
    // rnd(-2^31 / 2) + 100, rnd((2^31 - 1) / 2) + 50 with the half to even.
    EXPECT_EQ(map.LastMouseDownPos(), (TPoint{-1073741724, 1073741874}));
    // Released at (0, 0) so that the next button starts from no held button.
    SendMouseUp(map, b, 0, 0, 0);
  }
}

}  // namespace
}  // namespace vrk
