// The viewer on Qt's offscreen platform: Qt's input events go to its window, the
// controls' state and the painted picture are checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <vrkgeo.h>

#include "apps/default_map.h"
#include "apps/viewer.h"
#include "common/qt_presented.h"
#include "common/temp_dir.h"

namespace vrk::test {
namespace {

using cli::TViewer;

// Map pictures are held with five bits a channel: navy's 0x80 reads back as 0x84.
constexpr TColor Navy15 = 0x840000;

// A 360 x 180 map of one pixel per degree, calibrated from its corners, in a window
// that shows it at magnification 1.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().ResetTerminated();
    TBitmap map;
    map.SetPixelFormat(pf24bit);
    map.SetSize(360, 180);
    map.GetCanvas()->GetBrush()->SetColor(clNavy);
    map.GetCanvas()->FillRect(TRect{0, 0, 360, 180});
    map.GetCanvas()->GetBrush()->SetColor(clWhite);
    map.GetCanvas()->FillRect(TRect{180, 90, 190, 100});  // from 0 N 0 E to 10 S 10 E
    map.SaveToFile(Dir.File("map.bmp"));
    Viewer = std::make_unique<TViewer>(360, 180 + TViewer::StatusHeight);
    Viewer->OpenMap(Dir.File("map.bmp"));
    cli::CalibrateFromCorners(Viewer->Map(), 90, -180, -90, 180);
    Viewer->MainWindow().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer->MainWindow()));
    Pump();
  }
  void TearDown() override {
    Viewer.reset();
    Application().ResetTerminated();
  }
  // Lets Qt's events and the application's messages run.
  static void Pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Input to the viewer's window (the host of Window) at Window's pixel (X, Y).
  void PushButton(const TControl&, bool Down, int X, int Y) {
    if (Down) QTest::mousePress(&Viewer->Host(), Qt::LeftButton, {}, QPoint(X, Y));
    else QTest::mouseRelease(&Viewer->Host(), Qt::LeftButton, {}, QPoint(X, Y));
  }
  void PushMotion(const TControl&, int X, int Y) { QTest::mouseMove(&Viewer->Host(), QPoint(X, Y)); }
  void PushKey(const TControl&, Qt::Key Key) { QTest::keyClick(&Viewer->Host(), Key); }
  void PushWheel(const TControl&, int Notches, int X, int Y) {
    const QPoint at(X, Y);
    QWheelEvent e(at, Viewer->Host().mapToGlobal(at), QPoint(), QPoint(0, Notches * QWheelEvent::DefaultDeltasPerStep),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Viewer->Host(), &e);
  }
  void ReadPresented(const TControl&, TBitmap& Target) { test::ReadPresented(Viewer->Host(), Target); }
  TempDir Dir;
  std::unique_ptr<TViewer> Viewer;
};

TEST_F(ViewerTest, ShowsTheMapAndItsPosition) {
  TGeoMap& m = Viewer->Map();
  EXPECT_EQ(m.GetWidth(), 360);
  EXPECT_EQ(m.GetHeight(), 180);
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.0);
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(180, 90), clWhite);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(179, 89), Navy15);

  // Map pixel (90, 45) is 45 N 90 W; cs2cs puts it at 263553.974 4987329.505 in zone 16.
  PushMotion(Viewer->Window(), 90, 45);
  Pump();
  EXPECT_EQ(Viewer->Status().GetText(), "x 90  y 45    45\xC2\xB0" "00'00\"N 90\xC2\xB0" "00'00\"W    UTM 16T 263554 4987330");
  PushMotion(Viewer->Window(), 10, 2);  // 88 N: beyond the UTM area
  Pump();
  EXPECT_NE(Viewer->Status().GetText().find("88\xC2\xB0" "00'00\"N 170\xC2\xB0" "00'00\"W    UPS n "), std::string::npos)
      << Viewer->Status().GetText();
}

// Beside the UTM position the status line shows the MGRS reference; GeoConvert -m
// gives these for 45 N 90 W and 88 N 170 W.
TEST_F(ViewerTest, ShowsTheGridReferenceBesideUTM) {
  PushMotion(Viewer->Window(), 90, 45);
  Pump();
  EXPECT_EQ(Viewer->Status().GetGridRef(), "MGRS 16TBQ6355387329");
  PushMotion(Viewer->Window(), 10, 2);
  Pump();
  EXPECT_EQ(Viewer->Status().GetGridRef(), "MGRS YZK6143818695");
  PushKey(Viewer->Window(), Qt::Key_P);
  Pump();
  EXPECT_EQ(Viewer->Status().GetGridRef(), "");
}

// The wheel zooms about the pointer: the map pixel under it stays under it.
TEST_F(ViewerTest, WheelZoomsAboutThePointer) {
  TGeoMap& m = Viewer->Map();
  const TPoint before = m.ControlToMapImage(TPoint{100, 60});
  PushWheel(Viewer->Window(), 2, 100, 60);
  Pump();
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.5625);
  const TPoint after = m.ControlToMapImage(TPoint{100, 60});
  EXPECT_LE(std::abs(after.X - before.X), 1);
  EXPECT_LE(std::abs(after.Y - before.Y), 1);
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  const TPoint white = m.MapImageToControl(TPoint{185, 95});
  EXPECT_EQ(shown.GetCanvas()->GetPixel(white.X, white.Y), clWhite);
  const TPoint navy = m.MapImageToControl(TPoint{175, 85});
  EXPECT_EQ(shown.GetCanvas()->GetPixel(navy.X, navy.Y), Navy15);

  // Back in the history returns to the fitted view, forward to the zoomed one.
  PushKey(Viewer->Window(), Qt::Key_B);
  Pump();
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.0);
  EXPECT_EQ(m.GetTopLeft(), (TPoint{0, 0}));
  PushKey(Viewer->Window(), Qt::Key_N);
  Pump();
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.5625);

  PushWheel(Viewer->Window(), -2, 100, 60);
  PushKey(Viewer->Window(), Qt::Key_F);
  Pump();
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.0);
}

// A drag pans: the gesture starts at the first move with the button held and moves the
// view by the pointer's travel in map pixels.
TEST_F(ViewerTest, DragPans) {
  TGeoMap& m = Viewer->Map();
  // Two notches about the centre: magnification 1.5625, top-left map pixel
  // (rnd(180 - 180 / 1.5625), rnd(90 - 90 / 1.5625)) = (65, 32).
  PushWheel(Viewer->Window(), 2, 180, 90);
  Pump();
  ASSERT_EQ(m.GetTopLeft(), (TPoint{65, 32}));
  PushButton(Viewer->Window(), true, 100, 60);
  PushMotion(Viewer->Window(), 100, 60);
  PushMotion(Viewer->Window(), 140, 90);
  PushButton(Viewer->Window(), false, 140, 90);
  Pump();
  // (65 + rnd(-40 / 1.5625), 32 + rnd(-30 / 1.5625)) = (65 - 26, 32 - 19).
  EXPECT_EQ(m.GetTopLeft(), (TPoint{39, 13}));
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.5625);
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  const TPoint white = m.MapImageToControl(TPoint{185, 95});
  EXPECT_EQ(white, (TPoint{228, 128}));
  EXPECT_EQ(shown.GetCanvas()->GetPixel(228, 128), clWhite);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(200, 128), Navy15);
  // The release pushed the panned view: back returns to the wheel's view.
  PushKey(Viewer->Window(), Qt::Key_B);
  Pump();
  EXPECT_EQ(m.GetTopLeft(), (TPoint{65, 32}));
}

// A box from control (170, 80) to (200, 100) at magnification 1 covers 30 x 20 map
// pixels: magnification 360 / 30 = 12, top-left (170, 80 + rnd((20 - 180 / 12) / 2)).
TEST_F(ViewerTest, ZoomBox) {
  TGeoMap& m = Viewer->Map();
  PushKey(Viewer->Window(), Qt::Key_Z);
  PushButton(Viewer->Window(), true, 170, 80);
  PushMotion(Viewer->Window(), 185, 90);
  PushMotion(Viewer->Window(), 200, 100);
  PushButton(Viewer->Window(), false, 200, 100);
  Pump();
  EXPECT_EQ(m.GetMouseAction(), maZoomBox);
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 12.0);
  EXPECT_EQ(m.GetTopLeft(), (TPoint{170, 82}));
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(150, 130), clWhite);  // map pixel (182, 93)
  EXPECT_EQ(shown.GetCanvas()->GetPixel(100, 130), Navy15);   // map pixel (178, 93)
}

// Dragging up by 9 pixels in a 180-pixel-high view magnifies by 1 + 9 / 180 about the
// view's centre, map pixel (180, 90).
TEST_F(ViewerTest, DragZoom) {
  TGeoMap& m = Viewer->Map();
  PushKey(Viewer->Window(), Qt::Key_D);
  PushButton(Viewer->Window(), true, 180, 90);
  PushMotion(Viewer->Window(), 180, 90);
  PushMotion(Viewer->Window(), 180, 81);
  PushButton(Viewer->Window(), false, 180, 81);
  Pump();
  EXPECT_DOUBLE_EQ(m.GetMagnification(), 1.05);
  EXPECT_EQ(m.GetTopLeft(), (TPoint{180 - 171, 90 - 86}));
}

TEST_F(ViewerTest, ResizeKeepsTheMapFillingTheWindow) {
  Viewer->MainWindow().resize(500, 300);
  Pump();
  EXPECT_EQ(Viewer->Map().GetWidth(), 500);
  EXPECT_EQ(Viewer->Map().GetHeight(), 300 - TViewer::StatusHeight);
  EXPECT_EQ(Viewer->Status().GetTop(), 300 - TViewer::StatusHeight);
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  EXPECT_EQ(shown.GetWidth(), 500);
}

TEST_F(ViewerTest, KeysToggleTheGridAndQuit) {
  TGeoMap& m = Viewer->Map();
  EXPECT_EQ(m.GetShowGraticule(), sgNone);
  PushKey(Viewer->Window(), Qt::Key_G);
  Pump();
  EXPECT_EQ(m.GetShowGraticule(), sgLines);
  // The spacing follows the view, at most twelve lines across: 30 degrees for the
  // whole earth; four notches in (magnification 1.25^4) leave 147.5 degrees, 15.
  EXPECT_EQ(m.GetGratLineDist(), 30.0);
  PushWheel(Viewer->Window(), 4, 180, 90);
  Pump();
  EXPECT_EQ(m.GetGratLineDist(), 15.0);
  PushKey(Viewer->Window(), Qt::Key_F);
  Pump();
  EXPECT_EQ(m.GetGratLineDist(), 30.0);
  PushKey(Viewer->Window(), Qt::Key_G);
  Pump();
  EXPECT_EQ(m.GetShowGraticule(), sgUTMGrid);
  PushKey(Viewer->Window(), Qt::Key_G);
  PushKey(Viewer->Window(), Qt::Key_Q);
  Pump();
  EXPECT_EQ(m.GetShowGraticule(), sgNone);
  EXPECT_TRUE(Application().GetTerminated());
}

// The viewer's loop ends when the window closes and when q is pressed, each coming
// from Qt's loop while it runs.
TEST_F(ViewerTest, RunEndsWhenTheWindowClosesOrOnQ) {
  const std::function<void()> ends[] = {[&] { Viewer->MainWindow().close(); },
                                        [&] { QTest::keyClick(&Viewer->Host(), Qt::Key_Q); }};
  for (const auto& end : ends) {
    QTimer::singleShot(0, &Viewer->MainWindow(), end);
    Viewer->Run();
    EXPECT_TRUE(Application().GetTerminated());
  }
}

TEST_F(ViewerTest, KeyCopiesTheViewToTheClipboard) {
  Clipboard().Clear();
  PushKey(Viewer->Window(), Qt::Key_C);
  Pump();
  const TBitmap* copy = Clipboard().GetBitmap();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetWidth(), Viewer->Map().GetWidth());
  EXPECT_EQ(copy->GetHeight(), Viewer->Map().GetHeight());
  // Inside the frame the copy is the picture on the screen.
  TBitmap shown;
  ReadPresented(Viewer->Window(), shown);
  TBitmap copied;
  copied.Assign(copy);
  for (const TPoint p : {TPoint{2, 2}, TPoint{100, 60}, TPoint{copy->GetWidth() - 3, copy->GetHeight() - 3}})
    EXPECT_EQ(copied.GetCanvas()->GetPixel(p.X, p.Y), shown.GetCanvas()->GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
  EXPECT_EQ(Viewer->Status().GetText(), "view copied to the clipboard");
  Clipboard().Clear();
}

TEST_F(ViewerTest, OpensCalibrationFilesAndTogglesLandmarks) {
  Viewer->Map().SaveCalDataAsXML(Dir.File("map.xml"), "world");
  Viewer->Map().ClearCalibData();
  Viewer->OpenMap(Dir.File("map.xml"));
  EXPECT_EQ(Viewer->Map().GetCalibModel(), cmEquiRect);
  EXPECT_EQ(Viewer->PositionText(90, 45).substr(0, 30), "x 90  y 45    45\xC2\xB0" "00'00\"N 90\xC2\xB0");
  EXPECT_TRUE(Viewer->Map().GetClassVisibility(0));
  PushKey(Viewer->Window(), Qt::Key_L);
  Pump();
  EXPECT_FALSE(Viewer->Map().GetClassVisibility(0));
  EXPECT_FALSE(Viewer->Map().GetClassVisibility(255));
}

TEST_F(ViewerTest, RefusesWhatIsNoMap) {
  {
    std::FILE* f = std::fopen(Dir.File("bad.jpg").c_str(), "wb");
    std::fputs("\xFF\xD8 not a picture", f);
    std::fclose(f);
  }
  EXPECT_ANY_THROW(Viewer->OpenMap(Dir.File("bad.jpg")));
  EXPECT_ANY_THROW(Viewer->OpenMap(Dir.File("missing.jpg")));
  EXPECT_ANY_THROW(Viewer->OpenMap(Dir.Path()));
  // The map shown before stays.
  EXPECT_EQ(Viewer->Map().GetMapWidth(), 360);
}

}  // namespace
}  // namespace vrk::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  vrk::Application().SetBackend(nullptr);
  return failed;
}
