// Painting a map: the map layer from the cache and straight from the map image, the
// cache rules, the order of the layers and their hooks, and painting from a hook.
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace vrk
