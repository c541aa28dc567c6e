/*
 * Tests conversions between latitude/longitude, UTM and MGRS references on several ellipsoids. One
 * test reads a case file of forward and reverse lines. Forward output must match the file exactly,
 * and decoded positions must land within half a millimetre of ground distance. Other tests cover a
 * square's corner and centre, references built from UTM values, and the older row lettering. They
 * also cover longitude wrapping, the poles, and the exact error text for malformed references and
 * bad inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "geobasics/geobasics.h"

using namespace vrk;

namespace {

// The package's UTM series agree with GeographicLib's to about 0.01 mm near the
// central meridian and 0.3 mm six degrees from it (the widened Svalbard zones); half a
// millimetre still tells a square's centre from its corner down to 8 digits.
constexpr double GroundTolerance = 5e-4;
// An approximate length of one degree of latitude, used only to turn angle errors into metres. For
// example, 1e-8 degree is about 1.1 mm.
constexpr double MetresPerDegree = 111320.0;

// std::remainder keeps the ±180 seam from showing up as a 360 degree error.
double LongDifference(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

TEST(MGRS, AgreesWithGeoConvertBothWays) {
  std::ifstream in(std::string(VRK_TEST_DATA_DIR) + "/geobasics/mgrs_cases.txt");
  // ASSERT stops the test at once, so a missing file cannot run on with empty counts.
  ASSERT_TRUE(in) << "mgrs_cases.txt";
  std::string line;
  int forward = 0, reverse = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, ref;
    fields >> kind;
    // A line is a forward case when its first field is "F". Any other line is read as a reverse
    // case: a reference, then the expected latitude and longitude.
    if (kind == "F") {
      double lat, lon;
      int precision;
      // The forward layout is latitude, longitude, precision and the expected reference.
      fields >> lat >> lon >> precision >> ref;
      EXPECT_EQ(LatLongToMGRS(lat, lon, gelWGS84, precision), ref) << line;
      ++forward;
    } else {
      double lat, lon, gotLat, gotLong;
      fields >> ref >> lat >> lon;
      MGRSToLatLong(ref, gelWGS84, gotLat, gotLong);
      const double north = (gotLat - lat) * MetresPerDegree;
      // The east error is scaled by cos(lat) because meridians converge. At 60° a longitude error
      // of 1e-8 degree is about 0.56 mm.
      const double east = LongDifference(gotLong, lon) * MetresPerDegree * std::cos(lat * std::numbers::pi / 180);
      EXPECT_LE(std::hypot(north, east), GroundTolerance) << line;
      // Decoded longitudes must lie in [-180, 180), never at +180.
      EXPECT_TRUE(gotLong >= -180.0 && gotLong < 180.0) << line;
      ++reverse;
    }
  }
  // The minimum counts stop a truncated or misread file from passing with few checks.
  EXPECT_GT(forward, 2000);
  EXPECT_GT(reverse, 2000);
}

TEST(MGRS, CornerAndCentreOfASquare) {
  // 31U DQ 48 11: the 1 km square at easting 448000, northing 5411000.
  double lat, lon, cornerLat, cornerLong, e, n;
  // The trailing true asks for the square's lowest-easting, lowest-northing corner. The round trip
  // shows it: this call gives 448000/5411000, while the default call gives the centre, 500 m
  // further in each direction.
  MGRSToLatLong("31UDQ4811", gelWGS84, cornerLat, cornerLong, true);
  int zone;
  LatLongToUTM(cornerLat, cornerLong, gelWGS84, zone, e, n);
  EXPECT_EQ(zone, 31);
  EXPECT_NEAR(e, 448000.0, 1e-6);
  EXPECT_NEAR(n, 5411000.0, 1e-6);
  // Lower-case letters and blanks decode to the same square as the compact form.
  MGRSToLatLong("31u dq 48 11", gelWGS84, lat, lon);
  LatLongToUTM(lat, lon, gelWGS84, zone, e, n);
  EXPECT_NEAR(e, 448500.0, 1e-6);
  EXPECT_NEAR(n, 5411500.0, 1e-6);
  // The corner and the centre lie in the square.
  EXPECT_EQ(LatLongToMGRS(cornerLat + 1e-9, cornerLong + 1e-9, gelWGS84, 2), "31UDQ4811");
  EXPECT_EQ(LatLongToMGRS(lat, lon, gelWGS84, 2), "31UDQ4811");
}

// From UTM coordinates (expected values by GeoConvert -m): a position on a line of the
// grid names the square north and east of it.
TEST(MGRS, FromUTMCoordinates) {
  EXPECT_EQ(UTMToMGRS(32, false, 500000, 5300000, gelWGS84), "32TNU0000000000");
  EXPECT_EQ(UTMToMGRS(33, false, 300000, 4100000, gelWGS84), "33SUB0000000000");
  // A southern northing of 9999999.5 gives the digits 99999: they are truncated, not rounded up
  // into the next square.
  EXPECT_EQ(UTMToMGRS(32, true, 500000, 9999999.5, gelWGS84), "32MNE0000099999");
  // Precision 0 drops all digits, so the metre fractions leave only the 100 km square.
  EXPECT_EQ(UTMToMGRS(33, false, 300000.7, 4100000.2, gelWGS84, 0), "33SUB");
  // Outside its standard zone a position is named in that zone: 57.7 N 6.4 E lies in 32V.
  double lat, lon;
  UTMToLatLong(700000, 6400000, 31, false, gelWGS84, lat, lon);
  EXPECT_EQ(UTMToMGRS(31, false, 700000, 6400000, gelWGS84), LatLongToMGRS(lat, lon, gelWGS84));
  // The zone-31 input comes out as a 32V reference, so the result follows the position's standard
  // zone, not the zone given.
  EXPECT_EQ(UTMToMGRS(31, false, 700000, 6400000, gelWGS84).substr(0, 3), "32V");
  EXPECT_THROW(UTMToMGRS(32, false, std::numeric_limits<double>::quiet_NaN(), 0, gelWGS84), EVrkGeoBasicsError);
  // Precision 11 is one past the allowed 0..10 range.
  EXPECT_THROW(UTMToMGRS(32, false, 500000, 0, gelWGS84, 11), EVrkGeoBasicsError);
}

TEST(MGRS, OlderLetteringShiftsTheRowsByTen) {
  // The same grid position on Clarke 1866 and on WGS 84 letters: zone 17 (odd) rows
  // start at L instead of A, zone 18 (even) at R instead of F.
  const struct {
    double Lat, Long;
  } cases[] = {{30.5, -81.2}, {-12.0, -77.0}, {40.7, -74.0}};
  for (const auto& c : cases) {
    double e, n;
    int zone;
    LatLongToUTM(c.Lat, c.Long, gelClrk66, zone, e, n);
    const std::string ref = LatLongToMGRS(c.Lat, c.Long, gelClrk66, 5);
    // The list holds the twenty row letters. ref[4] is the row letter, after the two zone digits,
    // the band and the column.
    const std::size_t row = std::string("ABCDEFGHJKLMNPQRSTUV").find(ref[4]);
    // Expected row = 100 km row count, plus 5 in even zones, plus 10 for the older lettering,
    // modulo 20. For n = 3375000 in zone 17: 33 + 0 + 10 = 43, and 43 % 20 = 3, which is 'D'.
    const int expected = (static_cast<int>(std::floor(n / 100000.0)) + (zone % 2 == 0 ? 5 : 0) + 10) % 20;
    EXPECT_EQ(static_cast<int>(row), expected) << ref;
    double lat, lon;
    // Decoding with the same ellipsoid and the corner flag returns within 1e-5 degree. At
    // precision 5 the square is 1 m, and its corner lies within that of the point.
    MGRSToLatLong(ref, gelClrk66, lat, lon, true);
    EXPECT_NEAR(lat, c.Lat, 1e-5) << ref;
    EXPECT_NEAR(lon, c.Long, 1e-5) << ref;
  }
  // Bessel 1841 also uses the older rows. Row A versus L is the 10-letter shift, with column W
  // unchanged.
  EXPECT_EQ(LatLongToMGRS(40.7, -74.0, gelBess41, 0).substr(3), "WA");
  EXPECT_EQ(LatLongToMGRS(40.7, -74.0, gelWGS84, 0).substr(3), "WL");
}

TEST(MGRS, MalformedReferencesRaiseNamingTheText) {
  const struct {
    const char* Reference;
    const char* Message;
  } cases[] = {
      {"", "empty MGRS reference"},
      {"   ", "empty MGRS reference"},
      {"61UDQ", "MGRS reference \"61UDQ\": zone 61 outside 1..60"},
      {"123UDQ", "MGRS reference \"123UDQ\": zone 123 outside 1..60"},
      {"3544444442482", "MGRS reference \"3544444442482\": zone 3544444442482 outside 1..60"},
      {"00UDQ", "MGRS reference \"00UDQ\": zone 00 outside 1..60"},
      {"31", "MGRS reference \"31\": missing latitude band letter"},
      {"31IDQ", "MGRS reference \"31IDQ\": latitude band letter 'I' is none of C..X (without I and O)"},
      {"31YDQ", "MGRS reference \"31YDQ\": latitude band letter 'Y' is none of C..X (without I and O)"},
      {"UDQ12", "MGRS reference \"UDQ12\": polar band letter 'U' is none of A, B, Y, Z"},
      {"31U", "MGRS reference \"31U\": missing the two letters of the 100 km square"},
      {"31UD1", "MGRS reference \"31UD1\": missing the two letters of the 100 km square"},
      {"31UDQ123", "MGRS reference \"31UDQ123\": odd number of digits"},
      {"31UDQ12 345", "MGRS reference \"31UDQ12 345\": easting and northing of unequal length"},
      {"31UDQ1 2 3", "MGRS reference \"31UDQ1 2 3\": more than two groups of digits"},
      {"31UDQ12X", "MGRS reference \"31UDQ12X\": letters after the digits"},
      {"31UDQ1234567890123456789012", "MGRS reference \"31UDQ1234567890123456789012\": more than 10 digits a coordinate"},
      {"31UJQ", "MGRS reference \"31UJQ\": column letter 'J' is not used in zone 31"},
      {"32UDQ", "MGRS reference \"32UDQ\": column letter 'D' is not used in zone 32"},
      {"31UDW", "MGRS reference \"31UDW\": row letter 'W' is none of A..V (without I and O)"},
      {"31UDH", "MGRS reference \"31UDH\": square DH lies outside band U"},
      {"31NDQ", "MGRS reference \"31NDQ\": square DQ lies outside band N"},
      {"32XMA", "MGRS reference \"32XMA\": zone 32 has no band X"},
      {"YAN", "MGRS reference \"YAN\": column letter 'A' is not used in band Y"},
      {"ZAQ", "MGRS reference \"ZAQ\": row letter 'Q' is not used in band Z"},
      {"31UDQ\x1b[2J", "MGRS reference holds a byte other than a letter, digit or blank (\\x1B at byte 6)"},
      {"31UDQ 1234567890 1234567890 1234567890 12", "MGRS reference longer than 40 characters"},
  };
  for (const auto& c : cases) {
    double lat, lon;
    try {
      MGRSToLatLong(c.Reference, gelWGS84, lat, lon);
      ADD_FAILURE() << "no error for " << c.Reference;
    } catch (const EVrkGeoBasicsError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(MGRS, BadPositionsAndPrecisionsRaise) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double Lat, Long;
    int Precision;
    const char* Message;
  } cases[] = {
      {90.1, 0, 5, "latitude 90.1 outside -90..90"},
      {nan, 0, 5, "latitude nan outside -90..90"},
      {0, std::numeric_limits<double>::infinity(), 5, "longitude inf is not a finite number"},
      {0, 0, -1, "MGRS precision -1 outside 0..10"},
      {0, 0, 11, "MGRS precision 11 outside 0..10"},
  };
  for (const auto& c : cases) {
    try {
      LatLongToMGRS(c.Lat, c.Long, gelWGS84, c.Precision);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EVrkGeoBasicsError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  double lat, lon;
  // Both conversion directions reject an ellipsoid value past the catalogue.
  EXPECT_THROW(LatLongToMGRS(0, 0, static_cast<TGeoEllipsoid>(200)), EVrkGeoBasicsError);
  EXPECT_THROW(MGRSToLatLong("31UDQ", static_cast<TGeoEllipsoid>(200), lat, lon), EVrkGeoBasicsError);
}

TEST(MGRS, LongitudesAnyTurnAndPoles) {
  // Adding two full turns (720°) leaves the reference unchanged.
  EXPECT_EQ(LatLongToMGRS(48.8566, 2.3522 + 720.0, gelWGS84), LatLongToMGRS(48.8566, 2.3522, gelWGS84));
  // 180 and -180 are the same meridian and give one reference.
  EXPECT_EQ(LatLongToMGRS(10.0, 180.0, gelWGS84, 0), LatLongToMGRS(10.0, -180.0, gelWGS84, 0));
  // The poles take polar bands with no zone number, Z in the north and B in the south. All-zero
  // digits put each pole on a corner of its 100 km square.
  EXPECT_EQ(LatLongToMGRS(90.0, 0.0, gelWGS84, 5), "ZAH0000000000");
  EXPECT_EQ(LatLongToMGRS(-90.0, 0.0, gelWGS84, 5), "BAN0000000000");
}

}  // namespace
