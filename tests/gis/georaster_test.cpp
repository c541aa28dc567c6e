// The import of georeferenced rasters, checked against the positions GDAL's own
// gdaltransform gives for the same pixels (tests/data/gis/make_fixtures.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "gis/gis.h"
#include "gis/gis_test_support.h"

namespace vrk {
namespace {

TEST(ImportGeoRaster, ExactModelsAgreeWithGdal) {
  // The ellipsoid defaults to WGS 84, so only the ETRS case has to name GRS 80.
  struct TCase {
    const char* File;
    const char* Expected;
    TCalibModel Model;
    int32_t Zone;
    THemisphere Hemisphere;
    TGeoEllipsoid Ellipsoid = gelWGS84;
  } cases[] = {
      {"geo.tif", "geo.expected", cmEquiRect, 0, hemiNorth},
      {"world.png", "world.expected", cmEquiRect, 0, hemiNorth},
      {"aux.png", "aux.expected", cmEquiRect, 0, hemiNorth},
      {"utm.tif", "utm.expected", cmUTM, 32, hemiNorth},
      {"utm_south.tif", "utm_south.expected", cmUTM, 33, hemiSouth},
      {"utm_etrs.tif", "utm_etrs.expected", cmUTM, 32, hemiNorth, gelGRS80},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    const TGeoRasterFit fit = ImportGeoRaster(map, Data + c.File);
    // Exact is expected for rasters whose CRS one of the map's own models can hold directly,
    // unlike the fitted cases in the test below, which report residuals.
    EXPECT_TRUE(fit.Exact);
    EXPECT_EQ(fit.Model, c.Model);
    EXPECT_EQ(map.GetCalibModel(), c.Model);
    // Every fixture is 40 by 30 pixels.
    EXPECT_EQ(map.GetMapWidth(), 40);
    EXPECT_EQ(map.GetMapHeight(), 30);
    // Zone, hemisphere and ellipsoid are checked only for UTM; equirectangular maps carry none of
    // them.
    if (c.Model == cmUTM) {
      EXPECT_EQ(map.GetUTMZone(), c.Zone);
      EXPECT_EQ(map.GetUTMHemisphere(), c.Hemisphere);
      EXPECT_EQ(map.GetCalibData().Ellipsoid, c.Ellipsoid);
    }
    // The expected pairs hold longitude first, so pos.first is the longitude and pos.second the
    // latitude.
    for (const auto& [p, pos] : ReadExpected(c.Expected)) {
      double lat = 0, lon = 0;
      ASSERT_TRUE(map.CalcLatLong(p.first, p.second, lat, lon));
      // A tolerance of 1e-7 degrees is about a centimetre on the ground, far below one pixel.
      EXPECT_NEAR(lon, pos.first, 1e-7) << p.first << "," << p.second;
      EXPECT_NEAR(lat, pos.second, 1e-7) << p.first << "," << p.second;
      int32_t x = -1, y = -1;
      // CalcPixelCoords takes latitude before longitude. Mapping GDAL's position back must land on
      // the very same integer pixel, so both directions are tested.
      ASSERT_TRUE(map.CalcPixelCoords(pos.second, pos.first, x, y));
      EXPECT_EQ(x, p.first);
      EXPECT_EQ(y, p.second);
    }
  }
}

TEST(ImportGeoRaster, WorldFileCrsOnTheWgs84DatumKeepsItsPrimeMeridian) {
  // The first names WGS 84 in other words; the second counts longitudes from 10 degrees
  // east of Greenwich on the same datum, so its positions lie 10 degrees further east,
  // or, where PROJ finds no operation for such a CRS, the import says so.
  const struct {
    const char* Prj;
    double LongShift;
  } cases[] = {
      {"GEOGCS[\"WGS 84 (Greenwich meridian)\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],"
       "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich meridian\",0],UNIT[\"degree\",0.0174532925199433]]",
       0},
      {"GEOGCS[\"WGS 84 from 10 E\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],"
       "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Ten east\",10],UNIT[\"degree\",0.0174532925199433]]",
       10},
  };
  // Each case gets a fresh folder holding copies of the picture and its world file with a .prj of
  // its own, so the world.prj in the fixtures folder plays no part.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Prj);
    test::TempDir dir;
    for (const char* f : {"world.png", "world.pgw"}) std::filesystem::copy_file(Data + f, dir.File(f));
    std::ofstream(dir.File("world.prj")) << c.Prj;
    TGeoMap map(nullptr);
    TGeoRasterFit fit;
    // The import either succeeds or throws. The catch accepts only the shifted CRS failing, and
    // only with a message that names the source CRS.
    try {
      fit = ImportGeoRaster(map, dir.File("world.png"));
    } catch (const EVrkGisError& e) {
      EXPECT_NE(c.LongShift, 0);
      EXPECT_NE(std::string(e.what()).find("no transformation from WGS 84 from 10 E to WGS 84"), std::string::npos)
          << e.what();
      continue;
    }
    EXPECT_TRUE(fit.Exact);
    EXPECT_EQ(fit.Model, cmEquiRect);
    for (const auto& [p, pos] : ReadExpected("world.expected")) {
      double lat = 0, lon = 0;
      ASSERT_TRUE(map.CalcLatLong(p.first, p.second, lat, lon));
      // Every longitude must be moved by the case's shift: by 0 degrees for the renamed WGS 84, by
      // 10 for the meridian 10 degrees east.
      EXPECT_NEAR(lon, pos.first + c.LongShift, 1e-7) << p.first << "," << p.second;
      EXPECT_NEAR(lat, pos.second, 1e-7) << p.first << "," << p.second;
    }
  }
}

TEST(ImportGeoRaster, FittedModelsStayWithinTheirReportedResidual) {
  const struct {
    const char* File;
    const char* Expected;
  } cases[] = {
      {"lcc.tif", "lcc.expected"},       {"merc.tif", "merc.expected"},       {"rotated.vrt", "rotated.expected"},
      {"gcp.tif", "gcp.expected"},       {"points.png", "points.expected"},   {"utm_ed50.tif", "utm_ed50.expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    const TGeoRasterFit fit = ImportGeoRaster(map, Data + c.File);
    // Fitted calibrations must rest on at least 100 reference points and stay within the default
    // tolerance that the import itself checks.
    EXPECT_FALSE(fit.Exact);
    EXPECT_GE(fit.NumRefPoints, 100);
    EXPECT_LE(fit.MaxResidual, DefaultGeoRasterTolerance);
    // The model the fit reports must be the one the map holds afterwards.
    EXPECT_EQ(map.GetCalibModel(), fit.Model);
    // The residuals were measured at other pixels than these; between them the fit
    // may stray a little further.
    EXPECT_LE(LargestPixelError(map, ReadExpected(c.Expected)), fit.MaxResidual + 0.01);
  }
}

TEST(ImportGeoRaster, PictureKeepsThePixels) {
  // The fixtures' gradients: red x * 6, green y * 8, blue (x + y) * 3; grey.tif holds
  // the green one, palette.vrt the red one as indices of entries (255 - i, i, 0).
  const struct {
    const char* File;
    // Plain function pointers work here because lambdas without captures convert to them.
    int (*Red)(int, int);
    int (*Green)(int, int);
    int (*Blue)(int, int);
  } cases[] = {
      {"geo.tif", [](int x, int) { return x * 6; }, [](int, int y) { return y * 8; },
       [](int x, int y) { return (x + y) * 3; }},
      {"grey.tif", [](int, int y) { return y * 8; }, [](int, int y) { return y * 8; }, [](int, int y) { return y * 8; }},
      {"palette.vrt", [](int x, int) { return 255 - x * 6; }, [](int x, int) { return x * 6; }, [](int, int) { return 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    ImportGeoRaster(map, Data + c.File);
    // Whatever the source holds (RGB, one grey band or palette indices), the map's picture is 24
    // bits per pixel.
    const TBitmap& b = map.GetMapImage();
    ASSERT_EQ(b.GetPixelFormat(), pf24bit);
    // Corners and inner pixels are sampled. At x = 39, y = 29 in geo.tif the values are red 234,
    // green 232 and blue 204, all within one byte. In palette.vrt at x = 39, red is 255 - 234 =
    // 21.
    for (int32_t y : {0, 7, 29})
      for (int32_t x : {0, 13, 39}) {
        // Each pixel takes 3 bytes in blue, green, red order, so p[2] is red.
        const uint8_t* p = b.GetScanLine(y) + 3 * x;  // blue, green, red
        EXPECT_EQ(p[2], c.Red(x, y));
        EXPECT_EQ(p[1], c.Green(x, y));
        EXPECT_EQ(p[0], c.Blue(x, y));
      }
  }
}

TEST(ImportGeoRaster, WritesNothingBesideTheRaster) {
  // The folder holds a GeoTIFF, a PNG with world file and .prj, and a PNG with a control point
  // file: three ways of georeferencing, none of which may leave a file behind.
  test::TempDir dir;
  for (const char* f : {"geo.tif", "world.png", "world.pgw", "world.prj", "points.png", "points.png.points"})
    std::filesystem::copy_file(Data + f, dir.File(f));
  const auto listing = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename());
    return names;
  };
  const std::set<std::string> before = listing();
  for (const char* f : {"geo.tif", "world.png", "points.png"}) {
    TGeoMap map(nullptr);
    ImportGeoRaster(map, dir.File(f));
  }
  EXPECT_EQ(listing(), before);
}

TEST(ImportGeoRaster, FaultsAreErrorsNamingFileAndCause) {
  const struct {
    std::string File;
    double Tolerance;
    std::vector<std::string> Says;
  } cases[] = {
      {"plain.png", 0.5, {"no georeferencing"}},
      {"nosrs.tif", 0.5, {"no coordinate reference system", ".prj or .aux.xml"}},
      {"big.tif", 0.5, {"2000 x 1600 pixels", "limit of 3000000"}},
      {"u16.tif", 0.5, {"UInt16", "8-bit"}},
      {"truncated.tif", 0.5, {"truncated.tif: "}},
      {"missing.tif", 0.5, {"cannot open", "No such file"}},
      {"lcc.tif", 0.001, {"RGF93 v1 / Lambert-93", "within 0.001 pixels", "off by up to"}},
      // A web service's description would have GDAL fetch tiles from the network.
      {"service.xml", 0.5, {"cannot open"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    try {
      // The third argument is the tolerance in pixels. At 0.001, lcc.tif's fit cannot stay within
      // it, and the message must give both the limit and how far off the fit is.
      ImportGeoRaster(map, Data + c.File, c.Tolerance);
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      const std::string m = e.what();
      // Every message must contain the full path it was given, not just a cause.
      EXPECT_NE(m.find(Data + c.File), std::string::npos) << m;
      for (const std::string& s : c.Says) EXPECT_NE(m.find(s), std::string::npos) << m;
    }
    // After a refusal the map is still empty: no picture and no calibration.
    EXPECT_EQ(map.GetMapWidth(), 0);
    EXPECT_EQ(map.GetCalibModel(), cmUndefined);
  }
  // Remote names are refused whether given as a plain URL or with GDAL's /vsicurl/ prefix.
  for (const std::string name : {"http://127.0.0.1:9/map.tif", "/vsicurl/http://127.0.0.1:9/map.tif"}) {
    TGeoMap map(nullptr);
    try {
      ImportGeoRaster(map, name);
      ADD_FAILURE() << name;
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find("only files on this machine"), std::string::npos) << e.what();
    }
  }
}

TEST(ImportGeoRaster, ControlPointFilesParseAndRefuse) {
  test::TempDir dir;
  std::filesystem::copy_file(Data + "points.png", dir.File("p.png"));
  const struct {
    // Each text is a control point file beside p.png that must be refused, with a message naming
    // the cause.
    std::string Text;
    std::string Says;
  } cases[] = {
      {"mapX,mapY,pixelX,pixelY,enable\n7,48,0,0,1\n11,48,40\n", "line 3"},
      {"7,48,0,0,1\n11,48,40,0,1\n7,46,0,-30,0\n", "2 enabled control points"},
      {"#CRS: EPSG:99999999\n7,48,0,0,1\n11,48,40,0,1\n7,46,0,-30,1\n", "EPSG:99999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(dir.File("p.png.points"), std::ios::binary) << c.Text;
    TGeoMap map(nullptr);
    try {
      ImportGeoRaster(map, dir.File("p.png"));
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
  // A CRS line in projected metres: the points in UTM 32N give the same map as in degrees.
  std::ofstream(dir.File("p.png.points"), std::ios::binary)
      << "#CRS: EPSG:32632\nmapX,mapY,pixelX,pixelY,enable\n440000,5270000,0,0,1\n444000,5270000,40,0,1\n"
         "440000,5267000,0,-30,1\n444000,5267000,40,-30,1\n";
  // The four points span 4000 m east and 3000 m north over 40 by 30 pixels, giving 100 m pixels
  // from 440000 E, 5270000 N. Pixel Y counts down as negative (0 to -30). This is the grid of
  // utm.tif, so utm.expected must fit.
  TGeoMap map(nullptr);
  const TGeoRasterFit fit = ImportGeoRaster(map, dir.File("p.png"));
  EXPECT_LE(LargestPixelError(map, ReadExpected("utm.expected")), fit.MaxResidual + 0.01);
}

}  // namespace
}  // namespace vrk
