// Transverse Mercator, UTM and UPS projections on the catalogue ellipsoids.
//
// The Transverse Mercator functions work in radians, the UTM and UPS functions in
// degrees; grid coordinates are metres. Latitudes are positive north, longitudes
// positive east. None of them raises for a position: input outside a grid's area is
// reported through the zone (0) only. An ellipsoid value outside the catalogue raises
// "invalid ellipsoid".
#pragma once

#include <span>
#include <string>

#include "geobasics/ellipsoids.h"

namespace vrk {

// Length of the meridian arc from the equator to latitude Phi (radians), signed like Phi.
double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid);

// Central meridian of a UTM zone in radians; 0 for a zone outside 1..60.
double UTMCentralMeridian(int Zone);

// UTM zone and latitude band letter of a position in degrees, with the Norway and
// Svalbard exceptions. Outside -80..84 latitude or -180 (inclusive) to 180 (exclusive)
// longitude the zone is 0 and the letter a blank.
void GeoToUTMZone(double Lat, double Long, int& Zone, char& Letter);
// The same as text, the zone number followed by the band letter ("32V"); empty outside
// the UTM area.
std::string GeoToUTMZone(double Lat, double Long);

// Unscaled Transverse Mercator coordinates about the central meridian Lambda0: X from
// the central meridian, Y from the equator. All angles in radians.
void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid, double& X,
                 double& Y);
// Inverse of LatLongToTM.
void TMToLatLong(double X, double Y, double Lambda0, TGeoEllipsoid Ellipsoid, double& Phi,
                 double& Lambda);

// UTM easting and northing in the zone GeoToUTMZone chooses. Southern latitudes get the
// false northing; outside the UTM area the zone is 0 and the coordinates are those about
// the Greenwich meridian.
void LatLongToUTM(double Lat, double Long, TGeoEllipsoid Ellipsoid, int& Zone, double& Easting,
                  double& Northing);
// UTM easting and northing of a position in the given zone, wherever the position
// lies: the zone's projection carried past its edges, so that a map reaching into the
// next zone or across the equator keeps one grid. South adds the southern false
// northing whatever the latitude. A zone outside 1..60 projects about the Greenwich
// meridian.
void LatLongToUTMInZone(double Lat, double Long, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                        double& Easting, double& Northing);
// Array form of LatLongToUTM, for tracks and tiles: element i of the results is, bit for
// bit, what the single form gives for element i of the arguments. The spans must have
// one length (else "array lengths differ: ..."); the series are prepared once a call.
void LatLongToUTM(std::span<const double> Lat, std::span<const double> Long, TGeoEllipsoid Ellipsoid,
                  std::span<int> Zone, std::span<double> Easting, std::span<double> Northing);
// Inverse of LatLongToUTM and LatLongToUTMInZone; South says the northing carries the southern false northing.
// The zone is not checked: one outside 1..60 projects about the Greenwich meridian.
void UTMToLatLong(double Easting, double Northing, int Zone, bool South, TGeoEllipsoid Ellipsoid,
                  double& Lat, double& Long);
// Array form of UTMToLatLong for positions of one zone, bit for bit the single form's
// results, with the same rule for the spans' lengths as the array form of LatLongToUTM.
void UTMToLatLong(std::span<const double> Easting, std::span<const double> Northing, int Zone, bool South,
                  TGeoEllipsoid Ellipsoid, std::span<double> Lat, std::span<double> Long);

// Universal Polar Stereographic coordinates about the pole nearer to the latitude
// (latitude 0 counts as north).
void LatLongToUPS(double Lat, double Long, TGeoEllipsoid Ellipsoid, double& X, double& Y);
// Inverse of LatLongToUPS about the pole South names.
void UPSToLatLong(double X, double Y, bool South, TGeoEllipsoid Ellipsoid, double& Lat,
                  double& Long);

}  // namespace vrk
