// The desktop application's main paths, driven through Qt's events on the offscreen
// platform; calibrations are checked against the command-line tool's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "apps/desk/main_window.h"
#include "apps/tool_runner.h"
#include "common/temp_dir.h"

namespace vrk::test {
namespace {

using desk::TDeskWindow;

void Settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// The window shown at a known size, its map control 800 x 500 pixels or so.
class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();
    window = std::make_unique<TDeskWindow>();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }
  QWidget* host() { return &window->Host(); }
  TGeoMap& map() { return window->Map(); }
  // A left click on control pixel (X, Y) of the map.
  void Click(int X, int Y) {
    QTest::mousePress(host(), Qt::LeftButton, {}, QPoint(X, Y));
    QTest::mouseRelease(host(), Qt::LeftButton, {}, QPoint(X, Y));
    Settle();
  }
  // A generated map of 60..30 N, 0..40 E on 400 x 300 pixels, written as a BMP with
  // its calibration file; returns the calibration file.
  std::string MakeCalibratedMap() {
    TGeoMap maker(nullptr);
    maker.CreateAndLoadEmptyMap(dir.File("gen"), 60, 0, 30, 40, 10, 10, 400, 300, nullptr);
    return dir.File("gen.xml");
  }
  // A 400 x 300 picture without calibration.
  std::string MakePicture() {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(400, 300);
    b.GetCanvas()->GetBrush()->SetColor(0x40A040);
    b.GetCanvas()->FillRect(TRect{0, 0, 400, 300});
    b.SaveToFile(dir.File("scan.bmp"));
    return dir.File("scan.bmp");
  }
  TempDir dir;
  std::unique_ptr<TDeskWindow> window;
};

TEST_F(DeskTest, OpensACalibrationFileShowsPositionsAndPansAndZooms) {
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakeCalibratedMap())));
  EXPECT_EQ(map().GetMapWidth(), 400);
  EXPECT_TRUE(window->RecentFiles().contains(QString::fromStdString(dir.File("gen.xml"))));
  // At magnification 1 from the map's corner, pixel (200, 150) is the middle of the
  // map: 45 N 20 E, which vrkgeo convert gives as UTM 34n 421185 4983437 and MGRS
  // 34TDQ2118483436.
  map().SetView(TPoint{0, 0}, 1.0);
  window->SetDegreeFormat(dfDegrees);
  const QString decimal = window->PositionText(200, 150);
  EXPECT_TRUE(decimal.contains("x 200  y 150")) << decimal.toStdString();
  EXPECT_TRUE(decimal.contains("45.00000")) << decimal.toStdString();
  EXPECT_TRUE(decimal.contains("20.00000")) << decimal.toStdString();
  EXPECT_TRUE(decimal.contains("UTM 34T 421185 4983437")) << decimal.toStdString();
  EXPECT_TRUE(decimal.contains("MGRS 34TDQ2118483436")) << decimal.toStdString();
  window->SetDegreeFormat(dfDegMinSec);
  EXPECT_TRUE(window->PositionText(200, 150).contains("45\u00B000'00.0\"")) << window->PositionText(200, 150).toStdString();

  // A drag pans by the drag in map pixels: 40 and 20 control pixels at magnification 4.
  map().SetView(TPoint{100, 100}, 4.0);
  QTest::mousePress(host(), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(host(), QPoint(100, 100));
  QTest::mouseMove(host(), QPoint(60, 80));
  QTest::mouseRelease(host(), Qt::LeftButton, {}, QPoint(60, 80));
  Settle();
  EXPECT_EQ(map().GetTopLeft(), (TPoint{110, 105}));
  // Zooming in and going back through the history.
  window->ZoomAt(2, 0, 0);
  EXPECT_DOUBLE_EQ(map().GetMagnification(), 6.25);
  window->StepHistory(-1);
  EXPECT_DOUBLE_EQ(map().GetMagnification(), 4.0);
  window->FitMap();
  EXPECT_EQ(map().GetTopLeft(), (TPoint{0, 0}));
  // With the map's middle (45 N) at the view's centre at magnification 1: the generated
  // map draws its 40 degrees of longitude on 340 of its 400 pixels (a margin of 30 for
  // the labels), so a pixel is 40/340 degree, 9276.1 m on WGS 84 (N cos 45 deg pi / 180
  // = 78847 m a degree); a screen pixel at 96 dpi is 0.26458 mm: 1 : 35.06 million.
  ASSERT_EQ(window->Host().logicalDpiX(), 96);
  map().SetView(TPoint{200 - map().GetWidth() / 2, 150 - map().GetHeight() / 2}, 1.0);
  EXPECT_TRUE(window->ScaleText().contains("1 : 3505")) << window->ScaleText().toStdString();
}

TEST_F(DeskTest, ADroppedFileOpensAndClosingWithUnsavedPointsAsks) {
  const std::string cal = MakeCalibratedMap();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(cal))});
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Straight to the window: the application passes drops on only during a real drag.
  static_cast<QObject*>(window.get())->event(&drop);
  EXPECT_EQ(map().GetMapWidth(), 400);
  EXPECT_TRUE(window->windowTitle().contains("gen.xml"));

  const std::size_t points = window->Calibration().Points().size();
  window->Calibration().Add(10, 10, 59, 1, "59 1");
  // The question is answered Cancel: the window stays with its point.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Calibration().Points().size(), points + 1);
  window->Calibration().MarkSaved();
  EXPECT_TRUE(window->close());
}

TEST_F(DeskTest, AFileThatCannotBeOpenedIsNamedAndLosesNothing) {
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakeCalibratedMap())));
  map().AddLandMark(45, 20, 0);
  const TCalibData before = map().GetCalibData();
  WriteWholeFile(dir.File("broken.jpg"), std::string("\xFF\xD8\xFF\xE0 not a picture"));
  WriteWholeFile(dir.File("empty.xml"), "<?xml version=\"1.0\"?>\n<nothing/>\n");
  for (const std::string& bad : {dir.File("missing.xml"), dir.File("broken.jpg"), dir.File("empty.xml")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(window->OpenFile(QString::fromStdString(bad)));
    EXPECT_TRUE(window->LastMessage().contains(QString::fromStdString(bad))) << window->LastMessage().toStdString();
    EXPECT_EQ(map().GetMapWidth(), 400);
    EXPECT_EQ(map().GetNumLandMarks(), 1);
    EXPECT_TRUE(map().GetCalibData() == before);
    EXPECT_FALSE(window->RecentFiles().contains(QString::fromStdString(bad)));
  }
}

// Positions of the four reference points as typed, in four forms.
struct TTypedPoint {
  int X, Y;
  const char* Typed;
  const char* Form;  // vrkgeo convert --in
};
constexpr TTypedPoint TypedPoints[] = {{50, 40, "47.5 8.25", "geo"},
                                       {350, 45, "47\u00B030'N 9\u00B015'E", "geo"},
                                       {340, 260, "32n 515000 5180000", "utm"},
                                       {60, 250, "32TMS4658383177", "mgrs"}};

TEST_F(DeskTest, CalibratesWithFourClicksAsTheToolDoesOnTheSamePoints) {
  const std::string picture = MakePicture();
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(picture)));
  window->SetCalibrationMode(true);
  Settle();
  map().SetView(TPoint{0, 0}, 1.0);
  EXPECT_EQ(window->PositionText(10, 10), "x 10  y 10") << "an uncalibrated picture shows pixels";
  std::vector<std::string> toolArgs = {"calibrate", picture, "--model", "equirect", "-o", dir.File("tool")};
  for (const TTypedPoint& p : TypedPoints) {
    Click(p.X, p.Y);
    desk::TPositionDialog* dialog = window->PendingPoint();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PixelX(), p.X);
    EXPECT_EQ(dialog->PixelY(), p.Y);
    QTest::keyClicks(dialog->PositionEdit(), QString::fromUtf8(p.Typed));
    QTest::keyClick(dialog->PositionEdit(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(window->PendingPoint(), nullptr);
    // The tool gets the same position in degrees, as vrkgeo convert reads the text.
    const TToolResult geo = RunTool({"convert", "--in", p.Form, "--out", "geo", "--precision", "6"}, p.Typed);
    ASSERT_EQ(geo.Status, 0) << geo.Err;
    const std::vector<std::string> f = Lines(geo.Out);
    const auto blank = f[0].find(' ');
    toolArgs.push_back("--point");
    toolArgs.push_back(std::to_string(p.X) + "," + std::to_string(p.Y) + "," + f[0].substr(0, blank) + "," +
                       f[0].substr(blank + 1));
  }
  ASSERT_EQ(window->Calibration().Points().size(), 4u);
  EXPECT_TRUE(window->Calibration().Fitted()) << window->Calibration().Summary();
  EXPECT_EQ(window->CalibrationPanel().Table()->rowCount(), 4);
  const TToolResult tool = RunTool(toolArgs);
  ASSERT_EQ(tool.Status, 0) << tool.Err;
  ASSERT_TRUE(window->SaveMapAs(QString::fromStdString(dir.File("desk"))));

  TGeoMap byTool(nullptr), saved(nullptr);
  ASSERT_TRUE(byTool.LoadCalDataFromXML(dir.File("tool.xml"), ""));
  ASSERT_TRUE(saved.LoadCalDataFromXML(dir.File("desk.xml"), ""));
  for (const TPoint at : {TPoint{0, 0}, TPoint{200, 150}, TPoint{399, 299}, TPoint{50, 40}}) {
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0, lat3 = 0, lon3 = 0;
    ASSERT_TRUE(byTool.CalcLatLong(at.X, at.Y, lat1, lon1));
    ASSERT_TRUE(map().CalcLatLong(at.X, at.Y, lat2, lon2));
    ASSERT_TRUE(saved.CalcLatLong(at.X, at.Y, lat3, lon3));
    // The files agree; the fit in memory differs from its file's by the positions'
    // rounding in the file (a few millionths of a degree).
    EXPECT_NEAR(lat3, lat1, 1e-9);
    EXPECT_NEAR(lon3, lon1, 1e-9);
    EXPECT_NEAR(lat2, lat1, 1e-5);
    EXPECT_NEAR(lon2, lon1, 1e-5);
  }
}

TEST_F(DeskTest, ABadTypedPositionIsReportedAndTheTextAndPointsStay) {
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakePicture())));
  window->SetCalibrationMode(true);
  Settle();
  map().SetView(TPoint{0, 0}, 1.0);
  Click(50, 40);
  desk::TPositionDialog* dialog = window->PendingPoint();
  ASSERT_NE(dialog, nullptr);
  for (const char* bad : {"91 8", "47.5", "33x 1 2", "hello"}) {
    SCOPED_TRACE(bad);
    dialog->PositionEdit()->clear();
    QTest::keyClicks(dialog->PositionEdit(), bad);
    QTest::keyClick(dialog->PositionEdit(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(window->PendingPoint(), dialog) << "the dialog stays open";
    EXPECT_EQ(dialog->PositionEdit()->text(), QString(bad));
    EXPECT_TRUE(dialog->Message().contains("no position")) << dialog->Message().toStdString();
    EXPECT_TRUE(window->Calibration().Points().empty());
  }
  dialog->PositionEdit()->clear();
  QTest::keyClicks(dialog->PositionEdit(), "47.5 8.25");
  QTest::keyClick(dialog->PositionEdit(), Qt::Key_Return);
  Settle();
  ASSERT_EQ(window->Calibration().Points().size(), 1u);

  // Editing a point's position in the table to something unreadable keeps the point.
  QTableWidget* table = window->CalibrationPanel().Table();
  table->item(0, 3)->setText("not a place");
  Settle();
  EXPECT_TRUE(window->LastMessage().contains("point 1")) << window->LastMessage().toStdString();
  EXPECT_EQ(window->Calibration().Points()[0].Ref.Lat, 47.5);
  EXPECT_EQ(table->item(0, 3)->text(), "47.5 8.25");
}

TEST_F(DeskTest, DeleteRemovesTheSelectedPointAndUndoBringsItBack) {
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakePicture())));
  desk::TCalibrationSession& s = window->Calibration();
  // Crossings of three parallels and three meridians, half a degree apart on an
  // equirectangular picture of 200 pixels a degree.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) s.Add(50 + 100 * i, 40 + 100 * j, 47.5 - 0.5 * j, 8.25 + 0.5 * i, "typed");
  window->SetCalibrationMode(true);
  QTableWidget* table = window->CalibrationPanel().Table();
  window->CalibrationPanel().Refresh();
  table->setFocus();
  table->setCurrentCell(1, 1);
  QTest::keyClick(table, Qt::Key_Delete);
  ASSERT_EQ(s.Points().size(), 8u);
  EXPECT_EQ(s.Points()[1].Ref.X, 250);
  EXPECT_EQ(table->rowCount(), 8);
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(s.Points().size(), 9u);
  EXPECT_EQ(s.Points()[1].Ref.X, 150);
  // Every model of the six fits these points, each point within a pixel (UTM's
  // straight grid lines bend from the graticule's by less over this small area).
  for (int m = cmParabolicIp; m < cmUndefined; ++m) {
    SCOPED_TRACE(m);
    window->CalibrationPanel().ModelBox()->setCurrentIndex(m);
    emit window->CalibrationPanel().ModelBox()->activated(m);
    EXPECT_EQ(s.Model(), m);
    ASSERT_TRUE(s.Fitted()) << s.Summary();
    EXPECT_LT(s.Rms(), 1.0) << s.Summary();
  }
  // A point moved by 30 pixels is the worst one and the others stay near.
  s.SetModel(cmEquiRect);
  s.SetPosition(4, 47.0 + 30 / 200.0, 8.75, "moved");
  EXPECT_EQ(s.Worst(), 4);
}

TEST_F(DeskTest, AMapsOwnCalibrationPointsAreEditableAndRemovingThemLosesNoCalibration) {
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakeCalibratedMap())));
  desk::TCalibrationSession& s = window->Calibration();
  const int32_t n = map().GetCalibData().NumCalPoints;
  ASSERT_GT(n, 0);
  ASSERT_EQ(static_cast<int32_t>(s.Points().size()), n);
  EXPECT_EQ(s.Model(), map().GetCalibModel());
  // The generated map's points lie on its graticule: every residual is a rounding's.
  ASSERT_TRUE(s.Fitted()) << s.Summary();
  EXPECT_LT(s.Rms(), 0.5) << s.Summary();
  const auto centre = [this] {
    double lat = 0, lon = 0;
    EXPECT_TRUE(map().CalcLatLong(200, 150, lat, lon));
    return std::pair{lat, lon};
  };
  while (!s.Points().empty()) s.Remove(0);
  EXPECT_NEAR(centre().first, 45.0, 1e-9);
  EXPECT_NEAR(centre().second, 20.0, 1e-9);
  while (s.Undo()) {
  }
  ASSERT_EQ(static_cast<int32_t>(s.Points().size()), n);
  EXPECT_NEAR(centre().first, 45.0, 1e-6);
  EXPECT_NEAR(centre().second, 20.0, 1e-6);
}

TEST_F(DeskTest, GoesToACapitalOrATypedPositionAndMeasuresWithTheRubberLine) {
  window->OpenDefaultMap();
  ASSERT_GT(map().GetMapWidth(), 0);
  // Vienna, 48.2082 N 16.3738 E, at the centre of a view of about 13 pixels a degree.
  window->ZoomAt(7, 0, 0);
  ASSERT_TRUE(window->GoTo("vienna")) << window->LastMessage().toStdString();
  double lat = 0, lon = 0;
  const TPoint c = map().ControlToMapImage(TPoint{map().GetWidth() / 2, map().GetHeight() / 2});
  ASSERT_TRUE(map().CalcLatLong(c.X, c.Y, lat, lon));
  EXPECT_NEAR(lat, 48.21, 0.1);
  EXPECT_NEAR(lon, 16.37, 0.1);
  EXPECT_FALSE(window->GoTo("Atlantis"));
  EXPECT_TRUE(window->LastMessage().contains("no landmark or capital")) << window->LastMessage().toStdString();

  // On the equator of the 2048 x 1024 whole earth, pixel 1024 is 0 E and pixel 1081
  // 10.01953 E: 6378137 m * 10.01953 deg * pi / 180 = 1115.4 km, due east.
  map().SetView(TPoint{1000, 462}, 1.0);
  map().SetMouseAction(maRubberLine);
  Click(24, 50);
  QTest::mouseMove(host(), QPoint(81, 50));
  Settle();
  const QString status = window->PositionText(81, 50);
  EXPECT_TRUE(status.contains("length 1115.4 km, azimuth 90.0")) << status.toStdString();
}

TEST_F(DeskTest, ExportsTheViewAsTheToolRendersItAndTheMapInOtherFormats) {
  const std::string cal = MakeCalibratedMap();
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(cal)));
  const int w = map().GetWidth(), h = map().GetHeight();
  ASSERT_TRUE(window->Export(QString::fromStdString(dir.File("view.png"))));
  const TToolResult r = RunTool({"render", cal, "-o", dir.File("render.png"), "--size",
                                 std::to_string(w) + "x" + std::to_string(h), "--fit"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const QImage view(QString::fromStdString(dir.File("view.png")));
  const QImage render(QString::fromStdString(dir.File("render.png")));
  ASSERT_EQ(view.size(), QSize(w, h));
  EXPECT_TRUE(view.convertToFormat(QImage::Format_RGB32) == render.convertToFormat(QImage::Format_RGB32));

  // The whole map at full size: the map's own pixels.
  ASSERT_TRUE(window->Export(QString::fromStdString(dir.File("whole.bmp")), true));
  const QImage whole(QString::fromStdString(dir.File("whole.bmp")));
  ASSERT_EQ(whole.size(), QSize(400, 300));
  const QImage source = BitmapImage(map().GetMapImage());
  for (const QPoint at : {QPoint(123, 45), QPoint(0, 0), QPoint(399, 299)})
    EXPECT_EQ(whole.pixel(at) & 0xFFFFFF, source.pixel(at) & 0xFFFFFF);

  ASSERT_TRUE(window->Export(QString::fromStdString(dir.File("view.pdf"))));
  EXPECT_EQ(ReadWholeFile(dir.File("view.pdf")).substr(0, 5), "%PDF-");
  // A GeoTIFF of the map and a GPX file of its landmarks open again as they were.
  map().AddLandMark(45, 20, 0);
  ASSERT_TRUE(window->Export(QString::fromStdString(dir.File("map.tif"))));
  ASSERT_TRUE(window->Export(QString::fromStdString(dir.File("marks.gpx"))));
  map().RemoveAllLandMarks();
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("map.tif"))));
  map().SetView(TPoint{0, 0}, 1.0);
  window->SetDegreeFormat(dfDegrees);
  EXPECT_TRUE(window->PositionText(200, 150).contains("45.00000")) << window->PositionText(200, 150).toStdString();
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("marks.gpx"))));
  ASSERT_EQ(map().GetNumLandMarks(), 1);
  EXPECT_NEAR(map().GetLandMarkData(1).Latitude, 45, 1e-9);
  // A format the map cannot be written in is reported, naming the file.
  EXPECT_FALSE(window->Export(QString::fromStdString(dir.File("view.gif"))));
  EXPECT_TRUE(window->LastMessage().contains("view.gif")) << window->LastMessage().toStdString();

  // The view on the clipboard, at the control's size.
  map().CopyToClipboard();
  Settle();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(w, h));
}

TEST_F(DeskTest, LayersShowAndHideLandmarkClassesAndTracksAndTheGridFollowsTheView) {
  window->OpenDefaultMap();
  map().AddLandMark(10, 10, 0);
  TLandMark second = map().GetLandMarkData(1);
  second.LMClass = 7;
  map().AddLandMark(20, 20, 0);
  map().SetLandMarkData(2, second);
  WriteWholeFile(dir.File("track.txt"), "10 10\n20 20\n30 25\n");
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(dir.File("track.txt"))));
  desk::TLayersPanel& layers = window->LayersPanel();
  layers.Refresh();
  QListWidget* list = layers.List();
  ASSERT_EQ(list->count(), 3);  // tracks, class 0, class 7
  EXPECT_EQ(list->item(0)->text(), "tracks (1)");
  list->item(2)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(map().GetClassVisibility(7));
  EXPECT_TRUE(map().GetClassVisibility(0));
  list->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(map().GetTracks().Count(), 0);
  list->item(0)->setCheckState(Qt::Checked);
  ASSERT_EQ(map().GetTracks().Count(), 1);
  EXPECT_EQ(map().GetTracks().Get(1).Points.size(), 3u);

  // The whole earth gets a graticule every 30 degrees, a view of a few degrees one
  // every degree or less.
  window->SetGrid(sgLines);
  EXPECT_EQ(map().GetShowGraticule(), sgLines);
  EXPECT_EQ(map().GetGratLineDist(), 30);
  window->ZoomAt(20, map().GetWidth() / 2, map().GetHeight() / 2);
  EXPECT_LE(map().GetGratLineDist(), 1);
}

TEST_F(DeskTest, OpensAFolderAsAnAtlasAndSwitchesToAFinerMapByZooming) {
  TempDir folder;
  TGeoMap maker(nullptr);
  // Saved maps carry their resolution, by which the atlas orders them.
  maker.CreateEmptyMapInMemory(60, 0, 30, 40, 10, 10, 400, 300, true, nullptr);
  maker.SaveMap(folder.File("coarse"), "coarse");
  maker.CreateEmptyMapInMemory(46, 19, 44, 21, 1, 1, 400, 300, true, nullptr);
  maker.SaveMap(folder.File("fine"), "fine");
  WriteWholeFile(folder.File("notes.xml"), "<?xml version=\"1.0\"?>\n<notes/>\n");
  EXPECT_FALSE(window->OpenAtlas(QString::fromStdString(dir.Path())));
  EXPECT_TRUE(window->LastMessage().contains("no calibration files")) << window->LastMessage().toStdString();
  EXPECT_EQ(window->AtlasView(), nullptr);

  ASSERT_TRUE(window->OpenAtlas(QString::fromStdString(folder.Path()))) << window->LastMessage().toStdString();
  Settle();
  desk::TAtlasView* view = window->AtlasView();
  ASSERT_NE(view, nullptr);
  TGeoAtlas& atlas = view->Atlas();
  ASSERT_EQ(atlas.GetNumMaps(), 2);
  EXPECT_TRUE(atlas.GetMapDef(atlas.GetCurrentMap()).CalFileName.ends_with("coarse.xml"));
  TGeoMap& shown = *atlas.GetGeoMap();
  // The zoom button (26 pixels square at (32, 3)), then a click on 45 N 20 E.
  QTest::mouseClick(&view->Host(), Qt::LeftButton, {}, QPoint(45, 16));
  ASSERT_TRUE(atlas.GetZoomButton()->GetDown());
  int32_t x = 0, y = 0;
  ASSERT_TRUE(shown.CalcPixelCoords(45, 20, x, y));
  const TPoint at = atlas.ScreenToClient(shown.ClientToScreen(shown.MapImageToControl(TPoint{x, y})));
  QTest::mouseClick(&view->Host(), Qt::LeftButton, {}, QPoint(at.X, at.Y));
  Settle();
  EXPECT_TRUE(atlas.GetMapDef(atlas.GetCurrentMap()).CalFileName.ends_with("fine.xml"));
  // The status bar reads the atlas's map.
  shown.SetView(TPoint{0, 0}, 1.0);
  window->SetDegreeFormat(dfDegrees);
  EXPECT_TRUE(window->PositionText(200, 150).contains("45.00000")) << window->PositionText(200, 150).toStdString();
  // Opening a map shows the window's own map again.
  ASSERT_TRUE(window->OpenFile(QString::fromStdString(MakeCalibratedMap())));
  EXPECT_EQ(window->AtlasView(), nullptr);
}

TEST_F(DeskTest, ScreenshotOptionWritesTheWindowsPicture) {
  QProcess p;
  p.start(QString(VRK_DESK), {"--screenshot", QString::fromStdString(dir.File("shot.png")), "--size", "640x480"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QImage shot(QString::fromStdString(dir.File("shot.png")));
  EXPECT_EQ(shot.size(), QSize(640, 480));
  p.start(QString(VRK_DESK), {"--screenshot", QString::fromStdString(dir.File("x.png")), dir.File("none.xml").c_str()});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("none.xml"));
}

}  // namespace
}  // namespace vrk::test

int main(int argc, char** argv) {
  // Settings of the tests go to a scratch folder, never to the user's.
  vrk::test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("vrkgeo-test");
  QCoreApplication::setApplicationName("vrkgeo-desk-test");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
