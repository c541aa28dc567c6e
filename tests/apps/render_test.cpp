// vrkgeo render, end to end, on a small map whose picture is worked out by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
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

TEST_F(RenderTool, TrueColorKeepsTheMapsColours) {
  TBitmap b;
  Render({"--size", "360x180", "--true-color"}, b);
  EXPECT_EQ(b.GetCanvas()->GetPixel(1, 1), clNavy);
  EXPECT_EQ(b.GetCanvas()->GetPixel(180, 90), clWhite);
}

// The tool takes maps beyond the map control's default of 3,000,000 pixels.
TEST_F(RenderTool, MapBeyondTheControlsDefaultLimitIsDrawn) {
  TBitmap map;
  map.SetPixelFormat(pf24bit);
  map.SetSize(2001, 1500);
  map.GetCanvas()->GetBrush()->SetColor(clNavy);
  map.GetCanvas()->FillRect(TRect{0, 0, 2001, 1500});
  map.SaveToFile(Map());
  TBitmap b;
  Render({"--size", "200x150"}, b);
  EXPECT_EQ(b.GetCanvas()->GetPixel(100, 75), Navy15);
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

// A 30-degree graticule on the one-pixel-per-degree map: the meridian of 0 E is column
// 180 and the parallel of 30 N row 60, in the graticule's blue.
TEST_F(RenderTool, GraticuleLines) {
  TBitmap b;
  Render({"--size", "360x180", "--grid", "30"}, b);
  TCanvas& c = *b.GetCanvas();
  constexpr TColor Blue = 0xFF0000;
  EXPECT_EQ(c.GetPixel(180, 40), Blue);
  EXPECT_EQ(c.GetPixel(150, 40), Blue);  // 30 W
  EXPECT_EQ(c.GetPixel(100, 60), Blue);
  EXPECT_EQ(c.GetPixel(100, 120), Blue);  // 30 S
  EXPECT_EQ(c.GetPixel(181, 40), Navy15);
  EXPECT_EQ(c.GetPixel(100, 61), Navy15);
  EXPECT_EQ(c.GetPixel(100, 59), Navy15);
  // auto puts at most twelve lines across the 360 degrees: every 30 degrees.
  TBitmap a;
  Render({"--size", "360x180", "--grid", "auto"}, a);
  for (int y = 0; y < 180; y += 7)
    for (int x = 0; x < 360; x += 5) ASSERT_EQ(a.GetCanvas()->GetPixel(x, y), c.GetPixel(x, y)) << x << "," << y;
}

// Landmark symbols: a capital is a red cross of half size 4 with a white halo; its
// centre is (rnd(180 + longitude), rnd(90 - latitude)) on this map. A trace
// runs in red through the map pixels of its positions.
TEST_F(RenderTool, CapitalsAndTrace) {
  WriteWholeFile(Dir.File("trace.txt"), "0 -170\n0 -160\n\n-80 -170\n-80 -160\n");
  TBitmap b;
  Render({"--size", "360x180", "--capitals", "--trace", Dir.File("trace.txt")}, b);
  TCanvas& c = *b.GetCanvas();
  const TCountryRec* nz = nullptr;
  for (const TCountryRec& r : CountryData)
    if (r.Name == "New Zealand") nz = &r;
  ASSERT_NE(nz, nullptr);
  const int x = static_cast<int>(std::nearbyint(180 + nz->CapLong)), y = static_cast<int>(std::nearbyint(90 - nz->CapLat));
  // The diagonals (the caption below may cross the centre row).
  EXPECT_EQ(c.GetPixel(x - 2, y - 2), 0x0000FFu) << x << "," << y;
  EXPECT_EQ(c.GetPixel(x + 2, y + 2), 0x0000FFu);
  EXPECT_EQ(c.GetPixel(x + 2, y - 2), 0x0000FFu);
  EXPECT_EQ(c.GetPixel(x + 1, y - 2), clWhite);
  // The trace: 0 N from 170 W to 160 W is row 90, columns 10..20; the second stroke row 170.
  EXPECT_EQ(c.GetPixel(15, 90), 0x0000FFu);
  EXPECT_EQ(c.GetPixel(15, 170), 0x0000FFu);
  EXPECT_EQ(c.GetPixel(15, 130), Navy15);  // strokes are not joined

  WriteWholeFile(Dir.File("bad.txt"), "10 20\n95 0\n");
  const TToolResult bad = RunTool({"render", Map(), "--corners", "90,-180,-90,180", "-o", Dir.File("o.bmp"), "--trace", Dir.File("bad.txt")});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("bad.txt:2:"), std::string::npos) << bad.Err;
}

// Tracks: the first red, the next blue, 2 pixels wide; a name line or a blank line
// starts a new track, and tracks are not joined.
TEST_F(RenderTool, TracksAndTheOptionalLayers) {
  WriteWholeFile(Dir.File("tracks.txt"), "# two tracks\nEquator\n0 -170\n0, -160\nSouth\n-80 -170\n-80 -160\n\n");
  TBitmap b;
  Render({"--size", "360x180", "--tracks", Dir.File("tracks.txt")}, b);
  TCanvas& c = *b.GetCanvas();
  EXPECT_EQ(c.GetPixel(15, 90), 0x0000FFu);
  EXPECT_EQ(c.GetPixel(15, 170), 0xFF0000u);
  EXPECT_EQ(c.GetPixel(15, 130), Navy15);
  // The other layers draw over the edges of the picture (the labels) and its corner
  // (the scale bar), away from the centre.
  Render({"--size", "360x180", "--capitals", "--declutter", "--scale-bar", "--grid", "30", "--grid-labels"}, b);
  EXPECT_EQ(c.GetPixel(185, 95), clWhite);

  struct TBad {
    const char* Text;
    const char* Message;
  };
  for (const TBad& t : {TBad{"10 20\n95 0\n", "bad.txt:2: position outside"}, TBad{"Walk\n10 20 30\n", "bad.txt:2: expected LAT LON"},
                        TBad{"\n\n1x 2\n", "bad.txt:3: "}}) {
    WriteWholeFile(Dir.File("bad.txt"), t.Text);
    const TToolResult bad = RunTool({"render", Map(), "--corners", "90,-180,-90,180", "-o", Dir.File("o.bmp"), "--tracks", Dir.File("bad.txt")});
    EXPECT_EQ(bad.Status, 1) << t.Text;
    EXPECT_NE(bad.Err.find(t.Message), std::string::npos) << bad.Err;
  }
  EXPECT_EQ(RunTool({"render", Map(), "-o", Dir.File("o.bmp"), "--grid-labels"}).Status, 2);
}

// The UTM grid of a map about 15 km by 11 km in zone 32, a line every 5 km: its
// labels are the only difference --grid-labels makes, in the bands along the
// picture's left and right edges (northing lines) and its top and bottom edges
// (easting lines).
TEST_F(RenderTool, UTMGridLabelsAtTheEdges) {
  const std::vector<std::string> utm = {"--size", "360x180", "--model", "utm", "--point", "0,0,48,9", "--point",
                                        "360,0,48,9.2", "--point", "0,180,47.9,9", "--grid", "utm:5000"};
  const auto render = [&](const std::vector<std::string>& Extra, TBitmap& B) {
    std::vector<std::string> args = {"render", Map(), "-o", Dir.File("utm.bmp")};
    args.insert(args.end(), utm.begin(), utm.end());
    args.insert(args.end(), Extra.begin(), Extra.end());
    const TToolResult r = RunTool(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    B.LoadFromFile(Dir.File("utm.bmp"));
  };
  TBitmap plain, labelled;
  render({}, plain);
  render({"--grid-labels"}, labelled);
  ASSERT_EQ(labelled.GetWidth(), 360);
  int32_t sides = 0, topOrBottom = 0;
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 360; ++x) {
      if (plain.GetCanvas()->GetPixel(x, y) == labelled.GetCanvas()->GetPixel(x, y)) continue;
      const bool atSide = x < 80 || x >= 280, atEdge = y < 24 || y >= 156;
      ASSERT_TRUE(atSide || atEdge) << x << "," << y;
      sides += atSide && !atEdge;
      topOrBottom += atEdge;
    }
  EXPECT_GT(sides, 0);
  EXPECT_GT(topOrBottom, 0);
}

// A landmark file: the default symbol (a blue cross of half size 7) at 20 N 40 E.
TEST_F(RenderTool, LandmarkFile) {
  {
    TGeoMap m(nullptr);
    m.AddLandMark(20, 40, 0);
    TTextFile f;
    f.Rewrite(Dir.File("marks.xml"));
    m.WriteLandMarksToOpenXMLFile(f, true, "marks");
    f.Close();
  }
  TBitmap b;
  Render({"--size", "360x180", "--landmarks", Dir.File("marks.xml")}, b);
  EXPECT_EQ(b.GetCanvas()->GetPixel(220, 70), 0xFF0000u);
  EXPECT_EQ(b.GetCanvas()->GetPixel(227, 77), 0xFF0000u);
  const TToolResult none = RunTool({"render", Map(), "-o", Dir.File("o.bmp"), "--landmarks", Dir.File("marks.xml"),
                                    "--landmarks-id", "other"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("no landmark section"), std::string::npos) << none.Err;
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

// A spacing that would put more than 10000 lines of a family on the map leaves that
// family out, and standard error says so: 0.01 degrees over 180 x 360 degrees are
// about 18000 parallels and 36000 meridians, 0.02 degrees 9000 and 18000.
TEST_F(RenderTool, GraticuleLeftOutIsReported) {
  const std::vector<std::string> args = {"render", Map(), "--corners", "90,-180,-90,180", "-o", Dir.File("g.bmp"),
                                         "--size", "360x180", "--grid"};
  const auto run = [&](const std::string& Spacing) {
    std::vector<std::string> a = args;
    a.push_back(Spacing);
    return RunTool(a);
  };
  const TToolResult both = run("0.01");
  EXPECT_EQ(both.Status, 0) << both.Err;
  EXPECT_NE(both.Err.find("--grid 0.01: parallels and meridians left out"), std::string::npos) << both.Err;
  EXPECT_NE(both.Err.find("more than 10000"), std::string::npos) << both.Err;
  const TToolResult meridians = run("0.02");
  EXPECT_NE(meridians.Err.find(": meridians left out"), std::string::npos) << meridians.Err;
  const TToolResult drawn = run("0.05");
  EXPECT_EQ(drawn.Err, "");
}

// The picture replaces the file a symbolic link (here a chain of two, relative) names
// and the links stay; a FIFO is refused rather than replaced by a plain file.
TEST_F(RenderTool, OutputThroughLinksAndOntoSpecialFiles) {
  const std::vector<std::string> args = {"render", Map(), "--corners", "90,-180,-90,180", "--size", "36x18", "-o"};
  const auto run = [&](const std::string& Out) {
    std::vector<std::string> a = args;
    a.push_back(Out);
    return RunTool(a);
  };
  ASSERT_EQ(::mkdir(Dir.File("sub").c_str(), 0700), 0);
  WriteWholeFile(Dir.File("real.bmp"), "old");
  ASSERT_EQ(::symlink("../real.bmp", Dir.File("sub/link.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("sub/link.bmp", Dir.File("out.bmp").c_str()), 0);
  const TToolResult r = run(Dir.File("out.bmp"));
  ASSERT_EQ(r.Status, 0) << r.Err;
  struct stat st {};
  ASSERT_EQ(::lstat(Dir.File("out.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(Dir.File("sub/link.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  TBitmap b;
  b.LoadFromFile(Dir.File("real.bmp"));
  EXPECT_EQ(b.GetWidth(), 36);

  ASSERT_EQ(::mkfifo(Dir.File("fifo.bmp").c_str(), 0600), 0);
  const TToolResult fifo = run(Dir.File("fifo.bmp"));
  EXPECT_EQ(fifo.Status, 1);
  EXPECT_NE(fifo.Err.find("fifo.bmp': it is a FIFO"), std::string::npos) << fifo.Err;
  ASSERT_EQ(::lstat(Dir.File("fifo.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Nothing else was left in the folders: no scratch file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 5);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.File("sub")), {}), 1);
}

// A device node (the numbers of /dev/null, made only by root) stays a device.
TEST_F(RenderTool, OutputOntoADeviceIsRefused) {
  const std::string dev = Dir.File("full.bmp");
  if (::mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node";
  const TToolResult r = RunTool({"render", Map(), "--corners", "90,-180,-90,180", "--size", "36x18", "-o", dev});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("full.bmp': it is a character device"), std::string::npos) << r.Err;
  struct stat st {};
  ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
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

// Render calibrates by the same rule as calibrate: equirect from two points once drew
// with a corner at latitude 994; three points a degree a pixel apart near the top
// left run to 170 S at the bottom (row 180).
TEST_F(RenderTool, UndeterminedFitsAreRefused) {
  const std::string out = Dir.File("out.bmp");
  const std::vector<std::string> render = {"render", Map(), "-o", out, "--model"};
  const std::tuple<std::vector<std::string>, int, std::string> cases[] = {
      {{"equirect", "--point", "0,0,50,0", "--point", "360,180,40,10"},
       2,
       "the equirect model needs at least 3 --point values, 2 given"},
      {{"biquadratic", "--point", "0,0,50,0", "--point", "360,0,50,10", "--point", "0,180,40,0", "--point",
        "360,180,40,10", "--point", "180,90,45,5"},
       2,
       "at least 6"},
      {{"equirect", "--point", "0,0,10,0", "--point", "1,0,10,1", "--point", "0,1,9,0"}, 1, "bottom left corner at -170"},
  };
  for (const auto& [model, status, says] : cases) {
    std::vector<std::string> args = render;
    args.insert(args.end(), model.begin(), model.end());
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, status) << model[0] << ": " << r.Err;
    EXPECT_NE(r.Err.find(says), std::string::npos) << model[0] << ": " << r.Err;
  }
  EXPECT_FALSE(FileExists(out));
}

// Map options echoed in messages come back quoted: a long token cut, a control byte
// escaped.
TEST_F(RenderTool, MessagesQuoteTheArguments) {
  const std::string out = Dir.File("o.bmp");
  const std::string tenK(10000, 'm');
  std::string corners = "1";
  while (corners.size() < 10000) corners += ",1";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"render", Map(), "-o", out, "--model", tenK, "--point", "0,0,90,-180"},
       "unknown model \"" + std::string(40, 'm') + "...\""},
      {{"render", Map(), "-o", out, "--model", "equirect", "--point", "0,0\x1B[2J,90"},
       "expected X,Y,LAT,LON: \"0,0\\x1B[2J,90\""},
      {{"render", Map(), "-o", out, "--corners", corners},
       "expected NORTH,WEST,SOUTH,EAST: \"" + corners.substr(0, 40) + "...\""},
  };
  for (const auto& [args, says] : cases) {
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
    EXPECT_LT(r.Err.size(), 400u);
    EXPECT_EQ(r.Err.find('\x1B'), std::string::npos);
  }
}

}  // namespace
}  // namespace vrk::test
