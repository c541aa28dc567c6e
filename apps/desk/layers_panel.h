// The docked list of the map's layers: the tracks and each landmark class present,
// each shown or hidden by its checkbox.
#pragma once

#include <QDockWidget>
#include <vector>

#include <vrkgeo.h>

class QListWidget;
class QListWidgetItem;

namespace vrk::desk {

class TLayersPanel : public QDockWidget {
  Q_OBJECT

 public:
  TLayersPanel(QWidget* Parent, TGeoMap& Map);
  // Lists the layers as the map holds them now (after landmarks or tracks came).
  void Refresh();
  QListWidget* List() const { return FList; }
  // Shows or hides every track; hidden tracks are kept here and come back in order.
  void SetTracksShown(bool Shown);
  bool TracksShown() const { return FHiddenTracks.empty(); }

 private:
  void ItemChanged(QListWidgetItem* Item);

  TGeoMap& FMap;
  QListWidget* FList;
  std::vector<TMapTrack> FHiddenTracks;
  bool FFilling = false;
};

}  // namespace vrk::desk
