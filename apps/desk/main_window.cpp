/*
 * Runs the desktop application's main window around one TGeoMap, drawn by a TQtHost in a stacked
 * widget that can also hold an atlas view. Shown and ShownMap return whichever map is visible:
 * view, export and go-to commands act on the atlas's map when it is shown, while opening, saving
 * and calibrating use the window's own map. The map's callbacks keep the status bar's position and
 * scale current, end fit mode, reset the zoom-history index and draw the reference points. A map
 * file is read into a separate map first, then assigned, after which the calibration session and
 * both panels restart. QSettings keeps the geometry, degree format and recent files.
 */
#include "apps/desk/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "apps/cli.h"
#include "apps/convert_lines.h"
#include "apps/default_map.h"
#include "apps/desk/export.h"
#include "apps/landmark_files.h"
#include "apps/map_source.h"
#include "apps/track_file.h"
#include "gis/gis.h"

namespace vrk::desk {

namespace {

// The extension is lowercased first, so "A.XML" matches ".xml".
bool HasExtension(const std::string& File, std::initializer_list<const char*> Extensions) {
  const std::string ext = LowerCaseAscii(ExtractFileExt(File));
  for (const char* e : Extensions)
    if (ext == e) return true;
  return false;
}

// Whether the start of File holds Tag: the package's landmark files are XML as its
// calibration files are, and only their element tells them apart.
bool FileStartHolds(const std::string& File, std::string_view Tag) {
  // Reads at most 4096 bytes; a file that cannot be read gives an empty head and false.
  std::ifstream f(File, std::ios::binary);
  std::string head(4096, '\0');
  f.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(f.gcount()));
  return head.find(Tag) != std::string::npos;
}

// The position of map-image pixel P; false where the map has no calibration there.
bool PixelPosition(const TGeoMap& Map, const TPoint& P, double& Lat, double& Long) {
  // Fails when no map is loaded or when the calibration gives no position there.
  if (Map.GetMapWidth() == 0 || !Map.CalcLatLong(P.X, P.Y, Lat, Long)) return false;
  if (!std::isfinite(Lat) || !std::isfinite(Long) || Lat < -90 || Lat > 90) return false;
  // Folds the longitude into [-180, 180], for example 190 to -170, and then turns +180 into -180.
  Long = std::remainder(Long, 360.0);
  if (Long == 180) Long = -180;
  return true;
}

QString Metres(double M) {
  // From 10 km up, one decimal in km, for example 12345 gives "12.3 km"; below that, whole metres,
  // for example "950 m".
  return M >= 10000 ? QString::number(M / 1000, 'f', 1) + " km" : QString::number(M, 'f', 0) + " m";
}

}  // namespace

TDeskWindow::TDeskWindow(QWidget* Parent) : QMainWindow(Parent), FMap(nullptr), FSession(FMap) {
  setWindowTitle("vrkgeo-desk");
  FMap.SetName("Map");
  FMap.SetMaxMapPixels(cli::MapPixelLimitForMemory());
  FMap.SetEmptyMsg("Open a map (File > Open) or drop a file here");
  FCentre = new QStackedWidget(this);
  FHost = new TQtHost(FMap, FCentre);
  FHost->setFocusPolicy(Qt::StrongFocus);
  FCentre->addWidget(FHost);
  setCentralWidget(FCentre);
  // The wheel's Delta is passed on as the notch count of ZoomAt at the pointer.
  FHost->OnMouseWheel = [this](TControl&, int32_t Delta, TShiftState, int32_t X, int32_t Y) { ZoomAt(Delta, X, Y); };
  FMap.OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) { ShowPointer(X, Y); };
  FMap.OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    // Clicks place reference points only in calibration mode and only with the left button.
    if (FCalibrating && Button == mbLeft) PointClicked(X, Y);
  };
  // A fitted view stays fitted as the window changes size, until the user moves it.
  FMap.OnResize = [this](TObject*) {
    if (FKeepFit) FitMap();
  };
  // Any zoom or pan by the user ends fit mode and makes the newest zoom-stack entry current again.
  FMap.OnZoomPan = [this](TObject*) {
    FKeepFit = false;
    FHistoryIndex = 0;
    ViewChanged();
  };
  // Reference points are drawn over the data layers on every render.
  FMap.OnDataRendered = [this](TObject*, TCanvas* Canvas) { DrawReferencePoints(*Canvas); };
  // The rubber band's vertices are collected in map-image pixels, the form in which PositionText
  // measures them.
  FMap.OnBeginRubberBand = [this](TObject*, const TPoint& P) { FRubber = {P}; };
  FMap.OnContinueRubberBand = [this](TObject*, const TPoint& P) { FRubber.push_back(P); };
  FMap.OnEndRubberBand = [this](TObject*, const TPoint& P) {
    FRubber.push_back(P);
    // The end is turned back into control pixels for ShowPointer, which still sees the full line;
    // the list is cleared only afterwards.
    const TPoint end = FMap.MapImageToControl(P);
    ShowPointer(end.X, end.Y);
    FRubber.clear();
  };

  FPosition = new QLabel;
  FScale = new QLabel;
  statusBar()->addPermanentWidget(FPosition, 1);
  statusBar()->addPermanentWidget(FScale);
  FPanel = new TCalibrationPanel(this, FSession);
  addDockWidget(Qt::RightDockWidgetArea, FPanel);
  FPanel->hide();
  connect(FPanel, &TCalibrationPanel::Message, this, &TDeskWindow::Say);
  FLayers = new TLayersPanel(this, FMap);
  addDockWidget(Qt::LeftDockWidgetArea, FLayers);
  FLayers->hide();
  setAcceptDrops(true);
  BuildMenus();

  const QSettings settings;
  if (!restoreGeometry(settings.value("geometry").toByteArray())) resize(1200, 800);
  // The remainder by 3 keeps the stored value among the three degree formats.
  FDegreeFormat = static_cast<TDegreeFormat>(settings.value("degreeFormat", int(dfDegMinSec)).toInt() % 3);
}

TDeskWindow::~TDeskWindow() {
  // The callbacks capture this, so they are cleared before the host goes.
  FMap.OnDataRendered = nullptr;
  FMap.OnMouseMove = nullptr;
  FMap.OnMouseDown = nullptr;
  FMap.OnZoomPan = nullptr;
  FMap.OnResize = nullptr;
  delete FHost;
}

void TDeskWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open...", QKeySequence::Open, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Open", QString(),
                                                   "Maps and data (*.xml *.jpg *.jpeg *.bmp *.tif *.tiff *.gpx *.kml "
                                                   "*.geojson *.json *.txt);;All files (*)");
    if (!f.isEmpty()) OpenFile(f);
  });
  FRecentMenu = file->addMenu("Open &recent");
  FillRecentMenu();
  file->addAction("Open &atlas folder...", this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, "Open atlas folder");
    if (!d.isEmpty()) OpenAtlas(d);
  });
  file->addAction("Open &default map", this, [this] { OpenDefaultMap(); });
  file->addAction("&Save map and calibration...", QKeySequence::Save, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, "Save map", QString(), "Calibration (*.xml)");
    // The extension is stripped, because SaveMapAs writes the base name with .jpg and .xml.
    if (!f.isEmpty()) SaveMapAs(QString::fromStdString(ChangeFileExt(f.toStdString(), "")));
  });
  QMenu* exportMenu = file->addMenu("&Export");
  const auto exportAction = [this, exportMenu](const char* Title, const char* Filter, bool WholeMap, bool Tracks) {
    exportMenu->addAction(Title, this, [this, Filter, WholeMap, Tracks] {
      const QString f = QFileDialog::getSaveFileName(this, "Export", QString(), Filter);
      if (!f.isEmpty()) Export(f, WholeMap, Tracks);
    });
  };
  exportAction("&View as picture...", "Pictures (*.png *.bmp)", false, false);
  exportAction("&Whole map as picture...", "Pictures (*.png *.bmp)", true, false);
  exportAction("&Print view to PDF...", "PDF (*.pdf)", false, false);
  exportAction("&Georeferenced map...", "GeoTIFF, world file, control points, VRT (*.tif *.jgw *.pgw *.points *.vrt)",
               false, false);
  exportAction("&Landmarks...", "Landmarks (*.gpx *.geojson *.kml *.gpkg *.xml)", false, false);
  exportAction("&Tracks and trace...", "GPX (*.gpx)", false, true);
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction("&Undo", QKeySequence::Undo, this, [this] {
    // The table is rebuilt only when there was a change to take back.
    if (FSession.Undo()) FPanel->Refresh();
  });

  edit->addSeparator();
  edit->addAction("&Copy view", QKeySequence::Copy, this, [this] {
    Shown().CopyToClipboard();
    Say("view copied to the clipboard");
  });
  edit->addAction("Copy &whole map", this, [this] {
    Shown().CopyEntireMapToClipboard();
    Say("whole map copied to the clipboard");
  });

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction("&Fit map", QKeySequence(Qt::Key_Home), this, [this] { FitMap(); });
  view->addAction("Zoom &in", QKeySequence::ZoomIn, this,
                  [this] { ZoomAt(1, ShownMap().GetWidth() / 2, ShownMap().GetHeight() / 2); });
  view->addAction("Zoom &out", QKeySequence::ZoomOut, this,
                  [this] { ZoomAt(-1, ShownMap().GetWidth() / 2, ShownMap().GetHeight() / 2); });
  view->addAction("&Back", QKeySequence::Back, this, [this] { StepHistory(-1); });
  view->addAction("Forwar&d", QKeySequence::Forward, this, [this] { StepHistory(1); });
  view->addSeparator();
  QMenu* grids = view->addMenu("&Grid");
  auto* gridGroup = new QActionGroup(this);
  // The checks are set from the shown map each time the menu opens, because the visible map can
  // change between atlas and own map.
  for (const auto& [title, grid] : {std::pair{"&None", sgNone}, {"&Graticule", sgLines}, {"&UTM grid", sgUTMGrid}}) {
    QAction* a = grids->addAction(title, this, [this, grid = grid] { SetGrid(grid); });
    a->setCheckable(true);
    a->setData(int(grid));
    gridGroup->addAction(a);
  }
  connect(grids, &QMenu::aboutToShow, this, [this, gridGroup] {
    for (QAction* a : gridGroup->actions()) a->setChecked(a->data().toInt() == ShownMap().GetShowGraticule());
  });
  // Binds a getter and setter of TGeoMap to a checkable action; the setter acts on the shown map,
  // and the check is synced whenever the View menu opens.
  const auto toggle = [this, view](const char* Title, bool (TGeoMap::*Get)() const, void (TGeoMap::*Set)(bool)) {
    QAction* a = view->addAction(Title, this, [this, Set](bool On) { (Shown().*Set)(On); });
    a->setCheckable(true);
    connect(view, &QMenu::aboutToShow, a, [this, a, Get] { a->setChecked((ShownMap().*Get)()); });
  };
  toggle("Grid &labels", &TGeoMap::GetGridLabels, &TGeoMap::SetGridLabels);
  toggle("&Scale bar", &TGeoMap::GetScaleBar, &TGeoMap::SetScaleBar);
  toggle("Captions without &overlap", &TGeoMap::GetDeclutterCaptions, &TGeoMap::SetDeclutterCaptions);
  view->addAction("Add the &capitals", this, [this] {
    cli::AddCapitals(FMap);
    FLayers->Refresh();
  });
  view->addAction(FLayers->toggleViewAction());
  view->addAction(FPanel->toggleViewAction());
  QMenu* degrees = view->addMenu("&Degrees as");
  auto* degreeGroup = new QActionGroup(this);
  for (const auto& [title, format] : {std::pair{"decimal", dfDegrees}, {"degrees, minutes", dfDegMin},
                                      {"degrees, minutes, seconds", dfDegMinSec}}) {
    QAction* a = degrees->addAction(title, this, [this, format = format] { SetDegreeFormat(format); });
    a->setCheckable(true);
    a->setData(int(format));
    degreeGroup->addAction(a);
  }
  connect(degrees, &QMenu::aboutToShow, this, [this, degreeGroup] {
    for (QAction* a : degreeGroup->actions()) a->setChecked(a->data().toInt() == FDegreeFormat);
  });

  QMenu* tools = menuBar()->addMenu("&Tools");
  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("tools");
  FToolGroup = new QActionGroup(this);
  for (const auto& [title, mode] : {std::pair{"Pan", maPan}, {"Zoom box", maZoomBox}, {"Drag zoom", maZoomDrag},
                                    {"Measure", maRubberLine}, {"Select", maSelectRect}, {"Draw trace", maDrawTrace}}) {
    // Choosing a tool leaves calibration mode and clears any half-measured line.
    QAction* a = tools->addAction(title, this, [this, mode = mode] {
      SetCalibrationMode(false);
      Shown().SetMouseAction(mode);
      FRubber.clear();
    });
    a->setCheckable(true);
    a->setChecked(mode == maPan);
    FToolGroup->addAction(a);
    bar->addAction(a);
  }
  FCalibrateAction = tools->addAction("&Calibrate", QKeySequence(Qt::CTRL | Qt::Key_K), this,
                                      [this](bool On) { SetCalibrationMode(On); });
  FCalibrateAction->setCheckable(true);
  bar->addAction(FCalibrateAction);
  tools->addSeparator();
  tools->addAction("&Go to...", QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] {
    QDialog dialog(this);
    dialog.setWindowTitle("Go to");
    auto* edit = new QLineEdit;
    edit->setPlaceholderText("a position in any form, or a place's name");
    QStringList names;
    // Completion offers the shown map's landmark captions and the capitals, the names GoTo looks
    // up.
    for (int i = 1; i <= ShownMap().GetNumLandMarks(); ++i)
      names << QString::fromStdString(ShownMap().GetLandMarkData(i).Caption.Text.str());
    for (const TCountryRec& c : CountryData)
      if (!c.Capital.empty()) names << QString::fromStdString(c.Capital.str());
    names.removeDuplicates();
    auto* completer = new QCompleter(names, edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    edit->setCompleter(completer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) GoTo(edit->text());
  });
  tools->addAction("Clear &trace", this, [this] { Shown().ClearMouseTrace(); });
}

void TDeskWindow::Say(const QString& Text) {
  // Kept so that main can report why a file failed under --screenshot.
  FLastMessage = Text;
  statusBar()->showMessage(Text);
}

QStringList TDeskWindow::RecentFiles() const { return QSettings().value("recentFiles").toStringList(); }

// Stores the absolute path at the front, removes its older entry and keeps at most MaxRecentFiles.
void TDeskWindow::AddRecent(const QString& File) {
  QStringList files = RecentFiles();
  const QString path = QFileInfo(File).absoluteFilePath();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > MaxRecentFiles) files.removeLast();
  QSettings().setValue("recentFiles", files);
  FillRecentMenu();
}

void TDeskWindow::FillRecentMenu() {
  FRecentMenu->clear();
  // Each path is captured by value, so the action opens that file even after the list changes.
  for (const QString& f : RecentFiles()) FRecentMenu->addAction(f, this, [this, f] { OpenFile(f); });
  FRecentMenu->setEnabled(!FRecentMenu->isEmpty());
}

// Returns whether the file brought a calibration; a plain picture gives false.
bool TDeskWindow::LoadMapFile(TGeoMap& Target, const std::string& File) {
  if (cli::IsCalibrationFile(File)) {
    cli::LoadCalibrationFile(Target, File, std::string());
    return true;
  }
  if (IsGeoRaster(File)) {
    ImportGeoRaster(Target, File);
    return true;
  }
  cli::LoadPicture(Target, File);
  // An uncalibrated picture shows in pixel coordinates, ready to calibrate.
  Target.ClearCalibData();
  return false;
}

bool TDeskWindow::OpenFile(const QString& File) {
  const std::string file = File.toStdString();
  try {
    if (!RegularFileExists(file)) throw cli::EFailure("cannot open " + file + ": no such file");
    // XML whose start holds <gmlandmarks is read as landmarks; other XML falls through to map
    // loading.
    const bool landmarkXml = HasExtension(file, {".xml"}) && FileStartHolds(file, "<gmlandmarks");
    if (landmarkXml || HasExtension(file, {".gpx", ".kml", ".geojson", ".json", ".gpkg", ".shp", ".fgb"})) {
      cli::LoadAnyLandmarks(FMap, file, std::string(), "vrkgeo-desk");
      FLayers->Refresh();
      Say(QString("%1: %2 landmarks").arg(File).arg(FMap.GetNumLandMarks()));
    } else if (HasExtension(file, {".txt", ".trk"})) {
      // Hidden tracks are brought back first, so the tracks layer is shown together with the added
      // tracks.
      FLayers->SetTracksShown(true);
      cli::AddTracks(FMap, file);
      FLayers->Refresh();
      Say(File + ": tracks added");
    } else {
      // Only replacing the map asks about unsaved calibration changes.
      if (!MayDiscard()) return false;
      // Read aside, so that a file that fails leaves the shown map, its landmarks and
      // tracks as they were.
      TGeoMap next(nullptr);
      next.SetSuppressPaint(true);
      next.SetMaxMapPixels(FMap.GetMaxMapPixels());
      next.Assign(&FMap);
      const bool calibrated = LoadMapFile(next, file);
      // The map's own paint suppression is restored before the result is assigned back.
      next.SetSuppressPaint(FMap.GetSuppressPaint());
      FMap.Assign(&next);
      ShowOwnMap();
      // Reset runs after the assignment, so the session reads the new map's calibration.
      FSession.Reset();
      FPanel->Refresh();
      FitMap();
      MapChanged(File);
      Say(calibrated ? File : File + ": not calibrated (Tools > Calibrate)");
    }
  } catch (const std::exception& e) {
    Say(QString::fromStdString(e.what()));
    return false;
  }
  // Recorded only on success, landmark and track files included.
  AddRecent(File);
  return true;
}

void TDeskWindow::OpenDefaultMap() {
  const std::string what = cli::LoadDefaultMap(FMap);
  ShowOwnMap();
  FSession.Reset();
  FPanel->Refresh();
  FitMap();
  MapChanged(QString::fromStdString(what));
}

bool TDeskWindow::OpenAtlas(const QString& Folder) {
  // The new view is built first, so a folder that fails leaves any previous atlas in place.
  auto view = std::make_unique<TAtlasView>(FCentre);
  int maps = 0;
  try {
    maps = view->OpenFolder(Folder);
  } catch (const std::exception& e) {
    Say(QString::fromStdString(e.what()));
    return false;
  }
  // Calibration works on the window's own map, so it ends when an atlas takes over.
  SetCalibrationMode(false);
  if (FAtlas) {
    FCentre->removeWidget(FAtlas);
    delete FAtlas;
  }
  // The view is released from the unique_ptr, and the stacked widget it was created under becomes
  // its parent.
  FAtlas = view.release();
  FAtlas->OnPointer = [this](int X, int Y) { ShowPointer(X, Y); };
  FCentre->addWidget(FAtlas);
  FCentre->setCurrentWidget(FAtlas);
  setWindowTitle("vrkgeo-desk - atlas " + Folder);
  QString text = QString("atlas of %1 maps in %2").arg(maps).arg(Folder);
  if (!FAtlas->PassedOver().isEmpty()) text += "; passed over: " + FAtlas->PassedOver().join("; ");
  Say(text);
  FScale->setText(ScaleText());
  return true;
}

// Returns the atlas only while it is the visible page; ShowOwnMap hides it without deleting it.
TAtlasView* TDeskWindow::AtlasView() const { return FAtlas && FCentre->currentWidget() == FAtlas ? FAtlas : nullptr; }

const TGeoMap& TDeskWindow::ShownMap() const { return AtlasView() ? *FAtlas->Atlas().GetGeoMap() : FMap; }

TGeoMap& TDeskWindow::Shown() { return AtlasView() ? *FAtlas->Atlas().GetGeoMap() : FMap; }

void TDeskWindow::ShowOwnMap() { FCentre->setCurrentWidget(FHost); }

void TDeskWindow::MapChanged(const QString& Title) {
  setWindowTitle("vrkgeo-desk - " + Title);
  FLayers->Refresh();
  ViewChanged();
}

bool TDeskWindow::SaveMapAs(const QString& Base) {
  const std::string base = Base.toStdString();
  try {
    // Saving uses the window's own map, never the atlas's.
    if (FMap.GetMapWidth() == 0) throw cli::EFailure("no map to save");
    FMap.SaveMap(base, ExtractFileName(base));
  } catch (const std::exception& e) {
    Say(QString("cannot save %1.jpg and %1.xml: %2").arg(Base, QString::fromStdString(e.what())));
    return false;
  }
  // The session counts as saved only after SaveMapAs succeeds.
  FSession.MarkSaved();
  Say(QString("saved %1.jpg and %1.xml").arg(Base));
  AddRecent(Base + ".xml");
  return true;
}

// Tries a position in any form, then a landmark caption, then a capital. Names match
// case-insensitively on the whole trimmed text, and the first match wins.
bool TDeskWindow::GoTo(const QString& Text) {
  TGeoMap& map = Shown();
  double lat = 0, lon = 0;
  std::string error;
  bool found = cli::ReadAnyPosition(Text.toStdString(), lat, lon, error);
  if (!found) {
    const std::string name = LowerCaseAscii(Text.trimmed().toStdString());
    for (int i = 1; i <= map.GetNumLandMarks() && !found; ++i) {
      const TLandMark lm = map.GetLandMarkData(i);
      if (LowerCaseAscii(lm.Caption.Text.str()) != name) continue;
      lat = lm.Latitude;
      lon = lm.Longitude;
      found = true;
    }
    for (const TCountryRec& c : CountryData) {
      if (found || c.Capital.empty() || LowerCaseAscii(c.Capital.str()) != name) continue;
      lat = c.CapLat;
      lon = c.CapLong;
      found = true;
    }
    if (!found) {
      // The parse error is kept, so the message says why the text is neither a position nor a
      // name.
      Say(QString::fromStdString(error + "; no landmark or capital of that name"));
      return false;
    }
  }
  if (!map.IsPositionWithinMap(lat, lon)) {
    Say(QString("%1 lies outside the map").arg(Text));
    return false;
  }
  FKeepFit = false;
  {
    // A place is shown at least at full size: a map seen whole has no room to centre it.
    const TGeoMap::TPaintBatch batch(map);
    // A magnification below 1 is raised to 1 before centring.
    if (map.GetMagnification() < 1) map.SetMagnification(1);
    map.BringLocationToCenter(lat, lon);
    ViewChanged();
  }
  // The new view is pushed onto the zoom stack as its newest entry.
  map.ZoomStateOnStack();
  FHistoryIndex = 0;
  const TPoint centre{map.GetWidth() / 2, map.GetHeight() / 2};
  Say(QString("centred on %1").arg(Text));
  ShowPointer(centre.X, centre.Y);
  return true;
}

void TDeskWindow::FitMap() {
  TGeoMap& map = Shown();
  // Does nothing without a map; otherwise it fits the page and stays fitted through resizes until
  // the user zooms or pans.
  if (map.GetMapWidth() <= 0) return;
  map.ZoomFitPage();
  map.ZoomStateOnStack();
  FHistoryIndex = 0;
  FKeepFit = true;
  ViewChanged();
}

void TDeskWindow::ZoomAt(int Notches, int X, int Y) {
  TGeoMap& map = Shown();
  // Zooms by WheelFactor raised to Notches at control pixel (X, Y): Notches -1 divides by
  // WheelFactor, and 2 multiplies by its square.
  if (map.GetMapWidth() == 0 || !map.ZoomAt(std::pow(WheelFactor, Notches), TPoint{X, Y})) return;
  FKeepFit = false;
  map.ZoomStateOnStack();
  FHistoryIndex = 0;
  ViewChanged();
}

void TDeskWindow::StepHistory(int Direction) {
  TGeoMap& map = Shown();
  // Index 0 is the newest zoom-stack entry and negative values step into the past. Forward from 0
  // gives 1 and is refused; back stops at -(ZoomStackSize - 1) or at an empty entry.
  const int next = FHistoryIndex + (Direction < 0 ? -1 : 1);
  if (next > 0 || next < -(TGeoMap::ZoomStackSize - 1)) return;
  if (map.GetZoomStackEntry(next) == TZoomStackEntry{}) return;
  FHistoryIndex = next;
  FKeepFit = false;
  map.ZoomHistory(next);
  ViewChanged();
}

void TDeskWindow::SetDegreeFormat(TDegreeFormat Format) {
  FDegreeFormat = Format;
  QSettings().setValue("degreeFormat", int(Format));
}

QString TDeskWindow::PositionText(int X, int Y) const {
  const TGeoMap& map = ShownMap();
  if (map.GetMapWidth() == 0) return QString();
  const TPoint p = map.ControlToMapImage(TPoint{X, Y});
  QString s = QString("x %1  y %2").arg(p.X).arg(p.Y);
  double lat = 0, lon = 0;
  if (!PixelPosition(map, p, lat, lon)) return s;
  // Decimal degrees get 5 decimals, minutes 3 and seconds 1.
  const int decimals = FDegreeFormat == dfDegrees ? 5 : FDegreeFormat == dfDegMin ? 3 : 1;
  s += QString("    %1 %2").arg(QString::fromStdString(GeoLatitude(lat, FDegreeFormat, decimals)),
                                QString::fromStdString(GeoLongitude(lon, FDegreeFormat, decimals)));
  int zone = 0;
  double e = 0, n = 0;
  LatLongToUTM(lat, lon, gelWGS84, zone, e, n);
  // A zone of 0 from LatLongToUTM means the position has no UTM zone, and the UTM part is left
  // out.
  if (zone != 0)
    s += QString("    UTM %1 %2 %3").arg(QString::fromStdString(GeoToUTMZone(lat, lon))).arg(std::lround(e)).arg(std::lround(n));
  s += QString("    MGRS %1").arg(QString::fromStdString(LatLongToMGRS(lat, lon, gelWGS84, 5)));
  // Sums the geodesic lengths over the vertices plus the segment to the pointer; the azimuth shown
  // is that of the last segment.
  if (FRubber.size() > 0) {
    // The measured line: its vertices and the segment to the pointer.
    double length = 0, azimuth = 0;
    bool valid = true;
    for (std::size_t i = 0; i < FRubber.size() && valid; ++i) {
      const TPoint to = i + 1 < FRubber.size() ? FRubber[i + 1] : p;
      double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0, d = 0, az2 = 0;
      valid = PixelPosition(map, FRubber[i], lat1, lon1) && PixelPosition(map, to, lat2, lon2);
      if (!valid) break;
      GeodesicInverse(lat1, lon1, lat2, lon2, gelWGS84, d, azimuth, az2);
      length += d;
    }
    if (valid)
      s += QString("    length %1, azimuth %2°").arg(Metres(length)).arg(std::fmod(azimuth + 360.0, 360.0), 0, 'f', 1);
  }
  return s;
}

bool TDeskWindow::MetresPerPixel(double& Metres) const {
  const TGeoMap& map = ShownMap();
  // Measures 20 map pixels across the view's centre and divides by the magnification, giving
  // metres per screen pixel. For example, 2000 m at magnification 2 gives 50 m.
  const TPoint c = map.ControlToMapImage(TPoint{map.GetWidth() / 2, map.GetHeight() / 2});
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
  constexpr int Half = 10;
  if (!PixelPosition(map, TPoint{c.X - Half, c.Y}, lat1, lon1) || !PixelPosition(map, TPoint{c.X + Half, c.Y}, lat2, lon2))
    return false;
  Metres = GeodesicDistance(lat1, lon1, lat2, lon2, gelWGS84) / (2 * Half * map.GetMagnification());
  return std::isfinite(Metres) && Metres > 0;
}

QString TDeskWindow::ScaleText() const {
  const TGeoMap& map = ShownMap();
  QString s = QString("magnification %1").arg(map.GetMagnification(), 0, 'g', 3);
  double metres = 0;
  if (!MetresPerPixel(metres)) return s;
  // One inch, 0.0254 m, divided by the DPI; at 96 dpi a screen pixel is about 0.000265 m, so 50 m
  // per pixel shows as 1 : 188976.
  const double screenMetresPerPixel = 0.0254 / std::max(1, FHost->logicalDpiX());
  return s + QString("    1 : %1").arg(std::llround(metres / screenMetresPerPixel));
}

void TDeskWindow::ViewChanged() {
  TGeoMap& map = Shown();
  FScale->setText(ScaleText());
  const TShowGrat grid = map.GetShowGraticule();
  if (grid == sgLines) {
    const double spacing = AutoGraticuleSpacing(map);
    if (spacing != map.GetGratLineDist()) map.SetGratLineDist(spacing);
  } else if (grid == sgUTMGrid) {
    // Lines about a hundred pixels apart, at 1, 2 or 5 times a power of ten metres.
    double metres = 0;
    // Without metres per pixel the UTM spacing stays as it is; the scale text was set already.
    if (!MetresPerPixel(metres)) return;
    // Aims at 100 pixels: 37 m per pixel gives 3700 m, then p = 1000 and f = 3.7, so the step is
    // 2000 m, kept within 1 m to 1000 km.
    const double p = std::pow(10.0, std::floor(std::log10(metres * 100)));
    const double f = metres * 100 / p;
    const double step = std::clamp((f >= 5 ? 5 : f >= 2 ? 2 : 1) * p, 1.0, 1e6);
    if (static_cast<int32_t>(step) != map.GetUTMGridDist()) map.SetUTMGridDist(static_cast<int32_t>(step));
  }
}

void TDeskWindow::SetGrid(TShowGrat Grid) {
  TGeoMap& map = Shown();
  // The UTM grid is set anyway; the message only warns that maps of other models do not draw it.
  if (Grid == sgUTMGrid && map.GetCalibModel() != cmUTM)
    Say("the UTM grid is drawn on maps calibrated with the UTM model");
  const TGeoMap::TPaintBatch batch(map);
  map.SetShowGrat(Grid);
  ViewChanged();
}

bool TDeskWindow::Export(const QString& File, bool WholeMap, bool Tracks) {
  TGeoMap& map = Shown();
  const std::string file = File.toStdString();
  const std::string ext = LowerCaseAscii(ExtractFileExt(file));
  try {
    // PNG and BMP are pictures, PDF goes to the printer and anything else to the GIS writers.
    if (ext == ".png" || ext == ".bmp") {
      if (WholeMap) ExportWholeMap(map, file);
      else ExportView(map, file);
    } else if (ext == ".pdf") {
      PrintViewToPdf(map, file);
    } else {
      ExportGis(map, file, Tracks);
    }
  } catch (const std::exception& e) {
    Say(QString::fromStdString(e.what()));
    return false;
  }
  Say("wrote " + File);
  return true;
}

void TDeskWindow::ShowPointer(int X, int Y) { FPosition->setText(PositionText(X, Y)); }

void TDeskWindow::SetCalibrationMode(bool On) {
  // Reference points are clicked on the window's own map.
  if (On) ShowOwnMap();
  FCalibrating = On;
  FCalibrateAction->setChecked(On);
  if (On) {
    // With maNone, left clicks are not taken by a map tool and reach PointClicked instead.
    FMap.SetMouseAction(maNone);
    for (QAction* a : FToolGroup->actions()) a->setChecked(false);
    FPanel->show();
    Say("calibration: click a point of known position on the picture");
  } else if (FMap.GetMouseAction() == maNone) {
    FMap.SetMouseAction(maPan);
    FToolGroup->actions().first()->setChecked(true);
  }
  // Repaints so that the reference point marks appear or disappear.
  FMap.Invalidate();
}

void TDeskWindow::PointClicked(int X, int Y) {
  // Only one position dialog at a time; FPending is cleared when it finishes.
  if (FMap.GetMapWidth() == 0 || FPending) return;
  const TPoint p = FMap.ControlToMapImage(TPoint{X, Y});
  FPending = new TPositionDialog(this, p.X, p.Y);
  // The dialog deletes itself after closing, so the finished handler reads its values before then
  // and drops the pointer.
  FPending->setAttribute(Qt::WA_DeleteOnClose);
  connect(FPending, &QDialog::finished, this, [this](int Result) {
    if (Result == QDialog::Accepted) {
      FSession.Add(FPending->PixelX(), FPending->PixelY(), FPending->Lat(), FPending->Long(),
                   FPending->Typed().toStdString());
      FPanel->Refresh();
      Say(QString::fromStdString(FSession.Summary()));
    }
    FPending = nullptr;
  });
  // open() shows the dialog window-modal without blocking, and the result arrives through
  // finished.
  FPending->open();
}

void TDeskWindow::DrawReferencePoints(TCanvas& Canvas) {
  if (!FCalibrating) return;
  const auto& points = FSession.Points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPoint c = FMap.MapImageToControl(TPoint{points[i].Ref.X, points[i].Ref.Y});
    const bool worst = static_cast<int32_t>(i) == FSession.Worst();
    // The worst point is red, wider and circled; other enabled points are lime, disabled ones
    // grey. Each is labelled with its 1-based number.
    Canvas.GetPen()->SetColor(worst ? clRed : points[i].Enabled ? clLime : clGray);
    Canvas.GetPen()->SetWidth(worst ? 2 : 1);
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.MoveTo(c.X - 6, c.Y);
    Canvas.LineTo(c.X + 7, c.Y);
    Canvas.MoveTo(c.X, c.Y - 6);
    Canvas.LineTo(c.X, c.Y + 7);
    if (worst) Canvas.Ellipse(c.X - 9, c.Y - 9, c.X + 10, c.Y + 10);
    Canvas.GetFont()->SetColor(clYellow);
    Canvas.TextOut(c.X + 6, c.Y + 4, std::to_string(i + 1));
  }
  // Puts back the default pen width after the worst point's wider pen.
  Canvas.GetPen()->SetWidth(1);
}

bool TDeskWindow::MayDiscard() {
  // Asks only when the calibration changed since the last save or reset.
  if (!FSession.Modified()) return true;
  return QMessageBox::question(this, "vrkgeo-desk", "The calibration has unsaved changes. Discard them?",
                               QMessageBox::Discard | QMessageBox::Cancel) == QMessageBox::Discard;
}

void TDeskWindow::closeEvent(QCloseEvent* Event) {
  if (!MayDiscard()) {
    Event->ignore();
    return;
  }
  // The geometry is saved only when the window really closes.
  QSettings().setValue("geometry", saveGeometry());
  Event->accept();
}

void TDeskWindow::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TDeskWindow::dropEvent(QDropEvent* Event) {
  // Each local file is opened in turn; a failing one leaves its message and the rest still open.
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) OpenFile(url.toLocalFile());
  Event->acceptProposedAction();
}

}  // namespace vrk::desk
