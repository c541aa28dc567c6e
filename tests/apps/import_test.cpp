// vrkgeo import, run as a program: the saved map reads back with the positions GDAL's
// gdaltransform gives for the raster's pixels.
#include <gtest/gtest.h>

#include <fstream>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "tool_runner.h"

namespace vrk::test {
namespace {

// Every test here reads its rasters and expected positions from the gis folder under the test data
// directory the build names.
const std::string Data = std::string(VRK_TEST_DATA_DIR) + "/gis/";

TEST(ImportCommand, SavesAMapThatReadsBackAsGdalPlacesTheRaster) {
  TempDir dir;
  // The whole check runs once per picture format the import writes; SCOPED_TRACE names the format
  // in any failure.
  for (const char* format : {"jpeg", "bmp"}) {
    SCOPED_TRACE(format);
    const std::string base = dir.File(std::string("utm-") + format);
    const TToolResult r = RunTool({"import", Data + "utm.tif", "-o", base, "--format", format});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("WGS 84 / UTM zone 32N"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("utm (exact"), std::string::npos) << r.Out;
    TGeoMap map(nullptr);
    // When the map asks for its picture, the handler puts the temporary folder's path before the
    // name it was given, so the image written beside the XML is found.
    map.OnMapImageRequest = [&dir](TObject*, std::string& Name) { Name = dir.Path() + Name; };
    ASSERT_TRUE(map.LoadCalDataFromXML(base + ".xml", ""));
    ASSERT_EQ(map.GetMapWidth(), 40);
    std::ifstream f(Data + "utm.expected");
    int x, y, n = 0;
    double lon, lat;
    // Each line gives pixel x, y, then gdaltransform's longitude and latitude; the loop stops at
    // the first line that does not parse.
    while (f >> x >> y >> lon >> lat) {
      double la = 0, lo = 0;
      // CalcLatLong fills latitude before longitude, the reverse of the file's order.
      ASSERT_TRUE(map.CalcLatLong(x, y, la, lo));
      // 100 m pixels: 1e-5 degrees, the file's precision, is a hundredth of one.
      EXPECT_NEAR(la, lat, 1e-5);
      EXPECT_NEAR(lo, lon, 1e-5);
      ++n;
    }
    // The count catches a missing or unreadable file, which would otherwise pass with no
    // comparisons at all.
    EXPECT_EQ(n, 63);
  }
}

TEST(ImportCommand, RefusesAFitOverToleranceAndBadArguments) {
  TempDir dir;
  // A 0.001 tolerance is tighter than the Lambert-93 fit, so the import exits 1, names the
  // projection and leaves no m.xml.
  TToolResult r = RunTool({"import", Data + "lcc.tif", "-o", dir.File("m"), "--tolerance", "0.001"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("Lambert-93"), std::string::npos) << r.Err;
  EXPECT_FALSE(std::ifstream(dir.File("m.xml")).good());
  // Status 2 marks arguments refused before any work: here no -o, then an unknown format, then a
  // negative tolerance.
  EXPECT_EQ(RunTool({"import", Data + "lcc.tif"}).Status, 2);
  EXPECT_EQ(RunTool({"import", Data + "lcc.tif", "-o", dir.File("m"), "--format", "gif"}).Status, 2);
  EXPECT_EQ(RunTool({"import", Data + "lcc.tif", "-o", dir.File("m"), "--tolerance", "-1"}).Status, 2);
}

TEST(ImportCommand, RenderAndInfoTakeAGeoreferencedRaster) {
  TempDir dir;
  TToolResult r = RunTool({"info", Data + "lcc.tif"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("RGF93 v1 / Lambert-93"), std::string::npos) << r.Out;
  r = RunTool({"render", Data + "merc.tif", "-o", dir.File("m.bmp"), "--size", "80x60", "--grid", "1"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  TBitmap b;
  b.LoadFromFile(dir.File("m.bmp"));
  EXPECT_EQ(b.GetWidth(), 80);
}

TEST(ExportCommand, WritesTheFormatTheExtensionNames) {
  TempDir dir;
  ASSERT_EQ(RunTool({"import", Data + "utm.tif", "-o", dir.File("m")}).Status, 0);
  // The extension alone picks what export writes.
  for (const char* out : {"e.tif", "e.jgw", "e.points", "e.vrt"}) {
    SCOPED_TRACE(out);
    const TToolResult r = RunTool({"export", dir.File("m.xml"), "-o", dir.File(out)});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(std::ifstream(dir.File(out)).good());
  }
  // After the exports a JPEG picture e.jpg also exists, though no command named it.
  EXPECT_TRUE(std::ifstream(dir.File("e.jpg")).good());
  EXPECT_EQ(RunTool({"export", dir.File("m.xml"), "-o", dir.File("e.gif")}).Status, 2);
}

}  // namespace
}  // namespace vrk::test
