/*
 * Checks the geobasics projections against literal reference values and the UTMCases, TMCases and
 * UPSCases fixture tables. It covers UTM zone and band lookup, zone central meridians, meridian
 * arc length, and the forward and inverse UTM, transverse Mercator and UPS transforms. Forward
 * results are compared in metres. Inverse results are compared as a ground distance from the
 * starting point, computed by Distance. A final test passes an out-of-range ellipsoid value to
 * each entry point and expects EVrkGeoBasicsError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "geobasics/geobasics.h"
#include "tool_fixtures.h"

using namespace vrk;
using namespace geobasics_fixtures;

namespace {

// LatLongToTM, TMToLatLong and ArcLengthOfMeridian work in radians, while GeoToUTMZone,
// LatLongToUTM and the UPS functions take degrees, so this factor converts between the two.
constexpr double Rad = std::numbers::pi / 180.0;
// Used only by Distance, where a spherical radius is close enough for separations of a millimetre
// or less.
constexpr double EarthRadius = 6371000.0;
// Distances the grids must reproduce.
constexpr double Tenth = 1e-4;  // 0.1 mm
// Looser tolerance for points of the widened zones that lie more than 3 degrees from their central
// meridian.
constexpr double Milli = 1e-3;

// Ground distance in metres between two nearby positions given in degrees.
double Distance(double lat1, double long1, double lat2, double long2) {
  // Wraps the difference into [-180, 180] so points on either side of the antimeridian count as
  // near: 179.9999 and -179.9999 give -359.9998, then +360 = 0.0002.
  double dLong = long2 - long1;
  if (dLong > 180.0) dLong -= 360.0;
  if (dLong < -180.0) dLong += 360.0;
  const double north = (lat2 - lat1) * Rad * EarthRadius;
  // A degree of longitude shrinks with the cosine of latitude; using lat1 is an equirectangular
  // approximation, good enough for near points.
  const double east = dLong * Rad * EarthRadius * std::cos(lat1 * Rad);
  return std::hypot(north, east);
}

TEST(UTMZone, ZonesBandsAndExceptions) {
  struct Case {
    double Lat, Long;
    int Zone;
    char Letter;
    const char* Text;
  };
  // The largest double below 180; longitude 180 itself is rejected below, so the accepted range is
  // half-open.
  const double justBelow180 = std::nextafter(180.0, 0.0);
  // Rejected inputs (latitude outside -80..84, longitude outside -180 up to but not including 180,
  // or NaN) give zone 0, letter ' ' and an empty string.
  const Case cases[] = {
      {0, 0, 31, 'N', "31N"},
      {-0.0001, 0, 31, 'M', "31M"},
      {60, 5, 32, 'V', "32V"},           // widened over Norway
      {56, 2.9999, 31, 'V', "31V"},
      {55.9999, 3.5, 31, 'U', "31U"},    // south of the Norway band
      {64, 3.5, 31, 'W', "31W"},         // north of it
      {84, 10, 33, 'X', "33X"},          // 80..84 still belongs to band X
      {78, 40, 37, 'X', "37X"},
      {72, 9, 33, 'X', "33X"},
      {71.9999, 9, 32, 'W', "32W"},
      {72, 0, 31, 'X', "31X"},
      {72, 42, 38, 'X', "38X"},
      {-80, -180, 1, 'C', "1C"},
      {-72, -180, 1, 'D', "1D"},
      {8, 100, 47, 'P', "47P"},
      {84, justBelow180, 60, 'X', "60X"},  // must not round into a 61st zone
      {84.0001, 10, 0, ' ', ""},
      {-80.0001, 10, 0, ' ', ""},
      {0, 180, 0, ' ', ""},
      {0, -180.0001, 0, ' ', ""},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0, ' ', ""},
      {0, std::numeric_limits<double>::quiet_NaN(), 0, ' ', ""},
  };
  for (const Case& c : cases) {
    // Sentinels that no valid result equals, so a call that left its outputs unwritten would fail.
    int zone = -1;
    char letter = '?';
    GeoToUTMZone(c.Lat, c.Long, zone, letter);
    EXPECT_EQ(zone, c.Zone) << c.Lat << " " << c.Long;
    EXPECT_EQ(letter, c.Letter) << c.Lat << " " << c.Long;
    // The string form must agree with the out-parameter form in every case, including the empty
    // string for rejected input.
    EXPECT_EQ(GeoToUTMZone(c.Lat, c.Long), c.Text) << c.Lat << " " << c.Long;
  }
}

TEST(UTMZone, CentralMeridian) {
  // Zone z is centred on 6z - 183 degrees: zone 31 gives 3, zone 1 gives -177 and zone 60 gives
  // 177.
  EXPECT_DOUBLE_EQ(UTMCentralMeridian(31), 3.0 * Rad);
  EXPECT_DOUBLE_EQ(UTMCentralMeridian(1), -177.0 * Rad);
  EXPECT_DOUBLE_EQ(UTMCentralMeridian(60), 177.0 * Rad);
  // Numbers outside 1..60 give exactly 0 rather than an extrapolated meridian.
  EXPECT_EQ(UTMCentralMeridian(0), 0.0);
  EXPECT_EQ(UTMCentralMeridian(61), 0.0);
  EXPECT_EQ(UTMCentralMeridian(-5), 0.0);
}

TEST(MeridianArc, ZeroAtEquatorOddAndMatchesGeodesic) {
  // Casts each index below GeoEllipsoidCount to the enum, so every defined ellipsoid is covered.
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i)
    EXPECT_EQ(ArcLengthOfMeridian(0.0, static_cast<TGeoEllipsoid>(i)), 0.0);
  // The arc is odd in latitude, so the southern value is the exact negative of the northern one.
  EXPECT_EQ(ArcLengthOfMeridian(-0.7, gelInt24), -ArcLengthOfMeridian(0.7, gelInt24));
  // GeodSolve -i -p 6 <<< "0 0 90 0" and "0 0 45 0" (WGS 84);
  // GeodSolve -i -p 6 -e 6378388 <(a-b)/a of gelInt24> <<< "0 0 30 0".
  EXPECT_NEAR(ArcLengthOfMeridian(90.0 * Rad, gelWGS84), 10001965.729313, Tenth);
  EXPECT_NEAR(ArcLengthOfMeridian(45.0 * Rad, gelWGS84), 4984944.377978, Tenth);
  EXPECT_NEAR(ArcLengthOfMeridian(30.0 * Rad, gelInt24), 3320161.700256, Tenth);
  // On a sphere the arc is the radius times the angle.
  EXPECT_NEAR(ArcLengthOfMeridian(1.0, gelSphere), 6370997.0, 1e-6);
}

TEST(UTM, CentralMeridianAndEquator) {
  int zone;
  double e, n;
  LatLongToUTM(0, 3, gelWGS84, zone, e, n);
  EXPECT_EQ(zone, 31);
  // On the central meridian at the equator, the false easting and zero northing come out exactly.
  EXPECT_EQ(e, 500000.0);
  EXPECT_EQ(n, 0.0);
  // Just south of the equator the southern false northing of 10,000,000 applies: 1e-7 degrees is
  // about 1.1 cm, so n is about 9,999,999.989.
  LatLongToUTM(-1e-7, 3, gelWGS84, zone, e, n);
  EXPECT_LT(n, 10000000.0);
  EXPECT_GT(n, 10000000.0 - 0.1);
  // Outside the UTM area: zone 0, projected about the Greenwich meridian.
  LatLongToUTM(85, 0, gelWGS84, zone, e, n);
  EXPECT_EQ(zone, 0);
  EXPECT_EQ(e, 500000.0);
}

// The zone's central meridian in degrees.
double CentralMeridianDeg(int zone) { return -183.0 + 6.0 * zone; }

TEST(UTM, AgreesWithGeoConvertBothWays) {
  for (const UTMCase& c : UTMCases) {
    SCOPED_TRACE(testing::Message() << c.Lat << " " << c.Long);
    // Distance in degrees from the zone's central meridian; only the widened zones may hold points
    // beyond 3 degrees.
    const double offset = std::fabs(c.Long - CentralMeridianDeg(c.Zone));
    const bool widened = (c.Band == 'V' && c.Zone == 32) || (c.Band == 'X' && c.Zone >= 31 && c.Zone <= 37);
    ASSERT_TRUE(offset <= 3.0 || widened) << "fixture point outside the accuracy area";
    // 0.1 mm inside the standard half-width, 1 mm in the widened parts.
    const double tolerance = offset <= 3.0 ? Tenth : Milli;

    int zone;
    char letter;
    GeoToUTMZone(c.Lat, c.Long, zone, letter);
    EXPECT_EQ(zone, c.Zone);
    EXPECT_EQ(letter, c.Band);

    double e, n;
    LatLongToUTM(c.Lat, c.Long, gelWGS84, zone, e, n);
    EXPECT_EQ(zone, c.Zone);
    EXPECT_NEAR(e, c.Easting, tolerance);
    EXPECT_NEAR(n, c.Northing, tolerance);

    double lat, lon;
    // The hemisphere is taken from the sign of the latitude, and the inverse starts from the
    // fixture's grid values, not the computed ones.
    UTMToLatLong(c.Easting, c.Northing, c.Zone, c.Lat < 0, gelWGS84, lat, lon);
    EXPECT_LE(Distance(c.Lat, c.Long, lat, lon), tolerance);
  }
}

// Positions projected into a zone other than their own, 3.4 to 3.5 degrees from its
// central meridian; the southern false northing follows South, not the latitude.
// Expected: echo 'long lat' | gdaltransform -s_srs EPSG:4326 -t_srs EPSG:<326zz or 327zz>.
TEST(UTM, InAGivenZoneAgreesWithGdaltransform) {
  struct Case {
    double Lat, Long;
    int Zone;
    bool South;
    double Easting, Northing;
  };
  // The third case lies north of the equator but is projected as southern, so its northing carries
  // the added 10,000,000.
  static constexpr Case Cases[] = {
      {47.5, 5.5, 32, false, 236417.150205763, 5266668.86783687},
      {-33.9, 18.4, 33, true, 814420.330951301, 6243724.84007481},
      {1.0, 13.0, 33, true, 277438.263521138, 10110597.9725238},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Lat << " " << c.Long << " zone " << c.Zone);
    double e = 0.0, n = 0.0;
    LatLongToUTMInZone(c.Lat, c.Long, c.Zone, c.South, gelWGS84, e, n);
    EXPECT_NEAR(e, c.Easting, Milli);
    EXPECT_NEAR(n, c.Northing, Milli);
    double lat = 0.0, lon = 0.0;
    UTMToLatLong(e, n, c.Zone, c.South, gelWGS84, lat, lon);
    EXPECT_LE(Distance(c.Lat, c.Long, lat, lon), Milli);
  }
}

TEST(TransverseMercator, AgreesWithTransverseMercatorProjBothWays) {
  for (const TMCase& c : TMCases) {
    SCOPED_TRACE(testing::Message() << GeoEllipsoidId[c.Ellipsoid] << " " << c.Lat << " " << c.Long);
    double x, y;
    // Inputs and the central meridian go in as radians; the inverse returns radians, which are
    // converted back to degrees for Distance.
    LatLongToTM(c.Lat * Rad, c.Long * Rad, c.CentralMeridian * Rad, c.Ellipsoid, x, y);
    EXPECT_NEAR(x, c.X, Tenth);
    EXPECT_NEAR(y, c.Y, Tenth);
    double phi, lambda;
    TMToLatLong(c.X, c.Y, c.CentralMeridian * Rad, c.Ellipsoid, phi, lambda);
    EXPECT_LE(Distance(c.Lat, c.Long, phi / Rad, lambda / Rad), Tenth);
  }
}

TEST(UTM, ZoneIsNotCheckedOnTheWayBack) {
  // Zone 0 projects about the Greenwich meridian, as LatLongToUTM does outside the area.
  int zone;
  double e, n, lat, lon;
  LatLongToUTM(85, 1.5, gelWGS84, zone, e, n);
  ASSERT_EQ(zone, 0);
  // UTMToLatLong accepts zone 0 and inverts about Greenwich, so output from outside the UTM area
  // round-trips.
  UTMToLatLong(e, n, zone, false, gelWGS84, lat, lon);
  EXPECT_NEAR(lat, 85, 1e-9);
  EXPECT_NEAR(lon, 1.5, 1e-9);
}

TEST(UPS, AgreesWithProjBothWays) {
  for (const UPSCase& c : UPSCases) {
    SCOPED_TRACE(testing::Message() << c.Lat << " " << c.Long);
    double x, y;
    LatLongToUPS(c.Lat, c.Long, gelWGS84, x, y);
    EXPECT_NEAR(x, c.X, Tenth);
    EXPECT_NEAR(y, c.Y, Tenth);
    double lat, lon;
    UPSToLatLong(c.X, c.Y, c.Lat < 0, gelWGS84, lat, lon);
    EXPECT_LE(Distance(c.Lat, c.Long, lat, lon), Tenth);
  }
}

// Either pole maps exactly to the grid centre (2,000,000, 2,000,000) for any longitude.
TEST(UPS, PolesAndExactAxes) {
  double x, y, lat, lon;
  for (double longitude : {-180.0, -37.0, 0.0, 90.0, 179.0}) {
    LatLongToUPS(90, longitude, gelWGS84, x, y);
    EXPECT_EQ(x, 2000000.0);
    EXPECT_EQ(y, 2000000.0);
    LatLongToUPS(-90, longitude, gelWGS84, x, y);
    EXPECT_EQ(x, 2000000.0);
    EXPECT_EQ(y, 2000000.0);
  }
  UPSToLatLong(2000000, 2000000, false, gelWGS84, lat, lon);
  // The inverse of the centre has no defined longitude; the code returns 180 in the north and 0 in
  // the south.
  EXPECT_EQ(lat, 90.0);
  EXPECT_EQ(lon, 180.0);
  UPSToLatLong(2000000, 2000000, true, gelWGS84, lat, lon);
  EXPECT_EQ(lat, -90.0);
  EXPECT_EQ(lon, 0.0);

  // Longitude 180 is taken as -180 and lies exactly on the grid's Y axis; +-90 on its X axis.
  LatLongToUPS(75, 180, gelWGS84, x, y);
  EXPECT_EQ(x, 2000000.0);
  EXPECT_GT(y, 2000000.0);
  LatLongToUPS(-75, 90, gelWGS84, x, y);
  EXPECT_EQ(y, 2000000.0);
  EXPECT_GT(x, 2000000.0);
  LatLongToUPS(75, -90, gelWGS84, x, y);
  EXPECT_EQ(y, 2000000.0);
  EXPECT_LT(x, 2000000.0);

  // A longitude one turn out is brought back once.
  double x2, y2;
  // 190 is wrapped to -170, so both give the same grid point within a micrometre.
  LatLongToUPS(80, 190, gelWGS84, x, y);
  LatLongToUPS(80, -170, gelWGS84, x2, y2);
  EXPECT_NEAR(x, x2, 1e-6);
  EXPECT_NEAR(y, y2, 1e-6);
  LatLongToUPS(-80, -190, gelWGS84, x, y);
  LatLongToUPS(-80, 170, gelWGS84, x2, y2);
  EXPECT_NEAR(x, x2, 1e-6);
  EXPECT_NEAR(y, y2, 1e-6);
}

TEST(UPS, SphereRoundTrip) {
  // The eccentricity terms vanish; the projection must still invert.
  double x, y, lat, lon;
  LatLongToUPS(-71.5, 33.3, gelSphere, x, y);
  UPSToLatLong(x, y, true, gelSphere, lat, lon);
  EXPECT_NEAR(lat, -71.5, 1e-10);
  EXPECT_NEAR(lon, 33.3, 1e-10);
}

TEST(Projections, InvalidEllipsoidRaises) {
  // 200 is outside the defined ellipsoids; each function must reject it by throwing rather than
  // reading an ellipsoid table.
  const auto bad = static_cast<TGeoEllipsoid>(200);
  double x, y;
  int zone;
  EXPECT_THROW(LatLongToUTM(10, 10, bad, zone, x, y), EVrkGeoBasicsError);
  EXPECT_THROW(UTMToLatLong(500000, 0, 31, false, bad, x, y), EVrkGeoBasicsError);
  EXPECT_THROW(LatLongToUPS(85, 10, bad, x, y), EVrkGeoBasicsError);
  EXPECT_THROW(UPSToLatLong(2000000, 2000000, false, bad, x, y), EVrkGeoBasicsError);
  EXPECT_THROW(ArcLengthOfMeridian(0.5, bad), EVrkGeoBasicsError);
}

}  // namespace
