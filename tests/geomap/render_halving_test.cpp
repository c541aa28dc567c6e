// Zoomed-out views of maps beyond the default limit, resampled from halvings of the
// map, and the 24-bit off-screen picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/geomap.h"
#include "geomap/internal/map_halving.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// Tells how many halvings the control has made.
class TProbeMap : public TTestGeoMap {
 public:
  using TTestGeoMap::TTestGeoMap;
  std::size_t Halvings() const {
    const auto& levels = State().Cache.Halvings;
    return static_cast<std::size_t>(std::count_if(levels.begin(), levels.end(), [](const auto& l) { return l != nullptr; }));
  }
  // Level Level (from 1) as far as it is made, and which of its tiles are made.
  const TBitmap& Level(std::size_t Level) const { return *State().Cache.Halvings.at(Level - 1); }
  const std::vector<uint8_t>& Tiles(std::size_t Level) const { return State().Cache.HalvingTiles.at(Level - 1); }
};

TBitmap& Grey(TBitmap& Bitmap, int32_t Width, int32_t Height, std::initializer_list<int> Values) {
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Width, Height);
  auto v = Values.begin();
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x, ++v) Bitmap.GetCanvas()->SetPixel(x, y, RGBColor(*v, *v, *v));
  return Bitmap;
}

TEST(MapHalving, EachPixelIsTheRoundedMeanOfItsTwoByTwoBlockWithOddEdgesDoubled) {
  TBitmap map, half;
  Grey(map, 3, 3, {10, 20, 30, 40, 50, 61, 70, 80, 90});
  HalveMap(map, 1, half);
  ASSERT_EQ(half.GetWidth(), 2);
  ASSERT_EQ(half.GetHeight(), 2);
  EXPECT_EQ(half.GetPixelFormat(), pf24bit);
  // (10+20+40+50)/4 = 30; (30+30+61+61)/4 = 45.5 -> 46; (70+80+70+80)/4 = 75; 90.
  const struct { int32_t X, Y, V; } expected[] = {{0, 0, 30}, {1, 0, 46}, {0, 1, 75}, {1, 1, 90}};
  for (const auto& e : expected)
    EXPECT_EQ(half.GetCanvas()->GetPixel(e.X, e.Y), RGBColor(e.V, e.V, e.V)) << e.X << "," << e.Y;
  // Two levels at once go through the first: (30+46+75+90)/4 = 60.25 -> 60.
  TBitmap quarter;
  HalveMap(map, 2, quarter);
  ASSERT_EQ(quarter.GetWidth(), 1);
  ASSERT_EQ(quarter.GetHeight(), 1);
  EXPECT_EQ(quarter.GetCanvas()->GetPixel(0, 0), RGBColor(60, 60, 60));

  // Other formats are read as their colours: black and white average to 128, red
  // stands alone at the odd edge.
  TBitmap palette;
  test::FillBitmap(palette, 3, 1, clWhite, pf4bit);
  palette.GetCanvas()->SetPixel(0, 0, clBlack);
  palette.GetCanvas()->SetPixel(2, 0, clRed);
  HalveMap(palette, 1, half);
  ASSERT_EQ(half.GetWidth(), 2);
  ASSERT_EQ(half.GetHeight(), 1);
  EXPECT_EQ(half.GetCanvas()->GetPixel(0, 0), RGBColor(128, 128, 128));
  EXPECT_EQ(half.GetCanvas()->GetPixel(1, 0), clRed);
  // Grey 128 and red: red (128+255+128+255)/4 = 192, green and blue (128+128)/4 = 64.
  HalveMap(palette, 2, quarter);
  EXPECT_EQ(quarter.GetCanvas()->GetPixel(0, 0), RGBColor(192, 64, 64));
}

// A smooth picture beyond the default limit, of sides that are not powers of two.
void FillSmooth(TBitmap& Map, int32_t Width, int32_t Height) {
  Map.SetPixelFormat(pf24bit);
  Map.SetSize(Width, Height);
  std::vector<double> wave(static_cast<std::size_t>(Width));
  for (int32_t x = 0; x < Width; ++x) wave[static_cast<std::size_t>(x)] = 100 * std::sin(x / 200.0);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = Map.GetScanLine(y);
    const double c = std::cos(y / 150.0);
    for (int32_t x = 0; x < Width; ++x, row += 3) {
      row[0] = static_cast<uint8_t>(128 + wave[static_cast<std::size_t>(x)] * c);
      row[1] = static_cast<uint8_t>(y * 255 / Height);
      row[2] = static_cast<uint8_t>(x * 255 / Width);
    }
  }
}

TEST(LargeMapView, CacheFromTheHalvingsStaysWithinOneFiveBitStepOfTheDirectAverage) {
  TBitmap image;
  FillSmooth(image, 2501, 1301);
  TProbeMap map(nullptr);
  map.SetBounds(0, 0, 300, 200);
  map.SetMaxMapPixels(10000000);
  map.SetMapBitMap(image);
  const struct { double Mag; std::size_t Levels; } views[] = {{0.3, 1}, {0.13, 2}, {0.07, 3}};
  for (const auto& [mag, levels] : views) {
    map.SetMagnification(mag);
    EXPECT_EQ(map.Halvings(), levels) << mag;
    const TBitmap& cache = map.GetScaledMap();
    ASSERT_EQ(map.GetCacheMag(), mag);
    const int32_t sw = static_cast<int32_t>(std::lround(2501 * mag)), sh = static_cast<int32_t>(std::lround(1301 * mag));
    ASSERT_EQ(cache.GetWidth(), sw);
    ASSERT_EQ(cache.GetHeight(), sh);
    TBitmap direct;
    direct.SetPixelFormat(pf15bit);
    direct.SetSize(sw, sh);
    SetStretchBltMode(*direct.GetCanvas(), HALFTONE);
    StretchBlt(*direct.GetCanvas(), 0, 0, sw, sh, *image.GetCanvas(), 0, 0, 2501, 1301);
    int worst = 0;
    for (int32_t y = 0; y < sh; ++y) {
      const auto* a = reinterpret_cast<const uint16_t*>(cache.GetScanLine(y));
      const auto* b = reinterpret_cast<const uint16_t*>(direct.GetScanLine(y));
      for (int32_t x = 0; x < sw; ++x)
        for (int shift : {0, 5, 10}) worst = std::max(worst, std::abs(((a[x] >> shift) & 31) - ((b[x] >> shift) & 31)));
    }
    EXPECT_LE(worst, 1) << "magnification " << mag;
  }
}

TEST(LargeMapView, ZoomedOutViewWithoutCacheComesFromAHalving) {
  // A cache of 0.45 * 0.45 of this map would exceed four million pixels, so the view
  // is resampled from level 1 at each paint.
  TBitmap image;
  FillSmooth(image, 5001, 4001);
  TProbeMap map(nullptr);
  map.SetBounds(0, 0, 300, 200);
  map.SetMaxMapPixels(30000000);
  map.SetMapBitMap(image);
  map.SetView(Point(1000, 1000), 0.45);
  EXPECT_EQ(map.GetCacheMag(), 0.0);
  EXPECT_EQ(map.Halvings(), 1u);
  TBitmap direct;
  direct.SetPixelFormat(pf15bit);
  direct.SetSize(300, 200);
  SetStretchBltMode(*direct.GetCanvas(), HALFTONE);
  const int32_t span = static_cast<int32_t>(std::lround(300 / 0.45)), spanY = static_cast<int32_t>(std::lround(200 / 0.45));
  StretchBlt(*direct.GetCanvas(), 0, 0, 300, 200, *image.GetCanvas(), 1000, 1000, span, spanY);
  const TCanvas& picture = map.InternalCanvas();
  int worst = 0;
  // Inside the frame.
  for (int32_t y = 2; y < 198; y += 3)
    for (int32_t x = 2; x < 298; x += 3) {
      const TColor a = picture.GetPixel(x, y), b = direct.GetCanvas()->GetPixel(x, y);
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((a >> (shift + 3)) & 31) - static_cast<int>((b >> (shift + 3)) & 31)));
    }
  EXPECT_LE(worst, 1);
}

TEST(LargeMapView, ZoomStepsMakeOnlyTheFineHalvingTilesTheViewNeeds) {
  // 12 MP, sides not powers of two: views at level 1 and 2 make the 256-pixel tiles
  // around them, each equal to the whole halving; a view at level 3 makes that level
  // whole, from the map, leaving the tiles as they were.
  TBitmap image;
  FillSmooth(image, 4001, 3001);
  TProbeMap map(nullptr);
  map.SetBounds(0, 0, 300, 200);
  map.SetMaxMapPixels(20000000);
  map.SetMapBitMap(image);
  TBitmap whole1, whole2, whole3;
  HalveMap(image, 1, whole1);
  HalveMap(image, 2, whole2);
  HalveMap(image, 3, whole3);
  const struct {
    double Mag;
    std::size_t Level;
    const TBitmap& Whole;
  } views[] = {{0.45, 1, whole1}, {0.2, 2, whole2}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.Mag);
    map.SetView(Point(1500, 1200), v.Mag);
    EXPECT_EQ(map.GetCacheMag(), 0.0);
    const TBitmap& level = map.Level(v.Level);
    ASSERT_EQ(level.GetWidth(), v.Whole.GetWidth());
    ASSERT_EQ(level.GetHeight(), v.Whole.GetHeight());
    const std::vector<uint8_t>& tiles = map.Tiles(v.Level);
    const int32_t across = (level.GetWidth() + 255) / 256;
    const auto made = static_cast<std::size_t>(std::count(tiles.begin(), tiles.end(), 1));
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, tiles.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
      if (tiles[t] == 0) continue;
      const int32_t x0 = static_cast<int32_t>(t) % across * 256, y0 = static_cast<int32_t>(t) / across * 256;
      const int32_t x1 = std::min(x0 + 256, level.GetWidth()), y1 = std::min(y0 + 256, level.GetHeight());
      for (int32_t y = y0; y < y1; ++y)
        ASSERT_TRUE(std::equal(level.GetScanLine(y) + x0 * 3, level.GetScanLine(y) + x1 * 3, v.Whole.GetScanLine(y) + x0 * 3))
            << "tile " << t << " row " << y;
    }
  }
  // The tiles the level 2 view needed are made, and the level 1 tiles below them.
  const int32_t across2 = (whole2.GetWidth() + 255) / 256;
  EXPECT_EQ(map.Tiles(2)[static_cast<std::size_t>(1200 / 4 / 256 * across2 + 1500 / 4 / 256)], 1);
  EXPECT_EQ(map.Tiles(1)[static_cast<std::size_t>(1200 / 2 / 256 * ((whole1.GetWidth() + 255) / 256) + 1500 / 2 / 256)], 1);

  const std::vector<uint8_t> before = map.Tiles(1);
  map.SetMagnification(0.1);
  EXPECT_EQ(map.GetCacheMag(), 0.1);
  EXPECT_EQ(map.Tiles(1), before);
  const TBitmap& level3 = map.Level(3);
  ASSERT_EQ(level3.GetHeight(), whole3.GetHeight());
  for (int32_t y = 0; y < level3.GetHeight(); ++y)
    ASSERT_TRUE(std::equal(level3.GetScanLine(y), level3.GetScanLine(y) + level3.GetWidth() * 3, whole3.GetScanLine(y))) << y;
}

// The next level worked out plainly from the one above (blue, green, red rows
// without padding): each pixel the rounded mean of its 2 x 2 block, an odd last
// column or row doubled.
std::vector<uint8_t> HalvedByHand(const std::vector<uint8_t>& Above, int32_t& Width, int32_t& Height) {
  const int32_t w = (Width + 1) / 2, h = (Height + 1) / 2;
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  const auto at = [&](int32_t x, int32_t y, int c) {
    return Above[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3 +
                 static_cast<std::size_t>(c)];
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int32_t x1 = std::min(2 * x + 1, Width - 1), y1 = std::min(2 * y + 1, Height - 1);
        const int sum = at(2 * x, 2 * y, c) + at(x1, 2 * y, c) + at(2 * x, y1, c) + at(x1, y1, c);
        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3 +
            static_cast<std::size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
      }
  Width = w;
  Height = h;
  return out;
}

TEST(LargeMapView, AJpegMapPastTheDefaultLimitBringsItsCoarserHalvingsFromDecoding) {
  // 2101 x 1501 is past 3,000,000 pixels: its levels 3 (263 x 188) to 12 (1 x 1) are
  // made while it is decoded; the two finer ones are left to the views.
  test::TempDir dir;
  TBitmap image;
  FillSmooth(image, 2101, 1501);
  TJPEGImage jpeg;
  jpeg.Assign(&image);
  jpeg.SaveToFile(dir.File("large.jpg"));
  TProbeMap map(nullptr);
  map.SetBounds(0, 0, 300, 200);
  map.SetMaxMapPixels(4000000);
  map.SetMapImgName(dir.File("large.jpg"));
  EXPECT_EQ(map.Halvings(), 10u);
  const TBitmap& decoded = map.GetMapImage();
  int32_t w = decoded.GetWidth(), h = decoded.GetHeight();
  std::vector<uint8_t> level;
  for (int32_t y = 0; y < h; ++y) level.insert(level.end(), decoded.GetScanLine(y), decoded.GetScanLine(y) + w * 3);
  for (std::size_t l = 1; l <= 12; ++l) {
    level = HalvedByHand(level, w, h);
    if (l < 3) continue;
    SCOPED_TRACE(l);
    const TBitmap& made = map.Level(l);
    ASSERT_EQ(made.GetWidth(), w);
    ASSERT_EQ(made.GetHeight(), h);
    for (int32_t y = 0; y < h; ++y)
      ASSERT_TRUE(std::equal(made.GetScanLine(y), made.GetScanLine(y) + w * 3,
                             level.begin() + static_cast<std::ptrdiff_t>(y) * w * 3))
          << "row " << y;
  }
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);

  // A map within the default limit is never halved, whatever the limit.
  test::WriteJpeg(dir.File("small.jpg"), 2000, 1500, 0x336699);
  map.SetMapImgName(dir.File("small.jpg"));
  EXPECT_EQ(map.Halvings(), 0u);
}

TEST(TrueColorPicture, KeepsTheMapsOwnPixelsWhereTheDefaultKeepsFiveBits) {
  // Columns alternate between two colours; their 2 x 1 mean is worked by hand.
  TBitmap image;
  image.SetPixelFormat(pf24bit);
  image.SetSize(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) image.GetCanvas()->SetPixel(x, y, x % 2 == 0 ? 0x102030 : 0x204064);
  TProbeMap map(nullptr);
  map.SetBounds(0, 0, 100, 80);
  map.SetFrameStyle(frsNone);
  map.SetMapBitMap(image);
  EXPECT_FALSE(map.GetTrueColorPicture());
  map.SetMagnification(1.0);
  // 15 bits keep the top five bits of each channel, widened: 0x30 -> 0x31, 0x20 -> 0x21.
  EXPECT_EQ(map.InternalCanvas().GetPixel(4, 5), 0x102131u);

  map.SetTrueColorPicture(true);
  EXPECT_TRUE(map.GetTrueColorPicture());
  for (int32_t x : {4, 5, 17}) EXPECT_EQ(map.InternalCanvas().GetPixel(x, 5), image.GetCanvas()->GetPixel(x, 5)) << x;
  // Through the cache: red (0x30 + 0x64) / 2 = 0x4A, green 0x30, blue 0x18.
  map.SetMagnification(0.5);
  ASSERT_EQ(map.GetCacheMag(), 0.5);
  // A map within the default limit is never halved.
  EXPECT_EQ(map.Halvings(), 0u);
  EXPECT_EQ(map.InternalCanvas().GetPixel(5, 5), 0x18304Au);
  map.SetTrueColorPicture(false);
  EXPECT_EQ(map.InternalCanvas().GetPixel(5, 5), 0x18314Au);
}

}  // namespace
}  // namespace vrk
