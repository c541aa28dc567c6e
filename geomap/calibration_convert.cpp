// Conversions between map-image pixels and geographic positions under each model.
#include <cmath>
#include <numbers>

#include "geobasics/projections.h"
#include "geomap/calibration.h"
#include "geomap/internal/calibration_convert.h"

namespace vrk {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DegToRad = Pi / 180.0;
// The Miller inverse is lat = (atan(exp(y / k)) - pi/4) / 0.4 in radians, so one factor turns the
// bracket into degrees.
constexpr double MillerLatFactor = 143.2394487827058;  // 180 / pi / 0.4

// The two rows nearest to a target; on equal distances the earlier row stays.
struct TNearestTwo {
  // Rows count from 1, so 0 means no row offered yet; the distances start above any real distance,
  // and a NaN distance never compares less, so such a row is never taken.
  int32_t Best = 0, Second = 0;
  double DBest = 1e20, DSecond = 1e20;
  void Offer(int32_t Row, double D) {
    // Strict comparisons keep the earlier row on ties. For example, offering (1, 3.0), (2, 1.0),
    // (3, 1.0) ends with Best 2, Second 3.
    if (D < DBest) {
      Second = Best;
      DSecond = DBest;
      Best = Row;
      DBest = D;
    } else if (D < DSecond) {
      Second = Row;
      DSecond = D;
    }
  }
  // True only after at least two rows were taken.
  bool Found() const { return Second != 0; }
};

// Columns 3 to 5 hold a0, a1, a2: the line's across coordinate at T. T2 comes in precomputed, so
// the row loop squares only once.
double Parabola(const TMatrix& M, int32_t Row, double T, double T2) {
  return M.GetVal(3, Row) + M.GetVal(4, Row) * T + M.GetVal(5, Row) * T2;
}

// Interpolation across the graticule lines of one kind: Kind 1 (parallels) gives the
// latitude at pixel (Along = X, Across = Y), kind 0 (meridians) the longitude at
// (Along = Y, Across = X).
double InterpolateGrat(const TMatrix& M, double Kind, int32_t Along, int32_t Across, bool& Valid) {
  Valid = false;
  const int32_t rows = M.GetNrRows();
  int32_t meridians = 0, parallels = 0;
  const double t = Along;
  const double t2 = PixelProduct(Along, Along);
  TNearestTwo near;
  for (int32_t r = 1; r <= rows; ++r) {
    const double k = M.GetVal(1, r);
    // The kind rounded halves to even is 0 on [-0.5, 0.5] and 1 on (0.5, 1.5).
    if (k >= -0.5 && k <= 0.5) ++meridians;
    else if (k > 0.5 && k < 1.5) ++parallels;
    // Only rows whose kind equals Kind exactly are ranked, by the pixel's distance from that line
    // at this Along. The counts above use the rounded ranges instead.
    if (k == Kind) near.Offer(r, std::fabs(Across - Parabola(M, r, t, t2)));
  }
  // Both kinds need two lines each, even though only one kind is interpolated here.
  if (meridians < 2 || parallels < 2 || !near.Found()) return 0.0;
  const double c1 = Parabola(M, near.Best, t, t2);
  const double c2 = Parabola(M, near.Second, t, t2);
  // Equal across positions would divide by zero.
  if (c1 == c2) return 0.0;
  const double v1 = M.GetVal(2, near.Best);
  const double v2 = M.GetVal(2, near.Second);
  // Linear in the across offset, and it extrapolates outside the two lines. For example, with v1 =
  // 50 at c1 = 100, v2 = 51 at c2 = 200 and Across = 150, the result is 51 + (-1)(-50)/(-100) =
  // 50.5.
  const double result = v2 + (v1 - v2) * (Across - c2) / (c1 - c2);
  if (!std::isfinite(result)) return 0.0;
  Valid = true;
  return result;
}

// Stores the rounded pair; a coordinate that cannot be a pixel becomes 0.
bool StorePixel(double x, double y, int32_t& X, int32_t& Y) {
  const bool okx = RoundToPixel(x, X);
  const bool oky = RoundToPixel(y, Y);
  if (!okx) X = 0;
  if (!oky) Y = 0;
  return okx && oky;
}

double Biquadratic(const Array1<double, 6>& c, int32_t X, int32_t Y) {
  // Coefficient order: 1, X, Y, X², XY, Y².
  return c[1] + c[2] * X + c[3] * Y + c[4] * PixelProduct(X, X) + c[5] * PixelProduct(X, Y) + c[6] * PixelProduct(Y, Y);
}

// The caller sets Valid true beforehand; a NaN or infinite value clears it and yields 0.
double Finite(double V, bool& Valid) {
  if (std::isfinite(V)) return V;
  Valid = false;
  return 0.0;
}

}  // namespace

double TMapCalibration::CalcLatitude(int32_t X, int32_t Y, bool& Valid) const {
  // Cleared first, so every early return reports failure.
  Valid = false;
  switch (FCalibrationModel) {
    case cmParabolicIp:
      return InterpolateGrat(FGratMat, 1.0, X, Y, Valid);
    case cmBiquadraticPn:
      Valid = true;
      return Finite(Biquadratic(FQuadToLat, X, Y), Valid);
    case cmConicConformal: {
      // From its use here: apex column and row, latitude per pixel of radius, latitude offset,
      // longitude per radian of angle, longitude offset.
      const auto& p = FConicPar;
      const double dx = X - p[1], dy = Y - p[2];
      Valid = true;
      return Finite(std::sqrt(dx * dx + dy * dy) * p[3] + p[4], Valid);
    }
    case cmMillerCylindrical: {
      const double k = FMillerPar[1][1];
      // A zero slope would divide by zero.
      if (k == 0.0) return 0.0;
      Valid = true;
      return Finite((std::atan(std::exp((Y - FMillerPar[1][2]) / k)) - Pi / 4.0) * MillerLatFactor, Valid);
    }
    case cmEquiRect:
      Valid = true;
      return Finite(FLinToLat[1] + FLinToLat[2] * X + FLinToLat[3] * Y, Valid);
    case cmUTM: {
      double lat = 0.0, lon = 0.0;
      // The full inverse projection runs for one coordinate; CalcLatLong avoids running it twice.
      if (!UTMToGeo(X, Y, lat, lon)) return 0.0;
      Valid = true;
      return lat;
    }
    default:
      return 0.0;
  }
}

double TMapCalibration::CalcLongitude(int32_t X, int32_t Y, bool& Valid) const {
  Valid = false;
  switch (FCalibrationModel) {
    case cmParabolicIp:
      return InterpolateGrat(FGratMat, 0.0, Y, X, Valid);
    case cmBiquadraticPn:
      Valid = true;
      return Finite(Biquadratic(FQuadToLong, X, Y), Valid);
    case cmConicConformal: {
      const auto& p = FConicPar;
      // On the apex row the angle is undefined: the fit never sees such points.
      if (Y == p[2]) return 0.0;
      Valid = true;
      return Finite(std::atan((X - p[1]) / (Y - p[2])) * p[5] + p[6], Valid);
    }
    case cmMillerCylindrical: {
      const double k = FMillerPar[2][1];
      if (k == 0.0) return 0.0;
      Valid = true;
      return Finite((X - FMillerPar[2][2]) / k / Pi * 180.0, Valid);
    }
    case cmEquiRect:
      Valid = true;
      return Finite(FLinToLong[1] + FLinToLong[2] * X + FLinToLong[3] * Y, Valid);
    case cmUTM: {
      double lat = 0.0, lon = 0.0;
      if (!UTMToGeo(X, Y, lat, lon)) return 0.0;
      Valid = true;
      return lon;
    }
    default:
      return 0.0;
  }
}

bool TMapCalibration::CalcLatLong(int32_t X, int32_t Y, double& Lat, double& Long) const {
  // One inverse projection serves both coordinates.
  if (FCalibrationModel == cmUTM) {
    double lat = 0.0, lon = 0.0;
    if (!UTMToGeo(X, Y, lat, lon)) return false;
    Lat = lat;
    Long = lon;
    return true;
  }
  bool latValid = false, longValid = false;
  const double lat = CalcLatitude(X, Y, latValid);
  const double lon = CalcLongitude(X, Y, longValid);
  // The outputs are written only when both conversions succeed.
  if (!latValid || !longValid) return false;
  Lat = lat;
  Long = lon;
  return true;
}

bool TMapCalibration::UTMToGeo(int32_t X, int32_t Y, double& Lat, double& Long) const {
  // An index past the catalogue has no ellipsoid to project with.
  if (FCalibData.Ellipsoid >= GeoEllipsoidCount) return false;
  // Under cmUTM the arrays otherwise used for latitude and longitude hold the affine map from
  // pixel to northing and easting.
  const double northing = FLinToLat[1] + FLinToLat[2] * X + FLinToLat[3] * Y;
  const double easting = FLinToLong[1] + FLinToLong[2] * X + FLinToLong[3] * Y;
  if (!std::isfinite(northing) || !std::isfinite(easting)) return false;
  // The projection takes easting before northing.
  UTMToLatLong(easting, northing, FCalibData.UTMZone, FCalibData.UTMSouth, FCalibData.Ellipsoid, Lat, Long);
  return std::isfinite(Lat) && std::isfinite(Long);
}

bool TMapCalibration::GeoToUTM(double Lat, double Long, double& Northing, double& Easting) const {
  if (FCalibData.Ellipsoid >= GeoEllipsoidCount) return false;
  // Always the map's own zone and hemisphere, so that this inverts UTMToGeo.
  LatLongToUTMInZone(Lat, Long, FCalibData.UTMZone, FCalibData.UTMSouth, FCalibData.Ellipsoid, Easting, Northing);
  return std::isfinite(Easting) && std::isfinite(Northing);
}

bool TMapCalibration::CalcPixelCoords(double Lat, double Long, int32_t& X, int32_t& Y) const {
  double x = 0.0, y = 0.0;
  bool diverged = false;
  // The conic model places the column on the rounded row.
  if (!ModelPixel(Lat, Long, true, x, y, diverged)) {
    // Only these models zero the outputs on failure; under the others X and Y keep their previous
    // values.
    if (FCalibrationModel == cmConicConformal || FCalibrationModel == cmMillerCylindrical ||
        FCalibrationModel == cmUTM) {
      X = 0;
      Y = 0;
    }
    return false;
  }
  // A diverged parabolic intersection still stores where it ended.
  return StorePixel(x, y, X, Y) && !diverged;
}

bool TMapCalibration::CalcPixelPos(double Lat, double Long, double& X, double& Y) const {
  bool diverged = false;
  // No rounding here; non-finite results, which the biquadratic and equirectangular forms can
  // give, are refused.
  return ModelPixel(Lat, Long, false, X, Y, diverged) && !diverged && std::isfinite(X) && std::isfinite(Y);
}

bool TMapCalibration::ModelPixel(double Lat, double Long, bool RoundConicRow, double& X, double& Y,
                                 bool& Diverged) const {
  switch (FCalibrationModel) {
    case cmParabolicIp:
      return ParabolicPixel(Lat, Long, X, Y, Diverged);
    case cmBiquadraticPn: {
      const double l2 = Lat * Lat, ll = Lat * Long, g2 = Long * Long;
      const auto& cx = FQuadToX;
      const auto& cy = FQuadToY;
      X = cx[1] + cx[2] * Lat + cx[3] * Long + cx[4] * l2 + cx[5] * ll + cx[6] * g2;
      Y = cy[1] + cy[2] * Lat + cy[3] * Long + cy[4] * l2 + cy[5] * ll + cy[6] * g2;
      return true;
    }
    case cmConicConformal: {
      const auto& p = FConicPar;
      // A zero scale would divide by zero.
      if (p[3] == 0.0 || p[5] == 0.0) return false;
      const double theta = (Long - p[6]) / p[5];
      const double r = (Lat - p[4]) / p[3];
      const double t = std::tan(theta);
      const double dy = r / std::sqrt(t * t + 1.0);
      // The latitude's sign picks the side of the apex row.
      Y = Lat >= 0.0 ? p[2] + dy : p[2] - dy;
      if (RoundConicRow) {
        int32_t row = 0;
        if (!RoundToPixel(Y, row)) return false;
        Y = row;
      }
      X = t * (Y - p[2]) + p[1];
      return true;
    }
    case cmMillerCylindrical:
      // A zero slope has no inverse; from 112.5 degrees on the logarithm is undefined.
      if (FMillerPar[1][1] == 0.0 || FMillerPar[2][1] == 0.0 || !(std::fabs(Lat) < 112.5)) return false;
      X = Long / 180.0 * Pi * FMillerPar[2][1] + FMillerPar[2][2];
      Y = std::log(std::tan(Lat * DegToRad * 0.4 + Pi / 4.0)) * FMillerPar[1][1] + FMillerPar[1][2];
      return true;
    case cmEquiRect:
      // Under cmEquiRect, FLinToX and FLinToY hold the pixel map from latitude and longitude,
      // apart from the inverse in FLinToLat and FLinToLong.
      X = FLinToX[1] + FLinToX[2] * Lat + FLinToX[3] * Long;
      Y = FLinToY[1] + FLinToY[2] * Lat + FLinToY[3] * Long;
      return true;
    case cmUTM: {
      double northing = 0.0, easting = 0.0;
      if (!GeoToUTM(Lat, Long, northing, easting)) return false;
      // Under cmUTM the same arrays map northing and easting to pixels.
      X = FLinToX[1] + FLinToX[2] * northing + FLinToX[3] * easting;
      Y = FLinToY[1] + FLinToY[2] * northing + FLinToY[3] * easting;
      return true;
    }
    default:
      return false;
  }
}

bool TMapCalibration::ParabolicPixel(double Lat, double Long, double& X, double& Y, bool& Diverged) const {
  const TMatrix& m = FGratMat;
  const int32_t rows = m.GetNrRows();
  // Fewer than four rows cannot hold two lines of each kind.
  if (rows < 4) return false;
  TNearestTwo mer, par;
  for (int32_t r = 1; r <= rows; ++r) {
    const double k = m.GetVal(1, r);
    if (k == 0.0) mer.Offer(r, std::fabs(Long - m.GetVal(2, r)));
    else if (k == 1.0) par.Offer(r, std::fabs(Lat - m.GetVal(2, r)));
  }
  if (!mer.Found() || !par.Found()) return false;
  const double pv1 = m.GetVal(2, par.Best), pv2 = m.GetVal(2, par.Second);
  const double mv1 = m.GetVal(2, mer.Best), mv2 = m.GetVal(2, mer.Second);
  // Two lines of one value span no interval to interpolate in.
  if (pv1 == pv2 || mv1 == mv2) return false;
  // This is the fraction of the way from the second line to the nearest. For example, 50.25
  // between 50 and 51 gives 0.25.
  const double pq = (Lat - pv2) / (pv1 - pv2);
  const double mq = (Long - mv2) / (mv1 - mv2);
  double P[3], M[3];
  // Each coefficient a0..a2 is interpolated: P gives a parallel's row as a function of the column,
  // and M a meridian's column as a function of the row.
  for (int32_t k = 0; k < 3; ++k) {
    const double p2 = m.GetVal(3 + k, par.Second), m2 = m.GetVal(3 + k, mer.Second);
    P[k] = p2 + (m.GetVal(3 + k, par.Best) - p2) * pq;
    M[k] = m2 + (m.GetVal(3 + k, mer.Best) - m2) * mq;
  }
  // Intersection of the interpolated parallel y(x) and meridian x(y).
  double x = 500.0, y = 0.0;
  bool diverged = false;
  // Fifteen alternating substitutions from column 500, with no convergence test: the position
  // after the last step is returned.
  for (int32_t i = 0; i < 15; ++i) {
    y = P[2] * x * x + P[1] * x + P[0];
    x = M[2] * y * y + M[1] * y + M[0];
    // Divergence counts only when both coordinates exceed 50000 in magnitude.
    if (std::fabs(x) > 50000.0 && std::fabs(y) > 50000.0) {
      diverged = true;
      break;
    }
  }
  X = x;
  Y = y;
  Diverged = diverged;
  return true;
}

bool TMapCalibration::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& X, int32_t& Y) const {
  // Zeroed first, so a model other than cmUTM gives (0, 0) and false.
  X = 0;
  Y = 0;
  if (FCalibrationModel != cmUTM) return false;
  return StorePixel(FLinToX[1] + FLinToX[2] * Northing + FLinToX[3] * Easting,
                    FLinToY[1] + FLinToY[2] * Northing + FLinToY[3] * Easting, X, Y);
}

int32_t TMapCalibration::CalcUTMyFromNorthingX(double Northing, int32_t X) const {
  // Solves the column equation for the easting at this northing, then evaluates the row. A zero
  // easting coefficient leaves no unique solution, and 0 is returned, as for a failed rounding.
  if (FLinToX[3] == 0.0) return 0;
  const double e = (X - FLinToX[1] - FLinToX[2] * Northing) / FLinToX[3];
  int32_t result = 0;
  return RoundToPixel(FLinToY[1] + FLinToY[2] * Northing + FLinToY[3] * e, result) ? result : 0;
}

int32_t TMapCalibration::CalcUTMxFromEastingY(double Easting, int32_t Y) const {
  // The same construction with the roles swapped: the northing is solved from the row equation,
  // then the column is evaluated.
  if (FLinToY[2] == 0.0) return 0;
  const double n = (Y - FLinToY[1] - FLinToY[3] * Easting) / FLinToY[2];
  int32_t result = 0;
  return RoundToPixel(FLinToX[1] + FLinToX[2] * n + FLinToX[3] * Easting, result) ? result : 0;
}

}  // namespace vrk
