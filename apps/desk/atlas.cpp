/*
 * A Qt widget that hosts an atlas of calibrated maps through a TQtHost child. It passes pointer
 * movement on to OnPointer and zooms about the pointer on the mouse wheel. OpenFolder registers
 * each XML calibration file of a folder and keeps the messages of files that fail in FPassedOver.
 * It then shows the map with the largest Resolution value, fitted to the page. The destructor
 * clears the mouse-move handler, which captures this, before deleting the host.
 */
#include "apps/desk/atlas.h"

#include <QDir>
#include <QVBoxLayout>
#include <cmath>

#include "apps/cli.h"
#include "apps/map_source.h"

namespace vrk::desk {

namespace {

// Each wheel step scales by this factor: a Delta of 2 gives 1.5625, and a Delta of -1 gives 0.8.
constexpr double WheelFactor = 1.25;

}  // namespace

TAtlasView::TAtlasView(QWidget* Parent) : QWidget(Parent), FAtlas(nullptr) {
  FAtlas.SetName("Atlas");
  FAtlas.GetGeoMap()->SetMaxMapPixels(cli::MapPixelLimitForMemory());
  FHost = new TQtHost(FAtlas, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FHost);
  TGeoMap& map = *FAtlas.GetGeoMap();
  // The atlas raises its map control's mouse events again as its own, in the map
  // control's pixels.
  FAtlas.OnMouseMove = [this](TObject*, TShiftState, int32_t X, int32_t Y) {
    if (OnPointer) OnPointer(X, Y);
  };
  FHost->OnMouseWheel = [this, &map](TControl& Window, int32_t Delta, TShiftState, int32_t X, int32_t Y) {
    // The wheel position is converted from the host's pixels to the map's client pixels, and wheel
    // turns outside the map are ignored.
    const TPoint p = map.ScreenToClient(Window.ClientToScreen(TPoint{X, Y}));
    if (p.X < 0 || p.Y < 0 || p.X >= map.GetWidth() || p.Y >= map.GetHeight()) return;
    // Only a zoom that ZoomAt reports as done is pushed onto the zoom stack.
    if (map.ZoomAt(std::pow(WheelFactor, Delta), p)) map.ZoomStateOnStack();
  };
}

TAtlasView::~TAtlasView() {
  FAtlas.OnMouseMove = nullptr;
  delete FHost;
}

int TAtlasView::OpenFolder(const QString& Folder) {
  const QDir dir(Folder);
  if (!dir.exists()) throw cli::EFailure("cannot open the atlas folder " + Folder.toStdString() + ": no such folder");
  int registered = 0;
  for (const QString& name : dir.entryList({"*.xml", "*.XML"}, QDir::Files, QDir::Name)) {
    const std::string file = dir.filePath(name).toStdString();
    try {
      if (FAtlas.RegisterMap(file)) ++registered;
    } catch (const std::exception& e) {
      // A damaged calibration file is no map of the atlas; the others are.
      FPassedOver << QString::fromStdString(e.what());
    }
  }
  if (registered == 0) throw cli::EFailure(Folder.toStdString() + ": no calibration files in the folder");
  // Maps are numbered from 1 to GetNumMaps, and the one with the largest Resolution value is
  // chosen.
  int coarsest = 1;
  for (int i = 2; i <= FAtlas.GetNumMaps(); ++i)
    if (FAtlas.GetMapDef(i).Resolution > FAtlas.GetMapDef(coarsest).Resolution) coarsest = i;
  FAtlas.SelectMap(coarsest);
  FAtlas.GetGeoMap()->ZoomFitPage();
  return registered;
}

}  // namespace vrk::desk
