// The map viewer: a Qt main window whose central widget hosts a TGeoMap and a status
// line. The drag gestures are the control's own (the keys p, z and d choose pan, zoom
// box or drag zoom); the viewer adds the wheel, the keys and the status line.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <string>

#include <vrkgeo.h>

#include "platform/qt/window_qt.h"

namespace vrk::cli {

// A line of text at the bottom of the window, and a grid reference drawn right after it.
class TStatusLine : public TCustomControl {
 public:
  explicit TStatusLine(TComponent* AOwner);
  void SetText(const std::string& Text, const std::string& GridRef = std::string());
  const std::string& GetText() const { return FText; }
  const std::string& GetGridRef() const { return FGridRef; }
  void Paint() override;

 private:
  std::string FText;
  std::string FGridRef;
};

class TViewer {
 public:
  // Height of the status line in pixels.
  static constexpr int32_t StatusHeight = 22;
  // Each wheel notch magnifies by this factor (or divides by it).
  static constexpr double WheelFactor = 1.25;

  // Makes the window, Width x Height pixels with the status line (not shown yet: see
  // Run). Needs a QApplication.
  TViewer(int32_t Width, int32_t Height);
  TViewer(const TViewer&) = delete;
  TViewer& operator=(const TViewer&) = delete;

  // Opens a calibration file (with the picture it names) or a map picture (JPEG or
  // BMP); the map shows whole. Raises the library's errors, naming the file.
  void OpenMap(const std::string& FileName);
  // Opens the default map (generated where the picture is not installed).
  void OpenDefaultMap();

  // Magnifies by WheelFactor to the power Notches about control pixel (X, Y) of the
  // map, which keeps showing the same map pixel (TGeoMap::ZoomAt, within the
  // control's magnification range).
  void ZoomAt(int32_t Notches, int32_t X, int32_t Y);
  // The whole map at the largest magnification that fits.
  void FitMap();
  // Steps through the control's zoom history: -1 back, +1 forward.
  void StepHistory(int32_t Direction);
  void ToggleGraticule();
  // Shows or hides the landmarks of every class.
  void ToggleLandmarks();
  // Handles a key of the window (see the help text of vrkgeo-view).
  void Key(int32_t Key);

  // The status text for the map control pixel (X, Y): position in degrees and UTM.
  std::string PositionText(int32_t X, int32_t Y) const;
  // The MGRS reference (1 m) of the map control pixel (X, Y), as "MGRS 16TDK6355487330";
  // empty where the pixel has no position.
  std::string GridRefText(int32_t X, int32_t Y) const;

  TGeoMap& Map() { return *FMap; }
  TCustomControl& Window() { return FRoot; }
  TStatusLine& Status() { return *FStatus; }
  QMainWindow& MainWindow() { return FMainWindow; }
  TQtHost& Host() { return *FHost; }

  // Shows the window and runs Qt's loop until the window is closed or
  // Application().Terminate().
  void Run();

 private:
  void ShowStatus(const std::string& Text, const std::string& GridRef = std::string());
  // A graticule shown as lines gets the spacing that suits the view.
  void FollowGraticule();
  void SetTitle(const std::string& Title);
  TCustomControl FRoot;
  // Destroyed before FRoot: the host goes first and the controls leave no window.
  QMainWindow FMainWindow;
  TQtHost* FHost;  // owned by FMainWindow
  TGeoMap* FMap;
  TStatusLine* FStatus;
  int32_t FHistoryIndex = 0;  // 0: the newest view of the zoom history
  bool FLandmarksShown = true;
};

}  // namespace vrk::cli
