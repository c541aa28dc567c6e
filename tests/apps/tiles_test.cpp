// vrkgeo tiles, run as a program: tiles against GDAL's warp of the same raster into Web
// Mercator, the MBTiles file through sqlite3 and GDAL, shares of the work, reruns, and
// the page in a headless browser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "tool_runner.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

constexpr double Pi = std::numbers::pi;
// Half the width of Web Mercator's world in metres (EPSG:3857).
constexpr double HalfWorld = 20037508.342789244;

TToolResult Gdal(const std::string& Tool, const std::vector<std::string>& Args) {
  return RunProgram("/usr/bin/" + Tool, Args);
}

// A picture whose channels are waves of 29 to 53 pixels: a shift of a pixel changes
// them by up to 20 of 255, while the warp's and the tiler's filters agree closely.
void MakeWavePicture(const std::string& File, int32_t W, int32_t H) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = b.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      row[3 * x + 2] = static_cast<uint8_t>(128 + 100 * std::sin(2 * Pi * x / 37));
      row[3 * x + 1] = static_cast<uint8_t>(128 + 100 * std::sin(2 * Pi * y / 29));
      row[3 * x + 0] = static_cast<uint8_t>(128 + 100 * std::sin(2 * Pi * (x + y) / 53));
    }
  }
  b.SaveToFile(File);
}

// A GeoTIFF of Picture with the corners given in Srs, and the map vrkgeo imports from it.
void MakeMap(const TempDir& Dir, const std::string& Name, const std::string& Picture, const std::string& Srs,
             const std::vector<std::string>& Ullr) {
  std::vector<std::string> args = {"-q", "-a_srs", Srs, "-a_ullr"};
  args.insert(args.end(), Ullr.begin(), Ullr.end());
  args.insert(args.end(), {Picture, Dir.File(Name + ".tif")});
  const TToolResult t = Gdal("gdal_translate", args);
  ASSERT_EQ(t.Status, 0) << t.Err;
  const TToolResult r = RunTool({"import", Dir.File(Name + ".tif"), "-o", Dir.File(Name), "--format", "bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
}

// The tile of zoom Z holding a position, by the Web Mercator formulas.
std::pair<int32_t, int32_t> TileOf(double Lat, double Long, int32_t Z) {
  const double n = std::ldexp(1.0, Z);
  const double y = (1 - std::asinh(std::tan(Lat * Pi / 180)) / Pi) / 2 * n;
  return {static_cast<int32_t>((Long + 180) / 360 * n), static_cast<int32_t>(y)};
}

// RGBA pixels of a picture file GDAL reads; an image without a fourth band is opaque.
struct TPixels {
  int32_t W = 0, H = 0;
  std::vector<std::array<int32_t, 4>> P;
  const std::array<int32_t, 4>& At(int32_t X, int32_t Y) const { return P[Y * W + X]; }
};

TPixels ReadPicture(const TempDir& Dir, const std::string& File) {
  const std::string rgb = Dir.File("read-rgb.bmp"), alpha = Dir.File("read-alpha.bmp");
  TPixels out;
  const TToolResult r = Gdal("gdal_translate", {"-q", "-of", "BMP", "-b", "1", "-b", "2", "-b", "3", File, rgb});
  EXPECT_EQ(r.Status, 0) << r.Err;
  if (r.Status != 0) return out;
  const bool hasAlpha = Gdal("gdal_translate", {"-q", "-of", "BMP", "-b", "4", File, alpha}).Status == 0;
  TBitmap b, a;
  b.LoadFromFile(rgb);
  if (hasAlpha) a.LoadFromFile(alpha);
  out.W = b.GetWidth(), out.H = b.GetHeight();
  for (int32_t y = 0; y < out.H; ++y)
    for (int32_t x = 0; x < out.W; ++x) {
      const TColor c = b.GetCanvas()->GetPixel(x, y);
      const int32_t al = hasAlpha ? static_cast<int32_t>(a.GetCanvas()->GetPixel(x, y) & 0xFF) : 255;
      out.P.push_back({int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF), al});
    }
  return out;
}

// GDAL's warp of Raster onto tile (Z, X, Y), bilinear, as the oracle.
TPixels WarpedTile(const TempDir& Dir, const std::string& Raster, int32_t Z, int32_t X, int32_t Y) {
  const double size = 2 * HalfWorld / std::ldexp(1.0, Z);
  const double x0 = -HalfWorld + X * size, y1 = HalfWorld - Y * size;
  const std::string out = Dir.File("warped.tif");
  fs::remove(out);
  const TToolResult r =
      Gdal("gdalwarp", {"-q", "-t_srs", "EPSG:3857", "-te", std::to_string(x0), std::to_string(y1 - size),
                        std::to_string(x0 + size), std::to_string(y1), "-ts", "256", "256", "-r", "bilinear", Raster, out});
  EXPECT_EQ(r.Status, 0) << r.Err;
  return ReadPicture(Dir, out);
}

// Compares a tile with the oracle where the tile shows the map two pixels around.
void CompareWithWarp(const TempDir& Dir, const std::string& Tiles, const std::string& Raster, int32_t Z,
                     std::pair<int32_t, int32_t> T, int32_t MinCompared) {
  SCOPED_TRACE("tile " + std::to_string(Z) + "/" + std::to_string(T.first) + "/" + std::to_string(T.second));
  const TPixels mine = ReadPicture(Dir, Tiles + "/" + std::to_string(Z) + "/" + std::to_string(T.first) + "/" +
                                            std::to_string(T.second) + ".png");
  const TPixels oracle = WarpedTile(Dir, Raster, Z, T.first, T.second);
  ASSERT_EQ(mine.W, 256);
  ASSERT_EQ(oracle.W, 256);
  double sum = 0;
  int32_t compared = 0, worst = 0;
  for (int32_t y = 2; y < 254; ++y)
    for (int32_t x = 2; x < 254; ++x) {
      bool inside = true;
      for (int32_t dy = -2; dy <= 2 && inside; ++dy)
        for (int32_t dx = -2; dx <= 2 && inside; ++dx) inside = mine.At(x + dx, y + dy)[3] == 255;
      if (!inside) continue;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t d = std::abs(mine.At(x, y)[c] - oracle.At(x, y)[c]);
        sum += d;
        worst = std::max(worst, d);
      }
      ++compared;
    }
  EXPECT_GE(compared, MinCompared);
  if (compared == 0) return;
  EXPECT_LE(sum / (3.0 * compared), 2.0);
  EXPECT_LE(worst, 16);
}

class TilesCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new TempDir;
    MakeWavePicture(Dir->File("wave.bmp"), 600, 500);
    // 0.002 degree pixels from 48 N 16 E to 47 N 17.2 E.
    MakeMap(*Dir, "geo", Dir->File("wave.bmp"), "EPSG:4326", {"16", "48", "17.2", "47"});
    // 100 m pixels in UTM zone 33 north.
    MakeMap(*Dir, "utm", Dir->File("wave.bmp"), "EPSG:32633", {"500000", "5250000", "560000", "5200000"});
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static TempDir* Dir;
};

TempDir* TilesCommand::Dir = nullptr;

// Relative names of the files under Root.
std::set<std::string> FilesUnder(const std::string& Root) {
  std::set<std::string> out;
  if (!fs::exists(Root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(Root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), Root).string());
  return out;
}

std::set<std::string> TileFiles(const std::string& Root) {
  std::set<std::string> out;
  for (const std::string& f : FilesUnder(Root))
    if (f.ends_with(".png") && !f.starts_with("leaflet")) out.insert(f);
  return out;
}

TEST_F(TilesCommand, TilesMatchGdalWarpOfTheSameRaster) {
  struct TCase {
    const char* Map;
    int32_t Fine;  // the default highest zoom: tile pixels finer than map pixels
    double CentreLat, CentreLong, CornerLat, CornerLong;
  };
  // The UTM map's centre lies near 47.17 N 15.4 E, its north-west corner near 47.4 N 15 E.
  const TCase cases[] = {{"geo", 10, 47.5, 16.6, 47.99, 16.01}, {"utm", 11, 47.17, 15.4, 47.38, 15.01}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Map);
    const std::string tiles = Dir->File(std::string("warp-") + c.Map);
    const TToolResult r = RunTool({"tiles", Dir->File(std::string(c.Map) + ".xml"), "-o", tiles, "--zoom",
                                   std::to_string(c.Fine - 1) + "-" + std::to_string(c.Fine)});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string raster = Dir->File(std::string(c.Map) + ".tif");
    for (int32_t z : {c.Fine, c.Fine - 1}) {
      CompareWithWarp(*Dir, tiles, raster, z, TileOf(c.CentreLat, c.CentreLong, z), 256 * 64);
      CompareWithWarp(*Dir, tiles, raster, z, TileOf(c.CornerLat, c.CornerLong, z), 1);
    }
  }
}

TEST_F(TilesCommand, DefaultZoomsComeFromTheMapsResolution) {
  // 0.002 degree pixels: 2^z >= 360 / 256 / 0.002 = 703 from z 10 on. At z 6 the
  // edge of columns 34 and 35, 16.875 E, cuts the map (16 E to 17.2 E), so z 5 is the
  // last that holds it on one tile (column 17, row 11).
  const std::string tiles = Dir->File("default");
  const TToolResult r = RunTool({"tiles", Dir->File("geo.xml"), "-o", tiles});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("zoom         5-10"), std::string::npos) << r.Out;
  std::set<int32_t> zooms;
  for (const std::string& f : TileFiles(tiles)) zooms.insert(std::stoi(f.substr(0, f.find('/'))));
  EXPECT_EQ(zooms, (std::set<int32_t>{5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(fs::exists(tiles + "/index.html"));
  EXPECT_TRUE(fs::exists(tiles + "/leaflet/leaflet.js"));
  EXPECT_TRUE(fs::exists(tiles + "/landmarks.geojson"));
}

TEST_F(TilesCommand, MBTilesHoldTheTilesAndTheirMetadata) {
  const std::string tiles = Dir->File("mb"), mb = Dir->File("geo.mbtiles");
  const TToolResult r = RunTool({"tiles", Dir->File("geo.xml"), "-o", tiles, "--mbtiles", mb, "--zoom", "8-9"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  auto sql = [&](const std::string& Query) {
    const TToolResult q = RunProgram("/usr/bin/sqlite3", {mb, Query});
    EXPECT_EQ(q.Status, 0) << q.Err;
    return q.Out;
  };
  EXPECT_EQ(sql("SELECT value FROM metadata WHERE name = 'format'"), "png\n");
  EXPECT_EQ(sql("SELECT value FROM metadata WHERE name = 'minzoom'"), "8\n");
  EXPECT_EQ(sql("SELECT value FROM metadata WHERE name = 'maxzoom'"), "9\n");
  EXPECT_EQ(sql("SELECT value FROM metadata WHERE name = 'bounds'"), "16.00000000,47.00000000,17.20000000,48.00000000\n");
  EXPECT_EQ(sql("SELECT value FROM metadata WHERE name = 'center'"), "16.60000000,47.50000000,9\n");
  const std::set<std::string> files = TileFiles(tiles);
  EXPECT_EQ(sql("SELECT count(*) FROM tiles"), std::to_string(files.size()) + "\n");
  // Rows are counted from the south: row 2^9 - 1 - 178 = 333 is tile 9/278/178.
  const std::string file = tiles + "/9/278/178.png";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(sql("SELECT hex(tile_data) FROM tiles WHERE zoom_level = 9 AND tile_column = 278 AND tile_row = 333"),
            sql("SELECT hex(readfile('" + file + "'))"));
  // GDAL's MBTiles driver opens it.
  const TToolResult info = Gdal("gdalinfo", {mb});
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_NE(info.Out.find("Driver: MBTiles/MBTiles"), std::string::npos) << info.Out;
}

TEST_F(TilesCommand, JpegAndWebpTilesAreReadableAndJpegShowsWhiteOutside) {
  struct TCase {
    const char* Format;
    const char* Ext;
    const char* Driver;
  };
  const TCase cases[] = {{"jpeg", "jpg", "Driver: JPEG/"}, {"webp", "webp", "Driver: WEBP/"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    const std::string tiles = Dir->File(std::string("fmt-") + c.Ext), mb = tiles + ".mbtiles";
    const TToolResult r =
        RunTool({"tiles", Dir->File("geo.xml"), "-o", tiles, "--zoom", "9", "--format", c.Format, "--mbtiles", mb});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TToolResult q = RunProgram("/usr/bin/sqlite3", {mb, "SELECT value FROM metadata WHERE name = 'format'"});
    EXPECT_EQ(q.Out, std::string(c.Ext) + "\n");
    // Tile 9/278/177 holds the map's north-west corner, 16 E at its column 194.
    const std::string corner = tiles + "/9/278/177." + c.Ext;
    const TToolResult info = Gdal("gdalinfo", {corner});
    EXPECT_NE(info.Out.find(c.Driver), std::string::npos) << info.Out << info.Err;
    EXPECT_NE(info.Out.find("Size is 256, 256"), std::string::npos) << info.Out;
    if (std::string(c.Ext) == "jpg") {
      const TPixels p = ReadPicture(*Dir, corner);
      ASSERT_EQ(p.W, 256);
      for (int32_t ch = 0; ch < 3; ++ch) EXPECT_GE(p.At(10, 250)[ch], 250);
    }
  }
}

TEST_F(TilesCommand, PartsMakeTheWholeOnceAndRerunsKeepWhatIsWritten) {
  const std::string whole = Dir->File("whole");
  ASSERT_EQ(RunTool({"tiles", Dir->File("utm.xml"), "-o", whole, "--zoom", "8-11", "--threads", "2"}).Status, 0);
  const std::set<std::string> all = TileFiles(whole);
  ASSERT_GT(all.size(), 10u);
  std::map<std::string, int32_t> seen;
  for (int32_t i = 1; i <= 3; ++i) {
    const std::string part = Dir->File("part" + std::to_string(i));
    const TToolResult r = RunTool({"tiles", Dir->File("utm.xml"), "-o", part, "--zoom", "8-11", "--part",
                                   std::to_string(i) + "/3", "--threads", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const std::string& f : TileFiles(part)) {
      ++seen[f];
      EXPECT_EQ(ReadWholeFile(part + "/" + f), ReadWholeFile(whole + "/" + f)) << f;
    }
  }
  std::set<std::string> unite;
  for (const auto& [f, n] : seen) {
    EXPECT_EQ(n, 1) << f;
    unite.insert(f);
  }
  EXPECT_EQ(unite, all);
  // A rerun finds every tile written and renders none.
  const TToolResult again = RunTool({"tiles", Dir->File("utm.xml"), "-o", whole, "--zoom", "8-11"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Out.find("0 written, " + std::to_string(all.size()) + " kept"), std::string::npos) << again.Out;
}

TEST_F(TilesCommand, TilesWithNothingOfTheMapAreNotWritten) {
  // A map turned by 45 degrees: a diamond with its corners at 48 N 16.5 E, 47.5 N 17 E,
  // 47 N 16.5 E and 47.5 N 16 E. At z 11 (0.176 degrees a tile) the tile at the box's
  // north-west corner, 47.9 N 16.05 E, lies wholly north-west of the diamond's edge.
  const std::string tiles = Dir->File("diamond");
  const TToolResult cal = RunTool({"calibrate", Dir->File("wave.bmp"), "--model", "equirect", "-o",
                                   Dir->File("diamond"), "--point", "0,0,48,16.5", "--point", "600,0,47.5,17",
                                   "--point", "0,500,47.5,16"});
  ASSERT_EQ(cal.Status, 0) << cal.Err;
  const TToolResult r = RunTool({"tiles", Dir->File("diamond.xml"), "-o", tiles, "--zoom", "11"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto corner = TileOf(47.9, 16.05, 11);
  EXPECT_FALSE(fs::exists(tiles + "/11/" + std::to_string(corner.first) + "/" + std::to_string(corner.second) + ".png"));
  const auto centre = TileOf(47.5, 16.5, 11);
  EXPECT_TRUE(fs::exists(tiles + "/11/" + std::to_string(centre.first) + "/" + std::to_string(centre.second) + ".png"));
  EXPECT_EQ(r.Out.find(" 0 empty"), std::string::npos) << r.Out;
}

TEST_F(TilesCommand, BadArgumentsAreRefused) {
  const std::string map = Dir->File("geo.xml"), out = Dir->File("bad");
  const std::vector<std::vector<std::string>> cases = {
      {"tiles", map},
      {"tiles", map, "-o", out, "--zoom", "9-8"},
      {"tiles", map, "-o", out, "--zoom", "25"},
      {"tiles", map, "-o", out, "--part", "4/3"},
      {"tiles", map, "-o", out, "--part", "0/3"},
      {"tiles", map, "-o", out, "--part", "3"},
      {"tiles", map, "-o", out, "--format", "gif"},
      {"tiles", map, "-o", out, "--threads", "0"},
  };
  for (const auto& args : cases) EXPECT_EQ(RunTool(args).Status, 2) << args.back();
  EXPECT_FALSE(fs::exists(out));
}

// The page in a headless browser: a map red in the west and blue in the east, centred
// by the page, and a landmark's marker (green) in the red half.
TEST_F(TilesCommand, PageShowsTheMapAndItsLandmarks) {
  const std::string browser = "/usr/bin/chromium";
  if (!fs::exists(browser)) GTEST_SKIP() << "no " << browser;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(400, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 400; ++x) b.GetCanvas()->SetPixel(x, y, x < 200 ? 0x0000FF : 0xFF0000);
  b.SaveToFile(Dir->File("halves.bmp"));
  ASSERT_EQ(RunTool({"calibrate", Dir->File("halves.bmp"), "--model", "equirect", "-o", Dir->File("halves"),
                     "--point", "0,0,48,16", "--point", "400,0,48,18", "--point", "0,200,47,16"})
                .Status,
            0);
  WriteWholeFile(Dir->File("hut.geojson"),
                 R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Hut"},)"
                 R"("geometry":{"type":"Point","coordinates":[16.5,47.75]}}]})");
  const std::string site = Dir->File("site");
  const TToolResult r = RunTool({"tiles", Dir->File("halves.xml"), "-o", site, "--landmarks", Dir->File("hut.geojson")});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(ReadWholeFile(site + "/landmarks.geojson").find("\"Hut\""), std::string::npos);
  const std::string shot = Dir->File("shot.png");
  const TToolResult c = RunProgram(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                             "--virtual-time-budget=5000", "--window-size=800,600",
                                             "--screenshot=" + shot, "file://" + site + "/index.html"});
  ASSERT_TRUE(fs::exists(shot)) << c.Err;
  const TPixels p = ReadPicture(*Dir, shot);
  ASSERT_EQ(p.W, 800);
  // At zoom 9 the page shows the 2 degrees as 364 pixels about the window's centre.
  const auto& west = p.At(320, 300);
  const auto& east = p.At(480, 300);
  EXPECT_TRUE(west[0] > 200 && west[1] < 60 && west[2] < 60) << west[0] << " " << west[1] << " " << west[2];
  EXPECT_TRUE(east[0] < 60 && east[1] < 60 && east[2] > 200) << east[0] << " " << east[1] << " " << east[2];
  int32_t green = 0;
  for (const auto& px : p.P) green += px[1] > 150 && px[0] < 80 && px[2] < 80;
  EXPECT_GT(green, 20);
}

}  // namespace
}  // namespace vrk::test
