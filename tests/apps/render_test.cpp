// vrkgeo render, end to end, on a small map whose picture is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vrkgeo.h>

#include "apps/tool_runner.h"

namespace vrk::test {
namespace {

// Map pictures are held with five bits a channel: navy's 0x80 reads back as 0x84.
constexpr TColor Navy15 = 0x840000;

// A 360 x 180 picture of one pixel per degree: navy, with a white block from 0 N 0 E
// to 10 S 10 E (pixels 180..189 by 90..99).
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    TBitmap map;
    map.SetPixelFormat(pf24bit);
    map.SetSize(360, 180);
    map.GetCanvas()->GetBrush()->SetColor(clNavy);
    map.GetCanvas()->FillRect(TRect{0, 0, 360, 180});
    map.GetCanvas()->GetBrush()->SetColor(clWhite);
    map.GetCanvas()->FillRect(TRect{180, 90, 190, 100});
    map.SaveToFile(Map());
  }
  std::string Map() const { return Dir.File("map.bmp"); }
  // Renders the map calibrated from its corners into B.
  void Render(const std::vector<std::string>& Extra, TBitmap& B) {
    std::vector<std::string> args = {"render", Map(), "--corners", "90,-180,-90,180", "-o", Dir.File("out.bmp")};
    args.insert(args.end(), Extra.begin(), Extra.end());
    const TToolResult r = RunTool(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    B.LoadFromFile(Dir.File("out.bmp"));
  }
  TempDir Dir;
};

// At magnification 1 the picture is the map, inside a one-pixel black frame.
TEST_F(RenderTool, FitShowsTheMapInItsFrame) {
  TBitmap b;
  Render({"--size", "360x180"}, b);
  ASSERT_EQ(b.GetWidth(), 360);
  ASSERT_EQ(b.GetHeight(), 180);
  TCanvas& c = *b.GetCanvas();
  for (const TPoint p : {TPoint{0, 0}, TPoint{359, 0}, TPoint{0, 179}, TPoint{359, 179}, TPoint{200, 0}, TPoint{0, 100}})
    EXPECT_EQ(c.GetPixel(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  EXPECT_EQ(c.GetPixel(1, 1), Navy15);
  EXPECT_EQ(c.GetPixel(180, 90), clWhite);
  EXPECT_EQ(c.GetPixel(189, 99), clWhite);
  EXPECT_EQ(c.GetPixel(190, 99), Navy15);
  EXPECT_EQ(c.GetPixel(179, 90), Navy15);
}

// Centred on 0 N 0 E at magnification 2, the view's top-left map pixel is
// (180 - rnd(360 / 2 / 2), 90 - rnd(180 / 2 / 2)) = (90, 45), so the white block's
// map pixels 180..189 by 90..99 cover picture pixels 180..199 by 90..109.
TEST_F(RenderTool, CenterAndMagnification) {
  TBitmap b;
  Render({"--size", "360x180", "--center", "0,0", "--mag", "2"}, b);
  TCanvas& c = *b.GetCanvas();
  EXPECT_EQ(c.GetPixel(180, 90), clWhite);
  EXPECT_EQ(c.GetPixel(199, 109), clWhite);
  EXPECT_EQ(c.GetPixel(179, 100), Navy15);
  EXPECT_EQ(c.GetPixel(200, 100), Navy15);
  EXPECT_EQ(c.GetPixel(190, 110), Navy15);
}

TEST_F(RenderTool, DefaultMap) {
  const std::string out = Dir.File("world.bmp");
  const TToolResult r = RunTool({"render", "--size", "300x150", "-o", out});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("wrote " + out + " (300 x 150)"), std::string::npos) << r.Out;
  TBitmap b;
  b.LoadFromFile(out);
  EXPECT_EQ(b.GetWidth(), 300);
  EXPECT_EQ(b.GetHeight(), 150);
}

TEST_F(RenderTool, BadArgumentsAndFiles) {
  const std::string out = Dir.File("o.bmp");
  const std::vector<std::vector<std::string>> usage = {
      {"render", Map()},
      {"render", Map(), "-o", Dir.File("o.gif")},
      {"render", Map(), "-o", out, "--size", "100"},
      {"render", Map(), "-o", out, "--size", "0x10"},
      {"render", Map(), "-o", out, "--mag", "0"},
      {"render", Map(), "-o", out, "--fit", "--mag", "2"},
      {"render", Map(), "-o", out, "--center", "95,0"},
      {"render", Map(), "-o", out, "--corners", "90,-180,-90"},
      {"render", Map(), "-o", out, "--corners", "10,0,10,5"},
      {"render", Map(), "-o", out, "--point", "0,0,90,-180"},
      {"render", Map(), "-o", out, "--model", "mercator", "--point", "0,0,90,-180", "--point", "360,180,-90,180"},
      {"render", Map(), "-o", out, "--corners", "90,-180,-90,180", "--grid", "0"},
      {"render", Map(), "-o", out, "--corners", "90,-180,-90,180", "--grid", "utm"},
      {"render", "-o", out, "--corners", "90,-180,-90,180"},
      {"render", Map(), Map(), "-o", out},
  };
  for (const auto& args : usage) {
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, 2) << args.back() << ": " << r.Err;
    EXPECT_NE(r.Err.find("vrkgeo render: "), std::string::npos);
  }
  EXPECT_FALSE(FileExists(out));

  WriteWholeFile(Dir.File("broken.jpg"), std::string("\xFF\xD8\xFF\xE0 broken", 11));
  const std::vector<std::pair<std::vector<std::string>, std::string>> failing = {
      {{"render", Dir.File("missing.jpg"), "-o", out}, "missing.jpg"},
      {{"render", Dir.File("broken.jpg"), "-o", out}, "broken.jpg"},
      {{"render", Dir.Path(), "-o", out}, Dir.Path().substr(0, Dir.Path().size() - 1)},
      {{"render", Map(), "-o", out, "--center", "0,0"}, "--center"},  // not calibrated
      {{"render", Map(), "--corners", "90,-180,-90,180", "-o", Dir.File("no/o.bmp")}, "no/o.bmp"},
  };
  for (const auto& [args, named] : failing) {
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, 1) << args[1] << ": " << r.Err;
    EXPECT_NE(r.Err.find(named), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(FileExists(out));
  EXPECT_EQ(RunTool({"render", "--help"}).Status, 0);
}

}  // namespace
}  // namespace vrk::test
