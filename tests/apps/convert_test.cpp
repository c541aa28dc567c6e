// vrkgeo convert, end to end: fixture values from cs2cs (make_convert_fixtures.py),
// hand-worked formats, failing lines and bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/tool_runner.h"

namespace vrk::test {
namespace {

std::vector<std::string> Fields(const std::string& Line) {
  std::istringstream s(Line);
  std::vector<std::string> f;
  std::string w;
  while (s >> w) f.push_back(w);
  return f;
}

struct TFixture {
  std::vector<std::string> Options;
  std::string Input;
  std::vector<std::string> Expected;
};

TFixture LoadFixture(const std::string& Name) {
  const std::string path = std::string(VRK_TEST_DATA_DIR) + "/apps/convert/" + Name;
  TFixture f;
  for (const auto& l : Lines(ReadWholeFile(path))) {
    if (l.rfind("# options:", 0) == 0) f.Options = Fields(l.substr(10));
    if (l.empty() || l[0] == '#') continue;
    const auto tab = l.find('\t');
    f.Input += l.substr(0, tab) + "\n";
    f.Expected.push_back(l.substr(tab + 1));
  }
  return f;
}

// Each fixture file with the tolerance of its numbers: the output is rounded to the
// precision the file asks for, the series of the projection add well under 0.1 mm.
struct TFixtureCase {
  const char* File;
  double Tolerance;        // of the first two numbers (metres or degrees)
  double ThirdTolerance;   // of a third (metres: a height or Z)
};

class ConvertFixture : public ::testing::TestWithParam<TFixtureCase> {};

TEST_P(ConvertFixture, MatchesSecondTool) {
  const TFixture f = LoadFixture(GetParam().File);
  ASSERT_FALSE(f.Expected.empty());
  std::vector<std::string> args = {"convert"};
  args.insert(args.end(), f.Options.begin(), f.Options.end());
  const TToolResult r = RunTool(args, f.Input);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const auto out = Lines(r.Out);
  ASSERT_EQ(out.size(), f.Expected.size()) << r.Out;
  const auto inputs = Lines(f.Input);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto got = Fields(out[i]);
    const auto want = Fields(f.Expected[i]);
    ASSERT_EQ(got.size(), want.size()) << inputs[i] << " -> " << out[i];
    for (std::size_t k = 0; k < got.size(); ++k) {
      char* end = nullptr;
      const double w = std::strtod(want[k].c_str(), &end);
      if (*end != '\0') {
        EXPECT_EQ(got[k], want[k]) << inputs[i];  // zone and hemisphere
        continue;
      }
      const double tolerance = k == 2 ? GetParam().ThirdTolerance : GetParam().Tolerance;
      EXPECT_NEAR(std::strtod(got[k].c_str(), nullptr), w, tolerance) << inputs[i] << " field " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cs2cs, ConvertFixture,
                         ::testing::Values(TFixtureCase{"geo_utm.txt", 1.5e-3, 1.5e-3},
                                           TFixtureCase{"utm_geo.txt", 2e-8, 0},
                                           TFixtureCase{"ups.txt", 1.5e-3, 1.5e-3},
                                           TFixtureCase{"geocentric.txt", 1.5e-3, 1.5e-3},
                                           TFixtureCase{"datum_osgb.txt", 2e-8, 1e-3},
                                           TFixtureCase{"datum_amersfoort.txt", 2e-8, 1e-3}),
                         [](const auto& Info) {
                           std::string n = Info.param.File;
                           return n.substr(0, n.find('.'));
                         });

// Outputs worked by hand: zone 31 has its central meridian at 3 E, so the equator
// there is easting 500000, northing 0; the poles are the UPS origin; the equator at
// Greenwich lies on the X axis at the semi-major axis, the pole on Z at the
// semi-minor axis; 47.5125 degrees are 47 degrees 30 minutes 45 seconds.
TEST(Convert, HandWorkedOutputs) {
  struct TCase {
    std::vector<std::string> Options;
    const char* Input;
    const char* Output;
  };
  const TCase cases[] = {
      {{}, "0 3\n", "31n 500000 0\n"},
      {{"--precision", "2"}, "0,3\n", "31n 500000.00 0.00\n"},
      {{"--out", "ups"}, "90 0\n-90 0\n", "n 2000000 2000000\ns 2000000 2000000\n"},
      {{}, "89 0\n", "n 2000000 1888973\n"},  // cs2cs +proj=ups: 1888973.4799
      {{"--out", "xyz"}, "0 0 0\n90 0 0\n", "6378137 0 0\n0 0 6356752\n"},
      {{"--out", "xyz", "--ellipsoid", "Sphere"}, "0 90\n", "0 6370997 0\n"},
      {{"--out", "geo", "--format", "dms"}, "47.5125 -8.25\n", "47\xC2\xB0" "30'45.0\"N 8\xC2\xB0" "15'00.0\"W\n"},
      {{"--out", "geo", "--format", "dm"}, "-47.5125 8.25\n", "47\xC2\xB0" "30.750'S 8\xC2\xB0" "15.000'E\n"},
      {{"--out", "geo"}, "47\xC2\xB0" "30'45\"N 8\xC2\xB0" "15'W\n", "47.51250 -8.25000\n"},
      {{"--out", "geo"}, "33\xC2\xB0" "52.5'S 151\xC2\xB0" "12.5'E\n", "-33.87500 151.20833\n"},
      {{"--out", "geo"}, "8.25E 47.5N\n", "47.50000 8.25000\n"},
      {{"--out", "geo"}, "-0.000001 0\n", "0.00000 0.00000\n"},
      {{"--in", "utm", "--out", "geo"}, "31n 500000 0\n", "0.00000 3.00000\n"},
      {{"--in", "utm", "--out", "geo"}, "n 2000000 2000000\n", "90.00000 180.00000\n"},
      {{"--in", "xyz", "--out", "geo", "--precision", "1"}, "6378137 0 0\n", "0.000000 0.000000 0.0\n"},
      {{"--out", "geo", "--from", "269", "--to", "WORLD GEODETIC SYSTEM 1984"}, "12.5 -70.25\n", "12.50000 -70.25000\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TToolResult r = RunTool(args, c.Input);
    EXPECT_EQ(r.Status, 0) << c.Input << r.Err;
    EXPECT_EQ(r.Out, c.Output) << c.Input;
  }
}

// The 180th meridian east is the 180th west, in zone 1: not a position outside the
// UTM area.
TEST(Convert, AntimeridianIsZoneOne) {
  const TToolResult a = RunTool({"convert"}, "10 180\n");
  const TToolResult b = RunTool({"convert"}, "10 -180\n");
  EXPECT_EQ(a.Status, 0);
  EXPECT_EQ(a.Out.substr(0, 3), "1n ");
  EXPECT_EQ(a.Out, b.Out);
}

TEST(Convert, DatumByNameEqualsNumber) {
  const std::string in = "51.5 -0.12 0\n";
  const TToolResult byNumber = RunTool({"convert", "--out", "geo", "--from", "183"}, in);
  const TToolResult byName = RunTool({"convert", "--out", "geo", "--from", "ordnance gb 1936"}, in);
  const TToolResult byRegion = RunTool({"convert", "--out", "geo", "--from", "ORDNANCE GB 1936:GB - Great Britain"}, in);
  ASSERT_EQ(byNumber.Status, 0) << byNumber.Err;
  EXPECT_EQ(byName.Out, byNumber.Out);
  EXPECT_EQ(byRegion.Out, byNumber.Out);
  EXPECT_NE(byNumber.Out, "51.50000 -0.12000 0\n");
}

// Good lines are converted, bad ones reported with their numbers; the run goes on and
// the exit status says that lines failed.
TEST(Convert, FailingLinesAreReportedAndSkipped) {
  const std::string input =
      "0 3\n"
      "91 0\n"
      "abc 5\n"
      "\n"
      "10 20 30 40 50 60\n"
      "47\xC2\xB0" "75'N 8E\n"
      "-5N 3\n"
      "1N 2N\n"
      "0 181\n"
      "0 9\n";
  const TToolResult r = RunTool({"convert"}, input);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "31n 500000 0\n32n 500000 0\n");
  const auto err = Lines(r.Err);
  ASSERT_EQ(err.size(), 7u) << r.Err;
  const char* numbers[] = {"line 2:", "line 3:", "line 5:", "line 6:", "line 7:", "line 8:", "line 9:"};
  for (std::size_t i = 0; i < err.size(); ++i) EXPECT_NE(err[i].find(numbers[i]), std::string::npos) << err[i];
  EXPECT_NE(err[0].find("latitude"), std::string::npos);
}

TEST(Convert, FailingGridLines) {
  const TToolResult r = RunTool({"convert", "--in", "utm", "--out", "geo"},
                                "61n 500000 0\n32x 500000 0\n32n abc 0\n32n 500000\n");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(Lines(r.Err).size(), 4u) << r.Err;
  EXPECT_NE(r.Err.find("line 1: UTM zone must be 1..60"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("line 2: the zone must end in n or s"), std::string::npos) << r.Err;
}

// MGRS out at the precision asked for and back in, expected values by GeoConvert -m.
TEST(Convert, MgrsBothWays) {
  struct TCase {
    std::vector<std::string> Options;
    const char* Input;
    const char* Output;
  };
  const TCase cases[] = {
      {{"--out", "mgrs"}, "48.8566 2.3522\n89 10\n-85 -10\n", "31UDQ5248211717\nZAF1927990660\nAZT0354547018\n"},
      {{"--out", "mgrs", "--precision", "0"}, "48.8566 2.3522\n", "31UDQ\n"},
      {{"--in", "utm", "--out", "mgrs", "--precision", "2"}, "32n 500000.5 5300000.5\n", "32TNU0000\n"},
      // On the lines of the grid: the square to the north and east.
      {{"--in", "utm", "--out", "mgrs"}, "32n 500000 5300000\n33n 300000 4100000\n",
       "32TNU0000000000\n33SUB0000000000\n"},
      {{"--in", "mgrs", "--out", "geo", "--precision", "2"}, "31UDQ5248211717\n 31u dq 52482 11717 \n",
       "48.8566029 2.3521995\n48.8566029 2.3521995\n"},
      {{"--in", "mgrs", "--out", "mgrs", "--precision", "3"}, "ZAF1927990660\n", "ZAF192906\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TToolResult r = RunTool(args, c.Input);
    EXPECT_EQ(r.Status, 0) << c.Input << r.Err;
    EXPECT_EQ(r.Out, c.Output) << c.Input;
  }
  const TToolResult bad = RunTool({"convert", "--in", "mgrs"}, "31UDQ123\n32XMA\n");
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("line 1: MGRS reference \"31UDQ123\": odd number of digits"), std::string::npos) << bad.Err;
  EXPECT_NE(bad.Err.find("line 2: MGRS reference \"32XMA\": zone 32 has no band X"), std::string::npos) << bad.Err;
  EXPECT_EQ(RunTool({"convert", "--out", "mgrs", "--precision", "11"}, "0 0\n").Status, 2);
}

// Positions outside what the conversion can carry are errors on their line, never
// numbers made up (or uninitialised bytes) on standard output. Heights are refused
// above 1e9 m; 1e65 once overflowed the formatting buffer.
TEST(Convert, OutOfRangePositionsAreLineErrors) {
  struct TCase {
    std::vector<std::string> Options;
    const char* Line;
  };
  const TCase cases[] = {
      {{"--out", "geo"}, "47 8 1e65"},
      {{"--out", "geo"}, "47 8 1e308"},
      {{"--out", "geo"}, "47 8 inf"},
      {{"--out", "xyz"}, "47 8 1e65"},
      {{"--out", "xyz"}, "47 8 1e308"},
      {{"--out", "xyz"}, "47 8 inf"},
      {{"--out", "xyz"}, "47 8 1000000001"},
      // Nearer the centre than b^2/a = 6335439 m below the WGS 84 surface.
      {{"--out", "xyz"}, "0 8 -6336000"},
      // The transverse Mercator series about 9 E diverge 3000 km east of it; the
      // longitude came out as 198.9 E.
      {{"--in", "utm", "--out", "geo"}, "32n 3000000 0"},
      {{"--in", "utm", "--out", "geo"}, "32n 10000000 0"},
      // 400 km east of the central meridian at 80 N is 20 degrees of longitude away.
      {{"--in", "utm", "--out", "geo"}, "32n 900000 8900000"},
      // Beyond the pole.
      {{"--in", "utm", "--out", "geo"}, "32n 500000 10100000"},
      // UPS beyond the equator's image (about 12.7e6 m from the pole).
      {{"--in", "utm", "--out", "geo"}, "n 2000000 40000000"},
      {{"--in", "xyz", "--out", "geo"}, "1e300 1e300 1e300"},
      {{"--in", "xyz", "--out", "geo"}, "0 0 0"},
      {{"--out", "geo", "--from", "183", "--to", "269"}, "51 0 1e308"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TToolResult r = RunTool(args, std::string(c.Line) + "\n");
    EXPECT_EQ(r.Status, 1) << c.Line << ": " << r.Out;
    EXPECT_EQ(r.Out, "") << c.Line;
    EXPECT_EQ(r.Err.rfind("vrkgeo convert: line 1: ", 0), 0u) << c.Line << ": " << r.Err;
  }
  // Inside the ranges, near their edges: heights up to 1e9 m and down to 6335 km,
  // and 700 km from the central meridian at the equator.
  const TToolResult edge = RunTool({"convert", "--in", "geo", "--out", "xyz"}, "0 0 1000000000\n0 0 -6335000\n");
  EXPECT_EQ(edge.Status, 0) << edge.Err;
  EXPECT_EQ(edge.Out, "1006378137 0 0\n43137 0 0\n");
  const TToolResult back = RunTool({"convert", "--in", "utm", "--out", "geo"}, "32n 1200000 0\n");
  EXPECT_EQ(back.Status, 0) << back.Err;
}

// An echoed token is cut to a short prefix and its control bytes are written as
// escapes: a huge line comes back as one short message line.
TEST(Convert, ErrorMessagesEchoAShortEscapedPrefix) {
  const std::string huge(10 << 20, '7');
  const TToolResult r = RunTool({"convert"}, huge + "x 8\n\x1b[2J\x01 8\n" + std::string(100, '\x01') + " 8\n");
  EXPECT_EQ(r.Status, 1);
  const auto err = Lines(r.Err);
  ASSERT_EQ(err.size(), 3u) << r.Err.size();
  EXPECT_EQ(err[0], "vrkgeo convert: line 1: unreadable angle: \"" + std::string(40, '7') + "...\"");
  EXPECT_EQ(err[1], "vrkgeo convert: line 2: unreadable angle: \"\\x1B[2J\\x01\"");
  // Escapes count with their written length: ten fill the 40 bytes.
  std::string escapes;
  for (int i = 0; i < 10; ++i) escapes += "\\x01";
  EXPECT_EQ(err[2], "vrkgeo convert: line 3: unreadable angle: \"" + escapes + "...\"");
  const TToolResult option = RunTool({"convert", "--" + std::string(1000, 'a') + "\x07"});
  EXPECT_EQ(option.Status, 2);
  EXPECT_LT(option.Err.size(), 200u);
  EXPECT_EQ(option.Err.find('\x07'), std::string::npos);
}

TEST(Convert, BadArgumentsExitTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"convert", "--out", "osgb"},
      {"convert", "--in", "ups"},
      {"convert", "--bogus"},
      {"convert", "--precision", "10"},
      {"convert", "--precision"},
      {"convert", "--ellipsoid", "gelNothing"},
      {"convert", "--from", "NOWHERE"},
      {"convert", "--from", "0"},
      {"convert", "--to", "272"},
      {"convert", "--from", "NORTH AMERICAN 1983"},
      {"convert", "--ellipsoid", "gelWGS84", "--from", "183"},
      {"convert", "--format", "deg"},
      {"convert", "input.txt"},
      {"convert", "--out", "geo", "--out", "utm"},
  };
  for (const auto& args : bad) {
    const TToolResult r = RunTool(args, "0 3\n");
    EXPECT_EQ(r.Status, 2) << args.back();
    EXPECT_EQ(r.Out, "") << args.back();
    EXPECT_NE(r.Err.find("vrkgeo convert: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--help"), std::string::npos) << r.Err;
  }
  // An ambiguous datum name lists the rows to choose from.
  const TToolResult r = RunTool({"convert", "--from", "NORTH AMERICAN 1983"}, "");
  EXPECT_NE(r.Err.find("152  NORTH AMERICAN 1983:US - Alaska"), std::string::npos) << r.Err;
}

TEST(Convert, HelpAndLists) {
  const TToolResult help = RunTool({"convert", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("usage: vrkgeo convert"), std::string::npos);
  const TToolResult datums = RunTool({"convert", "--list-datums"});
  EXPECT_EQ(datums.Status, 0);
  const auto rows = Lines(datums.Out);
  ASSERT_EQ(rows.size(), 271u);
  EXPECT_EQ(rows[182], "183\tORDNANCE GB 1936\tGB - Great Britain\tgelAiry30");
  const TToolResult ells = RunTool({"convert", "--list-ellipsoids"});
  EXPECT_EQ(Lines(ells.Out).size(), 61u);
  EXPECT_EQ(Lines(ells.Out)[0], "gelWGS84\tWGS 1984");
}

TEST(Tool, TopLevelUsage) {
  EXPECT_EQ(RunTool({}).Status, 2);
  EXPECT_EQ(RunTool({"frobnicate"}).Status, 2);
  const TToolResult help = RunTool({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("convert"), std::string::npos);
  EXPECT_NE(help.Out.find("db"), std::string::npos);
}

}  // namespace
}  // namespace vrk::test
