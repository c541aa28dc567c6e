#include "geobasics/datums.h"

#include <cmath>
#include <numbers>

#include "geobasics/internal/axes.h"

namespace vrk {

using geobasics_internal::Axes;

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
constexpr double ArcSecToRad = std::numbers::pi / 180.0 / 3600.0;

}  // namespace

void GeoToCartesian(double Lat, double Long, double Height, TGeoEllipsoid Ellipsoid, double& X,
                    double& Y, double& Z) {
  const double a = Axes(Ellipsoid).a;
  const double e2 = GeoEllEccSquared(Ellipsoid);
  const double phi = Lat * DegToRad;
  const double lambda = Long * DegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double N = a / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  X = (N + Height) * cosPhi * std::cos(lambda);
  Y = (N + Height) * cosPhi * std::sin(lambda);
  Z = (N * (1.0 - e2) + Height) * sinPhi;
}

void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Lat,
                    double& Long, double& Height) {
  const double a = Axes(Ellipsoid).a;
  const double e2 = GeoEllEccSquared(Ellipsoid);
  const double recipFlat = RecipFlattening(Ellipsoid);
  const double f = recipFlat == 0.0 ? 0.0 : 1.0 / recipFlat;
  const double p = std::sqrt(X * X + Y * Y);

  double phi, lambda;
  if (p == 0.0) {
    // On the polar axis Bowring's formulas divide by zero; the pole itself is the answer.
    phi = Z < 0.0 ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0;
    lambda = 0.0;
  } else {
    const double r = std::sqrt(p * p + Z * Z);
    const double mu = std::atan(Z / p * ((1.0 - f) + e2 * a / r));
    const double sinMu = std::sin(mu), cosMu = std::cos(mu);
    lambda = std::atan2(Y, X);
    phi = std::atan((Z * (1.0 - f) + e2 * a * sinMu * sinMu * sinMu) /
                    ((1.0 - f) * (p - e2 * a * cosMu * cosMu * cosMu)));
  }
  const double sinPhi = std::sin(phi);
  Height = p * std::cos(phi) + Z * sinPhi - a * std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  Lat = phi * RadToDeg;
  Long = lambda * RadToDeg;
}

int HelmertTransform(int Source, double Lat, double Long, double Height, int Target,
                     double& LatOut, double& LongOut, double& HeightOut) {
  const bool sourceValid = Source >= 1 && Source <= GeoDatumCount;
  const bool targetValid = Target >= 1 && Target <= GeoDatumCount;
  int status = 0;
  if (!sourceValid) status = -1;
  if (!targetValid) status = -2;
  // Written so that NaN counts as outside the range.
  if (!(Lat >= -90.0 && Lat <= 90.0)) status = -3;
  if (!(Long >= -180.0 && Long <= 180.0)) status = -4;
  if (!sourceValid || !targetValid) {
    LatOut = Lat;
    LongOut = Long;
    HeightOut = Height;
    return status;
  }

  const TGeoDatum& src = GeoDatumData[static_cast<std::size_t>(Source)];
  const TGeoDatum& dst = GeoDatumData[static_cast<std::size_t>(Target)];

  double X, Y, Z;
  GeoToCartesian(Lat, Long, Height, src.Ellipsoid, X, Y, Z);

  // Source datum to WGS 84.
  {
    const double k = 1.0 + src.s * 1e-6;
    const double rX = src.rX * ArcSecToRad, rY = src.rY * ArcSecToRad, rZ = src.rZ * ArcSecToRad;
    const double X1 = k * (X - Y * rZ + Z * rY) + src.tX;
    const double Y1 = k * (X * rZ + Y - Z * rX) + src.tY;
    const double Z1 = k * (-X * rY + Y * rX + Z) + src.tZ;
    X = X1;
    Y = Y1;
    Z = Z1;
  }
  // WGS 84 to the target datum: the target's transformation reversed to first order,
  // rotations and scale negated and the translation taken off afterwards.
  {
    const double k = 1.0 - dst.s * 1e-6;
    const double rX = -dst.rX * ArcSecToRad, rY = -dst.rY * ArcSecToRad,
                 rZ = -dst.rZ * ArcSecToRad;
    const double X2 = k * (X - Y * rZ + Z * rY) - dst.tX;
    const double Y2 = k * (X * rZ + Y - Z * rX) - dst.tY;
    const double Z2 = k * (-X * rY + Y * rX + Z) - dst.tZ;
    X = X2;
    Y = Y2;
    Z = Z2;
  }

  CartesianToGeo(X, Y, Z, dst.Ellipsoid, LatOut, LongOut, HeightOut);
  return status;
}

}  // namespace vrk
