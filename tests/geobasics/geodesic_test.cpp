/*
 * Checks GeodesicInverse, GeodesicDirect and GeodesicDistance against the fixture tables, whose
 * values are GeodSolve output. It then runs a direct-then-inverse round trip and checks the exact
 * messages raised for bad latitudes, non-finite values and out-of-range ellipsoids. Azimuths and
 * longitudes are compared modulo 360, so equal directions written differently still match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geobasics/geobasics.h"
#include "geodesic_fixtures.h"

using namespace vrk;
using namespace geodesic_fixtures;

namespace {

// GeodSolve prints 9 decimals of a metre and 14 of a degree; the same algorithm
// agrees far within these.
constexpr double DistanceTolerance = 1e-6;
// An angle of 1e-9 degree is about 0.11 mm along the equator (1e-9 × 111320 m).
constexpr double AngleTolerance = 1e-9;

double AngleDifference(double a, double b) {
  // std::remainder maps the difference into -180..180. For a = 179.9 and b = -179.9 the difference
  // is 359.8, which becomes -0.2, so the function returns 0.2.
  const double d = std::remainder(a - b, 360.0);
  return std::fabs(d);
}

TEST(Geodesic, InverseAgreesWithGeodSolve) {
  for (const InverseCase& c : InverseCases) {
    // Labels each failure with its endpoints and ellipsoid, since one test runs every fixture
    // case.
    SCOPED_TRACE(std::to_string(c.Lat1) + " " + std::to_string(c.Long1) + " -> " + std::to_string(c.Lat2) +
                 " " + std::to_string(c.Long2) + " on " + std::string(GeoEllipsoidId[c.Ellipsoid]));
    double s, azi1, azi2;
    GeodesicInverse(c.Lat1, c.Long1, c.Lat2, c.Long2, c.Ellipsoid, s, azi1, azi2);
    EXPECT_NEAR(s, c.Distance, DistanceTolerance);
    EXPECT_LE(AngleDifference(azi1, c.Azimuth1), AngleTolerance) << azi1;
    EXPECT_LE(AngleDifference(azi2, c.Azimuth2), AngleTolerance) << azi2;
    // The distance-only call must agree with the full inverse solution on the same tolerance.
    EXPECT_NEAR(GeodesicDistance(c.Lat1, c.Long1, c.Lat2, c.Long2, c.Ellipsoid), c.Distance,
                DistanceTolerance);
  }
}

TEST(Geodesic, DirectAgreesWithGeodSolve) {
  for (const DirectCase& c : DirectCases) {
    SCOPED_TRACE(std::to_string(c.Lat1) + " " + std::to_string(c.Long1) + " az " + std::to_string(c.Azimuth1) +
                 " s " + std::to_string(c.Distance) + " on " + std::string(GeoEllipsoidId[c.Ellipsoid]));
    double lat2, long2, azi2;
    GeodesicDirect(c.Lat1, c.Long1, c.Azimuth1, c.Distance, c.Ellipsoid, lat2, long2, azi2);
    // Latitude does not wrap, so it is compared directly and not modulo 360.
    EXPECT_NEAR(lat2, c.Lat2, AngleTolerance);
    EXPECT_LE(AngleDifference(long2, c.Long2), AngleTolerance) << long2;
    EXPECT_LE(AngleDifference(azi2, c.Azimuth2), AngleTolerance) << azi2;
  }
}

TEST(Geodesic, DirectThenInverseReturnsTheLine) {
  double lat2, long2, azi2;
  GeodesicDirect(-12.5, 130.8, 33.0, 4321000.0, gelInt24, lat2, long2, azi2);
  double s, azi1, back;
  GeodesicInverse(-12.5, 130.8, lat2, long2, gelInt24, s, azi1, back);
  // A 4321 km line must come back within 1e-8 m, far tighter than the fixture tolerance, because
  // both calls use one implementation.
  EXPECT_NEAR(s, 4321000.0, 1e-8);
  EXPECT_NEAR(azi1, 33.0, 1e-12);
  // The end azimuth from the direct solution must match the back azimuth found by the inverse.
  EXPECT_NEAR(back, azi2, 1e-12);
}

TEST(Geodesic, BadArgumentsRaiseNamingTheValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double Lat1, Long1, Lat2, Long2;
    TGeoEllipsoid Ellipsoid;
    const char* Message;
  };
  // Messages embed the offending value as printed (90.5, nan, inf, -inf) and say "second" for the
  // second point.
  const Case cases[] = {
      {90.5, 0, 0, 0, gelWGS84, "latitude 90.5 outside -90..90"},
      {0, 0, -91, 0, gelWGS84, "second latitude -91 outside -90..90"},
      {nan, 0, 0, 0, gelWGS84, "latitude nan outside -90..90"},
      {0, inf, 0, 0, gelWGS84, "longitude inf is not a finite number"},
      {0, 0, 0, -inf, gelWGS84, "second longitude -inf is not a finite number"},
      {0, 0, 1, 1, static_cast<TGeoEllipsoid>(GeoEllipsoidCount), "invalid ellipsoid"},
  };
  for (const Case& c : cases) {
    double s, a1, a2;
    try {
      GeodesicInverse(c.Lat1, c.Long1, c.Lat2, c.Long2, c.Ellipsoid, s, a1, a2);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EVrkGeoBasicsError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    // For GeodesicDistance only the exception type is checked, not its message.
    EXPECT_THROW(GeodesicDistance(c.Lat1, c.Long1, c.Lat2, c.Long2, c.Ellipsoid), EVrkGeoBasicsError)
        << c.Message;
  }
  double lat2, long2, azi2;
  const struct {
    double Lat1, Long1, Azimuth1, Distance;
    const char* Message;
  } direct[] = {
      {-90.01, 0, 0, 1, "latitude -90.01 outside -90..90"},
      {0, nan, 0, 1, "longitude nan is not a finite number"},
      {0, 0, inf, 1, "azimuth inf is not a finite number"},
      {0, 0, 0, nan, "distance nan is not a finite number"},
  };
  for (const auto& c : direct) {
    try {
      GeodesicDirect(c.Lat1, c.Long1, c.Azimuth1, c.Distance, gelWGS84, lat2, long2, azi2);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EVrkGeoBasicsError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // 200 is far past GeoEllipsoidCount, and here too only the type is checked.
  EXPECT_THROW(GeodesicDirect(0, 0, 0, 1, static_cast<TGeoEllipsoid>(200), lat2, long2, azi2),
               EVrkGeoBasicsError);
}

}  // namespace
