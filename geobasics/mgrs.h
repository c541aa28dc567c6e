// Military Grid Reference System: references of positions and positions of references.
//
// A reference is a grid zone (UTM zone number and latitude band, or the UPS band A, B,
// Y or Z), the letters of a 100 km square and Precision digits of easting and then of
// northing within it: "31UDQ5248211717". Precision 0 names the 100 km square, 5 a
// square of 1 m, up to 10 (10 micrometres). UTM covers 80 S (inclusive) to 84 N
// (exclusive) with the Norway and Svalbard zone exceptions; UPS the polar caps beyond.
// Grid coordinates are truncated, not rounded, so that a reference names the square
// holding the position. Latitudes and longitudes in degrees.
//
// The 100 km rows are lettered from the equator in one of two schemes: the older one
// ("AL": row letters shifted by ten) for Clarke 1866, Clarke 1880 and Bessel 1841
// (gelClrk66, gelClrk80, gelClrk80RGS, gelBess41, gelBess41Jap, gelBess41Nam), the
// current one ("AA") for every other ellipsoid.
//
// Errors are EVrkGeoBasicsError: a position or precision outside its range names the
// value and the range, a malformed reference names the reference (when it is at most
// 40 printable characters) and what is wrong; an ellipsoid outside the catalogue raises
// "invalid ellipsoid".
#pragma once

#include <string>
#include <string_view>

#include "geobasics/ellipsoids.h"

namespace vrk {

inline constexpr int MGRSMaxPrecision = 10;

// The reference of a position (latitude -90..90, any finite longitude) with Precision
// digits a coordinate (0..MGRSMaxPrecision); the zone number is written with two digits.
std::string LatLongToMGRS(double Lat, double Long, TGeoEllipsoid Ellipsoid, int Precision = 5);

// The reference of UTM coordinates given in a zone, taken from the coordinates
// themselves, so that a position on a line of the grid names the square north or east
// of it (through a latitude and longitude it could come back a rounding error short).
// Coordinates outside their standard zone and hemisphere are carried to the reference
// of their latitude and longitude. The zone is not checked beyond that (see
// UTMToLatLong); an easting or northing that is not finite raises.
std::string UTMToMGRS(int Zone, bool South, double Easting, double Northing, TGeoEllipsoid Ellipsoid,
                      int Precision = 5);

// The position a reference names: the centre of its square, or its south-west corner
// (in grid terms) when SouthWestCorner is set. Letters may be of either case; blanks may
// separate the grid zone, the square letters and the two halves of the digits (which
// then must be of equal length). The zone number may have a leading zero. A reference
// whose square lies wholly outside its grid zone is refused. The longitude comes back
// in -180..180.
void MGRSToLatLong(std::string_view Reference, TGeoEllipsoid Ellipsoid, double& Lat, double& Long,
                   bool SouthWestCorner = false);

}  // namespace vrk
