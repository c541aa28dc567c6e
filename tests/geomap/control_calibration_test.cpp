// The control's calibration operations: repaints, messages with the control's name,
// and the map image size seen by the corner computation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// A 300 x 200 map where latitude falls from 47 to 46 down the image and longitude
// grows from 10 to 12 across it: lat = 47 - y / 200, long = 10 + x / 150.
void Calibrate(TTestGeoMap& map) {
  TBitmap bmp;
  test::FillBitmap(bmp, 300, 200, 0xFFFFFF, pf4bit);
  map.SetMapBitMap(bmp);
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(47.0, 10.0, 0, 0);
  map.AddCalibPoint(46.0, 10.0, 0, 200);
  map.AddCalibPoint(47.0, 12.0, 300, 0);
}

std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EVrkGeoMapError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ControlCalibration, EveryChangeOfReferenceDataRepaints) {
  TTestGeoMap map(nullptr);
  Calibrate(map);

  const struct { const char* Name; std::function<bool(TGeoMap&)> Call; bool Result; int Paints; } cases[] = {
      {"add", [](TGeoMap& m) { return m.AddCalibPoint(46.5, 11.0, 150, 100); }, true, 1},
      {"remove nearest", [](TGeoMap& m) { return m.RemoveCalibPoint(149, 99); }, true, 1},
      {"restore", [](TGeoMap& m) { return m.RestoreLastDeletedCalPoint(); }, true, 1},
      {"restore again", [](TGeoMap& m) { return m.RestoreLastDeletedCalPoint(); }, false, 0},
      {"recalc", [](TGeoMap& m) { m.RecalcCalibration(); return true; }, true, 1},
      {"set UTM zone", [](TGeoMap& m) { m.SetUTMZone(32); return m.GetUTMZone() == 32; }, true, 0},
      {"corners", [](TGeoMap& m) { m.CalcExtentsAndResolution(); return true; }, true, 0},
  };
  for (const auto& c : cases) {
    map.PaintCount = 0;
    EXPECT_EQ(c.Call(map), c.Result) << c.Name;
    EXPECT_EQ(map.PaintCount, c.Paints) << c.Name;
  }

  map.PaintCount = 0;
  map.ClearCalibData();
  EXPECT_EQ(map.PaintCount, 1);
  EXPECT_EQ(map.GetUTMZone(), -1);
  EXPECT_EQ(map.GetCalibData().NumCalPoints, 0);
}

TEST(ControlCalibration, TakeCalibrationFitsAWholeRecordOnItsEllipsoidWithOnePaint) {
  TTestGeoMap map(nullptr);
  Calibrate(map);
  // 10 m pixels from (440000 E, 5270000 N) in zone 32 north, on the International
  // ellipsoid: every corner a reference point.
  TCalibData d;
  d.MapName = "sheet";
  d.UTMZone = 32;
  d.Ellipsoid = gelInt24;
  d.NumCalPoints = 4;
  d.CalPoints[1] = {5270000, 440000, 0, 0};
  d.CalPoints[2] = {5268000, 440000, 0, 200};
  d.CalPoints[3] = {5270000, 443000, 300, 0};
  d.CalPoints[4] = {5268000, 443000, 300, 200};
  map.PaintCount = 0;
  map.TakeCalibration(d, cmUTM);
  EXPECT_EQ(map.PaintCount, 1);
  EXPECT_EQ(map.GetCalibModel(), cmUTM);
  EXPECT_EQ(map.GetUTMZone(), 32);
  EXPECT_EQ(map.GetCalibData(), d);
  // gdaltransform -s_srs "+proj=utm +zone=32 +ellps=intl" -t_srs "+proj=longlat
  // +ellps=intl" of 441500 5269000 (on WGS 84 the latitude would be 47.5717779).
  double lat = 0, lon = 0;
  ASSERT_TRUE(map.CalcLatLong(150, 100, lat, lon));
  EXPECT_NEAR(lat, 47.570858643421, 1e-8);
  EXPECT_NEAR(lon, 8.22223348987705, 1e-8);
}

TEST(ControlCalibration, ConversionsAndCornersUseTheMapImage) {
  TTestGeoMap map(nullptr);
  Calibrate(map);
  bool valid = false;
  EXPECT_NEAR(map.CalcLatitude(Point(150, 100), valid), 46.5, 1e-9);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(map.CalcLongitude(150, 100, valid), 11.0, 1e-9);
  int32_t x = 0, y = 0;
  EXPECT_TRUE(map.CalcPixelCoords(46.75, 10.5, x, y));
  EXPECT_EQ(x, 75);
  EXPECT_EQ(y, 50);
  // The last press is at map pixel (0, 0) on a new control.
  EXPECT_NEAR(map.GetLastMClickLatitude(), 47.0, 1e-9);
  EXPECT_NEAR(map.GetLastMClickLongitude(), 10.0, 1e-9);

  map.CalcExtentsAndResolution();
  const TCoords& k = map.GetCalibData().Corners;
  EXPECT_NEAR(k[gcoBottomRight].Lat, 46.0, 1e-9);
  EXPECT_NEAR(k[gcoBottomRight].Long, 12.0, 1e-9);
  EXPECT_NEAR(k[gcoTopRight].Long, 12.0, 1e-9);
  // Great circle along the middle row, 46.5N from 10E to 12E on a sphere of 6378000 m,
  // over 300 pixels (haversine with /usr/bin/python3: 153247.17579809562 / 300).
  EXPECT_NEAR(map.GetCalibData().Resolution, 510.8239193269854, 1e-6);
  EXPECT_TRUE(map.IsPositionWithinMap(46.5, 11.0));
  EXPECT_FALSE(map.IsPositionWithinMap(47.5, 11.0));
}

TEST(ControlCalibration, TracePointsReadBackAsPositions) {
  TTestGeoMap map(nullptr);
  map.SeedTrace(4);  // point i at map pixel (i - 1, 2 (i - 1))
  TMTracePoint p = map.GetMTracePoint(3);
  EXPECT_EQ(p, (TMTracePoint{2.0, 4.0, -1, 0}));

  Calibrate(map);
  p = map.GetMTracePoint(3);
  EXPECT_NEAR(p.X, 10.0 + 2.0 / 150.0, 1e-9);
  EXPECT_NEAR(p.Y, 47.0 - 4.0 / 200.0, 1e-9);
  EXPECT_EQ(p.Flags, 0);
  for (int32_t outside : {0, 5, -1}) EXPECT_EQ(map.GetMTracePoint(outside), (TMTracePoint{0.0, 0.0, -1, 0})) << outside;
}

TEST(ControlCalibration, MessagesNameTheControlAndChangeNothing) {
  TTestGeoMap map(nullptr);
  map.SetName("Map1");
  map.PaintCount = 0;
  EXPECT_EQ(MessageOf([&] { map.AddCalibPoint(47.0, 10.0, 0, 0); }),
            "Component \"Map1\": current calibration model does not support this version of AddCalibPoint");
  EXPECT_EQ(map.PaintCount, 0);
  EXPECT_EQ(map.GetCalibData().NumCalPoints, 0);

  map.SetName("Map2");
  EXPECT_EQ(MessageOf([&] { map.RemoveCalibPoint(gtlMeridian, 10.0, 0, 0); }),
            "Component \"Map2\": current calibration model does not support this version of RemoveCalibPoint");

  map.SetCalibModel(cmUTM);
  map.SetUTMZone(32);
  map.PaintCount = 0;
  EXPECT_EQ(MessageOf([&] { map.AddCalibPoint(5200000.0, 600000.0, 33, hemiNorth, 10, 10); }),
            "Component \"Map2\": UTM zone parameter changed");
  EXPECT_EQ(map.PaintCount, 0);
  EXPECT_TRUE(map.AddCalibPoint(5200000.0, 600000.0, 32, hemiNorth, 10, 10));
  EXPECT_EQ(map.PaintCount, 1);
}

}  // namespace
}  // namespace vrk
