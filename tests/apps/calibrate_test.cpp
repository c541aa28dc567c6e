// vrkgeo calibrate, end to end: residuals worked by hand, the saved map read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/tool_runner.h"

namespace vrk::test {
namespace {

class CalibrateTool : public ::testing::Test {
 protected:
  void SetUp() override {
    TBitmap map;
    map.SetPixelFormat(pf24bit);
    map.SetSize(360, 180);
    map.GetCanvas()->GetBrush()->SetColor(clNavy);
    map.GetCanvas()->FillRect(TRect{0, 0, 360, 180});
    map.SaveToFile(Dir.File("map.bmp"));
  }
  std::vector<std::string> Corners(const std::string& LastLat) const {
    return {"calibrate", Dir.File("map.bmp"), "--model", "equirect", "--point", "0,0,90,-180", "--point", "360,0,90,180",
            "--point", "0,180,-90,-180", "--point", "360,180," + LastLat + ",180"};
  }
  TempDir Dir;
};

// Four corners of a 2 x 2 design: a point moved by half a pixel (half a degree here)
// leaves a quarter of it at every point, with alternating signs.
TEST_F(CalibrateTool, ReportsResidualsAndSavesTheMap) {
  auto args = Corners("-89.5");
  args.insert(args.end(), {"-o", Dir.File("world"), "--caption", "test map"});
  const TToolResult r = RunTool(args);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("    1  0 0  ->  +0.000 -0.125\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("    4  360 180  ->  -0.000 -0.125\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("rms          0.125 px\n"), std::string::npos) << r.Out;
  EXPECT_TRUE(FileExists(Dir.File("world.jpg")));
  ASSERT_TRUE(FileExists(Dir.File("world.xml")));

  TCalibData cal;
  TCalibModel model = cmUndefined;
  ASSERT_TRUE(ParseCalibData(Dir.File("world.xml"), "world", cal, model));
  EXPECT_EQ(model, cmEquiRect);
  EXPECT_EQ(cal.MapName, "world.jpg");
  EXPECT_EQ(cal.Caption, "test map");
  EXPECT_EQ(cal.NumCalPoints, 4);

  // The saved map renders from any folder: the picture is found beside its calibration.
  const TToolResult shown = RunTool({"render", Dir.File("world.xml"), "-o", Dir.File("w.bmp"), "--size", "360x180"});
  EXPECT_EQ(shown.Status, 0) << shown.Err;
  // The exact corners fit with no residual.
  const TToolResult exact = RunTool([&] {
    auto a = Corners("-90");
    a.push_back("--dry-run");
    return a;
  }());
  EXPECT_EQ(exact.Status, 0);
  EXPECT_NE(exact.Out.find("rms          0.000 px\n"), std::string::npos) << exact.Out;
}

TEST_F(CalibrateTool, BadInput) {
  const std::string map = Dir.File("map.bmp");
  const std::vector<std::vector<std::string>> usage = {
      {"calibrate", map, "--point", "0,0,90,-180"},
      {"calibrate", map, "--model", "equirect"},
      {"calibrate", map, "--model", "equirect", "--point", "0,0,90"},
      {"calibrate", map, "--model", "flat", "--point", "0,0,90,-180", "--point", "1,1,89,-179"},
      {"calibrate", map, "--model", "equirect", "--zone", "32n", "--point", "0,0,90,-180", "--point", "1,1,89,-179"},
      {"calibrate", "--model", "equirect"},
  };
  for (const auto& a : usage) {
    const TToolResult r = RunTool(a);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find("vrkgeo calibrate: "), std::string::npos);
  }
  // Points in a line do not fix the model; a missing or damaged picture is named.
  const TToolResult line = RunTool({"calibrate", map, "--model", "equirect", "--point", "0,0,90,-180", "--point",
                                    "10,10,80,-170", "--point", "20,20,70,-160", "-o", Dir.File("x")});
  EXPECT_EQ(line.Status, 1) << line.Out;
  EXPECT_FALSE(FileExists(Dir.File("x.xml")));
  WriteWholeFile(Dir.File("broken.jpg"), std::string("\xFF\xD8\xFF\xE0 broken", 11));
  for (const std::string& bad : {Dir.File("missing.jpg"), Dir.File("broken.jpg")}) {
    const TToolResult r = RunTool({"calibrate", bad, "--model", "equirect", "--point", "0,0,90,-180", "--point",
                                   "360,0,90,180", "--point", "0,180,-90,-180"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
  }
  // The picture itself is never written over.
  TJPEGImage jpeg;
  TBitmap b;
  b.LoadFromFile(map);
  jpeg.Assign(&b);
  jpeg.SaveToFile(Dir.File("photo.jpg"));
  const int64_t size = FileSizeOf(Dir.File("photo.jpg"));
  const TToolResult same = RunTool({"calibrate", Dir.File("photo.jpg"), "--model", "equirect", "--point", "0,0,90,-180",
                                    "--point", "360,0,90,180", "--point", "0,180,-90,-180"});
  EXPECT_EQ(same.Status, 2);
  EXPECT_EQ(FileSizeOf(Dir.File("photo.jpg")), size);
  EXPECT_FALSE(FileExists(Dir.File("photo.xml")));
  EXPECT_EQ(RunTool({"calibrate", "--help"}).Status, 0);
}

// Fewer points than a model has coefficients leave it undetermined: biquadratic with
// four points once wrote a top-left corner of 0 00'02"N 0 00'01"E for 10 37'N 4 43'E,
// equirect with two a corner at latitude 994. A fit placing a corner off the earth is
// refused too: here a degree a pixel from three points near the top left runs to
// 170 S at the bottom (row 180).
TEST_F(CalibrateTool, UndeterminedFitsAreRefused) {
  const std::string map = Dir.File("map.bmp");
  struct TCase {
    const char* Model;
    std::vector<std::string> Points;
    int Status;
    const char* Says;
  };
  const TCase cases[] = {
      {"biquadratic", {"0,0,10.62,4.72", "360,0,10.62,9", "0,180,8,4.72", "360,180,8,9"}, 2, "at least 6"},
      {"biquadratic", {"0,0,50,0", "360,0,50,10", "0,180,40,0", "360,180,40,10", "180,90,45,5"}, 2, "at least 6"},
      {"equirect", {"0,0,50,0", "360,180,40,10"}, 2, "at least 3"},
      {"utm", {"0,0,50,0", "360,180,40,10"}, 2, "at least 3"},
      {"conic", {"0,0,50,0", "360,180,40,10"}, 2, "at least 3"},
      {"miller", {"0,0,50,0", "360,180,40,10"}, 2, "at least 3"},
      {"equirect", {"0,0,10,0", "1,0,10,1", "0,1,9,0"}, 1, "bottom left corner at -170"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"calibrate", map, "--model", c.Model, "-o", Dir.File("out")};
    for (const auto& p : c.Points) args.insert(args.end(), {"--point", p});
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, c.Status) << c.Model << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << c.Model << ": " << r.Err;
    EXPECT_FALSE(FileExists(Dir.File("out.xml"))) << c.Model;
  }
}

}  // namespace
}  // namespace vrk::test
