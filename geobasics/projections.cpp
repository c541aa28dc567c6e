#include "geobasics/projections.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "geobasics/internal/axes.h"
#include "geobasics/internal/lanes.h"
#include "geobasics/internal/sincos.h"
#include "support/basepack.h"

namespace vrk {

using geobasics_internal::Axes;
using geobasics_internal::LaneCount;
using geobasics_internal::LoadLanes;
using geobasics_internal::SinCos;
using geobasics_internal::Sqrt;
using geobasics_internal::StoreLanes;
using geobasics_internal::TLanes;

namespace {

constexpr double UTMScale = 0.9996;
constexpr double UTMFalseEasting = 500000.0;
constexpr double UTMFalseNorthingSouth = 10000000.0;
constexpr double UPSScale = 0.994;
constexpr double UPSFalseOrigin = 2000000.0;
constexpr int UPSNewtonPasses = 6;
// A Newton correction below this has vanished: far below the precision of a double,
// so the passes end early only when the correction is exactly nothing.
const double UPSNewtonLimit = 0.1 * std::sqrt(uc_MinDouble);

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;

// The series of one ellipsoid, prepared once: the meridian arc and its inverse (the
// footpoint latitude) as sums of sines of even multiples of the angle, in the third
// flattening n to the fifth power, and the factors of the Transverse Mercator series.
// Each sum is kept as a cubic in cos 2x that, times sin 2x, gives it (SineSeries).
struct TTMSeries {
  double A2B;           // a^2 / b: the radius of curvature N is A2B / sqrt(1 + ep2 cos^2)
  double InvA2B;
  double Ep2;           // second eccentricity squared
  double ArcScale;      // the mean radius of the arc
  double InvArcScale;
  double Arc[4];   // the arc's sines of 2phi .. 8phi, as the cubic
  double Foot[4];  // the footpoint latitude's sines of 2y .. 8y, as the cubic
};

// C[0] sin 2x + C[1] sin 4x + C[2] sin 6x + C[3] sin 8x is sin 2x times
// sum C[k] U_k(cos 2x), U_k the Chebyshev polynomials of the second kind: the
// coefficients of that cubic in cos 2x.
void SinesToCubic(double (&C)[4]) {
  const double c0 = C[0], c1 = C[1], c2 = C[2], c3 = C[3];
  C[0] = c0 - c2;
  C[1] = 2.0 * c1 - 4.0 * c3;
  C[2] = 4.0 * c2;
  C[3] = 8.0 * c3;
}

TTMSeries MakeSeries(const TEllipsoidAxes& e) {
  TTMSeries s{};
  const double n = (e.a - e.b) / (e.a + e.b);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  s.A2B = e.a * e.a / e.b;
  s.InvA2B = e.b / (e.a * e.a);
  s.Ep2 = (e.a * e.a - e.b * e.b) / (e.b * e.b);
  s.ArcScale = (e.a + e.b) / 2.0 * (1.0 + n2 / 4.0 + n4 / 64.0);
  s.InvArcScale = 1.0 / s.ArcScale;
  s.Arc[0] = -3.0 * n / 2.0 + 9.0 * n3 / 16.0 - 3.0 * n5 / 32.0;
  s.Arc[1] = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  s.Arc[2] = -35.0 * n3 / 48.0 + 105.0 * n5 / 256.0;
  s.Arc[3] = 315.0 * n4 / 512.0;
  s.Foot[0] = 3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0;
  s.Foot[1] = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
  s.Foot[2] = 151.0 * n3 / 96.0 - 417.0 * n5 / 128.0;
  s.Foot[3] = 1097.0 * n4 / 512.0;
  SinesToCubic(s.Arc);
  SinesToCubic(s.Foot);
  return s;
}

// The catalogue's series, made on first use (thread-safe); raises for an ellipsoid
// outside the catalogue.
const TTMSeries& Series(TGeoEllipsoid Ellipsoid) {
  static const auto table = [] {
    std::array<TTMSeries, GeoEllipsoidCount> t{};
    for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) t[i] = MakeSeries(GeoEllipsoidData[i]);
    return t;
  }();
  Axes(Ellipsoid);
  return table[Ellipsoid];
}

// A sum of sines of 2x .. 8x from sin 2x and cos 2x and its cubic P (SinesToCubic):
// one sine and cosine instead of four sines, the cubic summed as a tree of pairs.
template <class T>
inline T SineSeries(const double (&P)[4], T Sin2, T Cos2) {
  return Sin2 * ((P[0] + P[1] * Cos2) + Cos2 * Cos2 * (P[2] + P[3] * Cos2));
}

template <class T>
inline T ArcOf(T Phi, T SinPhi, T CosPhi, const TTMSeries& S) {
  return S.ArcScale * (Phi + SineSeries(S.Arc, 2.0 * SinPhi * CosPhi, (CosPhi - SinPhi) * (CosPhi + SinPhi)));
}

// Transverse Mercator about a central meridian L (= longitude - central meridian) away,
// radians: the series to the eighth power of L, in Horner form in (L cos phi)^2. For
// lanes, false with nothing done when one lies beyond the reach of SinCos.
template <class T>
inline bool TMForward(T Phi, T L, const TTMSeries& S, T& X, T& Y) {
  T sn, c;
  if (!SinCos(Phi, sn, c)) return false;
  const T c2 = c * c;
  const T nu2 = S.Ep2 * c2;
  const T N = S.A2B / Sqrt(1.0 + nu2);
  const T t = sn / c;
  const T t2 = t * t;
  const T u = c2 * L * L;

  const T k3 = 1.0 - t2 + nu2;
  const T k4 = 5.0 - t2 + 9.0 * nu2 + 4.0 * nu2 * nu2;
  const T k5 = 5.0 - 18.0 * t2 + t2 * t2 + 14.0 * nu2 - 58.0 * t2 * nu2;
  const T k6 = 61.0 - 58.0 * t2 + t2 * t2 + 270.0 * nu2 - 330.0 * t2 * nu2;
  const T k7 = 61.0 - 479.0 * t2 + 179.0 * t2 * t2 - t2 * t2 * t2;
  const T k8 = 1385.0 - 3111.0 * t2 + 543.0 * t2 * t2 - t2 * t2 * t2;

  X = N * c * L * (1.0 + u * (k3 * (1.0 / 6.0) + u * (k5 * (1.0 / 120.0) + u * k7 * (1.0 / 5040.0))));
  Y = ArcOf(Phi, sn, c, S) +
      N * sn * c * L * L * (0.5 + u * (k4 * (1.0 / 24.0) + u * (k6 * (1.0 / 720.0) + u * k8 * (1.0 / 40320.0))));
  return true;
}

// Inverse of TMForward: latitude and longitude offset L from the central meridian. For
// lanes, false with nothing done when one lies beyond the reach of SinCos.
template <class T>
inline bool TMInverse(T X, T Y, const TTMSeries& S, T& Phi, T& L) {
  const T y = Y * S.InvArcScale;
  T sy, cy;
  if (!SinCos(y, sy, cy)) return false;
  const T delta = SineSeries(S.Foot, 2.0 * sy * cy, (cy - sy) * (cy + sy));
  // phif = y + delta with |delta| < 0.003 on every catalogue ellipsoid: its sine and
  // cosine from those of y and short series in delta (the next terms stay below 1e-21),
  // one sine and cosine fewer.
  const T delta2 = delta * delta;
  const T sd = delta * (1.0 - delta2 * (1.0 / 6.0) * (1.0 - delta2 * (1.0 / 20.0)));
  const T cd = 1.0 - delta2 * 0.5 * (1.0 - delta2 * (1.0 / 12.0) * (1.0 - delta2 * (1.0 / 30.0)));
  const T phif = y + delta;
  const T sf = sy * cd + cy * sd, cf = cy * cd - sy * sd;
  const T nuf2 = S.Ep2 * cf * cf;
  const T nuf4 = nuf2 * nuf2;
  const T invCf = 1.0 / cf;
  const T tf = sf * invCf;
  const T tf2 = tf * tf;
  const T tf4 = tf2 * tf2;
  // The series run in powers of X / Nf.
  const T d = X * Sqrt(1.0 + nuf2) * S.InvA2B;
  const T d2 = d * d;

  const T p2 = -1.0 - nuf2;
  const T p3 = -1.0 - 2.0 * tf2 - nuf2;
  const T p4 = 5.0 + 3.0 * tf2 + 6.0 * nuf2 - 6.0 * tf2 * nuf2 - 3.0 * nuf4 - 9.0 * tf2 * nuf4;
  const T p5 = 5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * nuf2 + 8.0 * tf2 * nuf2;
  const T p6 = -61.0 - 90.0 * tf2 - 45.0 * tf4 - 107.0 * nuf2 + 162.0 * tf2 * nuf2;
  const T p7 = -61.0 - 662.0 * tf2 - 1320.0 * tf4 - 720.0 * tf4 * tf2;
  const T p8 = 1385.0 + 3633.0 * tf2 + 4095.0 * tf4 + 1575.0 * tf4 * tf2;

  Phi = phif + tf * d2 *
                   (p2 * 0.5 + d2 * (p4 * (1.0 / 24.0) + d2 * (p6 * (1.0 / 720.0) + d2 * p8 * (1.0 / 40320.0))));
  L = d * invCf * (1.0 + d2 * (p3 * (1.0 / 6.0) + d2 * (p5 * (1.0 / 120.0) + d2 * p7 * (1.0 / 5040.0))));
  return true;
}

template <class T>
inline bool UTMForwardInZone(T Lat, T Long, T CentralMeridian, bool South, const TTMSeries& S, T& Easting,
                             T& Northing) {
  T x, y;
  if (!TMForward(Lat * DegToRad, Long * DegToRad - CentralMeridian, S, x, y)) return false;
  Easting = UTMScale * x + UTMFalseEasting;
  Northing = UTMScale * y;
  if (South) Northing += UTMFalseNorthingSouth;
  return true;
}

inline void UTMForward(double Lat, double Long, const TTMSeries& S, int& Zone, double& Easting, double& Northing) {
  char letter;
  GeoToUTMZone(Lat, Long, Zone, letter);
  UTMForwardInZone(Lat, Long, UTMCentralMeridian(Zone), false, S, Easting, Northing);
  if (Northing < 0.0) Northing += UTMFalseNorthingSouth;
}

template <class T>
inline bool UTMInverse(T Easting, T Northing, double CentralMeridian, bool South, const TTMSeries& S, T& Lat,
                       T& Long) {
  const T x = (Easting - UTMFalseEasting) * (1.0 / UTMScale);
  T y = Northing;
  if (South) y -= UTMFalseNorthingSouth;
  T phi, l;
  if (!TMInverse(x, y * (1.0 / UTMScale), S, phi, l)) return false;
  Lat = phi * RadToDeg;
  Long = (CentralMeridian + l) * RadToDeg;
  return true;
}

void CheckLengths(std::size_t A, std::size_t B) {
  if (A != B)
    throw EVrkGeoBasicsError("array lengths differ: " + std::to_string(A) + " and " + std::to_string(B));
}

// The constant factor sqrt(1 - e^2) * exp(e * artanh e) of the polar stereographic scale.
double UPSNorm(double e2, double e) { return std::sqrt(1.0 - e2) * std::exp(e * std::atanh(e)); }

}  // namespace

double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid) {
  return ArcOf(Phi, std::sin(Phi), std::cos(Phi), Series(Ellipsoid));
}

double UTMCentralMeridian(int Zone) {
  if (Zone < 1 || Zone > 60) return 0.0;
  return (-183.0 + 6.0 * Zone) * DegToRad;
}

void GeoToUTMZone(double Lat, double Long, int& Zone, char& Letter) {
  Zone = 0;
  Letter = ' ';
  // Written so that NaN falls outside as well: it must not reach the integer conversions.
  if (!(Lat >= -80.0 && Lat <= 84.0 && Long >= -180.0 && Long < 180.0)) return;
  int band = static_cast<int>(std::floor(Lat + 80.0)) / 8;
  if (band >= 6) ++band;   // no band "I"
  if (band >= 12) ++band;  // no band "O"
  if (band > 21) band = 21;
  Letter = static_cast<char>('C' + band);
  Zone = static_cast<int>(std::floor((Long + 180.0) / 6.0)) + 1;
  // A longitude just below 180 can round up to the start of a 61st zone.
  if (Zone > 60) Zone = 60;
  if (Letter == 'V' && Long >= 3.0 && Long < 12.0) Zone = 32;
  if (Letter == 'X' && Long >= 0.0 && Long < 42.0)
    Zone = 2 * static_cast<int>(std::floor((Long + 3.0) / 12.0)) + 31;
}

std::string GeoToUTMZone(double Lat, double Long) {
  int zone;
  char letter;
  GeoToUTMZone(Lat, Long, zone, letter);
  if (zone == 0) return std::string();
  std::string s = std::to_string(zone);
  s += letter;
  return s;
}

void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid, double& X,
                 double& Y) {
  TMForward(Phi, Lambda - Lambda0, Series(Ellipsoid), X, Y);
}

void TMToLatLong(double X, double Y, double Lambda0, TGeoEllipsoid Ellipsoid, double& Phi,
                 double& Lambda) {
  double l;
  TMInverse(X, Y, Series(Ellipsoid), Phi, l);
  Lambda = Lambda0 + l;
}

void LatLongToUTM(double Lat, double Long, TGeoEllipsoid Ellipsoid, int& Zone, double& Easting,
                  double& Northing) {
  UTMForward(Lat, Long, Series(Ellipsoid), Zone, Easting, Northing);
}

void LatLongToUTM(std::span<const double> Lat, std::span<const double> Long, TGeoEllipsoid Ellipsoid,
                  std::span<int> Zone, std::span<double> Easting, std::span<double> Northing) {
  const std::size_t n = Lat.size();
  CheckLengths(n, Long.size());
  CheckLengths(n, Zone.size());
  CheckLengths(n, Easting.size());
  CheckLengths(n, Northing.size());
  const TTMSeries& s = Series(Ellipsoid);
  std::size_t i = 0;
  for (; i + LaneCount <= n; i += LaneCount) {
    double centralMeridian[LaneCount];
    for (std::size_t k = 0; k < LaneCount; ++k) {
      char letter;
      GeoToUTMZone(Lat[i + k], Long[i + k], Zone[i + k], letter);
      centralMeridian[k] = UTMCentralMeridian(Zone[i + k]);
    }
    TLanes e, north;
    if (UTMForwardInZone(LoadLanes(&Lat[i]), LoadLanes(&Long[i]), LoadLanes(centralMeridian), false, s, e, north)) {
      StoreLanes(e, &Easting[i]);
      StoreLanes(north, &Northing[i]);
      for (std::size_t k = i; k < i + LaneCount; ++k)
        if (Northing[k] < 0.0) Northing[k] += UTMFalseNorthingSouth;
    } else {
      for (std::size_t k = i; k < i + LaneCount; ++k) UTMForward(Lat[k], Long[k], s, Zone[k], Easting[k], Northing[k]);
    }
  }
  for (; i < n; ++i) UTMForward(Lat[i], Long[i], s, Zone[i], Easting[i], Northing[i]);
}

void LatLongToUTMInZone(double Lat, double Long, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                        double& Easting, double& Northing) {
  UTMForwardInZone(Lat, Long, UTMCentralMeridian(Zone), South, Series(Ellipsoid), Easting, Northing);
}

void UTMToLatLong(double Easting, double Northing, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                  double& Lat, double& Long) {
  UTMInverse(Easting, Northing, UTMCentralMeridian(Zone), South, Series(Ellipsoid), Lat, Long);
}

void UTMToLatLong(std::span<const double> Easting, std::span<const double> Northing, int Zone, bool South,
                  TGeoEllipsoid Ellipsoid, std::span<double> Lat, std::span<double> Long) {
  const std::size_t n = Easting.size();
  CheckLengths(n, Northing.size());
  CheckLengths(n, Lat.size());
  CheckLengths(n, Long.size());
  const TTMSeries& s = Series(Ellipsoid);
  const double centralMeridian = UTMCentralMeridian(Zone);
  std::size_t i = 0;
  for (; i + LaneCount <= n; i += LaneCount) {
    TLanes lat, lon;
    if (UTMInverse(LoadLanes(&Easting[i]), LoadLanes(&Northing[i]), centralMeridian, South, s, lat, lon)) {
      StoreLanes(lat, &Lat[i]);
      StoreLanes(lon, &Long[i]);
    } else {
      for (std::size_t k = i; k < i + LaneCount; ++k)
        UTMInverse(Easting[k], Northing[k], centralMeridian, South, s, Lat[k], Long[k]);
    }
  }
  for (; i < n; ++i) UTMInverse(Easting[i], Northing[i], centralMeridian, South, s, Lat[i], Long[i]);
}

void LatLongToUPS(double Lat, double Long, TGeoEllipsoid Ellipsoid, double& X, double& Y) {
  const TEllipsoidAxes& ax = Axes(Ellipsoid);
  const double e2 = 1.0 - (ax.b / ax.a) * (ax.b / ax.a);
  const double e = std::sqrt(std::fabs(e2));
  // Angular distance from the nearer pole.
  const double chi = (Lat < 0.0 ? 90.0 + Lat : 90.0 - Lat) * DegToRad;
  const double E = std::exp(e * std::atanh(e * std::cos(chi)));
  const double T = 2.0 * std::tan(chi / 2.0) * E;
  const double rho = UPSScale * ax.a * T / UPSNorm(e2, e);

  if (Long >= 180.0)
    Long -= 360.0;
  else if (Long < -180.0)
    Long += 360.0;
  const double lambda = Long * DegToRad;
  // Exact zeros where sine or cosine would leave a rounding residue.
  X = Long == -180.0 ? 0.0 : rho * std::sin(lambda);
  Y = std::fabs(Long) == 90.0 ? 0.0 : rho * std::cos(lambda);
  if (Lat >= 0.0) Y = -Y;
  X += UPSFalseOrigin;
  Y += UPSFalseOrigin;
}

void UPSToLatLong(double X, double Y, bool South, TGeoEllipsoid Ellipsoid, double& Lat,
                  double& Long) {
  const TEllipsoidAxes& ax = Axes(Ellipsoid);
  const double x = X - UPSFalseOrigin;
  const double y = Y - UPSFalseOrigin;
  const double e2 = 1.0 - (ax.b / ax.a) * (ax.b / ax.a);
  const double e = std::sqrt(std::fabs(e2));
  const double t = std::sqrt(x * x + y * y) * UPSNorm(e2, e) / (UPSScale * ax.a);

  // Newton's method on the angular distance from the pole, from the spherical value.
  double chi = 2.0 * std::atan(t / 2.0);
  for (int pass = 0; pass < UPSNewtonPasses; ++pass) {
    const double c = std::cos(chi);
    const double E = std::exp(e * std::atanh(e * c));
    const double ch = std::cos(chi / 2.0);
    const double F = 2.0 * std::tan(chi / 2.0) * E - t;
    const double dF = (1.0 - e2) * E / (ch * ch * (1.0 - e2 * c * c));
    const double delta = -F / dF;
    chi += delta;
    if (std::fabs(delta) < UPSNewtonLimit) break;
  }

  Lat = 90.0 - chi * RadToDeg;
  if (South) Lat = -Lat;
  Long = (South ? -std::atan2(-x, y) : -std::atan2(-x, -y)) * RadToDeg;
}

}  // namespace vrk
