// The array forms give, bit for bit, what the single forms give, on random positions
// over the whole earth, several ellipsoids and datums.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "geobasics/geobasics.h"

using namespace vrk;

namespace {

// Number of random positions. The eleven fixed places in Random are appended after them.
constexpr std::size_t Count = 20000;

// Compares bit patterns, so -0.0 differs from 0.0 and two NaNs with the same bits count as equal,
// which == would not allow.
uint64_t Bits(double V) { return std::bit_cast<uint64_t>(V); }

struct TPositions {
  std::vector<double> Lat, Long, Height;
};

// The seeded Mersenne Twister gives the same positions on every call with the same Seed. Heights
// range from -500 to 9000.
TPositions Random(uint32_t Seed) {
  std::mt19937_64 rng(Seed);
  std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0), h(-500.0, 9000.0);
  TPositions p;
  for (std::size_t i = 0; i < Count; ++i) {
    p.Lat.push_back(lat(rng));
    p.Long.push_back(lon(rng));
    p.Height.push_back(h(rng));
  }
  // Places where the single forms take a branch: poles, the equator, the antimeridian,
  // zone exceptions, and values outside the ranges.
  const double extra[][2] = {{90, 0}, {-90, 10}, {0, -180}, {0, 0}, {-0.0, 3}, {84, 179.9}, {-80, -180},
                             {60, 5}, {75, 20}, {95, 10}, {10, 200}};
  // The fixed places take height 0, so only latitude and longitude drive their branches.
  for (const auto& e : extra) {
    p.Lat.push_back(e[0]);
    p.Long.push_back(e[1]);
    p.Height.push_back(0.0);
  }
  return p;
}

TEST(ArrayForms, UTMBothWaysEqualTheSingleForms) {
  const TPositions p = Random(1);
  const std::size_t n = p.Lat.size();
  // The loop covers four ellipsoids, including the sphere, so the array forms are compared across
  // different ellipsoid parameters.
  for (const TGeoEllipsoid ell : {gelWGS84, gelClrk66, gelInt24, gelSphere}) {
    std::vector<int> zone(n);
    std::vector<double> e(n), north(n), lat(n), lon(n);
    LatLongToUTM(p.Lat, p.Long, ell, zone, e, north);
    // Every point is read back as zone 33 north, whatever zone it was computed in. Only agreement
    // with the single form is tested, not a round trip.
    UTMToLatLong(e, north, 33, true, ell, lat, lon);
    for (std::size_t i = 0; i < n; ++i) {
      int z;
      double e1, n1, lat1, lon1;
      LatLongToUTM(p.Lat[i], p.Long[i], ell, z, e1, n1);
      // ASSERT stops at the first mismatch, so one wrong element cannot flood the log with
      // thousands of failures.
      ASSERT_EQ(z, zone[i]) << i;
      ASSERT_EQ(Bits(e1), Bits(e[i])) << i;
      ASSERT_EQ(Bits(n1), Bits(north[i])) << i;
      UTMToLatLong(e[i], north[i], 33, true, ell, lat1, lon1);
      ASSERT_EQ(Bits(lat1), Bits(lat[i])) << i;
      ASSERT_EQ(Bits(lon1), Bits(lon[i])) << i;
    }
  }
}

TEST(ArrayForms, GeocentricAndDatumShiftEqualTheSingleForms) {
  const TPositions p = Random(2);
  const std::size_t n = p.Lat.size();
  for (const TGeoEllipsoid ell : {gelWGS84, gelAiry30, gelSphere}) {
    std::vector<double> x(n), y(n), z(n), lat(n), lon(n), h(n);
    GeoToCartesian(p.Lat, p.Long, p.Height, ell, x, y, z);
    CartesianToGeo(x, y, z, ell, lat, lon, h);
    for (std::size_t i = 0; i < n; ++i) {
      double x1, y1, z1, lat1, lon1, h1;
      GeoToCartesian(p.Lat[i], p.Long[i], p.Height[i], ell, x1, y1, z1);
      ASSERT_EQ(Bits(x1), Bits(x[i])) << i;
      ASSERT_EQ(Bits(y1), Bits(y[i])) << i;
      ASSERT_EQ(Bits(z1), Bits(z[i])) << i;
      CartesianToGeo(x[i], y[i], z[i], ell, lat1, lon1, h1);
      ASSERT_EQ(Bits(lat1), Bits(lat[i])) << i;
      ASSERT_EQ(Bits(lon1), Bits(lon[i])) << i;
      ASSERT_EQ(Bits(h1), Bits(h[i])) << i;
    }
  }
  // Ordnance Survey 1936 and WGS 84 both ways, and an invalid datum number.
  for (const auto& [source, target] : {std::pair{183, GeoDatumWGS84}, std::pair{GeoDatumWGS84, 183},
                                       std::pair{0, 183}}) {
    std::vector<double> lat(n), lon(n), h(n);
    std::vector<int> status(n);
    // The whole batch goes through in one call.
    HelmertTransform(source, p.Lat, p.Long, p.Height, target, lat, lon, h, status);
    for (std::size_t i = 0; i < n; ++i) {
      double lat1, lon1, h1;
      ASSERT_EQ(HelmertTransform(source, p.Lat[i], p.Long[i], p.Height[i], target, lat1, lon1, h1), status[i]);
      ASSERT_EQ(Bits(lat1), Bits(lat[i])) << i;
      ASSERT_EQ(Bits(lon1), Bits(lon[i])) << i;
      ASSERT_EQ(Bits(h1), Bits(h[i])) << i;
    }
  }
}

// One awkward value among ordinary neighbours, at each place of a short run: the array
// forms must treat it as the single form does without disturbing the others.
TEST(ArrayForms, AwkwardValuesAmongOrdinaryOnesEqualTheSingleForms) {
  constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double Inf = std::numeric_limits<double>::infinity();
  constexpr std::size_t RunLength = 9;
  // Latitude, longitude, height (also read as easting, northing) put in one place.
  const double awkward[][3] = {
      {Nan, 10, 0},          {10, Nan, 0},          {200, 10, 0},          {-200, 10, 0},
      {10, 200, 0},          {10, -200, 0},         {10, 10, Nan},         {89.999, 10, 0},
      {-90, 10, 0},          {45, 10, -6300000.0},  {45, 10, 1e300},       {Inf, 10, 0},
      {500000, 3e7, 0},      {500000, -3e7, 0},     {500000, Inf, 0},      {-Inf, 5e6, 0}};
  // Each awkward triple is placed at every position of a nine-long run. This catches array forms
  // that treat the first, middle or last element differently.
  for (const auto& odd : awkward) {
    for (std::size_t place = 0; place < RunLength; ++place) {
      std::vector<double> a(RunLength), b(RunLength), h(RunLength);
      for (std::size_t i = 0; i < RunLength; ++i) {
        // Ordinary neighbours run over latitudes 50 to 54 and longitudes 1 to 3, all at height
        // 100.
        a[i] = 50.0 + 0.5 * static_cast<double>(i);
        b[i] = 1.0 + 0.25 * static_cast<double>(i);
        h[i] = 100.0;
      }
      a[place] = odd[0];
      b[place] = odd[1];
      h[place] = odd[2];
      std::vector<int> zone(RunLength), status(RunLength);
      std::vector<double> e(RunLength), n(RunLength), lat(RunLength), lon(RunLength), ht(RunLength);
      LatLongToUTM(a, b, gelWGS84, zone, e, n);
      // Easting and northing: the latitude's and longitude's places, scaled to metres.
      std::vector<double> east(RunLength), north(RunLength);
      for (std::size_t i = 0; i < RunLength; ++i) {
        east[i] = i == place ? odd[0] : 400000.0 + 1000.0 * a[i];
        north[i] = i == place ? odd[1] : 100000.0 * a[i];
      }
      // Zone 31, southern hemisphere, for every element.
      UTMToLatLong(east, north, 31, false, gelWGS84, lat, lon);
      std::vector<double> lat2(RunLength), lon2(RunLength);
      // The same latitudes, longitudes and heights are shifted from datum 183 to WGS 84. Status
      // holds one code per element.
      HelmertTransform(183, a, b, h, GeoDatumWGS84, lat2, lon2, ht, status);
      for (std::size_t i = 0; i < RunLength; ++i) {
        int z1;
        double e1, n1, lat1, lon1, h1;
        LatLongToUTM(a[i], b[i], gelWGS84, z1, e1, n1);
        ASSERT_EQ(z1, zone[i]) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(Bits(e1), Bits(e[i])) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(Bits(n1), Bits(n[i])) << odd[0] << " " << place << " " << i;
        UTMToLatLong(east[i], north[i], 31, false, gelWGS84, lat1, lon1);
        ASSERT_EQ(Bits(lat1), Bits(lat[i])) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(Bits(lon1), Bits(lon[i])) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(HelmertTransform(183, a[i], b[i], h[i], GeoDatumWGS84, lat1, lon1, h1), status[i]);
        ASSERT_EQ(Bits(lat1), Bits(lat2[i])) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(Bits(lon1), Bits(lon2[i])) << odd[0] << " " << place << " " << i;
        ASSERT_EQ(Bits(h1), Bits(ht[i])) << odd[0] << " " << place << " " << i;
      }
    }
  }
}

TEST(ArrayForms, SpansOfDifferentLengthsRaise) {
  std::vector<double> a(3), b(2), c(3);
  std::vector<int> zone(3), status(3);
  // b has length 2 where the other spans have length 3.
  EXPECT_THROW(LatLongToUTM(a, b, gelWGS84, zone, a, c), EVrkGeoBasicsError);
  EXPECT_THROW(UTMToLatLong(a, c, 31, false, gelWGS84, b, c), EVrkGeoBasicsError);
  EXPECT_THROW(GeoToCartesian(a, a, a, gelWGS84, a, b, c), EVrkGeoBasicsError);
  EXPECT_THROW(CartesianToGeo(a, a, b, gelWGS84, a, a, c), EVrkGeoBasicsError);
  // Only the status span is shorter: 2 against 3.
  EXPECT_THROW(HelmertTransform(183, a, a, a, 269, a, a, a, std::span<int>(status).first(2)), EVrkGeoBasicsError);
  std::vector<double> d(3);
  // All spans match here; the ellipsoid number 200 alone is expected to raise.
  EXPECT_THROW(LatLongToUTM(a, a, static_cast<TGeoEllipsoid>(200), zone, c, d), EVrkGeoBasicsError);
}

}  // namespace
