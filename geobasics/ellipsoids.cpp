/*
 * Derives the reciprocal flattening, the squared eccentricity and the semi-minor axis, either from
 * catalogue entries or from one another. The catalogue overloads fetch the axes through the
 * checked Axes accessor, so a value outside the enumeration raises before any indexing. They then
 * pass the axes to the arithmetic forms.
 */
#include "geobasics/ellipsoids.h"

#include <cmath>

#include "geobasics/internal/axes.h"

namespace vrk {

using geobasics_internal::Axes;

double RecipFlattening(TGeoEllipsoid Ellipsoid) {
  const TEllipsoidAxes& e = Axes(Ellipsoid);
  return RecipFlattening(e.a, e.b);
}

double RecipFlattening(double a, double b) {
  // Equal axes would make 1 - b/a zero. For WGS 84 (a 6378137, b 6356752.314245), f is about
  // 0.0033528 and 1/f about 298.257.
  if (a == b) return 0.0;
  return 1.0 / (1.0 - b / a);
}

double RecipFlattening(double EccSquared) {
  // Written so that NaN fails the test as well.
  if (!(EccSquared >= 0.0 && EccSquared <= 1.0)) throw EVrkGeoBasicsError("invalid eccentricity");
  // Here sqrt(1 - 0) = 1 would divide by zero, so a sphere returns the 0 convention instead.
  if (EccSquared == 0.0) return 0.0;
  return 1.0 / (1.0 - std::sqrt(1.0 - EccSquared));
}

double GeoEllEccSquared(TGeoEllipsoid Ellipsoid) {
  const TEllipsoidAxes& e = Axes(Ellipsoid);
  return 1.0 - (e.b * e.b) / (e.a * e.a);
}

double GeoEllEccSquared(double Axis1, double Axis2) {
  // The larger axis is always taken as the divisor, which keeps the result in 0..1 whatever the
  // order.
  if (Axis2 > Axis1) return 1.0 - (Axis1 * Axis1) / (Axis2 * Axis2);
  return 1.0 - (Axis2 * Axis2) / (Axis1 * Axis1);
}

double GeoEllEccSquared(double RecipFlat) {
  // Here e^2 = 2f - f^2, e.g. 1/f = 298.257 gives about 0.0066944.
  if (RecipFlat == 0.0) return 0.0;
  const double f = 1.0 / RecipFlat;
  return 2.0 * f - f * f;
}

double EllipsoidMinAxFlat(double a, double RecipFlat) {
  if (RecipFlat == 0.0) return a;
  // Below 1 the flattening exceeds 1 and the semi-minor axis would come out negative.
  if (!(RecipFlat >= 1.0)) throw EVrkGeoBasicsError("invalid reciprocal flattening");
  return (1.0 - 1.0 / RecipFlat) * a;
}

double EllipsoidMinAxEcc(double a, double EccSquared) {
  if (!(EccSquared >= 0.0 && EccSquared <= 1.0)) throw EVrkGeoBasicsError("invalid eccentricity");
  return a * std::sqrt(1.0 - EccSquared);
}

}  // namespace vrk
