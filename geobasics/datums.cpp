#include "geobasics/datums.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "geobasics/internal/axes.h"

namespace vrk {

using geobasics_internal::Axes;

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
constexpr double ArcSecToRad = std::numbers::pi / 180.0 / 3600.0;
// Beyond this a tangent's square would overflow: the angle is a right angle to within
// 1e-150 and its sine and cosine are taken as such.
constexpr double HugeTangent = 1e150;

// What the geocentric conversions need of an ellipsoid, prepared once.
struct TGeocentric {
  double a;
  double e2;  // first eccentricity squared
  double f;   // flattening
};

const TGeocentric& Geocentric(TGeoEllipsoid Ellipsoid) {
  static const auto table = [] {
    std::array<TGeocentric, GeoEllipsoidCount> t{};
    for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
      const auto e = static_cast<TGeoEllipsoid>(i);
      const double recipFlat = RecipFlattening(e);
      t[i] = {GeoEllipsoidData[i].a, GeoEllEccSquared(e), recipFlat == 0.0 ? 0.0 : 1.0 / recipFlat};
    }
    return t;
  }();
  Axes(Ellipsoid);
  return table[Ellipsoid];
}

// Sine and cosine of atan(T), without the arc tangent.
inline void SinCosOfAtan(double T, double& Sin, double& Cos) {
  if (std::fabs(T) > HugeTangent) {
    Sin = std::copysign(1.0, T);
    Cos = 1.0 / std::fabs(T);
    return;
  }
  Cos = 1.0 / std::sqrt(1.0 + T * T);
  Sin = T * Cos;
}

inline void ToCartesian(double Lat, double Long, double Height, const TGeocentric& E, double& X, double& Y,
                        double& Z) {
  const double phi = Lat * DegToRad;
  const double lambda = Long * DegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double N = E.a / std::sqrt(1.0 - E.e2 * sinPhi * sinPhi);
  X = (N + Height) * cosPhi * std::cos(lambda);
  Y = (N + Height) * cosPhi * std::sin(lambda);
  Z = (N * (1.0 - E.e2) + Height) * sinPhi;
}

// Bowring's closed form; the sines and cosines of its two angles come from their
// tangents.
inline void ToGeo(double X, double Y, double Z, const TGeocentric& E, double& Lat, double& Long, double& Height) {
  const double a = E.a, e2 = E.e2, f = E.f;
  const double p = std::sqrt(X * X + Y * Y);

  double phi, lambda, sinPhi, cosPhi;
  if (p == 0.0) {
    // On the polar axis Bowring's formulas divide by zero; the pole itself is the answer.
    phi = Z < 0.0 ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0;
    sinPhi = Z < 0.0 ? -1.0 : 1.0;
    cosPhi = 0.0;
    lambda = 0.0;
  } else {
    const double r = std::sqrt(p * p + Z * Z);
    double sinMu, cosMu;
    SinCosOfAtan(Z / p * ((1.0 - f) + e2 * a / r), sinMu, cosMu);
    lambda = std::atan2(Y, X);
    const double tanPhi = (Z * (1.0 - f) + e2 * a * sinMu * sinMu * sinMu) /
                          ((1.0 - f) * (p - e2 * a * cosMu * cosMu * cosMu));
    phi = std::atan(tanPhi);
    SinCosOfAtan(tanPhi, sinPhi, cosPhi);
  }
  Height = p * cosPhi + Z * sinPhi - a * std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  Lat = phi * RadToDeg;
  Long = lambda * RadToDeg;
}

int HelmertStatus(bool SourceValid, bool TargetValid, double Lat, double Long) {
  int status = 0;
  if (!SourceValid) status = -1;
  if (!TargetValid) status = -2;
  // Written so that NaN counts as outside the range.
  if (!(Lat >= -90.0 && Lat <= 90.0)) status = -3;
  if (!(Long >= -180.0 && Long <= 180.0)) status = -4;
  return status;
}

// A datum's step to WGS 84 and back, prepared once a call.
struct THelmertStep {
  const TGeocentric* Ellipsoid;
  double k, rX, rY, rZ, tX, tY, tZ;
};

THelmertStep ToWGS84Step(const TGeoDatum& D) {
  return {&Geocentric(D.Ellipsoid), 1.0 + D.s * 1e-6, D.rX * ArcSecToRad, D.rY * ArcSecToRad, D.rZ * ArcSecToRad,
          D.tX, D.tY, D.tZ};
}

// WGS 84 to the datum: its transformation reversed to first order, rotations and scale
// negated and the translation taken off afterwards.
THelmertStep FromWGS84Step(const TGeoDatum& D) {
  return {&Geocentric(D.Ellipsoid), 1.0 - D.s * 1e-6, -D.rX * ArcSecToRad, -D.rY * ArcSecToRad,
          -D.rZ * ArcSecToRad, -D.tX, -D.tY, -D.tZ};
}

inline void Rotate(const THelmertStep& S, double& X, double& Y, double& Z) {
  const double X1 = S.k * (X - Y * S.rZ + Z * S.rY) + S.tX;
  const double Y1 = S.k * (X * S.rZ + Y - Z * S.rX) + S.tY;
  const double Z1 = S.k * (-X * S.rY + Y * S.rX + Z) + S.tZ;
  X = X1;
  Y = Y1;
  Z = Z1;
}

inline void Helmert(const THelmertStep& Src, const THelmertStep& Dst, double Lat, double Long, double Height,
                    double& LatOut, double& LongOut, double& HeightOut) {
  double X, Y, Z;
  ToCartesian(Lat, Long, Height, *Src.Ellipsoid, X, Y, Z);
  Rotate(Src, X, Y, Z);
  Rotate(Dst, X, Y, Z);
  ToGeo(X, Y, Z, *Dst.Ellipsoid, LatOut, LongOut, HeightOut);
}

void CheckLengths(std::size_t A, std::size_t B) {
  if (A != B)
    throw EVrkGeoBasicsError("array lengths differ: " + std::to_string(A) + " and " + std::to_string(B));
}

}  // namespace

void GeoToCartesian(double Lat, double Long, double Height, TGeoEllipsoid Ellipsoid, double& X,
                    double& Y, double& Z) {
  ToCartesian(Lat, Long, Height, Geocentric(Ellipsoid), X, Y, Z);
}

void GeoToCartesian(std::span<const double> Lat, std::span<const double> Long, std::span<const double> Height,
                    TGeoEllipsoid Ellipsoid, std::span<double> X, std::span<double> Y, std::span<double> Z) {
  const std::size_t n = Lat.size();
  for (const std::size_t m : {Long.size(), Height.size(), X.size(), Y.size(), Z.size()}) CheckLengths(n, m);
  const TGeocentric& e = Geocentric(Ellipsoid);
  for (std::size_t i = 0; i < n; ++i) ToCartesian(Lat[i], Long[i], Height[i], e, X[i], Y[i], Z[i]);
}

void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Lat,
                    double& Long, double& Height) {
  ToGeo(X, Y, Z, Geocentric(Ellipsoid), Lat, Long, Height);
}

void CartesianToGeo(std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    TGeoEllipsoid Ellipsoid, std::span<double> Lat, std::span<double> Long, std::span<double> Height) {
  const std::size_t n = X.size();
  for (const std::size_t m : {Y.size(), Z.size(), Lat.size(), Long.size(), Height.size()}) CheckLengths(n, m);
  const TGeocentric& e = Geocentric(Ellipsoid);
  for (std::size_t i = 0; i < n; ++i) ToGeo(X[i], Y[i], Z[i], e, Lat[i], Long[i], Height[i]);
}

int HelmertTransform(int Source, double Lat, double Long, double Height, int Target,
                     double& LatOut, double& LongOut, double& HeightOut) {
  const bool sourceValid = Source >= 1 && Source <= GeoDatumCount;
  const bool targetValid = Target >= 1 && Target <= GeoDatumCount;
  const int status = HelmertStatus(sourceValid, targetValid, Lat, Long);
  if (!sourceValid || !targetValid) {
    LatOut = Lat;
    LongOut = Long;
    HeightOut = Height;
    return status;
  }
  Helmert(ToWGS84Step(GeoDatumData[static_cast<std::size_t>(Source)]),
          FromWGS84Step(GeoDatumData[static_cast<std::size_t>(Target)]), Lat, Long, Height, LatOut, LongOut,
          HeightOut);
  return status;
}

void HelmertTransform(int Source, std::span<const double> Lat, std::span<const double> Long,
                      std::span<const double> Height, int Target, std::span<double> LatOut,
                      std::span<double> LongOut, std::span<double> HeightOut, std::span<int> Status) {
  const std::size_t n = Lat.size();
  for (const std::size_t m : {Long.size(), Height.size(), LatOut.size(), LongOut.size(), HeightOut.size(),
                              Status.size()})
    CheckLengths(n, m);
  const bool sourceValid = Source >= 1 && Source <= GeoDatumCount;
  const bool targetValid = Target >= 1 && Target <= GeoDatumCount;
  if (!sourceValid || !targetValid) {
    for (std::size_t i = 0; i < n; ++i) {
      Status[i] = HelmertStatus(sourceValid, targetValid, Lat[i], Long[i]);
      LatOut[i] = Lat[i];
      LongOut[i] = Long[i];
      HeightOut[i] = Height[i];
    }
    return;
  }
  const THelmertStep src = ToWGS84Step(GeoDatumData[static_cast<std::size_t>(Source)]);
  const THelmertStep dst = FromWGS84Step(GeoDatumData[static_cast<std::size_t>(Target)]);
  for (std::size_t i = 0; i < n; ++i) {
    Status[i] = HelmertStatus(true, true, Lat[i], Long[i]);
    Helmert(src, dst, Lat[i], Long[i], Height[i], LatOut[i], LongOut[i], HeightOut[i]);
  }
}

}  // namespace vrk
