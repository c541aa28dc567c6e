// The calibration engine of a map: reference data, model fits and the conversions
// between map-image pixels and geographic positions. The map control embeds one
// TMapCalibration and forwards to it; painting stays with the control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "geobasics/ellipsoids.h"
#include "geomap/calibration_records.h"
#include "geomap/geomaperror.h"
#include "platform/types.h"
#include "support/mathpack.h"

namespace vrk {

// True when (Lat, Long) lies strictly inside the convex quadrilateral of the four
// corners; a position on an edge, or a degenerate corner set, gives false.
bool PositionInMap(double Lat, double Long, const TCoords& Coords);

class TMapCalibration {
 public:
  // Empty reference data, model cmUndefined, nothing to restore, zero coefficients
  // and a graticule matrix of 5 columns by 1 row.
  TMapCalibration();

  // Copies the record, the model, the remembered deleted points, the fitted state and
  // the map size. The component-name source stays this object's own.
  void Assign(const TMapCalibration& Source);

  // Name used in error messages (Component "<Name>": ...), asked for when an error is
  // raised so that a later rename is honoured. Unset, the name is empty.
  void SetComponentNameSource(std::function<std::string()> Source);

  // Size of the map image in pixels; used by the corner and resolution computation
  // and as start of the conic apex search. Does not refit.
  void SetMapSize(int32_t Width, int32_t Height);
  int32_t GetMapWidth() const { return FMapWidth; }
  int32_t GetMapHeight() const { return FMapHeight; }

  // ---- the record

  const TCalibData& GetCalibData() const { return FCalibData; }
  // Writable access for the calibration readers; the caller refits afterwards
  // (RecalcCalibration). Counts outside 0..capacity are clamped wherever they are used.
  TCalibData& EditCalibData() { return FCalibData; }
  std::string GetMapName() const { return FCalibData.MapName; }
  void SetMapName(const std::string& Value) { FCalibData.MapName = Value; }
  std::string GetMapCaption() const { return FCalibData.Caption; }
  void SetMapCaption(const std::string& Value) { FCalibData.Caption = Value; }

  // Multiplies every pixel of the reference data by Factor, rounding halves to even
  // and saturating at the 32-bit range (resampling of the map image). Does not refit.
  void ScalePixelCoords(double Factor);

  // ---- reference data
  //
  // Each change refits the model and recomputes the corners. The control repaints
  // after every call of AddCalibPoint, RemoveCalibPoint, ClearCalibData,
  // RecalcCalibration and SetCalibModel that returns normally (not after an error),
  // and after RestoreLastDeletedCalPoint when HasRestorablePoint() was true before it.

  // Reference data of three kinds; (X, Y) is always a map-image pixel. Each returns
  // false, storing nothing but still refitting, when its list is full.
  //
  // A point on a graticule line, for cmParabolicIp only: Value is the line's latitude
  // (gtlParallel) or longitude (gtlMeridian) in degrees. Up to MaxCalLines lines of
  // MaxCalLinePoints points; a new Kind/Value pair opens a line. Another model raises
  // EVrkGeoMapError "current calibration model does not support this version of
  // AddCalibPoint".
  bool AddCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y);
  // A geographic reference point, for cmBiquadraticPn, cmConicConformal,
  // cmMillerCylindrical and cmEquiRect: Lat and Long in degrees of the calibration's
  // ellipsoid, north and east positive. Up to MaxCalPoints points. Another model raises
  // the error above.
  bool AddCalibPoint(double Lat, double Long, int32_t X, int32_t Y);
  // A UTM reference point, for cmUTM only: Northing and Easting in metres of the
  // calibration's zone and hemisphere (northings in the south with the false northing
  // of 10000000 m). Zone and Hemisphere must equal GetUTMZone() and
  // GetUTMHemisphere(), set beforehand: otherwise EVrkUTMZoneChanged ("UTM zone
  // parameter changed") carrying both zones. Another model raises the error above.
  bool AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                     int32_t X, int32_t Y);
  // Removes the point nearest to pixel (X, Y) of the graticule line Kind/Value
  // (cmParabolicIp only, otherwise EVrkGeoMapError "current calibration model does
  // not support this version of RemoveCalibPoint").
  bool RemoveCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y);
  // Removes the reference point nearest to pixel (X, Y), the first of equals, under
  // any model; it can be restored once by RestoreLastDeletedCalPoint.
  bool RemoveCalibPoint(int32_t X, int32_t Y);
  bool RestoreLastDeletedCalPoint();
  // True when RestoreLastDeletedCalPoint would re-add a point under the current model.
  bool HasRestorablePoint() const;
  void ClearCalibData();
  void RecalcCalibration();
  // Replaces the record and the model at once, as the calibration readers do: the
  // model is fitted, but the record's own Corners and Resolution stand (no
  // CalcExtentsAndResolution). The remembered deleted points stay. No repaint.
  void TakeCalibration(const TCalibData& Data, TCalibModel Model);

  TCalibModel GetCalibModel() const { return FCalibrationModel; }
  // Selects the model and refits from the reference data already held (points of
  // another kind stay stored but unused). A value past cmUndefined selects cmUndefined,
  // which converts nothing.
  void SetCalibModel(TCalibModel Value);
  int32_t GetUTMZone() const { return FCalibData.UTMZone; }
  // UTM zone 1..60 of a cmUTM calibration; other values are ignored (the zone stays),
  // since no projection exists for them. Does not refit: set zone and hemisphere
  // before adding UTM points.
  void SetUTMZone(int32_t Value);
  THemisphere GetUTMHemisphere() const { return FCalibData.UTMSouth ? hemiSouth : hemiNorth; }
  // Hemisphere of a cmUTM calibration; does not refit, like SetUTMZone.
  void SetUTMHemisphere(THemisphere Value);

  void CalcExtentsAndResolution();
  bool IsPositionWithinMap(double Lat, double Long) const;

  // ---- fits

  bool RecalcGratMat();
  void CalcEquiRectCalibration();
  void CalcBiquadraticCalibration();
  void CalcMillerCylCalibration();
  void CalcConicCalibration();
  // Root mean square distance, in pixels, between the calibration points' pixels and
  // the pixels the fit gives for their positions; 0 for no data.
  void CalibQuality(double& QualX, double& QualY) const;

  // ---- conversions (allocate nothing; an unusable model gives Valid false)

  double CalcLatitude(int32_t X, int32_t Y, bool& Valid) const;
  double CalcLatitude(const TPoint& P, bool& Valid) const { return CalcLatitude(P.X, P.Y, Valid); }
  double CalcLongitude(int32_t X, int32_t Y, bool& Valid) const;
  double CalcLongitude(const TPoint& P, bool& Valid) const { return CalcLongitude(P.X, P.Y, Valid); }
  // Latitude and longitude (degrees) of map-image pixel (X, Y) in one call, equal to
  // CalcLatitude and CalcLongitude; under cmUTM the inverse projection runs once.
  // False, with Lat and Long untouched, unless both conversions succeed.
  bool CalcLatLong(int32_t X, int32_t Y, double& Lat, double& Long) const;
  bool CalcPixelCoords(double Lat, double Long, int32_t& X, int32_t& Y) const;
  // The map-image position of (Lat, Long) unrounded, for resampling: (0, 0) is the
  // top-left corner of the first pixel, whose centre is (0.5, 0.5). Under cmConicConformal
  // the column is taken on the exact row, where CalcPixelCoords takes it on the
  // rounded one. False, with X and Y meaningless, when the model gives no finite position.
  bool CalcPixelPos(double Lat, double Long, double& X, double& Y) const;
  bool CalcPixelCoordsUTM(double Northing, double Easting, int32_t& X, int32_t& Y) const;
  int32_t CalcUTMyFromNorthingX(double Northing, int32_t X) const;
  int32_t CalcUTMxFromEastingY(double Easting, int32_t Y) const;
  // UTM northing and easting (metres) of a position in degrees, projected about the
  // central meridian of the calibration's own UTMZone with the false northing of its
  // UTMSouth, whatever zone the position lies in, so that grids stay continuous
  // across zone borders and the equator. False when the ellipsoid is not in the
  // catalogue or a result is not finite.
  bool GeoToUTM(double Lat, double Long, double& Northing, double& Easting) const;

  // ---- read access to the fitted state

  const TMatrix& GetGratMat() const { return FGratMat; }

 private:
  friend struct TMapCalibrationTestAccess;

  [[noreturn]] void RaiseError(const std::string& Text) const;
  // The fit of the current model, then CalcExtentsAndResolution.
  void Refit();
  // The fit of the current model alone.
  void FitModel();
  bool AppendCalPoint(const TCalPoint& Point);
  bool UTMToGeo(int32_t X, int32_t Y, double& Lat, double& Long) const;
  // The model's unrounded pixel; false when it gives none. RoundConicRow rounds the
  // conic model's row before its column is computed, as CalcPixelCoords does.
  bool ModelPixel(double Lat, double Long, bool RoundConicRow, double& X, double& Y, bool& Diverged) const;
  // False when no two lines of each kind enclose the position; Diverged when the
  // intersection left the plane before settling.
  bool ParabolicPixel(double Lat, double Long, double& X, double& Y, bool& Diverged) const;

  std::function<std::string()> FNameSource;
  int32_t FMapWidth = 0;
  int32_t FMapHeight = 0;

  TCalibModel FCalibrationModel = cmUndefined;
  TCalPoint FLastDelCalPoint{};
  TCalLine FLastDelGratPoint{};
  bool FLastDelCalPointValid = false;
  bool FLastDelGratPointValid = false;

  TCalibData FCalibData{};

  // Fitted model state: rebuilt from the record by every fit.
  TMatrix FGratMat;  // 5 columns (kind, value, a0, a1, a2) by one row per line
  Array1<double, 3> FLinToX{};
  Array1<double, 3> FLinToY{};
  Array1<double, 3> FLinToLat{};
  Array1<double, 3> FLinToLong{};
  Array1<double, 6> FQuadToLat{};
  Array1<double, 6> FQuadToLong{};
  Array1<double, 6> FQuadToX{};
  Array1<double, 6> FQuadToY{};
  Array1<Array1<double, 2>, 2> FMillerPar{};
  Array1<double, 6> FConicPar{};
};

}  // namespace vrk
