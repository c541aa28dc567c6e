// The table of registered maps and the choice of the map to show.
#include <cmath>

#include "geoatlas/geoatlas.h"
#include "geomap/calibration.h"
#include "geomap/calibration_file.h"
#include "platform/files.h"
#include "support/basepack.h"

namespace vrk {

bool TGeoAtlas::RegisterMap(const std::string& CalFileName) {
  // Names compare lower-cased, but the file is opened as the caller spelt it: on a
  // case-sensitive file system the lower-cased name may not exist.
  const std::string key = LowerCaseAscii(CalFileName);
  TCalibData cal{};
  TCalibModel model = cmUndefined;
  if (!ParseCalibData(CalFileName, "", cal, model)) return false;

  int32_t index = 0;
  for (int32_t i = 1; i <= FNumMaps; ++i) {
    if (FMaps[i].Def.CalFileName == key) {
      index = i;
      break;
    }
  }
  if (index == 0) {
    if (FNumMaps == MaxMaps) return false;
    index = ++FNumMaps;
  }
  TMapEntry& entry = FMaps[index];
  entry.Def.CalFileName = key;
  entry.Def.MapCaption = cal.Caption;
  entry.Def.Resolution = cal.Resolution;
  entry.Def.Corners = cal.Corners;
  entry.Path = CalFileName;
  RebuildMapList();
  return true;
}

void TGeoAtlas::UnregisterMap(int32_t Index) {
  if (Index < 1 || Index > FNumMaps) return;
  const int32_t selected = FCBoxMaps->GetItemIndex() + 1;
  // The last entry keeps its stale copy.
  for (int32_t i = Index; i < FNumMaps; ++i) FMaps[i] = FMaps[i + 1];
  --FNumMaps;
  // The current number follows its map, so it never names another or a stale entry.
  if (FCurrentMap == Index) {
    FCurrentMap = 0;
  } else if (FCurrentMap > Index) {
    --FCurrentMap;
  }
  RebuildMapList();
  if (Index == selected) {
    SelectMap(selected);
  } else {
    FGeoMap->Repaint();
  }
}

bool TGeoAtlas::SelectMap(int32_t Index) {
  if (Index < 1 || Index > FNumMaps) return false;
  FCurrentMap = Index;
  // The item is selected before loading, so that the one painting of the load already
  // leaves this map without outline; a failed load puts the old selection back.
  const int32_t before = FCBoxMaps->GetItemIndex();
  FCBoxMaps->SetItemIndex(Index - 1);
  bool loaded = false;
  try {
    loaded = FGeoMap->LoadCalDataFromXML(FMaps[Index].Path, "");
  } catch (...) {
    FCBoxMaps->SetItemIndex(before);
    throw;
  }
  if (!loaded) FCBoxMaps->SetItemIndex(before);
  return loaded;
}

TMapDefinition TGeoAtlas::GetMapDef(int32_t Index) const {
  if (Index < 1 || Index > MaxMaps) return TMapDefinition{};
  return FMaps[Index].Def;
}

int32_t TGeoAtlas::ChooseFiner(double Lat, double Long, double CurRes) const {
  // The relative difference is undefined for a resolution of 0 or below.
  if (!(CurRes > 0.0) || !std::isfinite(CurRes)) return 0;
  int32_t best = 0;
  for (int32_t i = 1; i <= FNumMaps; ++i) {
    const TMapDefinition& def = FMaps[i].Def;
    if (!PositionInMap(Lat, Long, def.Corners)) continue;
    if (!((CurRes - def.Resolution) / CurRes > FMinResDiff / 100.0)) continue;
    if (best == 0 || def.Resolution > FMaps[best].Def.Resolution) best = i;
  }
  return best;
}

int32_t TGeoAtlas::ChooseCoarser(double Lat, double Long, double CurRes) const {
  int32_t best = 0;
  for (int32_t i = 1; i <= FNumMaps; ++i) {
    const TMapDefinition& def = FMaps[i].Def;
    if (!PositionInMap(Lat, Long, def.Corners)) continue;
    if (!(def.Resolution > CurRes)) continue;
    if (best == 0 || def.Resolution < FMaps[best].Def.Resolution) best = i;
  }
  return best;
}

bool TGeoAtlas::ShowChosen(int32_t Index, double Lat, double Long) {
  if (Index == 0) return false;
  // A calibration file that vanished since registering is a failure, not a switch.
  if (!SelectMap(Index)) return false;
  FGeoMap->BringLocationToCenter(Lat, Long);
  return true;
}

bool TGeoAtlas::ZoomIn(double Lat, double Long, double CurRes) {
  return ShowChosen(ChooseFiner(Lat, Long, CurRes), Lat, Long);
}

bool TGeoAtlas::ZoomOut(double Lat, double Long, double CurRes) {
  return ShowChosen(ChooseCoarser(Lat, Long, CurRes), Lat, Long);
}

void TGeoAtlas::RebuildMapList() {
  FCBoxMaps->Clear();
  for (int32_t i = 1; i <= FNumMaps; ++i) {
    const TMapDefinition& def = FMaps[i].Def;
    FCBoxMaps->AddItem(def.MapCaption.empty() ? def.CalFileName : def.MapCaption);
  }
}

void TGeoAtlas::FGeoMapImgRequest(TObject*, std::string& FileName) {
  if (FCurrentMap < 1 || FCurrentMap > FNumMaps) return;
  FileName = ExtractFilePath(FMaps[FCurrentMap].Path) + StripPath(FileName);
}

}  // namespace vrk
