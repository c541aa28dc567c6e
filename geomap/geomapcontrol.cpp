// TGeoMap: construction, copying, clearing, properties and the
// calibration operations that repaint.
#include "geomap/geomapcontrol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vrk {

TGeoMap::TGeoMap(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(GetLeft(), GetTop(), 500, 400);
  FCalibration.SetComponentNameSource([this] { return GetName(); });
  SetLandMarkCapacity(LandMarkBlock);
  FClassVisible.fill(true);
  FMouseTrace.resize(MaxMouseTracePoints);
  ClearZoomHistory();
  FMapImage.SetMaxPixelCount(MaxMapPixels);
  FInternalMapImg.SetPixelFormat(pf15bit);
  FScaledMap.SetPixelFormat(pf15bit);
  FCacheAntiAlias = FAntiAliasing;
}

TGeoMap::~TGeoMap() = default;

void TGeoMap::RaiseError(const std::string& Text) const {
  throw EVrkGeoMapError(ComponentMessage(GetName(), Text));
}

void TGeoMap::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TGeoMap*>(Source);
  if (src == nullptr) {
    TCustomControl::Assign(Source);
    return;
  }
  if (src == this) return;

  FInternalMapImg.Assign(&src->FInternalMapImg);
  FScaledMap.Assign(&src->FScaledMap);
  FCacheMag = src->FCacheMag;
  FCacheAntiAlias = src->FCacheAntiAlias;
  FCacheLimit = src->FCacheLimit;

  // The count follows the storage, so that a failed allocation never leaves a count
  // larger than the storage behind.
  SetLandMarkCapacity(LandMarkCapacityFor(src->FNumLandMarks));
  std::copy_n(src->FLandMarks.begin(), src->FNumLandMarks, FLandMarks.begin());
  FNumLandMarks = src->FNumLandMarks;
  LandMarksChanged();
  FLandMarkTemplate = src->FLandMarkTemplate;

  FBackgroundColor = src->FBackgroundColor;
  FFrameKind = src->FFrameKind;
  FFrameColor = src->FFrameColor;
  FGraticuleColor = src->FGraticuleColor;
  FCalibPointColor = src->FCalibPointColor;
  FFrameDkShadow = src->FFrameDkShadow;
  FFrameShadow = src->FFrameShadow;
  FFrameHilite = src->FFrameHilite;
  FEmptyMessage = src->FEmptyMessage;
  FPanDragging = src->FPanDragging;
  FClassVisible = src->FClassVisible;
  FRandSampleLimit = src->FRandSampleLimit;
  FMapImgName = src->FMapImgName;
  FMapWidth = src->FMapWidth;
  FMapHeight = src->FMapHeight;
  FMagnification = src->FMagnification;

  FZoomBoxActive = src->FZoomBoxActive;
  FMouseBoxState = src->FMouseBoxState;
  FMouseBoxStartX = src->FMouseBoxStartX;
  FMouseBoxEndX = src->FMouseBoxEndX;
  FMouseBoxStartY = src->FMouseBoxStartY;
  FMouseBoxEndY = src->FMouseBoxEndY;
  FBoxCurrent = src->FBoxCurrent;
  FBoxAnchor = src->FBoxAnchor;
  FGraticuleMode = src->FGraticuleMode;
  FTopLeft = src->FTopLeft;
  FSuppressPaint = src->FSuppressPaint;
  FConfinePan = src->FConfinePan;
  FMouseMode = src->FMouseMode;
  FRubberLineActive = src->FRubberLineActive;
  FSelectRectActive = src->FSelectRectActive;
  FRubberLineStart = src->FRubberLineStart;
  FRubberLineEnd = src->FRubberLineEnd;
  FAntiAliasing = src->FAntiAliasing;
  FGraticuleSpacing = src->FGraticuleSpacing;
  FUTMGridSpacing = src->FUTMGridSpacing;

  FCalibration.Assign(src->FCalibration);

  FHighLM = src->FHighLM;
  FHighLMColorFg = src->FHighLMColorFg;
  FHighLMColorBg = src->FHighLMColorBg;
  FHighLMTransparent = src->FHighLMTransparent;
  FPanStartTopLeft = src->FPanStartTopLeft;
  FZoomStack = src->FZoomStack;
  FZoomStackPtr = src->FZoomStackPtr;
  FCalDatName = src->FCalDatName;
  FPanStartPos = src->FPanStartPos;
  FLastMouseDownPos = src->FLastMouseDownPos;
  FMapImage.Assign(&src->FMapImage);
}

void TGeoMap::AssignTo(TPersistent* Dest) const {
  if (auto* dest = dynamic_cast<TGeoMap*>(Dest)) {
    dest->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

void TGeoMap::Clear() {
  FCalibration.ClearCalibData();
  FCalibration.SetCalibModel(cmUndefined);
  FCalibration.SetMapName("");
  FCalibration.SetMapCaption("");
  FMTraceCount = 0;
  FMapImgName.clear();
  FMapWidth = 0;
  FMapHeight = 0;
  Paint();
}

// ---- published properties

void TGeoMap::SetAllowPan(bool Value) { FMouseMode = Value ? maPan : maNone; }

void TGeoMap::SetAntiAlias(bool Value) {
  FAntiAliasing = Value;
  Paint();
}

void TGeoMap::SetCacheMagLimit(double Value) {
  if (std::isnan(Value)) return;
  FCacheLimit = std::clamp(Value, 0.0, MaxCacheMagLimit);
  if (FMagnification < MaxCacheMagLimit) Paint();
}

void TGeoMap::SetColorBakGnd(TColor Value) {
  FBackgroundColor = Value;
  Paint();
}

void TGeoMap::SetColorGratLine(TColor Value) {
  FGraticuleColor = Value;
  Paint();
}

void TGeoMap::SetColorGratPoints(TColor Value) {
  FCalibPointColor = Value;
  Paint();
}

void TGeoMap::SetColorFrame(TColor Value) {
  FFrameColor = Value;
  Paint();
}

void TGeoMap::SetConfinePan(bool Value) {
  FConfinePan = Value;
  if (Value) PanMapToFillWindow();
}

void TGeoMap::SetEmptyMsg(const std::string& Value) {
  FEmptyMessage = Value;
  Paint();
}

void TGeoMap::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameKind) return;
  FFrameKind = Value;
  Paint();
}

void TGeoMap::SetGratLineDist(double Value) {
  if (std::isnan(Value)) return;
  FGraticuleSpacing = std::clamp(Value, 0.0, 60.0);
  Paint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
  FUTMGridSpacing = std::clamp(Value, 0, 10000000);
  Paint();
}

void TGeoMap::SetShowGrat(TShowGrat Value) {
  if (Value == FGraticuleMode) return;
  FGraticuleMode = Value;
  Paint();
}

// ---- public properties

void TGeoMap::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Paint();
}

void TGeoMap::SetRandSampleLimit(int32_t Value) {
  if (Value <= 1000 || Value == FRandSampleLimit) return;
  FRandSampleLimit = Value;
  Paint();
}

// ---- calibration

bool TGeoMap::AddCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  const bool stored = FCalibration.AddCalibPoint(Kind, Value, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::AddCalibPoint(double Lat, double Long, int32_t X, int32_t Y) {
  const bool stored = FCalibration.AddCalibPoint(Lat, Long, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t X,
                            int32_t Y) {
  const bool stored = FCalibration.AddCalibPoint(Northing, Easting, Zone, Hemisphere, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::RemoveCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  const bool removed = FCalibration.RemoveCalibPoint(Kind, Value, X, Y);
  Paint();
  return removed;
}

bool TGeoMap::RemoveCalibPoint(int32_t X, int32_t Y) {
  const bool removed = FCalibration.RemoveCalibPoint(X, Y);
  Paint();
  return removed;
}

bool TGeoMap::RestoreLastDeletedCalPoint() {
  // A remembered point repaints even when there is no room left to store it.
  const bool remembered = FCalibration.HasRestorablePoint();
  const bool restored = FCalibration.RestoreLastDeletedCalPoint();
  if (remembered) Paint();
  return restored;
}

void TGeoMap::ClearCalibData() {
  FCalibration.ClearCalibData();
  Paint();
}

void TGeoMap::RecalcCalibration() {
  FCalibration.RecalcCalibration();
  Paint();
}

void TGeoMap::SetCalibModel(TCalibModel Value) {
  FCalibration.SetCalibModel(Value);
  Paint();
}

// ---- events

void TGeoMap::DoZoomPanEvent() {
  if (OnZoomPan) OnZoomPan(this);
}

void TGeoMap::DoSelectRectEvent(int32_t Kind, double A, double B, double C, double D) {
  if (OnSelectRect) OnSelectRect(this, Kind, A, B, C, D);
}

}  // namespace vrk
