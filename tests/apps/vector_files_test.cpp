// The tool with GIS vector files: landmarks converted between formats (read back by
// ogrinfo), drawn from GPX and KML, and vector files described.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/tool_runner.h"
#include "common/temp_dir.h"

namespace vrk::test {
namespace {

// Directory of the vector test files; it ends in a slash so that file names can be appended
// directly.
const std::string Vec = std::string(VRK_TEST_DATA_DIR) + "/gis/vector/";

// Returns everything ogrinfo prints for all layers of File, opened read-only, with its error
// output dropped. If the pipe cannot be opened, the result is empty and each later find in the
// callers fails.
std::string Ogrinfo(const std::string& File) {
  std::string out;
  if (std::FILE* p = ::popen(("ogrinfo -ro -al '" + File + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    // Reads in 4096-byte blocks until fread returns 0, which happens at the end of the output or
    // on a read error.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Each case converts In to a file under the temporary directory. It then checks the exit status,
// the count of lines reported on standard error, and that ogrinfo's dump of the result contains
// every expected line.
TEST(LandmarksConvert, BetweenFormatsAsOgrReadsThem) {
  TempDir dir;
  const struct {
    std::string In, Out;
    std::vector<std::string> OgrinfoSays;
    const char* ErrSays;  // on standard error
  } cases[] = {
      {Vec + "gps.gpx", "a.geojson",
       {"Feature Count: 4", "name (String) = Zürich Hbf – Ærø", "symbol (String) = Triangle", "class (Integer) = 7",
        "POINT Z (-180 -16.25 -12)"},
       "3 lines and polygons"},
      {Vec + "places.kml", "b.gpx", {"Feature Count: 2", "name (String) = Café \"Zum Löwen\" & Bar", "ele (Real) = 34"}, "2 lines"},
      {Vec + "places.geojson", "c.gpkg", {"Feature Count: 2", "symbol (String) = Spade", "UserTag (Integer) = -5"}, "2 lines"},
  };
  for (const auto& c : cases) {
    // Labels each failure with the output name, so the failing case can be told apart.
    SCOPED_TRACE(c.Out);
    const TToolResult r = RunTool({"landmarks", "convert", c.In, dir.File(c.Out)});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find(c.ErrSays), std::string::npos) << r.Err;
    const std::string info = Ogrinfo(dir.File(c.Out));
    for (const std::string& s : c.OgrinfoSays) EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;
  }
  // To the package's landmark file and back to GPX, with a name the file can hold.
  ASSERT_EQ(RunTool({"landmarks", "convert", Vec + "utm.geojson", dir.File("m.xml")}).Status, 0);
  // The second step reads back the package's own landmark file written by the first, so the name
  // is checked after two conversions.
  ASSERT_EQ(RunTool({"landmarks", "convert", dir.File("m.xml"), dir.File("m.gpx")}).Status, 0);
  EXPECT_NE(Ogrinfo(dir.File("m.gpx")).find("name (String) = Grid point"), std::string::npos);

  // An unreadable input gives status 1 and an error that names the file. A call without an output
  // file gives status 2.
  const TToolResult bad = RunTool({"landmarks", "convert", Vec + "damaged.gpx", dir.File("x.geojson")});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("damaged.gpx: cannot read"), std::string::npos) << bad.Err;
  EXPECT_EQ(RunTool({"landmarks", "convert", Vec + "gps.gpx"}).Status, 2);
}

TEST(VectorFiles, RenderDrawsLandmarksAndTracksOfVectorFiles) {
  TempDir dir;
  // Both renders use the same size, so a difference between the two bitmap files can only come
  // from the landmarks and tracks that were added.
  const TToolResult plain = RunTool({"render", "--size", "360x180", "-o", dir.File("plain.bmp")});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  const TToolResult with = RunTool({"render", "--size", "360x180", "-o", dir.File("with.bmp"), "--landmarks",
                                    Vec + "places.kml", "--tracks", Vec + "gps.gpx"});
  ASSERT_EQ(with.Status, 0) << with.Err;
  EXPECT_NE(ReadWholeFile(dir.File("plain.bmp")), ReadWholeFile(dir.File("with.bmp")));
  // A track in nan.gpx fails rendering with status 1, and the error names the offending feature by
  // its number.
  const TToolResult bad = RunTool({"render", "-o", dir.File("x.bmp"), "--tracks", Vec + "nan.gpx"});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("feature 3"), std::string::npos) << bad.Err;
}

TEST(VectorFiles, DatabaseThroughGeoPackageAndBack) {
  TempDir dir;
  const std::string from = dir.File("from"), back = dir.File("back"), gpkg = dir.File("db.gpkg");
  ASSERT_EQ(RunTool({"db", "create", from}).Status, 0);
  ASSERT_EQ(RunTool({"db", "add", from, "town", "Bern & \"Co\"", "46.948,7.4474"}).Status, 0);
  // The input points are latitude,longitude. The expected geometries list longitude first: for
  // example, 1.1,2.2 becomes the polygon vertex 2.2 1.1, printed as 2.20000004768372
  // 1.10000002384186 after float storage.
  ASSERT_EQ(RunTool({"db", "add", from, "border", "Ring", "1.1,2.2", "1.3,2.7", "1.9,2.1", "--closed"}).Status, 0);
  ASSERT_EQ(RunTool({"db", "add", from, "river", "Open", "-0.1,-179.9", "0.2,179.9"}).Status, 0);
  const TToolResult out = RunTool({"db", "export", from, gpkg});
  ASSERT_EQ(out.Status, 0) << out.Err;
  const std::string info = Ogrinfo(gpkg);
  for (const char* s : {"kind (String) = Town", "name (String) = Bern & \"Co\"", "kind (String) = River",
                        // The database's floats, as doubles.
                        "POLYGON ((2.20000004768372 1.10000002384186,", "LINESTRING (-179.899993896484 "})
    EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;
  ASSERT_EQ(RunTool({"db", "create", back}).Status, 0);
  const TToolResult in = RunTool({"db", "import", back, gpkg});
  ASSERT_EQ(in.Status, 0) << in.Err;
  EXPECT_NE(in.Out.find("imported 3 items"), std::string::npos) << in.Out;
  // Equal query output from both databases shows that the GeoPackage round trip kept every item.
  const TToolResult a = RunTool({"db", "query", from}), b = RunTool({"db", "query", back});
  EXPECT_EQ(a.Out, b.Out);
  // Asking for a spatial index on a GPX export is rejected with status 2.
  EXPECT_EQ(RunTool({"db", "export", from, dir.File("x.gpx"), "--spatial-index"}).Status, 2);
  // Lines of a GPX file become outlines of the kind asked for.
  const TToolResult gpx = RunTool({"db", "import", back, Vec + "gps.gpx", "--kind", "route"});
  ASSERT_EQ(gpx.Status, 0) << gpx.Err;
  EXPECT_NE(gpx.Out.find("imported 7 items"), std::string::npos) << gpx.Out;  // 4 waypoints, a route, 2 segments
  EXPECT_NE(RunTool({"db", "query", back, "--kind", "route"}).Out.find("Morning ride"), std::string::npos);
}

// Checks the format line and each layer's geometry type and feature count, plus the coordinate
// system of the waypoints layer.
TEST(VectorFiles, InfoListsLayers) {
  const TToolResult r = RunTool({"info", Vec + "gps.gpx"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  for (const char* s : {"format: GPX", "layer \"waypoints\": Point, 4 features, WGS 84",
                        "layer \"tracks\": Multi Line String, 1 features"})
    EXPECT_NE(r.Out.find(s), std::string::npos) << s << "\n" << r.Out;
}

}  // namespace
}  // namespace vrk::test
