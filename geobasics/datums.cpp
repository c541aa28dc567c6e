#include "geobasics/datums.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "geobasics/internal/axes.h"
#include "geobasics/internal/lanes.h"
#include "geobasics/internal/sincos.h"

namespace vrk {

using geobasics_internal::AllNonZero;
using geobasics_internal::AllPositive;
using geobasics_internal::AllWithin;
using geobasics_internal::Axes;
using geobasics_internal::LaneCount;
using geobasics_internal::LoadLanes;
using geobasics_internal::SinCos;
using geobasics_internal::Sqrt;
using geobasics_internal::StoreLanes;
using geobasics_internal::TLanes;

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;
constexpr double ArcSecToRad = std::numbers::pi / 180.0 / 3600.0;
// Beyond this a tangent's square would overflow: the angle is a right angle to within
// 1e-150 and its sine and cosine are taken as such.
constexpr double HugeTangent = 1e150;
// The datum shift turns a position by far less than this angle (rad: 25 km on the
// earth), within which the arc tangent's series to the fifth power is exact to 2e-18.
constexpr double SmallAngle = 1.0 / 256.0;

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

// Sine and cosine of atan(T), without the arc tangent; always true, as the lanes'
// version below is when it succeeds.
inline bool SinCosOfAtan(double T, double& Sin, double& Cos) {
  if (std::fabs(T) > HugeTangent) {
    Sin = std::copysign(1.0, T);
    Cos = 1.0 / std::fabs(T);
    return true;
  }
  Cos = 1.0 / std::sqrt(1.0 + T * T);
  Sin = T * Cos;
  return true;
}

// The same in every lane; false, with nothing done, when a lane's tangent is huge.
inline bool SinCosOfAtan(TLanes T, TLanes& Sin, TLanes& Cos) {
  if (!AllWithin(T, HugeTangent)) return false;
  Cos = 1.0 / Sqrt(1.0 + T * T);
  Sin = T * Cos;
  return true;
}

// atan(T) for |T| <= SmallAngle by its series; false, with nothing done, beyond.
template <class T>
inline bool SmallAtan(T Tan, T& Angle) {
  if (!AllWithin(Tan, SmallAngle)) return false;
  const T t2 = Tan * Tan;
  Angle = Tan + Tan * t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0));
  return true;
}

template <class T>
inline void CartesianOf(T SinPhi, T CosPhi, T SinLambda, T CosLambda, T Height, const TGeocentric& E, T& X, T& Y,
                        T& Z) {
  const T N = E.a / Sqrt(1.0 - E.e2 * SinPhi * SinPhi);
  X = (N + Height) * CosPhi * CosLambda;
  Y = (N + Height) * CosPhi * SinLambda;
  Z = (N * (1.0 - E.e2) + Height) * SinPhi;
}

inline void ToCartesian(double Lat, double Long, double Height, const TGeocentric& E, double& X, double& Y,
                        double& Z) {
  const double phi = Lat * DegToRad;
  const double lambda = Long * DegToRad;
  CartesianOf(std::sin(phi), std::cos(phi), std::sin(lambda), std::cos(lambda), Height, E, X, Y, Z);
}

// Bowring's closed form: the distance P from the polar axis and the latitude's tangent
// as Num / Den; the sine and cosine of its auxiliary angle come from its tangent.
// False on the polar axis, where it divides by zero.
template <class T>
inline bool Bowring(T X, T Y, T Z, const TGeocentric& E, T& P, T& Num, T& Den) {
  const double a = E.a, e2 = E.e2, f = E.f;
  const T p2 = X * X + Y * Y;
  P = Sqrt(p2);
  if (!AllNonZero(P)) return false;
  const T r = Sqrt(p2 + Z * Z);
  T sinMu, cosMu;
  if (!SinCosOfAtan(Z / P * ((1.0 - f) + e2 * a / r), sinMu, cosMu)) return false;
  Num = Z * (1.0 - f) + e2 * a * sinMu * sinMu * sinMu;
  Den = (1.0 - f) * (P - e2 * a * cosMu * cosMu * cosMu);
  return true;
}

template <class T>
inline T HeightOf(T P, T Z, T SinPhi, T CosPhi, const TGeocentric& E) {
  return P * CosPhi + Z * SinPhi - E.a * Sqrt(1.0 - E.e2 * SinPhi * SinPhi);
}

inline void ToGeo(double X, double Y, double Z, const TGeocentric& E, double& Lat, double& Long, double& Height) {
  double p, num, den, sinPhi, cosPhi;
  if (Bowring(X, Y, Z, E, p, num, den)) {
    const double tanPhi = num / den;
    SinCosOfAtan(tanPhi, sinPhi, cosPhi);
    Lat = std::atan(tanPhi) * RadToDeg;
    Long = std::atan2(Y, X) * RadToDeg;
  } else {
    // The pole itself is the answer.
    sinPhi = Z < 0.0 ? -1.0 : 1.0;
    cosPhi = 0.0;
    Lat = (Z < 0.0 ? -std::numbers::pi / 2.0 : std::numbers::pi / 2.0) * RadToDeg;
    Long = 0.0;
  }
  Height = HeightOf(p, Z, sinPhi, cosPhi, E);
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

template <class T>
inline void Rotate(const THelmertStep& S, T& X, T& Y, T& Z) {
  const T X1 = S.k * (X - Y * S.rZ + Z * S.rY) + S.tX;
  const T Y1 = S.k * (X * S.rZ + Y - Z * S.rX) + S.tY;
  const T Z1 = S.k * (-X * S.rY + Y * S.rX + Z) + S.tZ;
  X = X1;
  Y = Y1;
  Z = Z1;
}

// The transformation off the polar axis, its latitude and longitude found as small
// turns from the given ones instead of by arc tangents: the shift between datums is
// hundreds of metres, a few 1e-5 rad. False, with nothing done, where the turn exceeds
// SmallAngle (near the poles), on the axis, deep inside the earth (Bowring's Den not
// positive), and for lanes where SinCos or SinCosOfAtan would take another way. The
// longitude may come out beyond +-180 by the turn.
template <class T>
inline bool HelmertNear(const THelmertStep& Src, const THelmertStep& Dst, T Lat, T Long, T Height, T& LatOut,
                        T& LongOut, T& HeightOut) {
  const T phi = Lat * DegToRad;
  const T lambda = Long * DegToRad;
  T sinPhi, cosPhi, sinLambda, cosLambda;
  if (!SinCos(phi, sinPhi, cosPhi) || !SinCos(lambda, sinLambda, cosLambda)) return false;
  T X, Y, Z;
  CartesianOf(sinPhi, cosPhi, sinLambda, cosLambda, Height, *Src.Ellipsoid, X, Y, Z);
  Rotate(Src, X, Y, Z);
  Rotate(Dst, X, Y, Z);
  T p, num, den;
  if (!Bowring(X, Y, Z, *Dst.Ellipsoid, p, num, den) || !AllPositive(den)) return false;
  const T length = Sqrt(num * num + den * den);
  const T sinPhiOut = num / length, cosPhiOut = den / length;
  // The tangents of the turns: sin(b - a) / cos(b - a) from the sines and cosines.
  T turnPhi, turnLambda;
  if (!SmallAtan((sinPhiOut * cosPhi - cosPhiOut * sinPhi) / (cosPhiOut * cosPhi + sinPhiOut * sinPhi), turnPhi) ||
      !SmallAtan((Y * cosLambda - X * sinLambda) / (X * cosLambda + Y * sinLambda), turnLambda))
    return false;
  LatOut = (phi + turnPhi) * RadToDeg;
  LongOut = (lambda + turnLambda) * RadToDeg;
  HeightOut = HeightOf(p, Z, sinPhiOut, cosPhiOut, *Dst.Ellipsoid);
  return true;
}

// Back into -180..180 after HelmertNear's turn.
inline double WrapLongitude(double Long) {
  if (Long > 180.0) return Long - 360.0;
  if (Long < -180.0) return Long + 360.0;
  return Long;
}

inline void Helmert(const THelmertStep& Src, const THelmertStep& Dst, double Lat, double Long, double Height,
                    double& LatOut, double& LongOut, double& HeightOut) {
  if (HelmertNear(Src, Dst, Lat, Long, Height, LatOut, LongOut, HeightOut)) {
    LongOut = WrapLongitude(LongOut);
    return;
  }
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
  for (std::size_t i = 0; i < n; ++i) Status[i] = HelmertStatus(true, true, Lat[i], Long[i]);
  std::size_t i = 0;
  for (; i + LaneCount <= n; i += LaneCount) {
    TLanes lat, lon, h;
    if (HelmertNear(src, dst, LoadLanes(&Lat[i]), LoadLanes(&Long[i]), LoadLanes(&Height[i]), lat, lon, h)) {
      StoreLanes(lat, &LatOut[i]);
      StoreLanes(lon, &LongOut[i]);
      StoreLanes(h, &HeightOut[i]);
      for (std::size_t k = i; k < i + LaneCount; ++k) LongOut[k] = WrapLongitude(LongOut[k]);
    } else {
      for (std::size_t k = i; k < i + LaneCount; ++k)
        Helmert(src, dst, Lat[k], Long[k], Height[k], LatOut[k], LongOut[k], HeightOut[k]);
    }
  }
  for (; i < n; ++i) Helmert(src, dst, Lat[i], Long[i], Height[i], LatOut[i], LongOut[i], HeightOut[i]);
}

}  // namespace vrk
