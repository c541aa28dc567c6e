// The atlas control: a set of calibrated maps on disk browsed in one embedded map
// control, with a command panel (pointer and zoom buttons, a list of the maps).
#pragma once

#include <cstdint>
#include <string>

#include "geomap/calibration_records.h"
#include "geomap/geomapcontrol.h"
#include "platform/buttons.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/stdctrls.h"
#include "support/basepack.h"

namespace vrk {

// One registered map.
struct TMapDefinition {
  // Name of the calibration file, lower-cased (ASCII letters only).
  std::string CalFileName;
  // Caption from the calibration data; may be empty.
  std::string MapCaption;
  // Metres per map-image pixel; smaller is finer.
  double Resolution = 0.0;
  // Latitude and longitude (degrees) of the image corners: top left, bottom left,
  // bottom right, top right.
  TCoords Corners{};
};

// Screen cursor numbers the atlas registers: zoom mode and the hand.
constexpr TCursor crGeoZoom = 1000;
constexpr TCursor crGeoHand = 1001;

class TGeoAtlas : public TCustomControl {
 public:
  static constexpr int32_t MaxMaps = 200;

  // A 480 x 320 control at (100, 50) with its panel (top, 33 pixels high), the pointer
  // button (down), the zoom button, the map list and the map control filling the rest.
  // Registers the cursors crGeoZoom and crGeoHand in Screen().
  explicit TGeoAtlas(TComponent* AOwner);
  ~TGeoAtlas() override;

  // Reads the first calibration section of CalFileName and adds its map, or updates
  // the entry whose lower-cased name equals CalFileName's. The file is read, and later
  // loaded, under the name as given. False, changing nothing, when there is no such
  // file or no section, or when the table is full (MaxMaps) and the name is new.
  // Errors of reading the file pass through, changing nothing. The map list is
  // rebuilt with no item selected.
  bool RegisterMap(const std::string& CalFileName);
  // Removes entry Index (1..GetNumMaps(); others are ignored). The current map number
  // follows its map: one less when an earlier entry goes, 0 when its own does. When
  // the removed entry was selected in the list, the entry taking its place is shown.
  void UnregisterMap(int32_t Index);
  // Shows map Index (1..GetNumMaps()) and selects its list item. False for another
  // Index (nothing changes) or when loading finds no file (CurrentMap is then Index
  // already). Errors of loading the calibration or image pass through.
  bool SelectMap(int32_t Index);
  // Copy of entry Index (1..MaxMaps; entries above GetNumMaps() are stale or empty);
  // an empty definition for any other Index.
  TMapDefinition GetMapDef(int32_t Index) const;
  // Shows the coarsest map containing (Lat, Long) (degrees) that is finer than CurRes
  // (metres per pixel) by more than MinResDiff percent, centred on the position. False,
  // changing nothing, when none qualifies or CurRes is not positive and finite; else
  // SelectMap's result (centred only on success).
  bool ZoomIn(double Lat, double Long, double CurRes);
  // Shows the finest map containing the position that is coarser than CurRes, as ZoomIn.
  bool ZoomOut(double Lat, double Long, double CurRes);

  int32_t GetNumMaps() const { return FNumMaps; }
  // The map last chosen (0..GetNumMaps(); 0: none).
  int32_t GetCurrentMap() const { return FCurrentMap; }

  // ---- published properties

  bool GetCPnlVis() const;
  // A hidden panel leaves the map control the whole area.
  void SetCPnlVis(bool Value);
  TColor GetMapOutlineColor() const { return FMapOutlineColor; }
  // Repaints the map control.
  void SetMapOLColor(TColor Value);
  bool GetMapOutlineVisible() const { return FMapOutlineVisible; }
  // Repaints the map control.
  void SetMapOLVisible(bool Value);
  // Percent.
  double GetMinResDiff() const { return FMinResDiff; }
  void SetMinResDiff(double Value) { FMinResDiff = Value; }

  // The embedded map control, for landmarks, graticule and view. Its events
  // OnMouseDown, OnMouseUp, OnMouseMove, OnClick, OnDblClick, OnDataRendered and
  // OnMapImageRequest belong to the atlas: a host uses the atlas's events instead.
  TGeoMap* GetGeoMap() const { return FGeoMap; }
  // The child controls, for hosts and tests that look at them.
  TPanel* GetCmdPanel() const { return FCmdPanel; }
  TSpeedButton* GetPointerButton() const { return FSBPoint; }
  TSpeedButton* GetZoomButton() const { return FSBZoom; }
  TComboBox* GetMapList() const { return FCBoxMaps; }

  // Sender is the atlas.
  TNotifyEvent OnZoomButClick;
  TNotifyEvent OnPointerButClick;
  TNotifyEvent OnCBoxMapsChange;

 protected:
  // Handlers of the child controls' events. The map control's mouse and click events
  // are raised again through the atlas's own MouseDown ... DblClick (Sender the atlas,
  // the map control's coordinates).
  void FSBZoomClick(TObject* Sender);
  void FSBPointClick(TObject* Sender);
  void CBoxMapsChange(TObject* Sender);
  void FGeoMapMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void FGeoMapClick(TObject* Sender);
  void FGeoMapDblClick(TObject* Sender);
  // Draws the outlines of the registered maps but the one selected in the list.
  void FGeoMapDataRendered(TObject* Sender, TCanvas* Canvas);
  // Looks for the map image beside the current map's calibration file.
  void FGeoMapImgRequest(TObject* Sender, std::string& FileName);

 private:
  // An entry with the caller's spelling of the file name, used to open it.
  struct TMapEntry {
    TMapDefinition Def;
    std::string Path;
  };

  void RebuildMapList();
  void ApplyMouseMode();
  // Number (1..FNumMaps) of the entry ZoomIn/ZoomOut choose; 0 when none.
  int32_t ChooseFiner(double Lat, double Long, double CurRes) const;
  int32_t ChooseCoarser(double Lat, double Long, double CurRes) const;
  bool ShowChosen(int32_t Index, double Lat, double Long);

  Array1<TMapEntry, MaxMaps> FMaps{};
  int32_t FNumMaps = 0;
  int32_t FCurrentMap = 0;
  TColor FMapOutlineColor = 0xFF0000;
  bool FMapOutlineVisible = true;
  double FMinResDiff = 10.0;

  TPanel* FCmdPanel;
  TSpeedButton* FSBPoint;
  TSpeedButton* FSBZoom;
  TComboBox* FCBoxMaps;
  TGeoMap* FGeoMap;
};

}  // namespace vrk
