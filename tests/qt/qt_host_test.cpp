// The Qt backend, driven by Qt's own events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <QPaintEvent>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "common/temp_dir.h"
#include "geoatlas/atlas_maps.h"
#include "geoatlas/geoatlas.h"
#include "geomap/mouse_test_support.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/qt/window_qt.h"

namespace vrk::test {
namespace {

// The map fixture's 500 x 400 map control in a shown host of its size.
class QtHostTest : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    host = std::make_unique<TQtHost>(map);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    Settle();
  }
  void TearDown() override {
    host.reset();
    MouseFixture::TearDown();
  }
  // Lets Qt's loop alone run until it has nothing left, the application's messages
  // included.
  static void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  std::unique_ptr<TQtHost> host;
};

TEST_F(QtHostTest, TheControlTakesTheWidgetsSizeAndFollowsItsResizes) {
  EXPECT_EQ(host->size(), QSize(500, 400));
  EXPECT_EQ(host->sizeHint(), QSize(500, 400));
  for (const QSize s : {QSize(300, 200), QSize(640, 480), QSize(1, 1)}) {
    host->resize(s);
    Settle();
    EXPECT_EQ(map.GetWidth(), s.width());
    EXPECT_EQ(map.GetHeight(), s.height());
    EXPECT_EQ(map.GetSurface().GetWidth(), s.width());
    EXPECT_EQ(map.GetSurface().GetHeight(), s.height());
  }
}

// Magnification M, TopLeft (200, 200), a drag from (100, 100) to (140, 90): the view
// moves by (-40 / M, 10 / M) map pixels, rounded half to even, and so does the map
// pixel at the centre of the control.
TEST_F(QtHostTest, ALeftDragPansTheMapByTheDragInMapPixels) {
  struct Case {
    double Magnification;
    TPoint TopLeft;
  };
  int moves = 0;
  for (const Case& c : {Case{1.0, {160, 210}}, Case{2.0, {180, 205}}, Case{0.5, {120, 220}}}) {
    SCOPED_TRACE(c.Magnification);
    map.SetView(c.Magnification, TPoint{200, 200});
    const TPoint centre = map.ControlToMapImage(TPoint{250, 200});
    QTest::mousePress(host.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(host.get(), QPoint(100, 100));
    QTest::mouseMove(host.get(), QPoint(140, 90));
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(140, 90));
    // The first move without the button ends the gesture; Qt drops a move to where the
    // pointer last was, so each case ends elsewhere.
    QTest::mouseMove(host.get(), QPoint(150, 90 + ++moves));
    Settle();
    EXPECT_EQ(map.GetTopLeft(), c.TopLeft);
    const TPoint moved = map.ControlToMapImage(TPoint{250, 200});
    EXPECT_EQ(moved.X - centre.X, c.TopLeft.X - 200);
    EXPECT_EQ(moved.Y - centre.Y, c.TopLeft.Y - 200);
    EXPECT_FALSE(map.PanDragging());
  }
}

// One notch (120 eighths of a degree) away from the user is +1, towards the user -1;
// an inverted device's deltas count the other way; half notches add up.
TEST_F(QtHostTest, TheWheelZoomsInNotchesAboutThePointer) {
  struct Case {
    std::vector<int> Angles;
    bool Inverted;
    int Notches;
  };
  const QPoint at(120, 80);
  for (const Case& c : {Case{{120}, false, 1}, Case{{-120}, false, -1}, Case{{120}, true, -1},
                        Case{{60, 60}, false, 1}, Case{{240}, false, 2}}) {
    SCOPED_TRACE(c.Notches);
    map.SetView(1.0, TPoint{400, 300});
    const TPoint under = map.ControlToMapImage(TPoint{at.x(), at.y()});
    std::vector<int> seen;
    host->OnMouseWheel = [&](TControl& Window, int32_t Delta, TShiftState, int32_t X, int32_t Y) {
      EXPECT_EQ(&Window, &map);
      seen.push_back(Delta);
      map.ZoomAt(std::pow(2.0, Delta), TPoint{X, Y});
    };
    for (int a : c.Angles) {
      QWheelEvent e(at, host->mapToGlobal(at), QPoint(), QPoint(0, a), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    c.Inverted);
      QApplication::sendEvent(host.get(), &e);
    }
    EXPECT_EQ(seen, std::vector<int>{c.Notches});
    EXPECT_DOUBLE_EQ(map.GetMagnification(), std::pow(2.0, c.Notches));
    EXPECT_EQ(map.ControlToMapImage(TPoint{at.x(), at.y()}), under);
  }
}

TEST_F(QtHostTest, ADoubleClickReachesOnDblClickOnce) {
  int clicks = 0, doubles = 0;
  map.OnClick = [&](TObject*) { ++clicks; };
  map.OnDblClick = [&](TObject*) { ++doubles; };
  // Through the window, so that Qt makes the double click of a second press as it does
  // for the window system's events.
  QTest::mouseDClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(50, 60));
  Settle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
}

// Keys reach OnKeyDown as the platform's codes: letters lower case, the others
// vk... codes; the Tab key stays with the control.
TEST_F(QtHostTest, KeysReachOnKeyDownAsThePlatformsCodes) {
  struct Case {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int32_t Code;
    TShiftState Shift;
  };
  std::vector<std::pair<int32_t, TShiftState>> seen;
  host->OnKeyDown = [&](TControl&, int32_t Key, TShiftState Shift) { seen.emplace_back(Key, Shift); };
  const Case cases[] = {{Qt::Key_Q, Qt::NoModifier, 'q', 0},          {Qt::Key_F, Qt::ShiftModifier, 'f', ssShift},
                        {Qt::Key_Plus, Qt::NoModifier, '+', 0},       {Qt::Key_Left, Qt::NoModifier, vkLeft, 0},
                        {Qt::Key_PageDown, Qt::ControlModifier, vkPageDown, ssCtrl},
                        {Qt::Key_Tab, Qt::NoModifier, vkTab, 0},      {Qt::Key_Escape, Qt::AltModifier, vkEscape, ssAlt}};
  host->setFocus();
  for (const Case& c : cases) QTest::keyClick(host.get(), c.Key, c.Modifiers);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, cases[i].Code) << i;
    EXPECT_EQ(seen[i].second, cases[i].Shift) << i;
  }
}

// Every pixel of the widget as Qt draws it against the control's own composition.
void ExpectSamePicture(QWidget& Widget, const TControl& Control) {
  const QImage shown = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  TBitmap own;
  Control.ComposeTo(own);
  ASSERT_EQ(shown.width(), own.GetWidth());
  ASSERT_EQ(shown.height(), own.GetHeight());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const TColor c = own.GetCanvas()->GetPixel(x, y);
      if (shown.pixel(x, y) != qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(QtHostTest, TheWidgetShowsTheMapsPicturePixelForPixel) {
  // A map of varied pixels, so that a channel or row mix-up shows.
  TBitmap pic;
  pic.SetSize(700, 600);
  for (int32_t y = 0; y < pic.GetHeight(); ++y) {
    uint8_t* row = pic.GetScanLine(y);
    for (int32_t x = 0; x < pic.GetWidth() * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
  map.SetMapBitMap(pic);
  for (const QSize s : {QSize(500, 400), QSize(333, 211)}) {
    host->resize(s);
    map.SetView(1.0, TPoint{50, 70});
    map.Invalidate();
    Settle();
    ExpectSamePicture(*host, map);
  }
}

// A form with children: a painted child over part of the form, a control without a
// picture of its own, through which the form shows, and a hidden child that shows
// nothing.
TEST(QtHost, AFormShowsItsChildrenAndRepaintsOnlyWhatChanged) {
  TCustomControl form(nullptr), painted(nullptr), hidden(nullptr);
  TControl plain(nullptr);
  form.SetBounds(0, 0, 200, 150);
  form.SetColor(clYellow);
  painted.SetBounds(20, 30, 50, 40);
  painted.SetColor(clRed);
  painted.SetParent(&form);
  plain.SetBounds(150, 100, 80, 80);  // reaches past the form's edges
  plain.SetColor(clBlue);
  plain.SetParent(&form);
  hidden.SetBounds(0, 0, 200, 150);
  hidden.SetColor(clBlack);
  hidden.SetVisible(false);
  hidden.SetParent(&form);
  TQtHost host(form);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  ExpectSamePicture(host, form);
  const QImage shown = host.grab().toImage();
  EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 255, 0));
  EXPECT_EQ(shown.pixel(25, 35), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(199, 149), qRgb(255, 255, 0));

  // Moving the child repaints where it was and where it is, nothing else.
  struct TPaintSpy : QObject {
    QRegion Painted;
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(Event)->region();
      return false;
    }
  } spy;
  host.installEventFilter(&spy);
  painted.SetBounds(100, 60, 50, 40);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  host.removeEventFilter(&spy);
  EXPECT_EQ(spy.Painted, QRegion(20, 30, 50, 40) + QRegion(100, 60, 50, 40));
  ExpectSamePicture(host, form);
}

TEST_F(QtHostTest, TheControlsCursorShowsAsAQtCursor) {
  struct Case {
    TCursor Cursor;
    Qt::CursorShape Shape;
  };
  int x = 10;
  for (const Case& c : {Case{crCross, Qt::CrossCursor}, Case{crHandPoint, Qt::PointingHandCursor},
                        Case{crNone, Qt::BlankCursor}, Case{crDefault, Qt::ArrowCursor}}) {
    map.SetCursor(c.Cursor);
    QTest::mouseMove(host.get(), QPoint(x++, 20));
    EXPECT_EQ(host->cursor().shape(), c.Shape) << c.Cursor;
  }
  // A registered image: 'X' black (bitmap and mask set), 'O' white (mask only), '.'
  // transparent (neither).
  constexpr TCursor crOwn = 7;
  Screen().SetCursors(crOwn, TCursorImage::FromRows({"X.O", "OX.", "..X"}, TPoint{1, 2}));
  map.SetCursor(crOwn);
  QTest::mouseMove(host.get(), QPoint(30, 30));
  const QCursor shown = host->cursor();
  ASSERT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(1, 2));
  const QImage bits = shown.bitmap().toImage(), mask = shown.mask().toImage();
  const char* rows[] = {"X.O", "OX.", "..X"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const char p = rows[y][x];
      EXPECT_EQ(bits.pixelIndex(x, y) == 1, p == 'X') << x << "," << y;
      EXPECT_EQ(mask.pixelIndex(x, y) == 1, p == 'X' || p == 'O') << x << "," << y;
    }
  map.SetCursor(crDefault);
}

// Messages posted to the application run from Qt's loop alone, also those their
// handlers post.
TEST_F(QtHostTest, QtsLoopDispatchesTheApplicationsMessages) {
  std::vector<int> ran;
  Application().PostMessage([&] {
    ran.push_back(1);
    Application().PostMessage([&] { ran.push_back(3); });
  });
  Application().PostMessage([&] { ran.push_back(2); });
  for (int i = 0; i < 5 && ran.size() < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// MouseBox waits in ProcessMessages, which lets Qt deliver a timer's events: a drag
// from (40, 50) to (10, 90) returns the rectangle ordered; closing the window ends
// the wait with false.
TEST_F(QtHostTest, MouseBoxWaitsThroughQtsEvents) {
  QTimer::singleShot(0, host.get(), [this] {
    QTest::mousePress(host.get(), Qt::LeftButton, {}, QPoint(40, 50));
    QTest::mouseMove(host.get(), QPoint(25, 70));
    QTest::mouseMove(host.get(), QPoint(10, 90));
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(10, 90));
  });
  int32_t l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(map.MouseBox(l, t, r, b));
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{10, 50, 40, 90}));

  QTimer::singleShot(0, host.get(), [this] { host->close(); });
  l = t = r = b = -1;
  EXPECT_FALSE(map.MouseBox(l, t, r, b));
  EXPECT_TRUE(Application().GetTerminated());
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{-1, -1, -1, -1}));
}

// The process clipboard's picture reaches Qt's clipboard, colour for colour.
TEST_F(QtHostTest, TheClipboardsPictureReachesQtsClipboard) {
  const TColor colours[2][3] = {{clRed, clLime, clBlue}, {RGBColor(1, 2, 3), clWhite, RGBColor(250, 128, 7)}};
  TBitmap pic;
  pic.SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) pic.GetCanvas()->SetPixel(x, y, colours[y][x]);
  Clipboard().Assign(&pic);
  const QImage got = QGuiApplication::clipboard()->image();
  Clipboard().Clear();
  ASSERT_EQ(got.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const TColor c = colours[y][x];
      EXPECT_EQ(got.pixel(x, y), qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) << x << "," << y;
    }
}

// An atlas of a coarse map and a finer one inside a host: its buttons switch the mode
// and its own zoom cursor shows, its list opens over the map and picks a map, and
// the widget shows the whole tree as the atlas composes it.
TEST(QtHost, TheAtlasWorksInsideAHost) {
  TempDir tmp;
  TGeoAtlas atlas(nullptr);
  ASSERT_TRUE(atlas.RegisterMap(WriteMap(tmp.Path(), {"Coarse", "Coarse map", 1000, 40, 0, 46, 8})));
  ASSERT_TRUE(atlas.RegisterMap(WriteMap(tmp.Path(), {"Fine", "Fine map", 250, 40.5, 5, 41.5, 7})));
  auto host = std::make_unique<TQtHost>(atlas);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  const auto settle = [] {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  };
  settle();
  EXPECT_EQ(host->size(), QSize(480, 320));

  // The zoom button, 26 pixels square at (32, 3).
  QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(45, 16));
  EXPECT_TRUE(atlas.GetZoomButton()->GetDown());
  EXPECT_FALSE(atlas.GetPointerButton()->GetDown());
  QTest::mouseMove(host.get(), QPoint(200, 150));
  ASSERT_EQ(Screen().GetCursorShown(), crGeoZoom);
  EXPECT_EQ(host->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(host->cursor().hotSpot(),
            QPoint(Screen().GetCursors(crGeoZoom)->HotSpot.X, Screen().GetCursors(crGeoZoom)->HotSpot.Y));

  // The list at (68, 5) opens below itself; its second item is the fine map.
  QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(88, 15));
  settle();
  TCustomControl* list = atlas.GetMapList()->GetListControl();
  ASSERT_NE(list->GetParent(), nullptr);
  ExpectSamePicture(*host, atlas);
  const TPoint item = list->ClientToTopLevel(TPoint{10, 0});
  const int32_t ih = atlas.GetMapList()->GetItemHeight();
  QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(item.X, item.Y + ih + ih / 2 + 1));
  settle();
  EXPECT_EQ(atlas.GetCurrentMap(), 2);
  EXPECT_EQ(atlas.GetGeoMap()->GetCalibData().Resolution, 250);
  ExpectSamePicture(*host, atlas);
  host.reset();
  Screen().UpdateCursor(nullptr);
}

}  // namespace
}  // namespace vrk::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
