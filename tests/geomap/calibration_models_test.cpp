// Each model end to end: calibration points made from a known projection (see
// make_cal_fixtures.py) are fitted, then pixels and positions are converted both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration_test_util.h"

namespace vrk {
namespace {

// Each test reads its rows from the key→rows map that SetUp loads from cal_models.txt; the helpers
// below only read that map and the calibration passed in.
class CalibrationModels : public ::testing::Test {
 protected:
  void SetUp() override {
    Data = caltest::ReadKeyed("cal_models.txt");
    // A fatal failure in SetUp stops the test body from running, so a missing fixture file shows
    // up as one clear message rather than as many empty-row failures.
    ASSERT_FALSE(Data.empty()) << "fixture missing: " << caltest::DataPath("cal_models.txt");
  }
  // operator[] inserts an empty row set for an unknown key instead of throwing, which is why the
  // check helpers first assert that their key has rows.
  const caltest::TRows& Rows(const std::string& Key) { return Data[Key]; }

  // Adds the lat/long points of one section under Model.
  void AddPoints(TMapCalibration& C, TCalibModel Model, const std::string& Key) {
    // The model has to be set before any point is added: under cmUndefined, AddCalibPoint throws
    // instead of adding the point.
    C.SetCalibModel(Model);
    for (const auto& p : Rows(Key))
      ASSERT_TRUE(C.AddCalibPoint(p[0], p[1], static_cast<int32_t>(p[2]), static_cast<int32_t>(p[3])));
    // Comparing the stored count with the row count shows that every row was kept as its own
    // point, with none merged or dropped.
    ASSERT_EQ(C.GetCalibData().NumCalPoints, static_cast<int32_t>(Rows(Key).size()));
  }

  // Pixel -> position against the expected (X Y lat long) rows.
  void CheckPixelToGeo(const TMapCalibration& C, const std::string& Key, double Tol) {
    ASSERT_FALSE(Rows(Key).empty()) << Key;
    for (const auto& r : Rows(Key)) {
      // The cast truncates toward zero, so the pixel columns of these rows must hold whole numbers
      // for the checks to mean what they say.
      const int32_t x = static_cast<int32_t>(r[0]), y = static_cast<int32_t>(r[1]);
      bool vlat = false, vlong = false;
      EXPECT_NEAR(C.CalcLatitude(x, y, vlat), r[2], Tol) << Key << " " << x << "," << y;
      EXPECT_NEAR(C.CalcLongitude(x, y, vlong), r[3], Tol) << Key << " " << x << "," << y;
      // Both flags are read only after both calls, so a failure does not say which of the two
      // conversions reported an invalid result.
      EXPECT_TRUE(vlat && vlong);
    }
  }

  // Position -> pixel against the expected unrounded pixel (lat long x y).
  void CheckGeoToPixel(const TMapCalibration& C, const std::string& Key, double TolPx) {
    ASSERT_FALSE(Rows(Key).empty()) << Key;
    for (const auto& r : Rows(Key)) {
      int32_t x = 0, y = 0;
      EXPECT_TRUE(C.CalcPixelCoords(r[0], r[1], x, y));
      // CalcPixelCoords returns whole pixels while the expected values are unrounded; for example,
      // an expected 12.4 accepts 12 (0.4 off), and callers pass 0.5 plus a small slack so that
      // exact halves still pass.
      EXPECT_LE(std::fabs(x - r[2]), TolPx) << Key << " " << r[0] << "," << r[1] << " x " << x;
      EXPECT_LE(std::fabs(y - r[3]), TolPx) << Key << " " << r[0] << "," << r[1] << " y " << y;
    }
  }

  // Pixel -> position -> pixel lands on the same pixel.
  static void CheckRoundTrip(const TMapCalibration& C, int32_t X, int32_t Y, int32_t TolPx) {
    bool v1 = false, v2 = false;
    const double lat = C.CalcLatitude(X, Y, v1);
    const double lon = C.CalcLongitude(X, Y, v2);
    ASSERT_TRUE(v1 && v2);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(C.CalcPixelCoords(lat, lon, x, y));
    EXPECT_LE(std::abs(x - X), TolPx) << X << "," << Y;
    EXPECT_LE(std::abs(y - Y), TolPx) << X << "," << Y;
  }

  std::map<std::string, caltest::TRows> Data;
};

TEST_F(CalibrationModels, EquiRectMatchesLeastSquares) {
  TMapCalibration c;
  AddPoints(c, cmEquiRect, "equirect_point");
  CheckPixelToGeo(c, "equirect_pix2geo", 1e-9);
  // The pixel tolerance allows for rounding to whole pixels; the position tolerance above is tight
  // because the fit reproduces the reference least-squares result.
  CheckGeoToPixel(c, "equirect_geo2pix", 0.5 + 1e-9);
}

TEST_F(CalibrationModels, BiquadraticMatchesLeastSquares) {
  TMapCalibration c;
  AddPoints(c, cmBiquadraticPn, "biquad_point");
  CheckPixelToGeo(c, "biquad_pix2geo", 1e-8);
  CheckGeoToPixel(c, "biquad_geo2pix", 0.5 + 1e-6);
}

TEST_F(CalibrationModels, MillerCylindricalIsExactForMillerData) {
  TMapCalibration c;
  AddPoints(c, cmMillerCylindrical, "miller_point");
  CheckPixelToGeo(c, "miller_check", 1e-9);
  // The miller_check rows are used both ways: columns 2 and 3 are fed back as latitude and
  // longitude, and the result must hit the integer pixel in columns 0 and 1 exactly.
  for (const auto& r : Rows("miller_check")) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(c.CalcPixelCoords(r[2], r[3], x, y));
    EXPECT_EQ(x, r[0]);
    EXPECT_EQ(y, r[1]);
  }
}

TEST_F(CalibrationModels, ConicFindsTheApexOfAnExactConic) {
  TMapCalibration c;
  // The map size here also gives the corner pixels (0,0) and (2400,1600) that the round trip below
  // probes.
  c.SetMapSize(2400, 1600);
  AddPoints(c, cmConicConformal, "eqconic_point");
  CheckPixelToGeo(c, "eqconic_check", 1e-6);
  for (const auto& r : Rows("eqconic_check")) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(c.CalcPixelCoords(r[2], r[3], x, y));
    EXPECT_EQ(x, r[0]);
    EXPECT_EQ(y, r[1]);
  }
  // Two map corners and one inner pixel must come back within 1 px after pixel→position→pixel.
  for (auto [x, y] : {std::pair{0, 0}, {2400, 1600}, {1234, 567}}) CheckRoundTrip(c, x, y, 1);
}

TEST_F(CalibrationModels, ConicFollowsALambertConformalConicWithinAPixel) {
  TMapCalibration c;
  c.SetMapSize(1000, 1000);
  AddPoints(c, cmConicConformal, "lambert_point");
  CheckGeoToPixel(c, "lambert_check", 1.0);
  // The quality check below only requires both values under 1, so this -1 start would not catch
  // outputs that are never written.
  double qx = -1, qy = -1;
  c.CalibQuality(qx, qy);
  EXPECT_LT(qx, 1.0);
  EXPECT_LT(qy, 1.0);
}

TEST_F(CalibrationModels, UtmAgainstGeoConvert) {
  TMapCalibration c;
  c.SetCalibModel(cmUTM);
  c.SetUTMZone(32);
  // Zone and hemisphere are set before adding points; a record still at zone 0 rejects even the
  // first UTM point.
  c.SetUTMHemisphere(hemiNorth);
  for (const auto& p : Rows("utm_point"))
    ASSERT_TRUE(c.AddCalibPoint(p[0], p[1], 32, hemiNorth, static_cast<int32_t>(p[2]), static_cast<int32_t>(p[3])));
  CheckPixelToGeo(c, "utm_check", 1e-7);
  for (const auto& r : Rows("utm_check")) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(c.CalcPixelCoords(r[2], r[3], x, y));
    EXPECT_EQ(x, r[0]);
    EXPECT_EQ(y, r[1]);
  }
  // Starting at -1 makes the near-zero checks fail unless CalibQuality actually writes both
  // outputs.
  double qx = -1, qy = -1;
  c.CalibQuality(qx, qy);
  EXPECT_NEAR(qx, 0.0, 1e-9);
  EXPECT_NEAR(qy, 0.0, 1e-9);
}

// A position beyond the map's zone is projected into the map's own zone, so that the
// two directions agree.
TEST_F(CalibrationModels, UtmPositionsOutsideTheMapsZoneAndHemisphere) {
  struct TCase {
    const char* Points;
    const char* Checks;
  };
  // Each case pairs a point section with a check section whose rows are read as lat, long in
  // columns 0–1 and the unrounded expected pixel in columns 4–5; columns 2–3 are not used here.
  for (const TCase& k : {TCase{"utm_point", "utm_border"}, TCase{"utmeq_point", "utmeq_south"}}) {
    // Labels every failure in this pass with the check key, so the two cases can be told apart.
    SCOPED_TRACE(k.Checks);
    TMapCalibration c;
    c.SetCalibModel(cmUTM);
    c.SetUTMZone(32);
    for (const auto& p : Rows(k.Points))
      ASSERT_TRUE(c.AddCalibPoint(p[0], p[1], 32, hemiNorth, static_cast<int32_t>(p[2]), static_cast<int32_t>(p[3])));
    ASSERT_FALSE(Rows(k.Checks).empty());
    for (const auto& r : Rows(k.Checks)) {
      int32_t x = 0, y = 0;
      ASSERT_TRUE(c.CalcPixelCoords(r[0], r[1], x, y));
      // The slack of 1e-3 px above one half covers the reference pixel being computed outside this
      // calibration.
      EXPECT_LE(std::fabs(x - r[4]), 0.5 + 1e-3);
      EXPECT_LE(std::fabs(y - r[5]), 0.5 + 1e-3);
      bool v = false;
      // One pixel is 10 m, below 1e-4 degrees.
      EXPECT_NEAR(c.CalcLatitude(x, y, v), r[0], 1e-4);
      EXPECT_NEAR(c.CalcLongitude(x, y, v), r[1], 1e-4);
    }
  }
}

TEST_F(CalibrationModels, ParabolicGraticuleOfAnEquiRectMap) {
  // Straight graticule lines of an equirectangular map: lat = 52 - y / 100,
  // long = 8 + x / 100; the parabolas degenerate to lines and the model is exact.
  TMapCalibration c;
  c.SetCalibModel(cmParabolicIp);
  // With k = 0..2 this adds parallels 52, 51, 50 at y = 0, 100, 200 and meridians 8, 10, 12 at x =
  // 0, 200, 400, each sampled at four positions t along the line; for example, y = 100 gives 52 -
  // 100/100 = 51. The return values of AddCalibPoint are not checked.
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t t : {0, 250, 500, 750}) {
      c.AddCalibPoint(gtlParallel, 52.0 - k, t, 100 * k);
      c.AddCalibPoint(gtlMeridian, 8.0 + 2 * k, 200 * k, t);
    }
  // Each kind has three lines with four points each, so the graticule matrix must be computable.
  ASSERT_TRUE(c.RecalcGratMat());
  for (auto [x, y] : {std::pair{0, 0}, {123, 456}, {399, 199}, {50, 180}}) {
    bool v = false;
    EXPECT_NEAR(c.CalcLatitude(x, y, v), 52.0 - y / 100.0, 1e-9);
    EXPECT_NEAR(c.CalcLongitude(x, y, v), 8.0 + x / 100.0, 1e-9);
    // A tolerance of 0 means the round trip must land on the very same pixel.
    CheckRoundTrip(c, x, y, 0);
  }
}

}  // namespace
}  // namespace vrk
