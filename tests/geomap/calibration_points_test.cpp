// Reference data: adding, removing and restoring under each model, capacities,
// errors, clearing, model and zone settings, corners, resolution, the point-in-map
// test, the fits' minimum data and the calibration quality.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration_test_util.h"

namespace vrk {
namespace {

using Access = TMapCalibrationTestAccess;

// Returned by value with a name source that captures its own copy of Name, so error messages keep
// the name after the argument is gone.
TMapCalibration Named(const std::string& Name) {
  TMapCalibration c;
  c.SetComponentNameSource([Name] { return Name; });
  return c;
}

// Returns what() of a thrown EVrkGeoMapError, or "no error" when F returns normally; exceptions of
// any other type propagate to the test.
template <typename Fn>
std::string ErrorOf(Fn F) {
  try {
    F();
  } catch (const EVrkGeoMapError& e) {
    return e.what();
  }
  return "no error";
}

// A fresh record reports zone 0 and a 1×5 graticule matrix, while ClearCalibData below leaves zone
// -1; so "cleared" and "new" are not the same state.
TEST(CalibrationPoints, NewAndClearedState) {
  TMapCalibration c;
  EXPECT_EQ(c.GetCalibModel(), cmUndefined);
  EXPECT_EQ(c.GetCalibData(), TCalibData{});
  EXPECT_EQ(c.GetUTMZone(), 0);
  EXPECT_EQ(c.GetGratMat().GetNrCols(), 5);
  EXPECT_EQ(c.GetGratMat().GetNrRows(), 1);
  EXPECT_FALSE(c.HasRestorablePoint());

  c.SetMapName("a.jpg");
  c.SetMapCaption("Area");
  c.SetCalibModel(cmEquiRect);
  c.SetUTMHemisphere(hemiSouth);
  // Add, remove and add again leaves a remembered deleted point, which ClearCalibData does not
  // forget.
  c.AddCalibPoint(47.0, 11.0, 5, 6);
  c.RemoveCalibPoint(5, 6);
  c.AddCalibPoint(47.0, 11.0, 5, 6);
  c.ClearCalibData();
  const TCalibData& d = c.GetCalibData();
  EXPECT_EQ(c.GetUTMZone(), -1);
  EXPECT_EQ(c.GetUTMHemisphere(), hemiNorth);
  EXPECT_EQ(d.NumCalPoints, 0);
  // The CalPoints slots are numbered from 1: slot 1 held the point and is now reset to a default
  // TCalPoint.
  EXPECT_EQ(d.CalPoints[1], TCalPoint{});
  EXPECT_EQ(d.Ellipsoid, gelWGS84);
  // Names, model and the remembered point survive.
  EXPECT_EQ(c.GetMapName(), "a.jpg");
  EXPECT_EQ(c.GetMapCaption(), "Area");
  EXPECT_EQ(c.GetCalibModel(), cmEquiRect);
  EXPECT_TRUE(c.HasRestorablePoint());
}

TEST(CalibrationPoints, ModelErrorsCarryTheComponentNameAndChangeNothing) {
  std::string name = "Map1";
  TMapCalibration c;
  // The lambda captures name by reference, so each message reads the current name when it is
  // thrown, as the rename below shows.
  c.SetComponentNameSource([&name] { return name; });
  const std::string add = "current calibration model does not support this version of AddCalibPoint";
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(gtlParallel, 45.0, 1, 2); }), "Component \"Map1\": " + add);
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(45.0, 10.0, 1, 2); }), "Component \"Map1\": " + add);
  name = "Renamed";
  c.SetCalibModel(cmEquiRect);
  // Each model accepts only its own AddCalibPoint form: under cmEquiRect the UTM form throws, and
  // under cmUTM the lat/long form throws.
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(5000000.0, 500000.0, 32, hemiNorth, 1, 2); }),
            "Component \"Renamed\": " + add);
  EXPECT_EQ(ErrorOf([&] { c.RemoveCalibPoint(gtlMeridian, 10.0, 1, 2); }),
            "Component \"Renamed\": current calibration model does not support this version of RemoveCalibPoint");
  c.SetCalibModel(cmUTM);
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(45.0, 10.0, 1, 2); }), "Component \"Renamed\": " + add);
  // None of the failed calls added a point.
  EXPECT_EQ(c.GetCalibData().NumCalPoints, 0);
}

TEST(CalibrationPoints, UtmZoneAndHemisphereMustMatch) {
  TMapCalibration c = Named("M");
  c.SetCalibModel(cmUTM);
  // A fresh record has zone 0: even the first point needs the zone set first.
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(5300000.0, 600000.0, 32, hemiNorth, 0, 0); }),
            "Component \"M\": UTM zone parameter changed");
  // Zones 0, 61 and -1 are all ignored, so the zone stays at its fresh value 0 until 32 is set.
  for (int32_t z : {0, 61, -1}) c.SetUTMZone(z);
  EXPECT_EQ(c.GetUTMZone(), 0);
  c.SetUTMZone(32);
  EXPECT_TRUE(c.AddCalibPoint(5300000.0, 600000.0, 32, hemiNorth, 0, 0));
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(5300000.0, 600000.0, 33, hemiNorth, 1, 1); }),
            "Component \"M\": UTM zone parameter changed");
  EXPECT_EQ(ErrorOf([&] { c.AddCalibPoint(5300000.0, 600000.0, 32, hemiSouth, 1, 1); }),
            "Component \"M\": UTM zone parameter changed");
  // A point is refused if either its zone or its hemisphere differs, and the refused points leave
  // the count at 1.
  EXPECT_EQ(c.GetCalibData().NumCalPoints, 1);
  // The thrown exception carries both sides, the map's zone and hemisphere and the point's, for
  // the caller to report.
  try {
    c.AddCalibPoint(5300000.0, 600000.0, 31, hemiSouth, 1, 1);
    ADD_FAILURE() << "accepted a point of another zone";
  } catch (const EVrkUTMZoneChanged& e) {
    EXPECT_EQ(e.MapZone, 32);
    EXPECT_FALSE(e.MapSouth);
    EXPECT_EQ(e.PointZone, 31);
    EXPECT_TRUE(e.PointSouth);
  }
}

// A line is found by kind and exact value: meridian 45 is not parallel 45, and the next double
// above 45 opens a third line.
TEST(CalibrationPoints, GraticuleLinesAndTheirCapacities) {
  TMapCalibration c;
  c.SetCalibModel(cmParabolicIp);
  EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 45.0, 1, 1));
  EXPECT_TRUE(c.AddCalibPoint(gtlMeridian, 45.0, 2, 2));  // other kind, other line
  EXPECT_TRUE(c.AddCalibPoint(gtlParallel, std::nextafter(45.0, 46.0), 3, 3));
  EXPECT_EQ(c.GetCalibData().NumCalLines, 3);
  for (int32_t i = 2; i <= 10; ++i) EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 45.0, i, i));
  EXPECT_FALSE(c.AddCalibPoint(gtlParallel, 45.0, 11, 11));  // 11th point on a line
  EXPECT_EQ(c.GetCalibData().CalLines[1].NumPoints, 10);
  for (int32_t k = 4; k <= 25; ++k) EXPECT_TRUE(c.AddCalibPoint(gtlMeridian, k, 0, 0));
  EXPECT_FALSE(c.AddCalibPoint(gtlMeridian, 100.0, 0, 0));  // 26th line
  EXPECT_EQ(c.GetCalibData().NumCalLines, 25);
}

TEST(CalibrationPoints, CalibrationPointCapacityIsNotRefitted) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  // Pixels run over 20 columns (i % 20) and 10 rows (i / 20), which fills all 200 slots.
  for (int32_t i = 0; i < 200; ++i) ASSERT_TRUE(c.AddCalibPoint(40.0 + i / 20, 10.0 + i % 20, i % 20, i / 20));
  Access::LinToLat(c) = {{1, 2, 3}};  // a refit would overwrite this
  EXPECT_FALSE(c.AddCalibPoint(50.0, 10.0, 5, 5));
  EXPECT_EQ(c.GetCalibData().NumCalPoints, 200);
  // The stored coefficient is unchanged, so a refused point triggers no refit. Coefficient slots
  // are numbered from 1.
  EXPECT_EQ(Access::LinToLat(c)[1], 1.0);
}

TEST(CalibrationPoints, RemoveNearestAndRestore) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  c.AddCalibPoint(1.0, 1.0, 10, 10);
  c.AddCalibPoint(2.0, 2.0, 20, 10);
  c.AddCalibPoint(3.0, 3.0, 30, 30);
  // (15, 10) is 5 px from the first two: the first found goes.
  EXPECT_TRUE(c.RemoveCalibPoint(15, 10));
  const TCalibData& d = c.GetCalibData();
  ASSERT_EQ(d.NumCalPoints, 2);
  EXPECT_EQ(d.CalPoints[1].Lat, 3.0);  // the last point moved into the freed slot
  EXPECT_EQ(d.CalPoints[2].Lat, 2.0);
  EXPECT_TRUE(c.RestoreLastDeletedCalPoint());
  ASSERT_EQ(d.NumCalPoints, 3);
  EXPECT_EQ(d.CalPoints[3], (TCalPoint{1.0, 1.0, 10, 10}));
  // Only one deleted point is remembered, so a second restore fails.
  EXPECT_FALSE(c.RestoreLastDeletedCalPoint());

  // The other family's remembered point is not consulted.
  c.SetCalibModel(cmParabolicIp);
  EXPECT_FALSE(c.RemoveCalibPoint(0, 0));
  EXPECT_FALSE(c.RestoreLastDeletedCalPoint());
  c.SetCalibModel(cmUndefined);
  // Under cmUndefined the pixel form of RemoveCalibPoint returns false instead of throwing.
  EXPECT_FALSE(c.RemoveCalibPoint(10, 10));
  EXPECT_EQ(d.NumCalPoints, 3);
}

TEST(CalibrationPoints, RemoveAndRestoreGraticulePoints) {
  TMapCalibration c;
  c.SetCalibModel(cmParabolicIp);
  c.AddCalibPoint(gtlParallel, 50.0, 0, 0);
  c.AddCalibPoint(gtlParallel, 50.0, 100, 0);
  c.AddCalibPoint(gtlMeridian, 10.0, 0, 100);
  c.AddCalibPoint(gtlMeridian, 11.0, 100, 100);
  // Equal distance to the parallel's second point and the first meridian's point:
  // lines in slot order win.
  EXPECT_TRUE(c.RemoveCalibPoint(50, 50));
  const TCalibData& d = c.GetCalibData();
  EXPECT_EQ(d.CalLines[1].NumPoints, 1);
  EXPECT_EQ(d.CalLines[1].Points[1], (TPoint{100, 0}));
  // Emptying a line moves the last line into its slot.
  EXPECT_TRUE(c.RemoveCalibPoint(gtlMeridian, 10.0, 0, 100));
  ASSERT_EQ(d.NumCalLines, 2);
  EXPECT_EQ(d.CalLines[2].Value, 11.0);
  // A pixel or line that does not match gives false rather than an exception.
  EXPECT_FALSE(c.RemoveCalibPoint(gtlMeridian, 11.0, 5, 5));  // no such pixel
  EXPECT_FALSE(c.RemoveCalibPoint(gtlMeridian, 12.0, 100, 100));  // no such line
  EXPECT_TRUE(c.HasRestorablePoint());
  // The checks below show that (0,0) comes back as the parallel's second point.
  EXPECT_TRUE(c.RestoreLastDeletedCalPoint());
  EXPECT_EQ(d.CalLines[1].NumPoints, 2);
  EXPECT_EQ(d.CalLines[1].Points[2], (TPoint{0, 0}));
  EXPECT_FALSE(c.RestoreLastDeletedCalPoint());
}

TEST(CalibrationPoints, GraticuleMatrixNeedsTwoUsableLinesOfEachKind) {
  TMapCalibration c;
  c.SetCalibModel(cmParabolicIp);
  for (double lat : {50.0, 49.0})
    for (int32_t x : {0, 50, 100}) c.AddCalibPoint(gtlParallel, lat, x, static_cast<int32_t>(50 - lat) * 100);
  for (int32_t y : {0, 25, 50, 75, 100}) c.AddCalibPoint(gtlMeridian, 10.0, 0, y);
  // Two parallels but only one meridian: the matrix is not built and stays one row of zeros.
  EXPECT_FALSE(c.RecalcGratMat());
  const TMatrix& m = c.GetGratMat();
  ASSERT_EQ(m.GetNrRows(), 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(m.GetVal(k, 1), 0.0);
  for (int32_t y : {0, 50, 100}) c.AddCalibPoint(gtlMeridian, 11.0, 100, y);
  c.AddCalibPoint(gtlMeridian, 12.0, 200, 0);  // too short for a parabola
  c.AddCalibPoint(gtlMeridian, 12.0, 200, 100);
  EXPECT_TRUE(c.RecalcGratMat());
  // The columns follow line slot order: parallels 50 and 49, then meridians 10, 11 and 12. Row 2
  // holds each line's value, and the two-point meridian 12 has only its value set, with zeros in
  // every other row.
  ASSERT_EQ(m.GetNrRows(), 5);
  EXPECT_EQ(m.GetVal(1, 1), 1.0);
  EXPECT_EQ(m.GetVal(2, 2), 49.0);
  EXPECT_NEAR(m.GetVal(3, 2), 100.0, 1e-9);  // y = 100 on the parallel 49
  EXPECT_NEAR(m.GetVal(3, 4), 100.0, 1e-9);  // x = 100 on the meridian 11
  EXPECT_EQ(m.GetVal(1, 5), 0.0);
  EXPECT_EQ(m.GetVal(2, 5), 12.0);
  for (int k = 3; k <= 5; ++k) EXPECT_EQ(m.GetVal(k, 5), 0.0);
}

TEST(CalibrationPoints, MillerAndConicKeepTheirParametersBelowThreePoints) {
  for (TCalibModel model : {cmMillerCylindrical, cmConicConformal}) {
    TMapCalibration c;
    c.SetCalibModel(model);
    c.AddCalibPoint(45.0, 10.0, 0, 0);
    c.AddCalibPoint(46.0, 11.0, 100, 100);
    bool valid = true;
    // Querying a latitude does not fill the parameters either; with two points both models leave
    // them at zero and refuse CalcPixelCoords.
    c.CalcLatitude(10, 10, valid);
    EXPECT_EQ(Access::MillerPar(c)[1][1], 0.0);
    EXPECT_EQ(Access::ConicPar(c)[3], 0.0);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(c.CalcPixelCoords(45.0, 10.0, x, y)) << int(model);
  }
}

TEST(CalibrationPoints, FewPointsGiveMinimumNormFits) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  c.AddCalibPoint(47.25, 11.0, 120, 80);
  // Minimum-norm solution through the one point (numpy lstsq, cal_svd_cases "onepoint").
  EXPECT_NEAR(Access::LinToLat(c)[1], 0.0022715254074323066, 1e-12);
  EXPECT_NEAR(Access::LinToLat(c)[2], 0.2725830488918802, 1e-12);
  EXPECT_NEAR(Access::LinToLat(c)[3], 0.18172203259458675, 1e-12);
  bool valid = false;
  EXPECT_NEAR(c.CalcLatitude(120, 80, valid), 47.25, 1e-9);

  // Three points on one row: the rank-deficient fit still succeeds.
  TMapCalibration r;
  r.SetCalibModel(cmEquiRect);
  r.AddCalibPoint(48.0, 10.0, 100, 50);
  r.AddCalibPoint(48.5, 10.5, 300, 50);
  r.AddCalibPoint(49.5, 11.5, 700, 50);
  // Along y = 50, latitude goes from 48 to 49.5 as x goes from 100 to 700, a slope of 0.0025, so
  // c1 + 50·c3 = 47.75. The minimum-norm split gives c1 = 47.75/2501 ≈ 0.019092 and c3 = 50·c1; at
  // x = 500 that is 47.75 + 1.25 = 49.0.
  EXPECT_NEAR(Access::LinToLat(r)[1], 0.019092363054778114, 1e-9);
  EXPECT_NEAR(Access::LinToLat(r)[3], 0.9546181527389048, 1e-9);
  EXPECT_NEAR(r.CalcLatitude(500, 50, valid), 49.0, 1e-9);
}

TEST(CalibrationPoints, PositionInMap) {
  const TCoords square = {{{10, 0}, {0, 0}, {0, 10}, {10, 10}}};
  const TCoords tilted = {{{52, 7.8}, {50, 8.0}, {50.2, 11}, {52.2, 10.8}}};
  const struct {
    const TCoords* Corners;
    double Lat, Long;
    bool In;
  } cases[] = {
      {&square, 5, 5, true},     {&square, 0.001, 9.999, true}, {&square, 10, 5, false},  // on an edge
      {&square, 5, 0, false},    {&square, 10, 10, false},      {&square, 11, 5, false},
      {&tilted, 51, 9.5, true},  {&tilted, 50.0, 9.0, false},  {&tilted, 52.1, 8.0, false},
  };
  for (const auto& k : cases) EXPECT_EQ(PositionInMap(k.Lat, k.Long, *k.Corners), k.In) << k.Lat << "," << k.Long;
  const TCoords zero{};
  // All-zero corners enclose nothing, so no position is inside.
  EXPECT_FALSE(PositionInMap(0, 0, zero));
  EXPECT_FALSE(PositionInMap(1, 1, zero));
}

TEST(CalibrationPoints, ExtentsAndResolution) {
  TMapCalibration c;
  c.SetMapSize(1000, 500);
  c.SetCalibModel(cmEquiRect);
  // lat = 50 - y / 1000, long = 10 + x / 1000, exactly.
  c.AddCalibPoint(50.0, 10.0, 0, 0);
  c.AddCalibPoint(50.0, 11.0, 1000, 0);
  c.AddCalibPoint(49.5, 10.0, 0, 500);
  // The corners are compared in the order pixel (0,0), (0,500), (1000,500), (1000,0), which gives
  // top-left, bottom-left, bottom-right, top-right.
  const TCoords& k = c.GetCalibData().Corners;
  const TLatLong expected[4] = {{50, 10}, {49.5, 10}, {49.5, 11}, {50, 11}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(k[i].Lat, expected[i].Lat, 1e-9);
    EXPECT_NEAR(k[i].Long, expected[i].Long, 1e-9);
  }
  // Middle row at 49.75 degrees, one degree of longitude on a 6378 km sphere:
  // 2 R asin(cos(49.75 deg) sin(0.5 deg)) = 71924.115... m (by hand), over 1000 px.
  EXPECT_NEAR(c.GetCalibData().Resolution, 71.924116, 1e-6);
  EXPECT_TRUE(c.IsPositionWithinMap(49.8, 10.5));
  EXPECT_FALSE(c.IsPositionWithinMap(50.1, 10.5));

  c.SetMapSize(0, 500);
  c.RecalcCalibration();
  // A zero map width gives a resolution of 0.
  EXPECT_EQ(c.GetCalibData().Resolution, 0.0);
}

TEST(CalibrationPoints, QualityOfTheFits) {
  TMapCalibration c;
  double qx = -1, qy = -1;
  c.CalibQuality(qx, qy);
  // Without a model or points, both qualities are 0.
  EXPECT_EQ(qx, 0.0);
  EXPECT_EQ(qy, 0.0);
  c.SetCalibModel(cmEquiRect);
  // Four points, one of them 3 px off in x. By hand, the least-squares plane is
  // x = 500.75 - 1.5 (lat - 49.5) + 1001.5 (long - 10.5): it gives -0.75, 1000.75,
  // 0.75, 1002.25, rounded -1, 1001, 1, 1002 against 0, 1000, 0, 1003.
  c.AddCalibPoint(50.0, 10.0, 0, 0);
  c.AddCalibPoint(50.0, 11.0, 1000, 0);
  c.AddCalibPoint(49.0, 10.0, 0, 1000);
  c.AddCalibPoint(49.0, 11.0, 1003, 1000);
  c.CalibQuality(qx, qy);
  // Each of the four rounded fits is 1 px off in x, and qx comes out as exactly 1; the y data fit
  // a plane exactly, so qy is 0.
  EXPECT_NEAR(qx, 1.0, 1e-12);
  EXPECT_EQ(qy, 0.0);
  c.SetCalibModel(cmParabolicIp);
  c.CalibQuality(qx, qy);
  // Under the graticule model the point fit's quality is reported as 0.
  EXPECT_EQ(qx, 0.0);
}

TEST(CalibrationPoints, ScalingAndAssign) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  c.AddCalibPoint(50.0, 10.0, 301, 101);
  c.AddCalibPoint(49.0, 11.0, 3, -5);
  // Scaling rounds halves to the even neighbour: 301·0.5 = 150.5 → 150, 101·0.5 = 50.5 → 50, 3·0.5
  // = 1.5 → 2, -5·0.5 = -2.5 → -2.
  c.ScalePixelCoords(0.5);
  EXPECT_EQ(c.GetCalibData().CalPoints[1].X, 150);  // 150.5 to the even neighbour
  EXPECT_EQ(c.GetCalibData().CalPoints[1].Y, 50);
  EXPECT_EQ(c.GetCalibData().CalPoints[2].X, 2);  // 1.5
  EXPECT_EQ(c.GetCalibData().CalPoints[2].Y, -2);  // -2.5
  c.RecalcCalibration();
  // The removal leaves a remembered point, which Assign is expected to copy.
  c.RemoveCalibPoint(2, -2);

  TMapCalibration d;
  d.SetComponentNameSource([] { return std::string("Other"); });
  d.Assign(c);
  EXPECT_EQ(d.GetCalibData(), c.GetCalibData());
  EXPECT_EQ(d.GetCalibModel(), cmEquiRect);
  EXPECT_TRUE(d.HasRestorablePoint());
  bool v1 = false, v2 = false;
  EXPECT_EQ(d.CalcLatitude(7, 9, v1), c.CalcLatitude(7, 9, v2));
  EXPECT_TRUE(v1);
  d.SetCalibModel(cmParabolicIp);
  // Assign copies the data, model and remembered point, but d keeps its own name source.
  EXPECT_EQ(ErrorOf([&] { d.AddCalibPoint(1.0, 1.0, 1, 1); }),
            "Component \"Other\": current calibration model does not support this version of AddCalibPoint");
}

TEST(CalibrationPoints, OutOfRangeCountsFromEditedRecordsAreClamped) {
  TMapCalibration c;
  c.SetCalibModel(cmEquiRect);
  c.EditCalibData().NumCalPoints = 1000;
  c.EditCalibData().NumCalLines = -3;
  c.RecalcCalibration();
  // By the time points are added, 1000 points reads as the full 200, so the add is refused.
  EXPECT_FALSE(c.AddCalibPoint(1.0, 1.0, 1, 1));
  EXPECT_EQ(c.GetCalibData().NumCalPoints, 200);
  c.SetCalibModel(cmParabolicIp);
  EXPECT_TRUE(c.AddCalibPoint(gtlParallel, 1.0, 1, 1));
  // A negative line count acts as 0, so the first added line makes the count 1.
  EXPECT_EQ(c.GetCalibData().NumCalLines, 1);
}

}  // namespace
}  // namespace vrk
