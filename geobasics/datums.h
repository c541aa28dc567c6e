// Geocentric coordinates, datum transformation between the built-in datums, and the
// country table.
#pragma once

#include <cstdint>
#include <span>

#include "geobasics/ellipsoids.h"
#include "platform/types.h"

namespace vrk {

// One row of the datum table: the datum, its ellipsoid and the seven parameters of the
// similarity transformation from the datum to WGS 84 in the position-vector convention
// (X' = k (X - Y rZ + Z rY) + tX, ...; k = 1 + s * 1e-6).
struct TGeoDatum {
  ShortString<33> Name;
  ShortString<35> Region;  // area of validity of the parameters
  TGeoEllipsoid Ellipsoid;
  double tX, tY, tZ;  // metres
  double s;           // parts per million
  double rX, rY, rZ;  // arc seconds
};

inline constexpr int GeoDatumCount = 271;
inline constexpr int GeoDatumWGS84 = 269;

// The datums, numbered as HelmertTransform takes them.
extern const Array1<TGeoDatum, GeoDatumCount> GeoDatumData;

struct TCountryRec {
  ShortString<40> Name;  // some hold an alternative name behind a semicolon
  ShortString<2> FIPS;   // FIPS 10-4, lower case
  ShortString<2> ISO2;   // ISO 3166-1 alpha-2, lower case
  ShortString<3> ISO3;   // ISO 3166-1 alpha-3, lower case
  double Lat;            // a representative point of the country, degrees
  double Long;
  ShortString<31> Capital;  // empty where there is none
  double CapLat;
  double CapLong;
  int32_t CapElevation;  // metres; 0 where none is known
};

inline constexpr int CountryCount = 231;

// Countries and territories numbered 1..231 in ascending order of name, compared without
// regard to case.
extern const Array1<TCountryRec, CountryCount> CountryData;

// Earth-centred Cartesian coordinates (m) of a latitude and longitude (degrees) and an
// ellipsoidal height (m).
void GeoToCartesian(double Lat, double Long, double Height, TGeoEllipsoid Ellipsoid, double& X,
                    double& Y, double& Z);
// Array forms of GeoToCartesian, CartesianToGeo and HelmertTransform for tracks and
// tiles: element i of the results is, bit for bit, what the single form gives for
// element i of the arguments (Status[i] its return value). All spans of a call must
// have one length (else "array lengths differ: ..."); the constants of the ellipsoids
// and datums are prepared once a call.
void GeoToCartesian(std::span<const double> Lat, std::span<const double> Long, std::span<const double> Height,
                    TGeoEllipsoid Ellipsoid, std::span<double> X, std::span<double> Y, std::span<double> Z);
void CartesianToGeo(std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                    TGeoEllipsoid Ellipsoid, std::span<double> Lat, std::span<double> Long, std::span<double> Height);
void HelmertTransform(int Source, std::span<const double> Lat, std::span<const double> Long,
                      std::span<const double> Height, int Target, std::span<double> LatOut,
                      std::span<double> LongOut, std::span<double> HeightOut, std::span<int> Status);

// Geodetic coordinates of an earth-centred position, in closed form (one step of
// Bowring's): on WGS 84 within 2 um in position and 0.2 um in height for heights within
// 10 km of the ellipsoid, 5 um up to 1000 km. On the polar axis the latitude is +-90
// with the sign of Z (+90 at the centre), the longitude 0 and the height that above the
// pole.
void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Lat,
                    double& Long, double& Height);

// Carries a position from datum Source to datum Target (numbers 1..271) through WGS 84.
// Status: 0 done; -1 source datum, -2 target datum, -3 latitude outside -90..90, -4
// longitude outside -180..180, the last failing test winning. With both datums valid the
// transformation is made even for status -3 or -4; with either invalid the outputs are
// the inputs unchanged. The geodetic step back is CartesianToGeo's closed form, its
// angles found as small turns from the given ones (exact to 1e-17 rad) away from the
// poles.
int HelmertTransform(int Source, double Lat, double Long, double Height, int Target,
                     double& LatOut, double& LongOut, double& HeightOut);

}  // namespace vrk
