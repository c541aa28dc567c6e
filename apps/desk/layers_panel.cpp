/*
 * Shows the tracks and each landmark class present as a checkable list. A class is hidden through
 * the map's class visibility. Tracks are hidden by moving them out of the map into FHiddenTracks
 * and back, so TracksShown is simply whether that store is empty. FFilling mutes the itemChanged
 * signals that Refresh and SetTracksShown raise themselves.
 */
#include "apps/desk/layers_panel.h"

#include <QListWidget>
#include <array>

namespace vrk::desk {

namespace {

// Item data: the landmark class, or TracksItem for the tracks.
constexpr int TracksItem = -1;

}  // namespace

TLayersPanel::TLayersPanel(QWidget* Parent, TGeoMap& Map) : QDockWidget("Layers", Parent), FMap(Map) {
  setObjectName("layers");
  FList = new QListWidget;
  setWidget(FList);
  connect(FList, &QListWidget::itemChanged, this, &TLayersPanel::ItemChanged);
  Refresh();
}

void TLayersPanel::Refresh() {
  FFilling = true;
  FList->clear();
  // Hidden tracks are counted too, so the number stays the same while they are hidden.
  const int tracks = FMap.GetTracks().Count() + static_cast<int>(FHiddenTracks.size());
  const auto add = [this](const QString& Text, int Data, bool Shown) {
    auto* item = new QListWidgetItem(Text, FList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Shown ? Qt::Checked : Qt::Unchecked);
    // UserRole holds the landmark class or TracksItem; ItemChanged reads it back to know which
    // layer to switch.
    item->setData(Qt::UserRole, Data);
  };
  add(QString("tracks (%1)").arg(tracks), TracksItem, TracksShown());
  std::array<int, TGeoMap::NumLandMarkClasses> counts{};
  // Landmarks are read 1-based, and each is counted under its class.
  for (int i = 1; i <= FMap.GetNumLandMarks(); ++i) ++counts[FMap.GetLandMarkData(i).LMClass];
  // Only classes with at least one landmark get a line.
  for (int c = 0; c < TGeoMap::NumLandMarkClasses; ++c)
    if (counts[static_cast<std::size_t>(c)] > 0)
      add(QString("landmarks of class %1 (%2)").arg(c).arg(counts[static_cast<std::size_t>(c)]), c,
          FMap.GetClassVisibility(static_cast<uint8_t>(c)));
  FFilling = false;
}

void TLayersPanel::SetTracksShown(bool Shown) {
  if (Shown == TracksShown()) return;
  TMapTracks& tracks = FMap.GetTracks();
  if (Shown) {
    // Hidden tracks go back in the order they were taken out.
    for (TMapTrack& t : FHiddenTracks) tracks.Add(std::move(t));
    FHiddenTracks.clear();
  } else {
    // Copies every track aside, then empties the map's tracks.
    for (int i = 1; i <= tracks.Count(); ++i) FHiddenTracks.push_back(tracks.Get(i));
    tracks.Clear();
  }
  // The tracks' item is the first; it may be the one whose signal runs this.
  FFilling = true;
  // Item 0 is the tracks line because Refresh adds it first; the flag keeps this change from
  // running ItemChanged again.
  FList->item(0)->setCheckState(Shown ? Qt::Checked : Qt::Unchecked);
  FFilling = false;
}

void TLayersPanel::ItemChanged(QListWidgetItem* Item) {
  // Ignores the changes made by Refresh and SetTracksShown.
  if (FFilling) return;
  const bool shown = Item->checkState() == Qt::Checked;
  const int data = Item->data(Qt::UserRole).toInt();
  if (data == TracksItem)
    SetTracksShown(shown);
  else
    FMap.SetClassVisibility(static_cast<uint8_t>(data), shown);
}

}  // namespace vrk::desk
