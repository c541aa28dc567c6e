// Geodesics on the catalogue ellipsoids: the shortest path between two positions
// (inverse problem) and the position reached along a geodesic (direct problem).
//
// Distance in metres, azimuths in degrees clockwise from north, latitudes/longitudes in degrees.
//
// Latitudes must lie in -90..90; longitudes, azimuths and distances may take any finite
// value (longitudes and azimuths are read modulo 360, a negative distance goes
// backwards). Results: longitudes and azimuths in -180..180, distances >= 0. At a pole
// the azimuth is taken as the limit along the meridian of the given longitude. Azimuth2
// is the forward azimuth at the second point (the direction of travel there); the back
// azimuth is Azimuth2 + 180.
//
// The solutions are those of GeographicLib's Geodesic class (C. F. F. Karney,
// "Algorithms for geodesics", J. Geodesy 87, 2013): accurate to within 15 nanometres
// on WGS 84 and to round-off for any ellipsoid with |f| < 1/50 (every catalogue entry),
// for all pairs of points, antipodal and nearly antipodal ones included.
//
// Raises EVrkGeoBasicsError naming the value for a latitude outside -90..90, a value
// that is not finite, or an ellipsoid outside the catalogue ("invalid ellipsoid").
#pragma once

#include "geobasics/ellipsoids.h"

namespace vrk {

void GeodesicInverse(double Lat1, double Long1, double Lat2, double Long2, TGeoEllipsoid Ellipsoid,
                     double& Distance, double& Azimuth1, double& Azimuth2);
double GeodesicDistance(double Lat1, double Long1, double Lat2, double Long2, TGeoEllipsoid Ellipsoid);
void GeodesicDirect(double Lat1, double Long1, double Azimuth1, double Distance, TGeoEllipsoid Ellipsoid,
                    double& Lat2, double& Long2, double& Azimuth2);

}  // namespace vrk
