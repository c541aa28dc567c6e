// The map layer against a second tool: the pictures in data/geomap/render were made
// by Pillow (make_render_fixtures.py beside this file). Nearest-pixel views must match
// Pillow's NEAREST exactly; averaged views the exact area mean within one 5-bit step
// per channel (the control's picture keeps 5 bits, Pillow rounds in 8).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geomap/geomap.h"
#include "platform/bitmap_test_support.h"

namespace vrk {
namespace {

std::string RenderFixture(const std::string& Name) { return std::string(VRK_TEST_DATA_DIR) + "/geomap/render/" + Name; }

struct PillowCase {
  std::string Name, Source;
  int32_t Num = 1, Den = 1;
  bool Averaging = true;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

std::vector<PillowCase> ReadCases() {
  std::vector<PillowCase> cases;
  std::ifstream in(RenderFixture("cases.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    PillowCase c;
    int avg = 0;
    s >> c.Name >> c.Source >> c.Num >> c.Den >> avg >> c.Left >> c.Top >> c.Width >> c.Height;
    c.Averaging = avg != 0;
    cases.push_back(c);
  }
  return cases;
}

int32_t Five(uint8_t V) { return V >> 3; }

TEST(RenderPillow, MapLayerMatchesPillow) {
  const std::vector<PillowCase> cases = ReadCases();
  ASSERT_EQ(cases.size(), 16u);
  for (const PillowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGeoMap map(nullptr);
    map.SetBounds(0, 0, c.Width, c.Height);
    map.SetFrameStyle(frsNone);
    map.SetAntiAlias(c.Averaging);
    map.SetMagnification(static_cast<double>(c.Num) / c.Den);
    map.SetMapImgName(RenderFixture(c.Source + ".bmp"));
    map.SetTopLeft(TPoint{c.Left, c.Top});
    // Below the cache limit the view comes from the cache, above it straight from the map.
    EXPECT_EQ(map.GetCacheMag() != 0.0, c.Num * 3 < c.Den * 2);

    int32_t w = 0, h = 0;
    const std::vector<TColor> want = test::ReadNetpbm(RenderFixture(c.Name + ".ppm"), w, h);
    ASSERT_EQ(w, c.Width);
    ASSERT_EQ(h, c.Height);
    int mismatches = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const TColor got = map.GetCanvas()->GetPixel(x, y);
        const TColor exp = want[static_cast<std::size_t>(y * w + x)];
        const int dr = std::abs(Five(GetRValue(got)) - Five(GetRValue(exp)));
        const int dg = std::abs(Five(GetGValue(got)) - Five(GetGValue(exp)));
        const int db = std::abs(Five(GetBValue(got)) - Five(GetBValue(exp)));
        const int limit = c.Averaging ? 1 : 0;
        if ((dr > limit || dg > limit || db > limit) && ++mismatches <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got << " want " << exp;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace vrk
