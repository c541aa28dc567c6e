// vrkgeo info, end to end, on images and databases made by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/tool_runner.h"

namespace vrk::test {
namespace {

// A blank 30 x 20 BMP: info reports the format, the size with its pixel count (30 x 20 = 600), and
// that the picture fits as a map.
TEST(Info, Image) {
  TempDir dir;
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(30, 20);
  bmp.SaveToFile(dir.File("map.bmp"));
  const TToolResult r = RunTool({"info", dir.File("map.bmp")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("format       BMP\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("size         30 x 20 (600 pixels)\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("map          fits"), std::string::npos) << r.Out;
}

TEST(Info, Database) {
  TempDir dir;
  {
    TGeoDB db(nullptr);
    db.SetGDBName(dir.File("d"));
    db.SetDescription("cities");
    // TSCoords holds latitude first: the towns sit at 10.5 N 20.25 E and 5 S 30 E.
    db.AddTown(TgdbName("A"), 0, 0, TSCoords{10.5f, 20.25f}, 0, 0, 0);
    db.AddTown(TgdbName("B"), 0, 0, TSCoords{-5.0f, 30.0f}, 0, 0, 0);
    db.AddRiver(TgdbName("R"), TgdbPolygon{{1, 1}, {2, 2}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Replacing item 3, the river, with a three-point line keeps the item count at 3.
    db.ReplaceRiver(3, TgdbName("R"), TgdbPolygon{{1, 1}, {2, 2}, {3, 3}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  // The bare name and both files with the .vrkgds and .vrkgi3 extensions must each be read as the
  // same database.
  for (const std::string& name : {dir.File("d"), dir.File("d.vrkgds"), dir.File("d.vrkgi3")}) {
    const TToolResult r = RunTool({"info", name});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("description  cities\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("items        3\n  Town       2\n  River      1\n"), std::string::npos) << r.Out;
    // \xC2\xB0 is the UTF-8 degree sign. Latitudes run from the town at 5 S to the one at 10.5 N;
    // longitudes from the river's 1 E to the town at 30 E.
    EXPECT_NE(r.Out.find("extent       5.0000\xC2\xB0 S .. 10.5000\xC2\xB0 N, 1.0000\xC2\xB0 E .. 30.0000\xC2\xB0 E"),
              std::string::npos)
        << r.Out;
    // The report gives the data file's size and how many of its bytes are unused.
    EXPECT_NE(r.Out.find("data file    300 bytes, 16 unused"), std::string::npos) << r.Out;
  }
}

TEST(Info, CalibrationAndLandmarkFiles) {
  TempDir dir;
  {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(200, 100);
    bmp.SaveToFile(dir.File("m.bmp"));
    TGeoMap m(nullptr);
    m.SetSuppressPaint(true);
    m.SetMapImgName(dir.File("m.bmp"));
    m.SetCalibModel(cmEquiRect);
    // Top left (0,0) is 50 N 10 E, (200,0) is 50 N 12 E and (0,100) is 49 N 10 E: 0.01 degrees a
    // pixel each way.
    m.AddCalibPoint(50, 10, 0, 0);
    m.AddCalibPoint(50, 12, 200, 0);
    m.AddCalibPoint(49, 10, 0, 100);
    // The calibration is saved under the id "sheet"; asking info for any other id fails with
    // status 1.
    m.SaveCalDataAsXML(dir.File("m.xml"), "sheet");
    m.AddLandMark(49.5, 11, 0);
    m.AddLandMark(49.25, 10.5, 0);
    TTextFile f;
    f.Rewrite(dir.File("lm.xml"));
    m.WriteLandMarksToOpenXMLFile(f, true, "marks");
    f.Close();
  }
  const TToolResult cal = RunTool({"info", dir.File("m.xml")});
  EXPECT_EQ(cal.Status, 0) << cal.Err;
  EXPECT_NE(cal.Out.find("model        equirect\n"), std::string::npos) << cal.Out;
  EXPECT_NE(cal.Out.find("top left     50\xC2\xB0" "00'00\" N 10\xC2\xB0" "00'00\" E\n"), std::string::npos) << cal.Out;
  EXPECT_NE(cal.Out.find("points       3\n"), std::string::npos) << cal.Out;
  EXPECT_EQ(RunTool({"info", dir.File("m.xml"), "--id", "other"}).Status, 1);

  const TToolResult lm = RunTool({"info", dir.File("lm.xml")});
  EXPECT_EQ(lm.Status, 0) << lm.Err;
  EXPECT_NE(lm.Out.find("count        2\n"), std::string::npos) << lm.Out;
  // The extent spans only the two landmarks, 49.25 to 49.5 N and 10.5 to 11 E.
  EXPECT_NE(lm.Out.find("extent       49.2500\xC2\xB0 N .. 49.5000\xC2\xB0 N, 10.5000\xC2\xB0 E .. 11.0000\xC2\xB0 E"),
            std::string::npos)
      << lm.Out;
}

TEST(Info, Errors) {
  TempDir dir;
  // An 11-byte file named .jpg that cannot be decoded; the error starts with the command and file
  // name.
  WriteWholeFile(dir.File("broken.jpg"), std::string("\xFF\xD8\xFF\xE0garbage", 11));
  const TToolResult broken = RunTool({"info", dir.File("broken.jpg")});
  EXPECT_EQ(broken.Status, 1);
  EXPECT_NE(broken.Err.find("vrkgeo info: " + dir.File("broken.jpg") + ": "), std::string::npos) << broken.Err;

  WriteWholeFile(dir.File("text.txt"), "hello");
  EXPECT_EQ(RunTool({"info", dir.File("text.txt")}).Status, 1);
  const TToolResult missing = RunTool({"info", dir.File("none.jpg")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("none.jpg"), std::string::npos);
  // A folder is no readable input and fails like a missing file; no file, two files, or a bad
  // option are usage errors (2), and --help succeeds.
  const TToolResult folder = RunTool({"info", dir.Path()});
  EXPECT_EQ(folder.Status, 1);
  EXPECT_EQ(RunTool({"info"}).Status, 2);
  EXPECT_EQ(RunTool({"info", "a", "b"}).Status, 2);
  EXPECT_EQ(RunTool({"info", "--help"}).Status, 0);
}

// Results that cannot be written to standard output (a full device here) fail the
// command with a message on standard error, whichever command wrote them.
TEST(Tool, FullStandardOutputFails) {
  TempDir dir;
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(36, 18);
  bmp.SaveToFile(dir.File("map.bmp"));
  const std::string map = dir.File("map.bmp");
  const std::vector<std::vector<std::string>> commands = {
      {"info", map},
      {"calibrate", map, "-n", "--model", "equirect", "--point", "0,0,90,-180", "--point", "36,0,90,180", "--point",
       "0,18,-90,-180"},
      {"render", map, "-o", dir.File("out.bmp"), "--size", "36x18"},
      {"db", "create", dir.File("db")},
      {"db", "gc", dir.File("db")},
      {"convert"},
      {"--help"},
  };
  for (const auto& c : commands) {
    // Each command gets "1 2\n" on standard input and /dev/full as standard output, where every
    // write fails with ENOSPC; each must exit 1 and pass that error on.
    const TToolResult r = RunTool(c, "1 2\n", "/dev/full");
    EXPECT_EQ(r.Status, 1) << c[0] << ": " << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << c[0] << ": " << r.Err;
  }
}

}  // namespace
}  // namespace vrk::test
