// The desktop application's main window: the map control in a TQtHost, menus and a
// toolbar, a status bar with the position under the pointer, opening files (also
// dropped ones), the calibration mode and going to a place.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include <vrkgeo.h>

#include "apps/desk/atlas.h"
#include "apps/desk/calibration_panel.h"
#include "apps/desk/layers_panel.h"
#include "platform/qt/window_qt.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStackedWidget;

namespace vrk::desk {

class TDeskWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Each wheel notch magnifies by this factor (or divides by it).
  static constexpr double WheelFactor = 1.25;
  // Recent files remembered.
  static constexpr int MaxRecentFiles = 8;

  explicit TDeskWindow(QWidget* Parent = nullptr);
  ~TDeskWindow() override;

  // Opens a calibration file, a JPEG or BMP picture (uncalibrated: pixel coordinates),
  // a georeferenced raster, a landmark file (the package's, GPX, KML, GeoJSON) or a
  // track file. False, with the reason and the file in the status bar and nothing of
  // the shown map changed, when it cannot.
  bool OpenFile(const QString& File);
  // Shows the atlas of the calibration files of Folder in place of the map; false,
  // with the reason in the status bar and the window as it was, when it has none.
  bool OpenAtlas(const QString& Folder);
  // The atlas view while it is shown, else nullptr.
  TAtlasView* AtlasView() const;
  // The default map (see the tool's default map).
  void OpenDefaultMap();
  // Saves the picture as Base.jpg with its calibration as Base.xml; false with the
  // reason in the status bar.
  bool SaveMapAs(const QString& Base);
  // Centres the view on a position typed in any form vrkgeo convert reads, or on the
  // landmark or capital of that name (letter case ignored). False with the reason in
  // the status bar.
  bool GoTo(const QString& Text);

  void FitMap();
  // Magnifies by WheelFactor to the power Notches about control pixel (X, Y).
  void ZoomAt(int Notches, int X, int Y);
  // Steps through the zoom history: -1 back, +1 forward.
  void StepHistory(int Direction);

  // Graticule (sgLines), UTM grid (sgUTMGrid, on maps calibrated with the UTM model)
  // or none; the spacing follows the view.
  void SetGrid(TShowGrat Grid);
  // Writes what File's extension names: .png or .bmp the view (or the whole map when
  // WholeMap is set), .pdf the view printed, a GIS format (see ExportGis); false with
  // the reason in the status bar.
  bool Export(const QString& File, bool WholeMap = false, bool Tracks = false);

  // In calibration mode a click on the map adds a reference point.
  void SetCalibrationMode(bool On);
  bool CalibrationMode() const { return FCalibrating; }
  // The dialog of a clicked point while it is open, else nullptr.
  TPositionDialog* PendingPoint() const { return FPending; }

  // The map shown: the atlas's while the atlas shows, else the window's own.
  const TGeoMap& ShownMap() const;
  TGeoMap& Shown();
  // The status bar's texts for control pixel (X, Y) of the shown map: position in the chosen
  // degree form, UTM, MGRS; and the magnification with the scale.
  QString PositionText(int X, int Y) const;
  QString ScaleText() const;
  void SetDegreeFormat(TDegreeFormat Format);
  // The last message shown in the status bar.
  QString LastMessage() const { return FLastMessage; }

  TGeoMap& Map() { return FMap; }
  TQtHost& Host() { return *FHost; }
  TCalibrationSession& Calibration() { return FSession; }
  TCalibrationPanel& CalibrationPanel() { return *FPanel; }
  TLayersPanel& LayersPanel() { return *FLayers; }
  QStringList RecentFiles() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void BuildMenus();
  void Say(const QString& Text);
  void ShowPointer(int X, int Y);
  // After every change of the view: the scale in the status bar, the grid's spacing.
  void ViewChanged();
  // Metres one control pixel spans along the view's central row; false where the map
  // cannot tell.
  bool MetresPerPixel(double& Metres) const;
  void AddRecent(const QString& File);
  void FillRecentMenu();
  void MapChanged(const QString& Title);
  // Shows the window's own map in place of an atlas.
  void ShowOwnMap();
  void PointClicked(int X, int Y);
  void DrawReferencePoints(TCanvas& Canvas);
  bool LoadMapFile(TGeoMap& Target, const std::string& File);
  // Whether unsaved work may be dropped (asks the user).
  bool MayDiscard();

  TGeoMap FMap;
  TQtHost* FHost;
  QStackedWidget* FCentre;
  TAtlasView* FAtlas = nullptr;
  TCalibrationSession FSession;
  TCalibrationPanel* FPanel;
  TLayersPanel* FLayers;
  TPositionDialog* FPending = nullptr;
  QLabel* FPosition;
  QLabel* FScale;
  QMenu* FRecentMenu = nullptr;
  QActionGroup* FToolGroup = nullptr;
  QAction* FCalibrateAction = nullptr;
  TDegreeFormat FDegreeFormat = dfDegMinSec;
  int FHistoryIndex = 0;
  bool FCalibrating = false;
  bool FKeepFit = false;
  QString FLastMessage;
  // The rubber line's vertices (map pixels), for its length.
  std::vector<TPoint> FRubber;
};

}  // namespace vrk::desk
