// The calibration record's reference data: adding, removing and restoring lines and
// points, model and UTM settings, corners, resolution and the point-in-map test.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geomap/calibration.h"
#include "geomap/internal/calibration_convert.h"
#include "support/mathpack.h"
#include "support/pixelround.h"
#include "support/vrkerror.h"

namespace vrk {

namespace {

// Maintains the reference data of TMapCalibration and keeps the fitted model in step with it. The
// parabolic model collects pixel points on graticule lines, each identified by kind and value. The
// models from cmBiquadraticPn to cmUTM collect calibration points that pair a position with a
// pixel. Adding and removing refit through RecalcGratMat and Refit, which runs FitModel and then
// recomputes the corners and resolution. Removal fills the gap with the last entry, so order is
// not kept, and removal by pixel keeps one copy per kind that RestoreLastDeletedCalPoint can add
// back.
constexpr char AddModelError[] = "current calibration model does not support this version of AddCalibPoint";
constexpr char RemoveModelError[] = "current calibration model does not support this version of RemoveCalibPoint";
constexpr char ZoneChangedError[] = "UTM zone parameter changed";

// Radius and circumferences in metres, used by CalcExtentsAndResolution; the circumferences are
// added when the longitude span exceeds 360 or 180 degrees.
constexpr double EarthRadius = 6378000.0;
constexpr double FullCircumference = 40074155.889191404;
constexpr double HalfCircumference = 20037077.944595702;

// Relies on the enum order from cmBiquadraticPn through cmUTM, so it excludes cmParabolicIp and
// cmUndefined.
bool UsesCalPoints(TCalibModel M) { return M >= cmBiquadraticPn && M <= cmUTM; }

int64_t SquaredDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Widening to 64 bits before subtracting keeps the pixel differences from overflowing.
  const int64_t dx = static_cast<int64_t>(X1) - X2;
  const int64_t dy = static_cast<int64_t>(Y1) - Y2;
  return dx * dx + dy * dy;
}

// Index (1..Count) of the point of Points nearer to (X, Y) than BestDist, the first
// of equals winning, with BestDist lowered to its squared distance; 0 when none is.
template <typename Points>
int32_t NearestPoint(const Points& P, int32_t Count, int32_t X, int32_t Y, int64_t& BestDist) {
  int32_t best = 0;
  for (int32_t i = 1; i <= Count; ++i) {
    const int64_t d = SquaredDistance(P[i].X, P[i].Y, X, Y);
    // A strict comparison keeps the first of equal points. Because BestDist carries over between
    // calls, an earlier line also wins ties in RemoveCalibPoint.
    if (d < BestDist) {
      BestDist = d;
      best = i;
    }
  }
  return best;
}

// Rescaled pixel, saturated to the 32-bit range.
int32_t ScaledPixel(int32_t V, double Factor) { return RoundToPixel(V * Factor); }

// Signed area term of the position P against the edge from A to B.
double EdgeSide(const TLatLong& A, const TLatLong& B, double Lat, double Long) {
  return (A.Lat - B.Lat) * (B.Long - Long) + (A.Long - B.Long) * (Lat - B.Lat);
}

}  // namespace

// Same-side test for the quadrilateral of the four corners: each edge term must have the sign of
// the top-edge term r. The edges form one cycle, so either corner winding works. A position on an
// edge, or a degenerate quadrilateral with r = 0, counts as outside.
bool PositionInMap(double Lat, double Long, const TCoords& Coords) {
  const double r = EdgeSide(Coords[gcoTopRight], Coords[gcoTopLeft], Lat, Long);
  return EdgeSide(Coords[gcoTopLeft], Coords[gcoBottomLeft], Lat, Long) * r > 0.0 &&
         EdgeSide(Coords[gcoBottomLeft], Coords[gcoBottomRight], Lat, Long) * r > 0.0 &&
         EdgeSide(Coords[gcoBottomRight], Coords[gcoTopRight], Lat, Long) * r > 0.0;
}

// The 5x1 zero matrix is the same empty shape that RecalcGratMat and ClearCalibData restore.
TMapCalibration::TMapCalibration() {
  FGratMat.Resize(5, 1);
  FGratMat.Fill(0.0);
}

void TMapCalibration::Assign(const TMapCalibration& Source) {
  // Guards against self-assignment before FGratMat clones itself.
  if (&Source == this) return;
  // FNameSource is not copied, so the target keeps its own component name in error messages.
  FMapWidth = Source.FMapWidth;
  FMapHeight = Source.FMapHeight;
  FCalibrationModel = Source.FCalibrationModel;
  FLastDelCalPoint = Source.FLastDelCalPoint;
  FLastDelGratPoint = Source.FLastDelGratPoint;
  FLastDelCalPointValid = Source.FLastDelCalPointValid;
  FLastDelGratPointValid = Source.FLastDelGratPointValid;
  FCalibData = Source.FCalibData;
  FGratMat.Clone(Source.FGratMat);
  FLinToX = Source.FLinToX;
  FLinToY = Source.FLinToY;
  FLinToLat = Source.FLinToLat;
  FLinToLong = Source.FLinToLong;
  FQuadToLat = Source.FQuadToLat;
  FQuadToLong = Source.FQuadToLong;
  FQuadToX = Source.FQuadToX;
  FQuadToY = Source.FQuadToY;
  FMillerPar = Source.FMillerPar;
  FConicPar = Source.FConicPar;
}

void TMapCalibration::SetComponentNameSource(std::function<std::string()> Source) {
  FNameSource = std::move(Source);
}

void TMapCalibration::SetMapSize(int32_t Width, int32_t Height) {
  FMapWidth = Width;
  FMapHeight = Height;
}

void TMapCalibration::RaiseError(const std::string& Text) const {
  // Always throws; without a name source the component name is empty.
  throw EVrkGeoMapError(ComponentMessage(FNameSource ? FNameSource() : std::string(), Text));
}

// Rescales pixels in place but does not refit, so FGratMat and the coefficients keep their old
// values until RecalcCalibration or another refit runs.
void TMapCalibration::ScalePixelCoords(double Factor) {
  const int32_t lines = std::clamp(FCalibData.NumCalLines, 0, MaxCalLines);
  for (int32_t l = 1; l <= lines; ++l) {
    TCalLine& line = FCalibData.CalLines[l];
    const int32_t points = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
    for (int32_t i = 1; i <= points; ++i) {
      line.Points[i].X = ScaledPixel(line.Points[i].X, Factor);
      line.Points[i].Y = ScaledPixel(line.Points[i].Y, Factor);
    }
  }
  const int32_t points = std::clamp(FCalibData.NumCalPoints, 0, MaxCalPoints);
  for (int32_t i = 1; i <= points; ++i) {
    FCalibData.CalPoints[i].X = ScaledPixel(FCalibData.CalPoints[i].X, Factor);
    FCalibData.CalPoints[i].Y = ScaledPixel(FCalibData.CalPoints[i].Y, Factor);
  }
}

void TMapCalibration::Refit() {
  // FitModel runs first so that the corner conversions see the newly fitted parameters.
  FitModel();
  CalcExtentsAndResolution();
}

// cmParabolicIp and cmUndefined fit nothing here; the parabolic model's fit is FGratMat, built by
// RecalcGratMat.
void TMapCalibration::FitModel() {
  switch (FCalibrationModel) {
    case cmBiquadraticPn:
      CalcBiquadraticCalibration();
      break;
    case cmConicConformal:
      CalcConicCalibration();
      break;
    case cmMillerCylindrical:
      CalcMillerCylCalibration();
      break;
    case cmEquiRect:
    case cmUTM:
      CalcEquiRectCalibration();
      break;
    default:
      break;
  }
}

// ClearCalibData zeroes the polynomial coefficients before Data replaces the record. Out-of-range
// models become cmUndefined. CalcExtentsAndResolution is not called, so the corners and resolution
// stay as given in Data.
void TMapCalibration::TakeCalibration(const TCalibData& Data, TCalibModel Model) {
  ClearCalibData();
  FCalibData = Data;
  FCalibrationModel = Model <= cmUndefined ? Model : cmUndefined;
  RecalcGratMat();
  FitModel();
}

bool TMapCalibration::AddCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  // Only the parabolic model keeps graticule lines.
  if (FCalibrationModel != cmParabolicIp) RaiseError(AddModelError);
  int32_t& lines = FCalibData.NumCalLines;
  lines = std::clamp(lines, 0, MaxCalLines);
  int32_t found = 0;
  for (int32_t l = 1; l <= lines && found == 0; ++l)
    if (FCalibData.CalLines[l].Kind == Kind && FCalibData.CalLines[l].Value == Value) found = l;
  if (found == 0 && lines < MaxCalLines) {
    found = ++lines;
    TCalLine& line = FCalibData.CalLines[found];
    line = TCalLine{};
    line.Kind = Kind;
    line.Value = Value;
  }
  // False when all 25 lines are in use without a match, or the line already holds 10 points; the
  // refit runs either way.
  bool stored = false;
  if (found != 0) {
    TCalLine& line = FCalibData.CalLines[found];
    line.NumPoints = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
    if (line.NumPoints < MaxCalLinePoints) {
      line.Points[++line.NumPoints] = TPoint{X, Y};
      stored = true;
    }
  }
  RecalcGratMat();
  Refit();
  return stored;
}

bool TMapCalibration::AppendCalPoint(const TCalPoint& Point) {
  int32_t& n = FCalibData.NumCalPoints;
  n = std::clamp(n, 0, MaxCalPoints);
  // At capacity nothing is stored and no refit happens.
  if (n >= MaxCalPoints) return false;
  FCalibData.CalPoints[++n] = Point;
  Refit();
  return true;
}

bool TMapCalibration::AddCalibPoint(double Lat, double Long, int32_t X, int32_t Y) {
  // Allows cmBiquadraticPn through cmEquiRect; UTM points need the zone overload.
  if (FCalibrationModel < cmBiquadraticPn || FCalibrationModel > cmEquiRect) RaiseError(AddModelError);
  return AppendCalPoint(TCalPoint{Lat, Long, X, Y});
}

bool TMapCalibration::AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere,
                                    int32_t X, int32_t Y) {
  if (FCalibrationModel != cmUTM) RaiseError(AddModelError);
  const bool south = Hemisphere == hemiSouth;
  // After ClearCalibData the zone is -1, which no point can match, so SetUTMZone must come first.
  // The exception carries both the stored and the offered zone and hemisphere.
  if (Zone != FCalibData.UTMZone || south != FCalibData.UTMSouth)
    throw EVrkUTMZoneChanged(ComponentMessage(FNameSource ? FNameSource() : std::string(), ZoneChangedError),
                             FCalibData.UTMZone, FCalibData.UTMSouth, Zone, south);
  // Northing and easting are stored in the Lat and Long fields.
  return AppendCalPoint(TCalPoint{Northing, Easting, X, Y});
}

bool TMapCalibration::RemoveCalibPoint(TGratLineKind Kind, double Value, int32_t X, int32_t Y) {
  if (FCalibrationModel != cmParabolicIp) RaiseError(RemoveModelError);
  int32_t& lines = FCalibData.NumCalLines;
  lines = std::clamp(lines, 0, MaxCalLines);
  bool removed = false;
  // Only the first line with this kind and value is searched, and the pixel must match exactly.
  // Nothing is recorded for restoring.
  for (int32_t l = 1; l <= lines; ++l) {
    TCalLine& line = FCalibData.CalLines[l];
    if (line.Kind != Kind || line.Value != Value) continue;
    line.NumPoints = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
    for (int32_t i = 1; i <= line.NumPoints; ++i) {
      if (line.Points[i] == TPoint{X, Y}) {
        line.Points[i] = line.Points[line.NumPoints--];
        removed = true;
        break;
      }
    }
    // An emptied line is replaced by the last line; when it is the last line it copies onto itself
    // and the count drops.
    if (line.NumPoints == 0) FCalibData.CalLines[l] = FCalibData.CalLines[lines--];
    break;
  }
  RecalcGratMat();
  Refit();
  return removed;
}

// Removes the point nearest to (X, Y) at any distance, across all graticule lines or among the
// calibration points. It keeps a copy for restoring, replacing the previous copy. For other models
// nothing is removed but the refit still runs.
bool TMapCalibration::RemoveCalibPoint(int32_t X, int32_t Y) {
  bool removed = false;
  if (FCalibrationModel == cmParabolicIp) {
    int32_t& lines = FCalibData.NumCalLines;
    lines = std::clamp(lines, 0, MaxCalLines);
    int32_t bestLine = 0, bestPoint = 0;
    int64_t bestDist = std::numeric_limits<int64_t>::max();
    for (int32_t l = 1; l <= lines; ++l) {
      const TCalLine& line = FCalibData.CalLines[l];
      const int32_t i = NearestPoint(line.Points, std::clamp(line.NumPoints, 0, MaxCalLinePoints), X, Y, bestDist);
      if (i != 0) {
        bestLine = l;
        bestPoint = i;
      }
    }
    if (bestLine != 0) {
      TCalLine& line = FCalibData.CalLines[bestLine];
      FLastDelGratPoint = TCalLine{};
      FLastDelGratPoint.Kind = line.Kind;
      FLastDelGratPoint.Value = line.Value;
      FLastDelGratPoint.NumPoints = 1;
      FLastDelGratPoint.Points[1] = line.Points[bestPoint];
      FLastDelGratPointValid = true;
      line.NumPoints = std::clamp(line.NumPoints, 0, MaxCalLinePoints);
      line.Points[bestPoint] = line.Points[line.NumPoints--];
      if (line.NumPoints == 0) FCalibData.CalLines[bestLine] = FCalibData.CalLines[lines--];
      removed = true;
    }
  } else if (UsesCalPoints(FCalibrationModel)) {
    int32_t& n = FCalibData.NumCalPoints;
    n = std::clamp(n, 0, MaxCalPoints);
    int64_t bestDist = std::numeric_limits<int64_t>::max();
    const int32_t best = NearestPoint(FCalibData.CalPoints, n, X, Y, bestDist);
    if (best != 0) {
      FLastDelCalPoint = FCalibData.CalPoints[best];
      FLastDelCalPointValid = true;
      FCalibData.CalPoints[best] = FCalibData.CalPoints[n--];
      removed = true;
    }
  }
  RecalcGratMat();
  Refit();
  return removed;
}

// The two saved copies are kept apart, so the answer follows the current model.
bool TMapCalibration::HasRestorablePoint() const {
  if (FCalibrationModel == cmParabolicIp) return FLastDelGratPointValid;
  if (UsesCalPoints(FCalibrationModel)) return FLastDelCalPointValid;
  return false;
}

// Restoring re-adds the point at the end through the normal add path and clears the saved copy
// even when storing fails for lack of room.
bool TMapCalibration::RestoreLastDeletedCalPoint() {
  if (FCalibrationModel == cmParabolicIp) {
    if (!FLastDelGratPointValid) return false;
    const bool stored = AddCalibPoint(FLastDelGratPoint.Kind, FLastDelGratPoint.Value,
                                      FLastDelGratPoint.Points[1].X, FLastDelGratPoint.Points[1].Y);
    FLastDelGratPointValid = false;
    return stored;
  }
  if (UsesCalPoints(FCalibrationModel)) {
    if (!FLastDelCalPointValid) return false;
    const bool stored = AppendCalPoint(FLastDelCalPoint);
    FLastDelCalPointValid = false;
    return stored;
  }
  return false;
}

// Only the line counts are reset, not the lines' kind and value. The model, map size, saved
// deleted points, FMillerPar and FConicPar are kept. A UTMZone of -1 means no zone.
void TMapCalibration::ClearCalibData() {
  FCalibData.NumCalLines = 0;
  for (TCalLine& line : FCalibData.CalLines) line.NumPoints = 0;
  FCalibData.Corners = {};
  FCalibData.Resolution = 0.0;
  FCalibData.UTMZone = -1;
  FCalibData.UTMSouth = false;
  FCalibData.Ellipsoid = gelWGS84;
  FGratMat.Resize(5, 1);
  FGratMat.Fill(0.0);
  FCalibData.CalPoints = {};
  FCalibData.NumCalPoints = 0;
  FLinToX = {};
  FLinToY = {};
  FLinToLat = {};
  FLinToLong = {};
  FQuadToLat = {};
  FQuadToLong = {};
  FQuadToX = {};
  FQuadToY = {};
}

void TMapCalibration::RecalcCalibration() {
  RecalcGratMat();
  Refit();
}

void TMapCalibration::SetCalibModel(TCalibModel Value) {
  // Values past cmUndefined become cmUndefined, and the calibration is refitted at once.
  FCalibrationModel = Value <= cmUndefined ? Value : cmUndefined;
  RecalcCalibration();
}

void TMapCalibration::SetUTMZone(int32_t Value) {
  // Zones outside 1..60 are ignored without error, and no refit follows.
  if (Value >= 1 && Value <= 60) FCalibData.UTMZone = Value;
}

void TMapCalibration::SetUTMHemisphere(THemisphere Value) { FCalibData.UTMSouth = Value == hemiSouth; }

void TMapCalibration::CalcExtentsAndResolution() {
  const int32_t w = FMapWidth, h = FMapHeight;
  // The order top-left, bottom-left, bottom-right, top-right follows the corner indices from
  // gcoTopLeft to gcoTopRight.
  const TPoint corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  bool valid = false;
  for (int c = gcoTopLeft; c <= gcoTopRight; ++c) {
    FCalibData.Corners[c].Lat = CalcLatitude(corners[c], valid);
    FCalibData.Corners[c].Long = CalcLongitude(corners[c], valid);
  }
  // The midpoints of the left and right edges use integer halving; for example, a height of 5
  // gives a y of 2.
  const double lat1 = CalcLatitude(0, h / 2, valid);
  const double long1 = CalcLongitude(0, h / 2, valid);
  const double lat2 = CalcLatitude(w, h / 2, valid);
  const double long2 = CalcLongitude(w, h / 2, valid);
  // The corners are still computed for a zero width, but the resolution becomes 0 rather than a
  // division by zero.
  if (w < 1) {
    FCalibData.Resolution = 0.0;
    return;
  }
  double d = SphereGreatCircleDist(EarthRadius, lat1, long1, lat2, long2);
  if (long2 - long1 > 360.0) d += FullCircumference;
  else if (long2 - long1 > 180.0) d += HalfCircumference;
  // Metres per pixel across the middle row; for example, 50000 m over a width of 1000 gives 50.
  FCalibData.Resolution = d / w;
}

bool TMapCalibration::IsPositionWithinMap(double Lat, double Long) const {
  // Uses the corners from the last CalcExtentsAndResolution, or those taken in by TakeCalibration.
  return PositionInMap(Lat, Long, FCalibData.Corners);
}

}  // namespace vrk
