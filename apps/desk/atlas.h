// The atlas view of the desktop application: a TGeoAtlas of every calibration file of
// a folder, in a TQtHost. The atlas's own panel switches between pointer and zoom
// mode and lists the maps; in zoom mode a left click shows the coarsest finer map
// there, a right click the finest coarser one. The wheel zooms the map shown.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include <vrkgeo.h>

#include "platform/qt/window_qt.h"

namespace vrk::desk {

class TAtlasView : public QWidget {
  Q_OBJECT

 public:
  explicit TAtlasView(QWidget* Parent);
  ~TAtlasView() override;

  // Registers every calibration file of Folder (files of other kinds are passed over)
  // and shows the coarsest map; the number registered. Raises cli::EFailure naming the
  // folder when it holds none. Called once, on a new view.
  int OpenFolder(const QString& Folder);
  // Why calibration files of the folder that could not be read were passed over.
  const QStringList& PassedOver() const { return FPassedOver; }

  TGeoAtlas& Atlas() { return FAtlas; }
  const TGeoAtlas& Atlas() const { return FAtlas; }
  TQtHost& Host() { return *FHost; }

  // The pointer moved to control pixel (X, Y) of the atlas's map control.
  std::function<void(int X, int Y)> OnPointer;

 private:
  TGeoAtlas FAtlas;
  TQtHost* FHost;
  QStringList FPassedOver;
};

}  // namespace vrk::desk
