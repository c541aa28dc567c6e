// TGeoMap: construction, copying, clearing, properties and the
// calibration operations that repaint.
#include "geomap/geomapcontrol.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geomap/internal/geomap_state.h"

namespace vrk {

TGeoMap::TGeoMap(TComponent* AOwner) : TCustomControl(AOwner), FState(std::make_unique<TState>()) {
  // A new control keeps its position and takes the 500 × 400 size.
  SetBounds(GetLeft(), GetTop(), 500, 400);
  // The calibration gets the control's name through a callback rather than a copy, so it reads the
  // current name each time it asks.
  FState->Calibration.SetComponentNameSource([this] { return GetName(); });
  // May raise "insufficient memory" before anything below is set up.
  SetLandMarkCapacity(LandMarkBlock);
  FState->LandMarks.ClassVisible.fill(true);
  // The trace storage is sized to its full capacity at once; the number of recorded points is kept
  // in Trace.Count, not in the vector's size.
  FState->Trace.Points.resize(MaxMouseTracePoints);
  ClearZoomHistory();
  // Maps above DefaultMaxMapPixels are refused until a host raises the limit.
  FState->Image.Bitmap.SetMaxPixelCount(DefaultMaxMapPixels);
  FState->Painting.Picture.SetPixelFormat(pf15bit);
  FState->Cache.ScaledMap.SetPixelFormat(pf15bit);
  // The cache starts out with the same anti-aliasing flag as the style.
  FState->Cache.AntiAlias = FState->Style.AntiAliasing;
  // Every change to the tracks repaints the control through this callback.
  FState->Tracks.SetOnChange([this] { Paint(); });
}

// Defined here, where TState is a complete type, because the unique_ptr member needs the full type
// to delete it.
TGeoMap::~TGeoMap() = default;

void TGeoMap::RaiseError(const std::string& Text) const {
  // The message carries the control's name in component form; callers depend on this never
  // returning.
  throw EVrkGeoMapError(ComponentMessage(GetName(), Text));
}

void TGeoMap::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TGeoMap*>(Source);
  if (other == nullptr) {
    TCustomControl::Assign(Source);
    return;
  }
  // Assigning a control to itself would copy its state onto itself, so it returns at once.
  if (other == this) return;
  const TState& src = *other->FState;
  TState& dst = *FState;

  // The picture and the cache as they are; only the rebuild count is this control's own.
  dst.Painting.Picture.Assign(&src.Painting.Picture);
  dst.Painting.SuppressPaint = src.Painting.SuppressPaint;
  dst.Cache.ScaledMap.Assign(&src.Cache.ScaledMap);
  dst.Cache.Mag = src.Cache.Mag;
  dst.Cache.AntiAlias = src.Cache.AntiAlias;
  dst.Cache.Limit = src.Cache.Limit;
  // The halved copies of the map are dropped rather than copied. Cache.RebuildCount is not
  // touched, so it keeps counting this control's own rebuilds.
  dst.Cache.Halvings.clear();
  dst.Cache.HalvingTiles.clear();

  // The count follows the storage, so that a failed allocation never leaves a count
  // larger than the storage behind.
  SetLandMarkCapacity(LandMarkCapacityFor(src.LandMarks.Count));
  std::copy_n(src.LandMarks.List.begin(), src.LandMarks.Count, dst.LandMarks.List.begin());
  dst.LandMarks.Count = src.LandMarks.Count;
  // Signals the change so that an operation of this control that is waiting on OnLandMarkAction
  // stops applying the rest of its work.
  LandMarksChanged();
  dst.LandMarks.Template = src.LandMarks.Template;
  dst.LandMarks.ClassVisible = src.LandMarks.ClassVisible;
  dst.LandMarks.HighLM = src.LandMarks.HighLM;
  dst.LandMarks.HighLMColorFg = src.LandMarks.HighLMColorFg;
  dst.LandMarks.HighLMColorBg = src.LandMarks.HighLMColorBg;
  dst.LandMarks.HighLMTransparent = src.LandMarks.HighLMTransparent;
  dst.Tracks.Assign(src.Tracks);

  // The window's feedback shapes and the mouse trace stay this control's own.
  dst.View = src.View;
  dst.Style = src.Style;
  dst.Gestures = src.Gestures;
  dst.Calibration.Assign(src.Calibration);
  dst.Image.Name = src.Image.Name;
  dst.Image.Width = src.Image.Width;
  dst.Image.Height = src.Image.Height;
  dst.Image.CalDatName = src.Image.CalDatName;
  dst.Image.Bitmap.Assign(&src.Image.Bitmap);
}

void TGeoMap::AssignTo(TPersistent* Dest) const {
  // A TGeoMap destination copies through its own Assign, so both directions take the same path;
  // any other destination goes to the base class.
  if (auto* dest = dynamic_cast<TGeoMap*>(Dest)) {
    dest->Assign(this);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

void TGeoMap::Clear() {
  // Clearing the reference data alone would keep the model; setting cmUndefined next leaves no
  // model that could convert pixels.
  FState->Calibration.ClearCalibData();
  FState->Calibration.SetCalibModel(cmUndefined);
  FState->Calibration.SetMapName("");
  FState->Calibration.SetMapCaption("");
  // Only the count is reset; the preallocated trace storage stays.
  FState->Trace.Count = 0;
  FState->Image.Name.clear();
  FState->Image.Width = 0;
  // The bitmap itself is kept; a size of 0 × 0 is what a host reads as no map.
  FState->Image.Height = 0;
  // One repaint covers the whole clear.
  Paint();
}

// ---- published properties

void TGeoMap::SetAllowPan(bool Value) { FState->Gestures.MouseMode = Value ? maPan : maNone; }

void TGeoMap::SetAntiAlias(bool Value) {
  FState->Style.AntiAliasing = Value;
  Paint();
}

void TGeoMap::SetCacheMagLimit(double Value) {
  // NaN has to be caught first, because std::clamp returns it unchanged: every comparison with NaN
  // is false.
  if (std::isnan(Value)) return;
  // For example, 0.9 becomes 2/3 and −1 becomes 0.
  FState->Cache.Limit = std::clamp(Value, 0.0, MaxCacheMagLimit);
  // The repaint depends on the current magnification being below MaxCacheMagLimit, not on the new
  // limit; at or above it, nothing is repainted.
  if (FState->View.Magnification < MaxCacheMagLimit) Paint();
}

void TGeoMap::SetColorBakGnd(TColor Value) {
  FState->Style.BackgroundColor = Value;
  Paint();
}

void TGeoMap::SetColorGratLine(TColor Value) {
  FState->Style.GraticuleColor = Value;
  Paint();
}

void TGeoMap::SetColorGratPoints(TColor Value) {
  FState->Style.CalibPointColor = Value;
  Paint();
}

void TGeoMap::SetColorFrame(TColor Value) {
  FState->Style.FrameColor = Value;
  Paint();
}

void TGeoMap::SetConfinePan(bool Value) {
  FState->View.ConfinePan = Value;
  // Switching confinement on moves the view at once, but PanMapToFillWindow does not repaint and
  // neither does this setter; switching it off moves nothing.
  if (Value) PanMapToFillWindow();
}

void TGeoMap::SetEmptyMsg(const std::string& Value) {
  FState->Style.EmptyMessage = Value;
  Paint();
}

void TGeoMap::SetFrameStyle(TFrameStyle Value) {
  // An unchanged value returns without repainting.
  if (Value == FState->Style.FrameKind) return;
  FState->Style.FrameKind = Value;
  Paint();
}

void TGeoMap::SetGratLineDist(double Value) {
  if (std::isnan(Value)) return;
  // The spacing is limited to 0..60, so 90 becomes 60; NaN is ignored for the same reason as in
  // SetCacheMagLimit.
  FState->Style.GraticuleSpacing = std::clamp(Value, 0.0, 60.0);
  Paint();
}

void TGeoMap::SetUTMGridDist(int32_t Value) {
  // For example, −5 becomes 0 and 20,000,000 becomes 10,000,000.
  FState->Style.UTMGridSpacing = std::clamp(Value, 0, 10000000);
  Paint();
}

void TGeoMap::SetShowGrat(TShowGrat Value) {
  if (Value == FState->Style.GraticuleMode) return;
  FState->Style.GraticuleMode = Value;
  Paint();
}

// ---- public properties

void TGeoMap::SetSuppressPaint(bool Value) {
  if (Value == FState->Painting.SuppressPaint) return;
  FState->Painting.SuppressPaint = Value;
  // Only switching painting back on repaints, showing whatever changed while painting was
  // suppressed.
  if (!Value) Paint();
}

void TGeoMap::SetRandSampleLimit(int32_t Value) {
  // Values of 1000 or less are ignored, so 1001 is the smallest accepted; an unchanged value also
  // skips the repaint.
  if (Value <= 1000 || Value == FState->Style.RandSampleLimit) return;
  FState->Style.RandSampleLimit = Value;
  Paint();
}

// ---- calibration

bool TGeoMap::AddCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  // Repaints whether or not the point was stored; the result only reports the storing. The other
  // overloads below do the same.
  const bool stored = FState->Calibration.AddCalibPoint(Kind, Value, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::AddCalibPoint(double Lat, double Long, int32_t X, int32_t Y) {
  const bool stored = FState->Calibration.AddCalibPoint(Lat, Long, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t X,
                            int32_t Y) {
  const bool stored = FState->Calibration.AddCalibPoint(Northing, Easting, Zone, Hemisphere, X, Y);
  Paint();
  return stored;
}

bool TGeoMap::RemoveCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  // Repaints also when nothing matched and nothing was removed.
  const bool removed = FState->Calibration.RemoveCalibPoint(Kind, Value, X, Y);
  Paint();
  return removed;
}

bool TGeoMap::RemoveCalibPoint(int32_t X, int32_t Y) {
  const bool removed = FState->Calibration.RemoveCalibPoint(X, Y);
  Paint();
  return removed;
}

bool TGeoMap::RestoreLastDeletedCalPoint() {
  // A remembered point repaints even when there is no room left to store it.
  const bool remembered = FState->Calibration.HasRestorablePoint();
  const bool restored = FState->Calibration.RestoreLastDeletedCalPoint();
  if (remembered) Paint();
  return restored;
}

void TGeoMap::ClearCalibData() {
  FState->Calibration.ClearCalibData();
  Paint();
}

void TGeoMap::TakeCalibration(const TCalibData& Data, TCalibModel Model) {
  // The record and model go in together, so the calibration is fitted once and the control paints
  // once.
  FState->Calibration.TakeCalibration(Data, Model);
  Paint();
}

void TGeoMap::RecalcCalibration() {
  FState->Calibration.RecalcCalibration();
  Paint();
}

void TGeoMap::SetCalibModel(TCalibModel Value) {
  FState->Calibration.SetCalibModel(Value);
  Paint();
}

// ---- events

void TGeoMap::DoZoomPanEvent() {
  // Handlers are optional; an unassigned one is skipped without error.
  if (OnZoomPan) OnZoomPan(this);
}

void TGeoMap::DoSelectRectEvent(int32_t Kind, double A, double B, double C, double D) {
  // Kind and the four values pass to the handler unchanged.
  if (OnSelectRect) OnSelectRect(this, Kind, A, B, C, D);
}

// ---- accessors

bool TGeoMap::GetAllowPan() const { return FState->Gestures.MouseMode == maPan; }
bool TGeoMap::GetAntiAlias() const { return FState->Style.AntiAliasing; }
TCalibModel TGeoMap::GetCalibModel() const { return FState->Calibration.GetCalibModel(); }
double TGeoMap::GetCacheMagLimit() const { return FState->Cache.Limit; }
TColor TGeoMap::GetColorBackGnd() const { return FState->Style.BackgroundColor; }
TColor TGeoMap::GetColorGraticule() const { return FState->Style.GraticuleColor; }
TColor TGeoMap::GetColorCalibPoints() const { return FState->Style.CalibPointColor; }
TColor TGeoMap::GetColorFrame() const { return FState->Style.FrameColor; }
bool TGeoMap::GetConfinePanToMapImage() const { return FState->View.ConfinePan; }
const std::string& TGeoMap::GetEmptyMsg() const { return FState->Style.EmptyMessage; }
TFrameStyle TGeoMap::GetFrameStyle() const { return FState->Style.FrameKind; }
double TGeoMap::GetGratLineDist() const { return FState->Style.GraticuleSpacing; }
int32_t TGeoMap::GetUTMGridDist() const { return FState->Style.UTMGridSpacing; }
int32_t TGeoMap::GetUTMZone() const { return FState->Calibration.GetUTMZone(); }
void TGeoMap::SetUTMZone(int32_t Value) { FState->Calibration.SetUTMZone(Value); }
THemisphere TGeoMap::GetUTMHemisphere() const { return FState->Calibration.GetUTMHemisphere(); }
void TGeoMap::SetUTMHemisphere(THemisphere Value) { FState->Calibration.SetUTMHemisphere(Value); }
TMouseActMode TGeoMap::GetMouseAction() const { return FState->Gestures.MouseMode; }
void TGeoMap::SetMouseAction(TMouseActMode Value) { FState->Gestures.MouseMode = Value; }
TColor TGeoMap::GetMouseTraceColor() const { return FState->Trace.Color; }
void TGeoMap::SetMouseTraceColor(TColor Value) { FState->Trace.Color = Value; }
bool TGeoMap::GetMouseTraceInvert() const { return FState->Trace.Invert; }
void TGeoMap::SetMouseTraceInvert(bool Value) { FState->Trace.Invert = Value; }
TShowGrat TGeoMap::GetShowGraticule() const { return FState->Style.GraticuleMode; }
const std::string& TGeoMap::GetMapImgName() const { return FState->Image.Name; }
std::string TGeoMap::GetMapCaption() const { return FState->Calibration.GetMapCaption(); }
void TGeoMap::SetMapCaption(const std::string& Value) { FState->Calibration.SetMapCaption(Value); }
bool TGeoMap::GetSuppressPaint() const { return FState->Painting.SuppressPaint; }
int32_t TGeoMap::GetRandSampleLimit() const { return FState->Style.RandSampleLimit; }
const TCalibData& TGeoMap::GetCalibData() const { return FState->Calibration.GetCalibData(); }
int32_t TGeoMap::GetMapWidth() const { return FState->Image.Width; }
int32_t TGeoMap::GetMapHeight() const { return FState->Image.Height; }
int32_t TGeoMap::GetNumLandMarks() const { return FState->LandMarks.Count; }
const TBitmap& TGeoMap::GetMapImage() const { return FState->Image.Bitmap; }
const TBitmap& TGeoMap::GetInternalMapImg() const { return FState->Painting.Picture; }
const TBitmap& TGeoMap::GetScaledMap() const { return FState->Cache.ScaledMap; }
double TGeoMap::GetCacheMag() const { return FState->Cache.Mag; }
int64_t TGeoMap::GetCacheRebuildCount() const { return FState->Cache.RebuildCount; }
// This is the size of the landmark storage, always whole blocks, not the number in use that
// GetNumLandMarks gives.
int32_t TGeoMap::GetLandMarkCapacity() const { return static_cast<int32_t>(FState->LandMarks.List.size()); }
int32_t TGeoMap::GetMTraceCount() const { return FState->Trace.Count; }
const std::string& TGeoMap::GetCalDatName() const { return FState->Image.CalDatName; }
// LMClass indexes the visibility flags directly.
bool TGeoMap::GetClassVisibility(uint8_t LMClass) const { return FState->LandMarks.ClassVisible[LMClass]; }
int32_t TGeoMap::GetHighLM() const { return FState->LandMarks.HighLM; }
const TLandMark& TGeoMap::GetLandMarkTemplate() const { return FState->LandMarks.Template; }
void TGeoMap::SetLandMarkTemplate(const TLandMark& Value) { FState->LandMarks.Template = Value; }
// Recomputes corners and resolution in the record without repainting, unlike the reference-data
// calls above.
void TGeoMap::CalcExtentsAndResolution() { FState->Calibration.CalcExtentsAndResolution(); }
bool TGeoMap::IsPositionWithinMap(double Lat, double Long) const {
  return FState->Calibration.IsPositionWithinMap(Lat, Long);
}
// This call and the four Calc...Calibration calls below forward to the calibration and do not
// repaint.
bool TGeoMap::RecalcGratMat() { return FState->Calibration.RecalcGratMat(); }
void TGeoMap::CalcEquiRectCalibration() { FState->Calibration.CalcEquiRectCalibration(); }
void TGeoMap::CalcBiquadraticCalibration() { FState->Calibration.CalcBiquadraticCalibration(); }
void TGeoMap::CalcMillerCylCalibration() { FState->Calibration.CalcMillerCylCalibration(); }
void TGeoMap::CalcConicCalibration() { FState->Calibration.CalcConicCalibration(); }
void TGeoMap::CalibQuality(double& QualX, double& QualY) const { FState->Calibration.CalibQuality(QualX, QualY); }
double TGeoMap::CalcLatitude(int32_t X, int32_t Y, bool& Valid) const {
  return FState->Calibration.CalcLatitude(X, Y, Valid);
}
double TGeoMap::CalcLatitude(const TPoint& P, bool& Valid) const { return FState->Calibration.CalcLatitude(P, Valid); }
double TGeoMap::CalcLongitude(int32_t X, int32_t Y, bool& Valid) const {
  return FState->Calibration.CalcLongitude(X, Y, Valid);
}
double TGeoMap::CalcLongitude(const TPoint& P, bool& Valid) const {
  return FState->Calibration.CalcLongitude(P, Valid);
}
bool TGeoMap::CalcLatLong(int32_t X, int32_t Y, double& Lat, double& Long) const {
  return FState->Calibration.CalcLatLong(X, Y, Lat, Long);
}
bool TGeoMap::CalcPixelCoords(double Lat, double Long, int32_t& X, int32_t& Y) const {
  return FState->Calibration.CalcPixelCoords(Lat, Long, X, Y);
}
bool TGeoMap::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& X, int32_t& Y) const {
  return FState->Calibration.CalcPixelCoordsUTM(Northing, Easting, X, Y);
}
int32_t TGeoMap::CalcUTMyFromNorthingX(double Northing, int32_t X) const {
  return FState->Calibration.CalcUTMyFromNorthingX(Northing, X);
}
int32_t TGeoMap::CalcUTMxFromEastingY(double Easting, int32_t Y) const {
  return FState->Calibration.CalcUTMxFromEastingY(Easting, Y);
}
bool TGeoMap::GeoToUTM(double Lat, double Long, double& Northing, double& Easting) const {
  return FState->Calibration.GeoToUTM(Lat, Long, Northing, Easting);
}

}  // namespace vrk
