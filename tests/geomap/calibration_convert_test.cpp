// Conversions for a given fitted state, worked by hand, and the singular points where
// the formulas leave their domain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "calibration_test_util.h"

namespace vrk {
namespace {

using Access = TMapCalibrationTestAccess;

TEST(CalibrationConvert, EquiRectByHand) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  Access::LinToLat(c) = {{10, 0.01, -0.02}};
  Access::LinToLong(c) = {{20, 0.001, 0.0}};
  bool valid = false;
  EXPECT_DOUBLE_EQ(c.CalcLatitude(100, 50, valid), 10.0);
  EXPECT_TRUE(valid);
  EXPECT_DOUBLE_EQ(c.CalcLongitude(TPoint{100, 50}, valid), 20.1);
  EXPECT_TRUE(valid);
  // Far outside the image the fit is extrapolated.
  EXPECT_DOUBLE_EQ(c.CalcLatitude(-100000, 0, valid), -990.0);
  EXPECT_TRUE(valid);
}

TEST(CalibrationConvert, PixelsRoundHalvesToEven) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  const struct {
    double In;
    int32_t Out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {0.5, 0}};
  for (const auto& k : cases) {
    Access::LinToX(c) = {{k.In, 0, 0}};
    Access::LinToY(c) = {{0, 0, 1}};
    int32_t x = 99, y = 99;
    EXPECT_TRUE(c.CalcPixelCoords(0.0, 1.5, x, y));
    EXPECT_EQ(x, k.Out) << k.In;
    EXPECT_EQ(y, 2);
  }
}

TEST(CalibrationConvert, UndefinedModelConvertsNothing) {
  TMapCalibration c;
  bool valid = true;
  EXPECT_EQ(c.CalcLatitude(10, 10, valid), 0.0);
  EXPECT_FALSE(valid);
  valid = true;
  EXPECT_EQ(c.CalcLongitude(10, 10, valid), 0.0);
  EXPECT_FALSE(valid);
  int32_t x = 7, y = 8;
  EXPECT_FALSE(c.CalcPixelCoords(45, 10, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(CalibrationConvert, UtmOnlyHelpers) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  int32_t x = 5, y = 5;
  EXPECT_FALSE(c.CalcPixelCoordsUTM(5000000, 500000, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // X = (E - 600000) / 10, Y = (5300000 - N) / 10.
  c.SetCalibModel(cmUTM);
  Access::LinToX(c) = {{-60000, 0, 0.1}};
  Access::LinToY(c) = {{530000, -0.1, 0}};
  EXPECT_TRUE(c.CalcPixelCoordsUTM(5299000, 600505, x, y));
  EXPECT_EQ(x, 50);  // 50.5 goes to the even neighbour
  EXPECT_EQ(y, 100);
  EXPECT_EQ(c.CalcUTMyFromNorthingX(5298000, 123), 200);
  EXPECT_EQ(c.CalcUTMxFromEastingY(601230, 77), 123);
  // Degenerate fits: no crossing can be computed.
  Access::LinToX(c) = {{-60000, 0, 0}};
  Access::LinToY(c) = {{530000, 0, 0}};
  EXPECT_EQ(c.CalcUTMyFromNorthingX(5298000, 123), 0);
  EXPECT_EQ(c.CalcUTMxFromEastingY(601230, 77), 0);
}

TEST(CalibrationConvert, MillerWithZeroSlopeAndOutOfDomain) {
  TMapCalibration c;
  c.SetCalibModel(cmMillerCylindrical);
  auto& m = Access::MillerPar(c);
  m[2][1] = 1000.0;  // pixels per radian
  m[2][2] = 500.0;
  bool valid = false;
  EXPECT_EQ(c.CalcLatitude(10, 10, valid), 0.0);
  EXPECT_FALSE(valid);
  EXPECT_NEAR(c.CalcLongitude(500 + 1000, 0, valid), 180.0 / std::numbers::pi, 1e-12);
  EXPECT_TRUE(valid);
  int32_t x = 1, y = 1;
  EXPECT_FALSE(c.CalcPixelCoords(10, 10, x, y));  // no inverse without both slopes

  m[1][1] = -2000.0;
  m[1][2] = 3000.0;
  EXPECT_TRUE(c.CalcPixelCoords(0.0, 0.0, x, y));
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 3000);
  for (double lat : {112.5, 130.0, -112.5, -150.0}) {
    EXPECT_FALSE(c.CalcPixelCoords(lat, 0.0, x, y)) << lat;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

// The unrounded position resamplers take, beside the rounded pixel.
TEST(CalibrationConvert, UnroundedPixelPositionsByHand) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  Access::LinToX(c) = {{10.25, 2, 0}};
  Access::LinToY(c) = {{-3.75, 0, 0.5}};
  double u = 0, v = 0;
  ASSERT_TRUE(c.CalcPixelPos(1, 2, u, v));
  EXPECT_DOUBLE_EQ(u, 12.25);
  EXPECT_DOUBLE_EQ(v, -2.75);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(c.CalcPixelCoords(1, 2, x, y));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -3);

  // Miller: 1000 pixels a radian of longitude about column 500; beyond 112.5 degrees
  // of latitude there is no position.
  c.SetCalibModel(cmMillerCylindrical);
  auto& m = Access::MillerPar(c);
  m[2][1] = 1000.0;
  m[2][2] = 500.0;
  m[1][1] = -2000.0;
  m[1][2] = 3000.0;
  ASSERT_TRUE(c.CalcPixelPos(0.0, 9.0, u, v));
  EXPECT_NEAR(u, 500 + 1000 * 9 * std::numbers::pi / 180, 1e-9);
  EXPECT_DOUBLE_EQ(v, 3000.0);
  EXPECT_FALSE(c.CalcPixelPos(120.0, 0.0, u, v));
  c.SetCalibModel(cmUndefined);
  EXPECT_FALSE(c.CalcPixelPos(0.0, 0.0, u, v));
}

TEST(CalibrationConvert, ConicSingularPoints) {
  TMapCalibration c;
  c.SetCalibModel(cmConicConformal);
  auto& p = Access::ConicPar(c);
  p = {{100, -1000, -0.01, 60, 40, 10}};
  bool valid = false;
  // Straight below the apex: r = 1500, theta = 0.
  EXPECT_NEAR(c.CalcLatitude(100, 500, valid), 45.0, 1e-12);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(c.CalcLongitude(100, 500, valid), 10.0, 1e-12);
  EXPECT_TRUE(valid);
  // On the apex row the angle is undefined.
  EXPECT_EQ(c.CalcLongitude(300, -1000, valid), 0.0);
  EXPECT_FALSE(valid);
  EXPECT_EQ(c.CalcLongitude(100, -1000, valid), 0.0);
  EXPECT_FALSE(valid);
  int32_t x = 0, y = 0;
  EXPECT_TRUE(c.CalcPixelCoords(45.0, 10.0, x, y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 500);
  p[3] = 0.0;
  x = y = 9;
  EXPECT_FALSE(c.CalcPixelCoords(45.0, 10.0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Parallels y = 100 (50 - lat) + 1e-4 (x - 500)^2 for lat 48, 49, 50 and meridians
// x = 200 (long - 10) + 100 + 5e-5 (y - 300)^2 for long 10, 11, 12.
void SetParabolicGraticule(TMapCalibration& c) {
  c.SetCalibModel(cmParabolicIp);
  for (double lat : {48.0, 49.0, 50.0})
    for (int32_t x : {100, 300, 500, 700, 900})
      c.AddCalibPoint(gtlParallel, lat, x, static_cast<int32_t>(100 * (50 - lat)) + (x - 500) * (x - 500) / 10000);
  for (double lon : {10.0, 11.0, 12.0})
    for (int32_t y : {100, 300, 500})
      c.AddCalibPoint(gtlMeridian, lon, static_cast<int32_t>(200 * (lon - 10)) + 100 + (y - 300) * (y - 300) / 20000, y);
}

TEST(CalibrationConvert, ParabolicInterpolation) {
  TMapCalibration c;
  SetParabolicGraticule(c);
  ASSERT_EQ(c.GetGratMat().GetNrRows(), 6);
  bool valid = false;
  // At x = 700 the parallels lie 4 px lower: lat = 50 - (y - 4) / 100.
  EXPECT_NEAR(c.CalcLatitude(700, 154, valid), 48.5, 1e-9);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(c.CalcLatitude(700, -46, valid), 50.5, 1e-9);  // extrapolated
  // At y = 500 the meridians lie 2 px to the right: long = 10 + (x - 102) / 200.
  EXPECT_NEAR(c.CalcLongitude(252, 500, valid), 10.75, 1e-9);
  EXPECT_TRUE(valid);
  // Intersection of lat 48.5 (y = 150 + 1e-4 (x - 500)^2) and long 10.75
  // (x = 250 + 5e-5 (y - 300)^2): x = 251.03..., y = 156.19... (fixed point, python).
  int32_t x = 0, y = 0;
  EXPECT_TRUE(c.CalcPixelCoords(48.5, 10.75, x, y));
  EXPECT_EQ(x, 251);
  EXPECT_EQ(y, 156);
}

TEST(CalibrationConvert, ParabolicDegenerateGraticules) {
  TMapCalibration c;
  c.SetCalibModel(cmParabolicIp);
  // One usable meridian only: the matrix falls back to one zero row.
  for (int32_t y : {0, 100, 200, 300, 400}) c.AddCalibPoint(gtlMeridian, 10.0, 100, y);
  EXPECT_EQ(c.GetGratMat().GetNrRows(), 1);
  bool valid = true;
  EXPECT_EQ(c.CalcLatitude(1, 1, valid), 0.0);
  EXPECT_FALSE(valid);
  EXPECT_EQ(c.CalcLongitude(1, 1, valid), 0.0);
  EXPECT_FALSE(valid);
  int32_t x = 3, y = 4;
  EXPECT_FALSE(c.CalcPixelCoords(48, 10, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);

  // Two curves through the same pixel, or two lines of the same value: no
  // interpolation is possible.
  auto& m = Access::GratMat(c);
  m.Resize(5, 4);
  const double rows[4][5] = {{1, 50, 100, 0, 0}, {1, 49, 100, 0, 0}, {0, 10, 100, 0, 0}, {0, 10, 300, 0, 0}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 5; ++k) m.SetVal(k + 1, r + 1, rows[r][k]);
  EXPECT_EQ(c.CalcLatitude(10, 10, valid), 0.0);
  EXPECT_FALSE(valid);
  EXPECT_FALSE(c.CalcPixelCoords(49.5, 10, x, y));

  // Diverging iteration: reported false, with finite pixels.
  const double wild[4][5] = {{1, 50, 0, 0, 1}, {1, 49, 100, 0, 1}, {0, 10, 0, 0, 1}, {0, 11, 200, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 5; ++k) m.SetVal(k + 1, r + 1, wild[r][k]);
  EXPECT_FALSE(c.CalcPixelCoords(49.5, 10.5, x, y));
}

}  // namespace
}  // namespace vrk

namespace vrk {
namespace {

// The one-call conversion agrees with the two separate ones bit for bit, in validity
// too, for every model, inside and far outside the map.
TEST(CalibrationConvert, CombinedConversionMatchesTheSeparateCalls) {
  for (TCalibModel m : {cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM}) {
    TMapCalibration c;
    c.SetMapSize(1000, 800);
    c.SetCalibModel(m);
    if (m == cmUTM) c.SetUTMZone(32);
    for (int32_t i = 0; i < 30; ++i) {
      const int32_t x = 40 + (i % 6) * 180, y = 30 + (i / 6) * 170;
      if (m == cmParabolicIp) {
        c.AddCalibPoint(gtlParallel, 50.0 - 0.5 * (i / 6), x, y + (x - 500) * (x - 500) / 20000);
        c.AddCalibPoint(gtlMeridian, 8.0 + 0.4 * (i % 6), x + (y - 400) / 50, y);
      } else if (m == cmUTM) {
        c.AddCalibPoint(5500000.0 - 20.0 * y, 450000.0 + 20.0 * x, 32, hemiNorth, x, y);
      } else {
        c.AddCalibPoint(50.0 - 0.003 * y + 1e-7 * (x - 500) * (x - 500), 8.0 + 0.004 * x, x, y);
      }
    }
    for (int32_t y : {-100000, -5, 0, 399, 800, 2000000}) {
      for (int32_t x : {-3000000, -1, 0, 500, 999, 70000}) {
        bool latValid = false, longValid = false;
        const double lat = c.CalcLatitude(x, y, latValid), lon = c.CalcLongitude(x, y, longValid);
        double cLat = -999.0, cLong = -999.0;
        const bool ok = c.CalcLatLong(x, y, cLat, cLong);
        ASSERT_EQ(ok, latValid && longValid) << m << " " << x << "," << y;
        if (ok) {
          EXPECT_EQ(cLat, lat) << m << " " << x << "," << y;
          EXPECT_EQ(cLong, lon) << m << " " << x << "," << y;
        } else {
          EXPECT_EQ(cLat, -999.0);
          EXPECT_EQ(cLong, -999.0);
        }
      }
    }
  }
}

// Under cmUTM a pixel on the central meridian of zone 32 has longitude 9 exactly.
TEST(CalibrationConvert, CombinedConversionUnderUtmByHand) {
  TMapCalibration c;
  c.SetCalibModel(cmUTM);
  c.SetUTMZone(32);
  Access::LinToLat(c) = {{5300000, 0, -10}};  // northing
  Access::LinToLong(c) = {{499000, 10, 0}};   // easting
  double lat = 0, lon = 0;
  ASSERT_TRUE(c.CalcLatLong(100, 0, lat, lon));
  EXPECT_DOUBLE_EQ(lon, 9.0);
  EXPECT_GT(lat, 47.8);
  EXPECT_LT(lat, 47.9);
}

}  // namespace
}  // namespace vrk
