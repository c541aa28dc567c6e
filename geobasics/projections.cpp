#include "geobasics/projections.h"

#include <cmath>
#include <numbers>

#include "geobasics/internal/axes.h"
#include "support/basepack.h"

namespace vrk {

using geobasics_internal::Axes;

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

// The latitude whose meridian arc equals the northing Y.
double FootpointLatitude(double Y, const TEllipsoidAxes& e) {
  const double n = (e.a - e.b) / (e.a + e.b);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  const double alpha = (e.a + e.b) / 2.0 * (1.0 + n2 / 4.0 + n4 / 64.0);
  const double y = Y / alpha;
  const double beta = 3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0;
  const double gamma = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
  const double delta = 151.0 * n3 / 96.0 - 417.0 * n5 / 128.0;
  const double epsilon = 1097.0 * n4 / 512.0;
  return y + beta * std::sin(2.0 * y) + gamma * std::sin(4.0 * y) + delta * std::sin(6.0 * y) +
         epsilon * std::sin(8.0 * y);
}

double ArcLength(double Phi, const TEllipsoidAxes& e) {
  const double n = (e.a - e.b) / (e.a + e.b);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  const double alpha = (e.a + e.b) / 2.0 * (1.0 + n2 / 4.0 + n4 / 64.0);
  const double beta = -3.0 * n / 2.0 + 9.0 * n3 / 16.0 - 3.0 * n5 / 32.0;
  const double gamma = 15.0 * n2 / 16.0 - 15.0 * n4 / 32.0;
  const double delta = -35.0 * n3 / 48.0 + 105.0 * n5 / 256.0;
  const double epsilon = 315.0 * n4 / 512.0;
  return alpha * (Phi + beta * std::sin(2.0 * Phi) + gamma * std::sin(4.0 * Phi) +
                  delta * std::sin(6.0 * Phi) + epsilon * std::sin(8.0 * Phi));
}

// The constant factor sqrt(1 - e^2) * exp(e * artanh e) of the polar stereographic scale.
double UPSNorm(double e2, double e) { return std::sqrt(1.0 - e2) * std::exp(e * std::atanh(e)); }

}  // namespace

double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid) {
  return ArcLength(Phi, Axes(Ellipsoid));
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
  const TEllipsoidAxes& e = Axes(Ellipsoid);
  const double a = e.a, b = e.b;
  const double ep2 = (a * a - b * b) / (b * b);
  const double c = std::cos(Phi);
  const double c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c, c6 = c5 * c, c7 = c6 * c,
               c8 = c7 * c;
  const double nu2 = ep2 * c2;
  const double N = a * a / (b * std::sqrt(1.0 + nu2));
  const double t = std::tan(Phi);
  const double t2 = t * t;
  const double l = Lambda - Lambda0;
  const double l2 = l * l, l3 = l2 * l, l4 = l3 * l, l5 = l4 * l, l6 = l5 * l, l7 = l6 * l,
               l8 = l7 * l;

  const double k3 = 1.0 - t2 + nu2;
  const double k4 = 5.0 - t2 + 9.0 * nu2 + 4.0 * nu2 * nu2;
  const double k5 = 5.0 - 18.0 * t2 + t2 * t2 + 14.0 * nu2 - 58.0 * t2 * nu2;
  const double k6 = 61.0 - 58.0 * t2 + t2 * t2 + 270.0 * nu2 - 330.0 * t2 * nu2;
  const double k7 = 61.0 - 479.0 * t2 + 179.0 * t2 * t2 - t2 * t2 * t2;
  const double k8 = 1385.0 - 3111.0 * t2 + 543.0 * t2 * t2 - t2 * t2 * t2;

  X = N * c * l + N / 6.0 * c3 * k3 * l3 + N / 120.0 * c5 * k5 * l5 + N / 5040.0 * c7 * k7 * l7;
  Y = ArcLength(Phi, e) + t / 2.0 * N * c2 * l2 + t / 24.0 * N * c4 * k4 * l4 +
      t / 720.0 * N * c6 * k6 * l6 + t / 40320.0 * N * c8 * k8 * l8;
}

void TMToLatLong(double X, double Y, double Lambda0, TGeoEllipsoid Ellipsoid, double& Phi,
                 double& Lambda) {
  const TEllipsoidAxes& e = Axes(Ellipsoid);
  const double a = e.a, b = e.b;
  const double phif = FootpointLatitude(Y, e);
  const double ep2 = (a * a - b * b) / (b * b);
  const double cf = std::cos(phif);
  const double nuf2 = ep2 * cf * cf;
  const double nuf4 = nuf2 * nuf2;
  const double Nf = a * a / (b * std::sqrt(1.0 + nuf2));
  const double tf = std::tan(phif);
  const double tf2 = tf * tf;
  const double tf4 = tf2 * tf2;

  // Nf^k grows to about 1e55 and stays well inside the range of a double.
  double Nfpow = Nf;
  const double c1 = 1.0 / (Nfpow * cf);
  Nfpow *= Nf;
  const double c2 = tf / (2.0 * Nfpow);
  Nfpow *= Nf;
  const double c3 = 1.0 / (6.0 * Nfpow * cf);
  Nfpow *= Nf;
  const double c4 = tf / (24.0 * Nfpow);
  Nfpow *= Nf;
  const double c5 = 1.0 / (120.0 * Nfpow * cf);
  Nfpow *= Nf;
  const double c6 = tf / (720.0 * Nfpow);
  Nfpow *= Nf;
  const double c7 = 1.0 / (5040.0 * Nfpow * cf);
  Nfpow *= Nf;
  const double c8 = tf / (40320.0 * Nfpow);

  const double p2 = -1.0 - nuf2;
  const double p3 = -1.0 - 2.0 * tf2 - nuf2;
  const double p4 = 5.0 + 3.0 * tf2 + 6.0 * nuf2 - 6.0 * tf2 * nuf2 - 3.0 * nuf4 - 9.0 * tf2 * nuf4;
  const double p5 = 5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * nuf2 + 8.0 * tf2 * nuf2;
  const double p6 = -61.0 - 90.0 * tf2 - 45.0 * tf4 - 107.0 * nuf2 + 162.0 * tf2 * nuf2;
  const double p7 = -61.0 - 662.0 * tf2 - 1320.0 * tf4 - 720.0 * tf4 * tf2;
  const double p8 = 1385.0 + 3633.0 * tf2 + 4095.0 * tf4 + 1575.0 * tf4 * tf2;

  const double x2 = X * X, x3 = x2 * X, x4 = x3 * X, x5 = x4 * X, x6 = x5 * X, x7 = x6 * X,
               x8 = x7 * X;
  Phi = phif + c2 * p2 * x2 + c4 * p4 * x4 + c6 * p6 * x6 + c8 * p8 * x8;
  Lambda = Lambda0 + c1 * X + c3 * p3 * x3 + c5 * p5 * x5 + c7 * p7 * x7;
}

void LatLongToUTM(double Lat, double Long, TGeoEllipsoid Ellipsoid, int& Zone, double& Easting,
                  double& Northing) {
  char letter;
  GeoToUTMZone(Lat, Long, Zone, letter);
  LatLongToUTMInZone(Lat, Long, Zone, false, Ellipsoid, Easting, Northing);
  if (Northing < 0.0) Northing += UTMFalseNorthingSouth;
}

void LatLongToUTMInZone(double Lat, double Long, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                        double& Easting, double& Northing) {
  double x, y;
  LatLongToTM(Lat * DegToRad, Long * DegToRad, UTMCentralMeridian(Zone), Ellipsoid, x, y);
  Easting = UTMScale * x + UTMFalseEasting;
  Northing = UTMScale * y;
  if (South) Northing += UTMFalseNorthingSouth;
}

void UTMToLatLong(double Easting, double Northing, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                  double& Lat, double& Long) {
  const double x = (Easting - UTMFalseEasting) / UTMScale;
  double y = Northing;
  if (South) y -= UTMFalseNorthingSouth;
  y /= UTMScale;
  double phi, lambda;
  TMToLatLong(x, y, UTMCentralMeridian(Zone), Ellipsoid, phi, lambda);
  Lat = phi * RadToDeg;
  Long = lambda * RadToDeg;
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
