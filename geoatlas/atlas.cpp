// Construction of the atlas, its child controls, properties and the forwarding of the
// map control's events.
#include <string>
#include <string_view>

#include "geoatlas/geoatlas.h"
#include "geoatlas/internal/atlas_resources.h"

namespace vrk {

namespace {

// Both mode buttons get the same group index, 999, and a glyph bitmap that holds two images.
TSpeedButton* MakeModeButton(TGeoAtlas* Owner, TPanel* Panel, int32_t Left, std::string_view GlyphName) {
  auto* button = new TSpeedButton(Owner);
  button->SetParent(Panel);
  button->SetBounds(Left, 3, 26, 26);
  button->SetFlat(true);
  button->SetGroupIndex(999);
  TBitmap glyph;
  LoadAtlasGlyph(GlyphName, glyph);
  button->SetGlyph(glyph);
  button->SetNumGlyphs(2);
  return button;
}

}  // namespace

// The atlas is built as a command panel along the top and a map filling the rest. The pointer and
// zoom buttons sit on the panel, followed by the map list, and the pointer button starts pressed.
// Each event of the map is passed on to a handler of the atlas, so users of the atlas see the
// map's mouse and click events as the atlas's own.
TGeoAtlas::TGeoAtlas(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(100, 50, 480, 320);

  FCmdPanel = new TPanel(this);
  FCmdPanel->SetParent(this);
  FCmdPanel->SetHeight(33);
  FCmdPanel->SetAlign(alTop);

  FSBPoint = MakeModeButton(this, FCmdPanel, 3, "POINTR");
  FSBPoint->SetDown(true);
  FSBPoint->OnClick = [this](TObject* Sender) { FSBPointClick(Sender); };
  // Each control is placed after the one before it: the zoom button at 3 + 26 + 3 = 32, and the
  // combo box 10 pixels past that, at 68.
  FSBZoom = MakeModeButton(this, FCmdPanel, FSBPoint->GetLeft() + FSBPoint->GetWidth() + 3, "ZOOMIN");
  FSBZoom->OnClick = [this](TObject* Sender) { FSBZoomClick(Sender); };

  FCBoxMaps = new TComboBox(this);
  FCBoxMaps->SetParent(FCmdPanel);
  FCBoxMaps->SetBounds(FSBZoom->GetLeft() + FSBZoom->GetWidth() + 10, 5, 300, FCBoxMaps->GetHeight());
  FCBoxMaps->OnChange = [this](TObject* Sender) { CBoxMapsChange(Sender); };

  FGeoMap = new TGeoMap(this);
  FGeoMap->SetParent(this);
  FGeoMap->SetAlign(alClient);
  FGeoMap->SetEmptyMsg("TGeoAtlas: Empty");
  FGeoMap->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    FGeoMapMouseDown(Sender, Button, Shift, X, Y);
  };
  FGeoMap->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    FGeoMapMouseUp(Sender, Button, Shift, X, Y);
  };
  FGeoMap->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) {
    FGeoMapMouseMove(Sender, Shift, X, Y);
  };
  FGeoMap->OnClick = [this](TObject* Sender) { FGeoMapClick(Sender); };
  FGeoMap->OnDblClick = [this](TObject* Sender) { FGeoMapDblClick(Sender); };
  FGeoMap->OnDataRendered = [this](TObject* Sender, TCanvas* Canvas) { FGeoMapDataRendered(Sender, Canvas); };
  FGeoMap->OnMapImageRequest = [this](TObject* Sender, std::string& FileName) {
    FGeoMapImgRequest(Sender, FileName);
  };

  // The zoom and hand cursors are registered with the screen here, because ApplyMouseMode switches
  // to crGeoZoom.
  Screen().SetCursors(crGeoZoom, AtlasZoomCursor());
  Screen().SetCursors(crGeoHand, AtlasHandCursor());
}

TGeoAtlas::~TGeoAtlas() {
  // The children's handlers point at this atlas: they go before it is half destroyed.
  delete FGeoMap;
  delete FCBoxMaps;
  delete FSBZoom;
  delete FSBPoint;
  delete FCmdPanel;
}

bool TGeoAtlas::GetCPnlVis() const { return FCmdPanel->GetVisible(); }

void TGeoAtlas::SetCPnlVis(bool Value) { FCmdPanel->SetVisible(Value); }

void TGeoAtlas::SetMapOLColor(TColor Value) {
  FMapOutlineColor = Value;
  FGeoMap->Repaint();
}

void TGeoAtlas::SetMapOLVisible(bool Value) {
  FMapOutlineVisible = Value;
  FGeoMap->Repaint();
}

// Pressing the zoom button gives the zoom cursor and turns panning off. Otherwise the hand-point
// cursor is shown and the map may be dragged.
void TGeoAtlas::ApplyMouseMode() {
  const bool zoom = FSBZoom->GetDown();
  SetCursor(zoom ? crGeoZoom : crHandPoint);
  FGeoMap->SetAllowPan(!zoom);
}

void TGeoAtlas::FSBZoomClick(TObject*) {
  ApplyMouseMode();
  Click();
  if (OnZoomButClick) OnZoomButClick(this);
}

void TGeoAtlas::FSBPointClick(TObject*) {
  ApplyMouseMode();
  Click();
  if (OnPointerButClick) OnPointerButClick(this);
}

// The list's item index starts at 0, but FMaps starts at 1. For example, the first item (k = 0)
// loads FMaps[1]. An index of -1, meaning nothing is selected, leaves the current map as it is.
// OnCBoxMapsChange fires in either case.
void TGeoAtlas::CBoxMapsChange(TObject*) {
  const int32_t k = FCBoxMaps->GetItemIndex();
  if (k >= 0 && k < FNumMaps) {
    FCurrentMap = k + 1;
    FGeoMap->LoadCalDataFromXML(FMaps[FCurrentMap].Path, "");
  }
  if (OnCBoxMapsChange) OnCBoxMapsChange(this);
}

// The press is first raised as the atlas's own MouseDown. In zoom mode, the left button zooms in
// and any other button zooms out, centred on the clicked position and using the map's current
// resolution.
void TGeoAtlas::FGeoMapMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  MouseDown(Button, Shift, X, Y);
  if (!FSBZoom->GetDown()) return;
  // A press the map cannot place (no map or no calibration) has nowhere to zoom to.
  double lat = 0.0, lon = 0.0;
  if (!FGeoMap->GetLastMClick(lat, lon)) return;
  const double res = FGeoMap->GetCalibData().Resolution;
  if (Button == mbLeft) {
    ZoomIn(lat, lon, res);
  } else {
    ZoomOut(lat, lon, res);
  }
}

// Release, move, click and double click are only passed on to the atlas's own events.
void TGeoAtlas::FGeoMapMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  MouseUp(Button, Shift, X, Y);
}

void TGeoAtlas::FGeoMapMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y) { MouseMove(Shift, X, Y); }

void TGeoAtlas::FGeoMapClick(TObject*) { Click(); }

void TGeoAtlas::FGeoMapDblClick(TObject*) { DblClick(); }

}  // namespace vrk
