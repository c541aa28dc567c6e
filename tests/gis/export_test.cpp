// The export of calibrated maps, read back with GDAL's own tools (gdalinfo,
// gdaltransform): GDAL places every pixel where the map control does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "gis/gis.h"
#include "gis/gis_test_support.h"

namespace vrk {
namespace {

std::set<std::string> Listing(const test::TempDir& Dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir.Path())) names.insert(e.path().filename());
  return names;
}

TEST(ExportGeoRaster, GdalPlacesExportedPixelsAsTheControlDoes) {
  const struct {
    const char* Source;
    const char* Out;
    std::vector<std::string> InfoSays;  // in gdalinfo -json
  } cases[] = {
      {"geo.tif", "geo.tif", {"\"geoTransform\"", "ID[\\\"EPSG\\\",4326]]"}},
      {"utm.tif", "utm.tif", {"\"geoTransform\"", "WGS 84 / UTM zone 32N"}},
      {"utm_south.tif", "utm_south.tif", {"\"geoTransform\"", "WGS 84 / UTM zone 33S"}},
      {"lcc.tif", "lcc.tif", {"\"gcps\"", "\"gcpList\""}},
      {"rotated.vrt", "rotated.tif", {"\"geoTransform\""}},  // turned, yet affine: equirect
      {"utm.tif", "utm.jgw", {"\"geoTransform\""}},
      {"geo.tif", "geo.pgw", {"\"geoTransform\""}},
      {"lcc.tif", "lcc.vrt", {"\"gcps\""}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Out);
    TGeoMap map(nullptr);
    ImportGeoRaster(map, Data + c.Source);
    const std::string out = dir.File(c.Out);
    const std::string ext = ExtractFileExt(out);
    // The VRT lies over a picture file of the map.
    std::string picture;
    if (ext == ".vrt") {
      picture = dir.File("picture.bmp");
      map.GetMapImage().SaveToFile(picture);
    }
    ExportGeoRaster(map, out, picture);
    // GDAL reads a world file beside its picture.
    const std::string read = ext == ".jgw" ? ChangeFileExt(out, ".jpg") : ext == ".pgw" ? ChangeFileExt(out, ".png") : out;
    const std::string info = CommandOutput("gdalinfo -json '" + read + "'");
    ASSERT_FALSE(info.empty());
    for (const std::string& s : c.InfoSays) EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;
    EXPECT_NE(info.find("\"size\":[\n    40,\n    30\n  ]"), std::string::npos) << info;
    // A picture beside a world file carries no CRS that GDAL reads (the .prj is for
    // GIS programs): its positions are the model's own coordinates.
    if (ext == ".jgw" || ext == ".pgw") {
      EXPECT_TRUE(std::filesystem::exists(ChangeFileExt(out, ".prj")));
      continue;
    }
    EXPECT_LE(LargestPixelError(map, GdalPositions(read)), 0.1);
  }
}

TEST(ExportGeoRaster, WorldFilesHoldTheGeotransform) {
  test::TempDir dir;
  TGeoMap map(nullptr);
  ImportGeoRaster(map, Data + "utm.tif");
  ExportGeoRaster(map, dir.File("m.jgw"));
  // 100 m pixels from 440000 E, 5270000 N: the world file names the centre of the
  // top-left pixel.
  std::ifstream f(dir.File("m.jgw"));
  const double expected[] = {100, 0, 0, -100, 440050, 5269950};
  for (double e : expected) {
    double v = NAN;
    f >> v;
    EXPECT_NEAR(v, e, 1e-6);
  }
  std::ostringstream prj;
  prj << std::ifstream(dir.File("m.prj")).rdbuf();
  EXPECT_NE(prj.str().find("UTM_Zone_32N"), std::string::npos) << prj.str();
}

TEST(ExportGeoRaster, ControlPointsReadBackThroughTheImport) {
  test::TempDir dir;
  TGeoMap map(nullptr);
  ImportGeoRaster(map, Data + "lcc.tif");
  map.GetMapImage().SaveToFile(dir.File("m.bmp"));
  ExportGeoRaster(map, dir.File("m.bmp.points"));
  TGeoMap back(nullptr);
  const TGeoRasterFit fit = ImportGeoRaster(back, dir.File("m.bmp"));
  EXPECT_EQ(back.GetMapWidth(), 40);
  EXPECT_LE(LargestPixelError(back, ReadExpected("lcc.expected")), fit.MaxResidual + 0.01);
}

TEST(ExportGeoRaster, RefusalsWriteNothing) {
  test::TempDir dir;
  TGeoMap lcc(nullptr);
  ImportGeoRaster(lcc, Data + "lcc.tif");
  TGeoMap empty(nullptr);
  const struct {
    const TGeoMap* Map;
    const char* Out;
    const char* Says;
  } cases[] = {
      {&lcc, "m.jgw", "GeoTIFF"},
      {&lcc, "m.pgw", "affine"},
      {&lcc, "m.vrt", "picture file"},
      {&lcc, "m.gif", "no export format"},
      {&empty, "m.tif", "no picture or no calibration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Out);
    try {
      ExportGeoRaster(*c.Map, dir.File(c.Out));
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Listing(dir).empty());
  }
}

}  // namespace
}  // namespace vrk
