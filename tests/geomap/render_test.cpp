// Painting a map: the map layer from the cache and straight from the map image, the
// cache rules, the order of the layers and their hooks, and painting from a hook.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// A colour as the 15-bit picture keeps it: the top five bits of each channel,
// widened again by bit replication.
TColor As15(TColor C) {
  auto q = [](uint32_t v) { return static_cast<uint8_t>(((v >> 3) << 3) | (v >> 5)); };
  return RGBColor(q(GetRValue(C)), q(GetGValue(C)), q(GetBValue(C)));
}

// A 24-bit picture in which every pixel has its own colour: red = x, green = y,
// blue = (x + 2 y) mod 256, so a pixel shown tells where it came from (to 5 bits).
void MakeCoordinatePicture(TBitmap& Bmp, int32_t Width, int32_t Height) {
  Bmp.SetPixelFormat(pf24bit);
  Bmp.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      Bmp.GetCanvas()->SetPixel(x, y, RGBColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                               static_cast<uint8_t>(x + 2 * y)));
}

TColor CoordinateColor(int32_t x, int32_t y) {
  return As15(RGBColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + 2 * y)));
}

TCanvas& Window(TGeoMap& Map) { return *Map.GetCanvas(); }

// A control of the given size showing Picture without a frame.
void ShowPicture(TTestGeoMap& Map, const TBitmap& Picture, int32_t Width = 500, int32_t Height = 400) {
  Map.SetBounds(0, 0, Width, Height);
  Map.SetFrameStyle(frsNone);
  Map.SetMapBitMap(Picture);
}

TEST(RenderMap, UnscaledViewShowsTheMapPixelForPixel) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCoordinatePicture(bmp, 600, 500);
  ShowPicture(map, bmp);
  map.SetTopLeft(TPoint{37, 21});
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {499, 0}, {0, 399}, {499, 399}, {123, 77}})
    EXPECT_EQ(Window(map).GetPixel(x, y), CoordinateColor(x + 37, y + 21)) << x << "," << y;
  // The frame is drawn over the map.
  map.SetFrameStyle(frsFlat);
  EXPECT_EQ(Window(map).GetPixel(0, 0), 0x000000u);
  EXPECT_EQ(Window(map).GetPixel(1, 1), CoordinateColor(38, 22));
}

// Silver stored in 5 bits per channel and widened again.
constexpr TColor Silver15 = 0xC6C6C6;

// A 24-bit picture of one-pixel black and white checks: averaging makes grey of it,
// the nearest pixel black or white.
void MakeCheckerboard(TBitmap& Bmp, int32_t Width, int32_t Height) {
  Bmp.SetPixelFormat(pf24bit);
  Bmp.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) Bmp.GetCanvas()->SetPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
}

// Pixel (X, Y) of a 15-bit bitmap as a colour.
TColor Pixel15(const TBitmap& Bmp, int32_t X, int32_t Y) {
  uint16_t v = 0;
  std::memcpy(&v, Bmp.GetScanLine(Y) + 2 * X, 2);
  auto w = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
  return RGBColor(w((v >> 10) & 31), w((v >> 5) & 31), w(v & 31));
}

TEST(RenderCache, PanningAtAZoomedOutMagnificationCopiesFromTheCache) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCoordinatePicture(bmp, 1200, 1000);
  ShowPicture(map, bmp);
  map.SetMagnification(0.5);
  EXPECT_EQ(map.GetCacheRebuildCount(), 1);
  EXPECT_EQ(map.GetCacheMag(), 0.5);
  EXPECT_EQ(map.GetScaledMap().GetWidth(), 600);
  EXPECT_EQ(map.GetScaledMap().GetHeight(), 500);
  map.SetTopLeft(TPoint{101, 60});  // the cache from rnd(50.5) = 50, rnd(30)
  EXPECT_EQ(map.GetCacheRebuildCount(), 1);
  for (auto [x, y] : {std::pair{0, 0}, {499, 399}, {77, 201}})
    EXPECT_EQ(Window(map).GetPixel(x, y), Pixel15(map.GetScaledMap(), 50 + x, 30 + y)) << x << "," << y;
  // Beyond the cached map the background shows.
  map.SetTopLeft(TPoint{600, 400});
  EXPECT_EQ(Window(map).GetPixel(299, 299), Pixel15(map.GetScaledMap(), 599, 499));
  EXPECT_EQ(Window(map).GetPixel(300, 100), Silver15);
  EXPECT_EQ(Window(map).GetPixel(100, 300), Silver15);
  EXPECT_EQ(map.GetCacheRebuildCount(), 1);

  // Toggling AntiAlias rebuilds once per change; nearest pixels of a checkerboard stay
  // black or white where averages are grey.
  TBitmap checks;
  MakeCheckerboard(checks, 1200, 1000);
  map.SetMapBitMap(checks);
  EXPECT_EQ(map.GetCacheRebuildCount(), 2);
  EXPECT_EQ(Window(map).GetPixel(10, 10), 0x848484u);  // 127.5 rounds to 128 -> 10000
  map.SetAntiAlias(false);
  EXPECT_EQ(map.GetCacheRebuildCount(), 3);
  EXPECT_EQ(Window(map).GetPixel(10, 10), 0x000000u);  // source (21, 21)
  map.SetAntiAlias(false);
  EXPECT_EQ(map.GetCacheRebuildCount(), 3);
}

TEST(RenderCache, AtOrAboveTheLimitEveryPaintResamples) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCheckerboard(bmp, 1200, 1000);
  ShowPicture(map, bmp);
  map.SetCacheMagLimit(0.4);
  map.SetMagnification(0.5);
  map.SetTopLeft(TPoint{2, 0});
  EXPECT_EQ(map.GetCacheRebuildCount(), 0);
  EXPECT_EQ(map.GetCacheMag(), 0.0);
  EXPECT_EQ(Window(map).GetPixel(10, 10), 0x848484u);

  // A cache built at the current magnification stays in use after the limit drops
  // below it, but only while AntiAlias is what it was built with.
  map.SetCacheMagLimit(2.0 / 3.0);
  EXPECT_EQ(map.GetCacheRebuildCount(), 1);
  map.SetCacheMagLimit(0.4);
  EXPECT_EQ(map.GetCacheMag(), 0.5);
  EXPECT_EQ(Window(map).GetPixel(10, 10), 0x848484u);
  map.SetAntiAlias(false);
  EXPECT_EQ(map.GetCacheRebuildCount(), 1);
  EXPECT_EQ(Window(map).GetPixel(10, 10), 0x000000u) << "the averaged cache was shown";  // source (23, 21)
}

TEST(RenderMap, FarZoomedInViewsStillShowTheMap) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCoordinatePicture(bmp, 600, 500);
  ShowPicture(map, bmp);
  map.SetTopLeft(TPoint{36, 20});
  // 500 / 1000 = 0.5 and 400 / 1000 = 0.4 map pixels: the source rounds to nothing
  // and is taken as one pixel.
  for (double m : {1000.0, 4000.0, 1e9}) {
    map.SetMagnification(m);
    EXPECT_EQ(Window(map).GetPixel(0, 0), CoordinateColor(36, 20)) << m;
    EXPECT_EQ(Window(map).GetPixel(499, 399), CoordinateColor(36, 20)) << m;
  }
  // A cache side that rounds to nothing is one pixel.
  map.SetMagnification(1e-4);
  EXPECT_EQ(map.GetScaledMap().GetWidth(), 1);
  EXPECT_EQ(map.GetScaledMap().GetHeight(), 1);
}

TEST(RenderMap, WhereTheSourceLeavesTheMapTheBackgroundShows) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCoordinatePicture(bmp, 400, 300);
  ShowPicture(map, bmp);
  for (bool aa : {true, false}) {
    map.SetAntiAlias(aa);
    EXPECT_EQ(Window(map).GetPixel(399, 299), CoordinateColor(399, 299));
    EXPECT_EQ(Window(map).GetPixel(400, 100), Silver15);
    EXPECT_EQ(Window(map).GetPixel(100, 300), Silver15);
    map.SetTopLeft(TPoint{-100, -50});
    EXPECT_EQ(Window(map).GetPixel(99, 60), Silver15);
    EXPECT_EQ(Window(map).GetPixel(120, 49), Silver15);
    EXPECT_EQ(Window(map).GetPixel(100, 50), CoordinateColor(0, 0));
    map.SetTopLeft(TPoint{0, 0});
  }
  // Far outside the map nothing of it shows.
  map.SetTopLeft(TPoint{INT32_MAX, INT32_MIN});
  EXPECT_EQ(Window(map).GetPixel(250, 200), Silver15);
}

TEST(RenderLayers, HooksSeeTheMapAndTheirDrawingEndsUnderTheFrame) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  test::FillBitmap(bmp, 600, 500, 0xFFFFFF);
  map.SetMapBitMap(bmp);
  std::vector<std::string> calls;
  map.OnBeforeRenderData = [&](TObject* Sender, TCanvas* Canvas) {
    calls.push_back("before");
    EXPECT_EQ(Sender, &map);
    EXPECT_EQ(Canvas, &map.InternalCanvas());
    // The map is drawn; the frame of the last paint is gone.
    EXPECT_EQ(Canvas->GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Canvas->GetPixel(250, 200), 0xFFFFFFu);
    Canvas->SetPixel(5, 5, 0x0000FF);
  };
  map.OnDataRendered = [&](TObject*, TCanvas* Canvas) {
    calls.push_back("rendered");
    EXPECT_EQ(Canvas->GetPixel(5, 5), As15(0x0000FF));
    EXPECT_EQ(Canvas->GetPixel(0, 0), 0xFFFFFFu);
    Canvas->SetPixel(0, 1, 0xFF0000);
    Canvas->SetPixel(6, 6, 0xFF0000);
  };
  map.Paint();
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "rendered"}));
  EXPECT_EQ(Window(map).GetPixel(5, 5), As15(0x0000FF));
  EXPECT_EQ(Window(map).GetPixel(6, 6), As15(0xFF0000));
  EXPECT_EQ(Window(map).GetPixel(0, 1), 0x000000u);  // the frame is drawn last

  // Neither hook runs in the empty state or while the control is invisible; the
  // invisible control keeps the picture's map and still gets its frame.
  calls.clear();
  map.SetDesigning(true);
  map.Paint();
  map.SetDesigning(false);
  map.Paint();
  map.SetVisible(false);
  map.SetColorBakGnd(0x0000FF);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "rendered"}));
  EXPECT_EQ(map.InternalCanvas().GetPixel(250, 200), 0xFFFFFFu);
  EXPECT_EQ(map.InternalCanvas().GetPixel(0, 0), 0x000000u);
}

TEST(RenderLayers, PaintingFromAHookBuildsThePictureOnceMore) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  MakeCoordinatePicture(bmp, 600, 500);
  ShowPicture(map, bmp);
  int before = 0, rendered = 0;
  // Setters that paint even when nothing changes, from every hook call: without the
  // guard this recursed until the stack ran out.
  map.OnBeforeRenderData = [&](TObject*, TCanvas*) {
    ++before;
    map.SetEmptyMsg("x");
    map.ConstructInternalMapImg();
  };
  map.OnDataRendered = [&](TObject*, TCanvas*) {
    ++rendered;
    map.SetColorGratLine(0x00FF00);
    map.SetAntiAlias(true);
  };
  map.Paint();
  EXPECT_EQ(before, 2);
  EXPECT_EQ(rendered, 2);

  // A hook that moves the view: the window shows the finished picture of the new view.
  before = rendered = 0;
  map.OnDataRendered = nullptr;
  map.OnBeforeRenderData = [&](TObject*, TCanvas*) {
    if (++before == 1) map.SetTopLeft(TPoint{50, 60});
  };
  map.SetTopLeft(TPoint{0, 0});
  EXPECT_EQ(before, 2);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{50, 60}));
  EXPECT_EQ(Window(map).GetPixel(10, 10), CoordinateColor(60, 70));

  // Errors of a hook leave the control able to paint.
  map.OnBeforeRenderData = [&](TObject*, TCanvas*) { throw std::runtime_error("hook"); };
  EXPECT_THROW(map.Paint(), std::runtime_error);
  map.OnBeforeRenderData = nullptr;
  map.SetTopLeft(TPoint{0, 0});
  EXPECT_EQ(Window(map).GetPixel(10, 10), CoordinateColor(10, 10));
}

TEST(RenderLayers, EmptyMessageIsWrittenInTheDefaultFont) {
  TTestGeoMap plain(nullptr);
  plain.Paint();
  TTestGeoMap tilted(nullptr);
  // A caption font left behind on the picture, rotated and large.
  tilted.InternalCanvas().GetFont()->SetEscapement(900);
  tilted.InternalCanvas().GetFont()->SetSize(30);
  tilted.Paint();
  for (int32_t y = 0; y < 400; y += 1)
    for (int32_t x = 0; x < 500; x += 3)
      ASSERT_EQ(Window(tilted).GetPixel(x, y), Window(plain).GetPixel(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace vrk
