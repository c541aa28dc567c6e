/*
 * Solves the geodesic problems on catalogue ellipsoids through GeographicLib's Geodesic. Each call
 * first validates its latitudes, longitudes and other arguments, then builds a fresh Geodesic from
 * the ellipsoid's axes, with nothing cached between calls, and delegates the inverse or direct
 * solution to it.
 */
#include "geobasics/geodesic.h"

#include <GeographicLib/Geodesic.hpp>

#include "geobasics/internal/axes.h"
#include "geobasics/internal/checks.h"

namespace vrk {

using geobasics_internal::Axes;
using geobasics_internal::CheckFinite;
using geobasics_internal::CheckLatitude;

namespace {

GeographicLib::Geodesic GeodesicOf(TGeoEllipsoid Ellipsoid) {
  const TEllipsoidAxes& e = Axes(Ellipsoid);
  // The flattening is (a - b)/a, which is zero for a sphere. Axes raises "invalid ellipsoid"
  // before construction.
  return GeographicLib::Geodesic(e.a, (e.a - e.b) / e.a);
}

void CheckPosition(const char* LatName, double Lat, const char* LongName, double Long) {
  CheckLatitude(LatName, Lat);
  CheckFinite(LongName, Long);
}

}  // namespace

void GeodesicInverse(double Lat1, double Long1, double Lat2, double Long2, TGeoEllipsoid Ellipsoid,
                     double& Distance, double& Azimuth1, double& Azimuth2) {
  // The position checks run before GeodesicOf, so a bad coordinate is reported ahead of a bad
  // ellipsoid.
  CheckPosition("latitude", Lat1, "longitude", Long1);
  CheckPosition("second latitude", Lat2, "second longitude", Long2);
  GeodesicOf(Ellipsoid).Inverse(Lat1, Long1, Lat2, Long2, Distance, Azimuth1, Azimuth2);
}

double GeodesicDistance(double Lat1, double Long1, double Lat2, double Long2, TGeoEllipsoid Ellipsoid) {
  CheckPosition("latitude", Lat1, "longitude", Long1);
  CheckPosition("second latitude", Lat2, "second longitude", Long2);
  double distance;
  // The distance-only Inverse overload leaves the azimuths uncomputed.
  GeodesicOf(Ellipsoid).Inverse(Lat1, Long1, Lat2, Long2, distance);
  return distance;
}

void GeodesicDirect(double Lat1, double Long1, double Azimuth1, double Distance, TGeoEllipsoid Ellipsoid,
                    double& Lat2, double& Long2, double& Azimuth2) {
  CheckPosition("latitude", Lat1, "longitude", Long1);
  CheckFinite("azimuth", Azimuth1);
  CheckFinite("distance", Distance);
  GeodesicOf(Ellipsoid).Direct(Lat1, Long1, Azimuth1, Distance, Lat2, Long2, Azimuth2);
}

}  // namespace vrk
