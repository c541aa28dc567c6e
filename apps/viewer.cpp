/*
 * Shows a map in a Qt window. The constructor builds a root component with the status line at the
 * bottom and the TGeoMap filling the rest, and puts it into the main window through TQtHost. Input
 * arrives as callbacks: mouse moves from the map feed ShowStatus, wheel and keys from the host
 * feed ZoomAt and Key, and the map's own gestures reset the history. FHistoryIndex counts back
 * from the newest zoom stack entry (0) in negative steps, and every change of view ends in
 * FollowGraticule. Run loops over Qt's events until the application is terminated.
 */
#include "apps/viewer.h"

#include <QCoreApplication>
#include <cmath>

#include "apps/default_map.h"
#include "apps/map_source.h"

namespace vrk::cli {

namespace {

// A text made only of '0', the degree sign's bytes and quote characters counts as zero. For
// example -0.0001 rounds to zero and gets the positive letter.
std::string Hemisphered(double Angle, char Positive, char Negative) {
  const std::string text = DegreeToStr(Angle, dfDegMinSec, 0);
  // A value that rounds to zero has no hemisphere of its own.
  const bool zero = text.find_first_not_of("0\xC2\xB0'\"") == std::string::npos;
  return text + (Angle < 0 && !zero ? Negative : Positive);
}

}  // namespace

TStatusLine::TStatusLine(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clBtnFace); }

// Mouse moves call this constantly, so the control is repainted only when the text changes.
void TStatusLine::SetText(const std::string& Text, const std::string& GridRef) {
  if (Text == FText && GridRef == FGridRef) return;
  FText = Text;
  FGridRef = GridRef;
  Invalidate();
}

void TStatusLine::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(GetColor());
  c->GetBrush()->SetStyle(bsSolid);
  c->FillRect(GetClientRect());
  c->GetFont()->SetColor(clWindowText);
  c->GetBrush()->SetStyle(bsClear);
  const int32_t y = (GetHeight() - c->TextHeight("Ag")) / 2;
  c->TextOut(4, y, FText);
  // The grid reference starts after the text plus four spaces' width.
  if (!FGridRef.empty()) c->TextOut(4 + c->TextWidth(FText + "    "), y, FGridRef);
}

// The map's pixel cap is set before any map is opened. Wheel positions arrive in the host's
// coordinates and are converted through the screen into the map's client area; a wheel over the
// status line is ignored. The host gets focus so that keys reach Key.
TViewer::TViewer(int32_t Width, int32_t Height) : FRoot(nullptr) {
  FRoot.SetName("Viewer");
  FRoot.SetBounds(0, 0, Width, Height);
  FStatus = new TStatusLine(&FRoot);
  FStatus->SetHeight(StatusHeight);
  FStatus->SetAlign(alBottom);
  FStatus->SetParent(&FRoot);
  FMap = new TGeoMap(&FRoot);
  FMap->SetName("Map");
  FMap->SetMaxMapPixels(MapPixelLimitForMemory());
  FMap->SetAlign(alClient);
  FMap->SetParent(&FRoot);
  FMap->OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) {
    ShowStatus(PositionText(X, Y), GridRefText(X, Y));
  };
  // A gesture of the control pushed its view: the history starts from it again.
  FMap->OnZoomPan = [this](TObject*) {
    FHistoryIndex = 0;
    FollowGraticule();
  };
  FHost = new TQtHost(FRoot);
  FHost->OnMouseWheel = [this](TControl& Window, int32_t Delta, TShiftState, int32_t X, int32_t Y) {
    const TPoint p = FMap->ScreenToClient(Window.ClientToScreen(TPoint{X, Y}));
    if (p.X >= 0 && p.Y >= 0 && p.X < FMap->GetWidth() && p.Y < FMap->GetHeight()) ZoomAt(Delta, p.X, p.Y);
  };
  FHost->OnKeyDown = [this](TControl&, int32_t K, TShiftState) { Key(K); };
  FMainWindow.setCentralWidget(FHost);
  FMainWindow.resize(Width, Height);
  FHost->setFocus();
  SetTitle("vrkgeo-view");
}

void TViewer::SetTitle(const std::string& Title) { FMainWindow.setWindowTitle(QString::fromStdString(Title)); }

// A calibration file loads with its picture. Any other file is read as a picture with no
// calibration step here, and a width of zero is reported as no picture.
void TViewer::OpenMap(const std::string& FileName) {
  if (!RegularFileExists(FileName)) throw EInOutError("Cannot open file \"" + FileName + "\": no such file");
  if (IsCalibrationFile(FileName)) {
    LoadCalibrationFile(*FMap, FileName, std::string());
  } else {
    FMap->SetMapImgName(FileName);
    if (FMap->GetMapWidth() == 0) throw EInvalidGraphic(FileName + ": not a JPEG or BMP map picture");
  }
  SetTitle("vrkgeo-view - " + FileName);
  FitMap();
}

void TViewer::OpenDefaultMap() {
  SetTitle("vrkgeo-view - " + LoadDefaultMap(*FMap));
  FitMap();
}

// The factor is WheelFactor to the power Notches, so one notch out divides by WheelFactor. When
// the map reports no zoom, nothing is pushed to the history. The batch closes before the state
// goes on the stack.
void TViewer::ZoomAt(int32_t Notches, int32_t X, int32_t Y) {
  if (FMap->GetMapWidth() == 0) return;
  {
    const TGeoMap::TPaintBatch batch(*FMap);
    if (!FMap->ZoomAt(std::pow(WheelFactor, Notches), TPoint{X, Y})) return;
    FollowGraticule();
  }
  FMap->ZoomStateOnStack();
  FHistoryIndex = 0;
}

void TViewer::FitMap() {
  if (FMap->GetMapWidth() <= 0) return;
  {
    const TGeoMap::TPaintBatch batch(*FMap);
    FMap->ZoomFitPage();
    FollowGraticule();
  }
  FMap->ZoomStateOnStack();
  FHistoryIndex = 0;
}

// The index ranges from 0 (newest) down to -(ZoomStackSize-1). For example 'n' at 0 would give 1
// and does nothing, and a default-valued entry marks the end of the recorded history.
void TViewer::StepHistory(int32_t Direction) {
  const int32_t next = FHistoryIndex + (Direction < 0 ? -1 : 1);
  if (next > 0 || next < -(TGeoMap::ZoomStackSize - 1)) return;
  if (FMap->GetZoomStackEntry(next) == TZoomStackEntry{}) return;
  FHistoryIndex = next;
  const TGeoMap::TPaintBatch batch(*FMap);
  FMap->ZoomHistory(next);
  FollowGraticule();
}

void TViewer::ToggleGraticule() {
  // Off, graticule, UTM grid, off again.
  const TShowGrat now = FMap->GetShowGraticule();
  const TGeoMap::TPaintBatch batch(*FMap);
  // Lines and points-and-lines both move on to the UTM grid; every other state goes to none.
  FMap->SetShowGrat(now == sgNone ? sgLines : now == sgLines || now == sgPointsAndLines ? sgUTMGrid : sgNone);
  FollowGraticule();
}

void TViewer::FollowGraticule() {
  const TShowGrat shown = FMap->GetShowGraticule();
  if (shown != sgLines && shown != sgPointsAndLines) return;
  const double spacing = AutoGraticuleSpacing(*FMap);
  // The spacing is written only when it differs from the current one.
  if (spacing != FMap->GetGratLineDist()) FMap->SetGratLineDist(spacing);
}

// Every landmark class gets the same flag.
void TViewer::ToggleLandmarks() {
  FLandmarksShown = !FLandmarksShown;
  const TGeoMap::TPaintBatch batch(*FMap);
  for (int c = 0; c < TGeoMap::NumLandMarkClasses; ++c)
    FMap->SetClassVisibility(static_cast<uint8_t>(c), FLandmarksShown);
}

void TViewer::Key(int32_t K) {
  const int32_t w = FMap->GetWidth(), h = FMap->GetHeight();
  const double m = FMap->GetMagnification();
  const auto pan = [&](double fx, double fy) {
    const TPoint tl = FMap->GetTopLeft();
    // A quarter window is converted to map pixels through the magnification; for example w=1200
    // and m=2 move 150 map pixels.
    FMap->SetTopLeft(TPoint{tl.X + static_cast<int32_t>(std::lround(fx * w / m)), tl.Y + static_cast<int32_t>(std::lround(fy * h / m))});
  };
  switch (K) {
    case 'f': case vkHome: FitMap(); break;
    case '+': case '=': ZoomAt(1, w / 2, h / 2); break;
    case '-': ZoomAt(-1, w / 2, h / 2); break;
    case 'b': case vkBackspace: StepHistory(-1); break;
    case 'n': StepHistory(1); break;
    case 'g': ToggleGraticule(); break;
    case 'l': ToggleLandmarks(); break;
    case 'c': FMap->CopyToClipboard(); ShowStatus("view copied to the clipboard"); break;
    case 'p': FMap->SetMouseAction(maPan); ShowStatus("drag: pan"); break;
    case 'z': FMap->SetMouseAction(maZoomBox); ShowStatus("drag: zoom to a box"); break;
    case 'd': FMap->SetMouseAction(maZoomDrag); ShowStatus("drag: zoom, up in and down out"); break;
    case vkLeft: pan(-0.25, 0); break;
    case vkRight: pan(0.25, 0); break;
    case vkUp: pan(0, -0.25); break;
    case vkDown: pan(0, 0.25); break;
    case 'q': case vkEscape: Application().Terminate(); break;
    default: break;
  }
}

std::string TViewer::PositionText(int32_t X, int32_t Y) const {
  if (FMap->GetMapWidth() == 0) return std::string();
  const TPoint p = FMap->ControlToMapImage(TPoint{X, Y});
  bool okLat = false, okLong = false;
  const double lat = FMap->CalcLatitude(p, okLat);
  const double lon = FMap->CalcLongitude(p, okLong);
  std::string s = "x " + std::to_string(p.X) + "  y " + std::to_string(p.Y);
  // The pixel is always shown; degrees appear only for a finite position with latitude in -90..90.
  if (!okLat || !okLong || !std::isfinite(lat) || !std::isfinite(lon) || lat < -90 || lat > 90) return s;
  s += "    " + Hemisphered(lat, 'N', 'S') + " " + Hemisphered(lon, 'E', 'W');
  // Only the UTM and UPS part uses longitude folded into -180..180, for example 190 becomes -170;
  // the degrees keep the raw value.
  const double l = lon >= 180 ? lon - 360 : lon < -180 ? lon + 360 : lon;
  int zone = 0;
  double e = 0, n = 0;
  LatLongToUTM(lat, l, gelWGS84, zone, e, n);
  // A zone of 0 from LatLongToUTM leads to the UPS form, whose hemisphere letter follows the
  // latitude's sign.
  if (zone != 0) {
    s += "    UTM " + GeoToUTMZone(lat, l) + " " + std::to_string(std::lround(e)) + " " + std::to_string(std::lround(n));
  } else {
    LatLongToUPS(lat, l, gelWGS84, e, n);
    s += std::string("    UPS ") + (lat >= 0 ? "n " : "s ") + std::to_string(std::lround(e)) + " " + std::to_string(std::lround(n));
  }
  return s;
}

std::string TViewer::GridRefText(int32_t X, int32_t Y) const {
  if (FMap->GetMapWidth() == 0) return std::string();
  const TPoint p = FMap->ControlToMapImage(TPoint{X, Y});
  bool okLat = false, okLong = false;
  const double lat = FMap->CalcLatitude(p, okLat);
  const double lon = FMap->CalcLongitude(p, okLong);
  // Gives an empty string under the same conditions in which PositionText shows no degrees.
  if (!okLat || !okLong || !std::isfinite(lat) || !std::isfinite(lon) || lat < -90 || lat > 90) return std::string();
  return "MGRS " + LatLongToMGRS(lat, lon, gelWGS84, 5);
}

void TViewer::ShowStatus(const std::string& Text, const std::string& GridRef) { FStatus->SetText(Text, GridRef); }

void TViewer::Run() {
  // Resetting the flag lets Run start again after an earlier quit, and WaitForMoreEvents blocks
  // between batches of events.
  Application().ResetTerminated();
  FMainWindow.show();
  // Closing the window terminates the application (the host's default); the flag is
  // looked at after each batch of Qt's events, the only place it can change.
  while (!Application().GetTerminated()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vrk::cli
