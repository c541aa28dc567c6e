// Block copies: nearest-pixel and area-averaging stretching, mirroring, clipping,
// copies within one bitmap, and Draw/StretchDraw.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/graphics.h"

using namespace vrk;

namespace {

TColor Grey(int V) { return RGBColor(static_cast<uint8_t>(V), static_cast<uint8_t>(V), static_cast<uint8_t>(V)); }

// A bitmap whose pixel (x, y) is Grey(values[y][x]).
void FillGrey(TBitmap& B, const std::vector<std::vector<int>>& Values, TPixelFormat F = pf24bit) {
  B.SetPixelFormat(F);
  B.SetSize(static_cast<int>(Values[0].size()), static_cast<int>(Values.size()));
  for (int y = 0; y < B.GetHeight(); ++y)
    for (int x = 0; x < B.GetWidth(); ++x) B.GetCanvas()->SetPixel(x, y, Grey(Values[y][x]));
}

std::vector<std::vector<int>> Greens(TBitmap& B) {
  std::vector<std::vector<int>> v(B.GetHeight());
  for (int y = 0; y < B.GetHeight(); ++y)
    for (int x = 0; x < B.GetWidth(); ++x) v[y].push_back(GetGValue(B.GetCanvas()->GetPixel(x, y)));
  return v;
}

using Grid = std::vector<std::vector<int>>;

TEST(GraphicsStretch, ModesToldApartOnACheckerboard) {
  TBitmap src;
  src.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.GetCanvas()->SetPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
  TBitmap dst;
  dst.SetSize(2, 2);
  EXPECT_EQ(SetStretchBltMode(*dst.GetCanvas(), HALFTONE), COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 0, 0, 2, 2, *src.GetCanvas(), 0, 0, 4, 4));
  // Each destination pixel averages two black and two white pixels: 127.5 rounds up.
  EXPECT_EQ(Greens(dst), (Grid{{128, 128}, {128, 128}}));
  EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), Grey(128));

  EXPECT_EQ(SetStretchBltMode(*dst.GetCanvas(), COLORONCOLOR), HALFTONE);
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 0, 0, 2, 2, *src.GetCanvas(), 0, 0, 4, 4));
  // Destination centres fall on source pixels (1, 1), (3, 1), (1, 3), (3, 3): black.
  EXPECT_EQ(Greens(dst), (Grid{{0, 0}, {0, 0}}));

  EXPECT_EQ(SetStretchBltMode(*dst.GetCanvas(), 7), 0) << "unknown modes are refused";
  EXPECT_EQ(dst.GetCanvas()->GetStretchBltMode(), COLORONCOLOR);
}

TEST(GraphicsStretch, HalftoneIsTheExactBoxFilter) {
  // Expected values from numpy, exact area weights (Fractions), rounded half up:
  //   W(n, m)[i, p] = |[i m/n, (i+1) m/n) & [p, p+1)| / (m/n);  out = W(2,3) @ src @ W(3,5).T
  TBitmap src, dst;
  FillGrey(src, {{10, 200, 35, 90, 255}, {60, 0, 120, 30, 77}, {250, 140, 15, 99, 5}});
  dst.SetSize(3, 2);
  SetStretchBltMode(*dst.GetCanvas(), HALFTONE);
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 0, 0, 3, 2, *src.GetCanvas(), 0, 0, 5, 3));
  EXPECT_EQ(Greens(dst), (Grid{{69, 79, 145}, {149, 64, 48}}));

  // Upscaling by 3/2 and by 2: [0, 90] -> 0, (0 + 90) / 2, 90; [0, 90] -> 0, 0, 90, 90.
  FillGrey(src, {{0, 90}});
  dst.SetSize(3, 1);
  StretchBlt(*dst.GetCanvas(), 0, 0, 3, 1, *src.GetCanvas(), 0, 0, 2, 1);
  EXPECT_EQ(Greens(dst), (Grid{{0, 45, 90}}));
  dst.SetSize(4, 1);
  StretchBlt(*dst.GetCanvas(), 0, 0, 4, 1, *src.GetCanvas(), 0, 0, 2, 1);
  EXPECT_EQ(Greens(dst), (Grid{{0, 0, 90, 90}}));
}

TEST(GraphicsStretch, FormatsOfSourceAndDestination) {
  // Averaging into 15 bits stores the top five bits of the mean: (16 + 32) / 2 = 24
  // -> 00011 -> 00011000 = 24.
  TBitmap src, dst;
  FillGrey(src, {{16, 32}, {16, 32}});
  dst.SetPixelFormat(pf15bit);
  dst.SetSize(1, 1);
  SetStretchBltMode(*dst.GetCanvas(), HALFTONE);
  StretchBlt(*dst.GetCanvas(), 0, 0, 1, 1, *src.GetCanvas(), 0, 0, 2, 2);
  EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), Grey(24));

  // 15-bit and 4-bit sources are widened before averaging: white and black -> 128.
  for (TPixelFormat f : {pf4bit, pf15bit, pf32bit}) {
    FillGrey(src, {{255, 0}}, f);
    TBitmap d;
    d.SetSize(1, 1);
    SetStretchBltMode(*d.GetCanvas(), HALFTONE);
    StretchBlt(*d.GetCanvas(), 0, 0, 1, 1, *src.GetCanvas(), 0, 0, 2, 1);
    EXPECT_EQ(d.GetCanvas()->GetPixel(0, 0), Grey(128)) << static_cast<int>(f);
  }

  // Nearest-pixel copies convert per pixel; a 4-bit target takes the nearest colour.
  FillGrey(src, {{200, 100}});
  TBitmap four;
  four.SetPixelFormat(pf4bit);
  four.SetSize(4, 1);
  StretchBlt(*four.GetCanvas(), 0, 0, 4, 1, *src.GetCanvas(), 0, 0, 2, 1);
  EXPECT_EQ(four.GetCanvas()->GetPixel(1, 0), clSilver);
  EXPECT_EQ(four.GetCanvas()->GetPixel(2, 0), clGray);
}

TEST(GraphicsStretch, NegativeExtentsMirror) {
  TBitmap src, dst;
  FillGrey(src, {{10, 20, 30, 40}, {50, 60, 70, 80}});
  dst.SetSize(4, 2);
  // Destination [0, 4) given from its right edge: mirrored left to right.
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 4, 0, -4, 2, *src.GetCanvas(), 0, 0, 4, 2));
  EXPECT_EQ(Greens(dst), (Grid{{40, 30, 20, 10}, {80, 70, 60, 50}}));
  // Both negative: no mirror. Source height negative: upside down.
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 4, 0, -4, 2, *src.GetCanvas(), 4, 0, -4, 2));
  EXPECT_EQ(Greens(dst), (Grid{{10, 20, 30, 40}, {50, 60, 70, 80}}));
  SetStretchBltMode(*dst.GetCanvas(), HALFTONE);
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 0, 0, 2, 2, *src.GetCanvas(), 0, 2, 4, -2));
  EXPECT_EQ(Greens(dst)[0][0], 55);  // (50 + 60) / 2
  EXPECT_EQ(Greens(dst)[1][1], 35);  // (30 + 40) / 2
}

TEST(GraphicsStretch, ClippingLeavesPixelsWithoutSourceUntouched) {
  TBitmap src, dst;
  src.SetSize(4, 4);
  src.GetCanvas()->GetBrush()->SetColor(clRed);
  src.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  dst.SetSize(8, 8);
  // One to one from (-2, -2): the source bitmap lands on 2..5.
  ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), 0, 0, 8, 8, *src.GetCanvas(), -2, -2, 8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(dst.GetCanvas()->GetPixel(x, y), (x >= 2 && x < 6 && y >= 2 && y < 6) ? clRed : clWhite);

  // Halving from (-2, -2): destination centres map to -1, 1, 3, 5; pixels 1 and 2 copy.
  TBitmap half;
  half.SetSize(4, 4);
  SetStretchBltMode(*half.GetCanvas(), HALFTONE);
  ASSERT_TRUE(StretchBlt(*half.GetCanvas(), 0, 0, 4, 4, *src.GetCanvas(), -2, -2, 8, 8));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(half.GetCanvas()->GetPixel(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? clRed : clWhite);

  EXPECT_FALSE(StretchBlt(*dst.GetCanvas(), 0, 0, 8, 8, *src.GetCanvas(), 4, 0, 4, 4)) << "source beside the bitmap";
  EXPECT_FALSE(StretchBlt(*dst.GetCanvas(), 8, 0, 4, 4, *src.GetCanvas(), 0, 0, 4, 4)) << "destination beside";
  EXPECT_FALSE(StretchBlt(*dst.GetCanvas(), 0, 0, 0, 4, *src.GetCanvas(), 0, 0, 4, 4));
  TBitmap empty;
  EXPECT_FALSE(StretchBlt(*dst.GetCanvas(), 0, 0, 4, 4, *empty.GetCanvas(), 0, 0, 4, 4));
}

TEST(GraphicsStretch, HugeRectanglesAreClippedBeforeAnyLoop) {
  TBitmap src, dst;
  FillGrey(src, {{10, 20}, {30, 40}});
  dst.SetSize(10, 10);
  for (int mode : {COLORONCOLOR, HALFTONE}) {
    SetStretchBltMode(*dst.GetCanvas(), mode);
    // Destination x maps to source (x + 1000000.5) * 2 / 2000010: below 1 up to x = 4.
    ASSERT_TRUE(StretchBlt(*dst.GetCanvas(), -1000000, -1000000, 2000010, 2000010, *src.GetCanvas(), 0, 0, 2, 2));
    const Grid g = Greens(dst);
    EXPECT_EQ(g[4][4], 10);
    EXPECT_EQ(g[0][9], 20);
    EXPECT_EQ(g[9][0], 30);
    EXPECT_EQ(g[5][5], 40);
    StretchBlt(*dst.GetCanvas(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, *src.GetCanvas(), 0, 0, 2, 2);
    StretchBlt(*dst.GetCanvas(), INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, *src.GetCanvas(), INT32_MAX, INT32_MAX,
               INT32_MIN, INT32_MIN);
    StretchBlt(*dst.GetCanvas(), 0, 0, 10, 10, *src.GetCanvas(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  }
}

TEST(GraphicsStretch, UnscaledCopiesConvertEveryFifteenBitValue) {
  // All 32768 values of a 15-bit picture, 256 x 128, each channel widened by bit
  // replication (v << 3 | v >> 2) in 24 and 32 bits. Runs of odd length starting at
  // odd columns cover the vector steps and the single-pixel tails.
  TBitmap src;
  src.SetPixelFormat(pf15bit);
  src.SetSize(256, 128);
  for (int y = 0; y < 128; ++y) {
    uint8_t* row = src.GetScanLine(y);
    for (int x = 0; x < 256; ++x) {
      const auto v = static_cast<uint16_t>(y * 256 + x);
      std::memcpy(row + 2 * x, &v, 2);
    }
  }
  auto widened = [](int v) {
    auto w = [](int c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
    return RGBColor(w((v >> 10) & 31), w((v >> 5) & 31), w(v & 31));
  };
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap dst;
    dst.SetPixelFormat(f);
    dst.SetSize(260, 128);
    dst.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    dst.GetCanvas()->FillRect(Rect(0, 0, 260, 128));
    for (auto [x, w] : {std::pair{0, 256}, {1, 255}, {3, 37}, {250, 6}}) {
      dst.GetCanvas()->CopyRect(Rect(x + 2, 0, x + 2 + w, 128), *src.GetCanvas(), Rect(x, 0, x + w, 128));
      for (int y = 0; y < 128; ++y) {
        ASSERT_EQ(dst.GetCanvas()->GetPixel(x + 1, y), x == 0 ? clFuchsia : widened(y * 256 + x - 1)) << f;
        for (int i = 0; i < w; ++i)
          ASSERT_EQ(dst.GetCanvas()->GetPixel(x + 2 + i, y), widened(y * 256 + x + i)) << f << " " << x + i << "," << y;
      }
    }
    EXPECT_EQ(dst.GetCanvas()->GetPixel(258, 0), clFuchsia);
  }
  // The other way the top five bits are kept; 4 bits take the nearest standard colour.
  TBitmap wide, narrow, four;
  FillGrey(wide, {{0x87, 0xFF, 0x10}});
  narrow.SetPixelFormat(pf15bit);
  narrow.SetSize(3, 1);
  narrow.GetCanvas()->CopyRect(Rect(0, 0, 3, 1), *wide.GetCanvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(narrow.GetCanvas()->GetPixel(0, 0), Grey(0x84));
  EXPECT_EQ(narrow.GetCanvas()->GetPixel(1, 0), Grey(0xFF));
  EXPECT_EQ(narrow.GetCanvas()->GetPixel(2, 0), Grey(0x10));
  four.SetPixelFormat(pf4bit);
  four.SetSize(3, 1);
  four.GetCanvas()->CopyRect(Rect(0, 0, 3, 1), *wide.GetCanvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(four.GetCanvas()->GetPixel(0, 0), clGray);
  EXPECT_EQ(four.GetCanvas()->GetPixel(1, 0), clWhite);
  EXPECT_EQ(four.GetCanvas()->GetPixel(2, 0), clBlack);
}

TEST(GraphicsStretch, CopyWithinOneBitmapReadsTheOriginal) {
  TBitmap b;
  FillGrey(b, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  b.GetCanvas()->CopyRect(Rect(1, 0, 6, 2), *b.GetCanvas(), Rect(0, 0, 5, 2));
  EXPECT_EQ(Greens(b), (Grid{{1, 1, 2, 3, 4, 5}, {7, 7, 8, 9, 10, 11}}));
  SetStretchBltMode(*b.GetCanvas(), HALFTONE);
  b.GetCanvas()->CopyRect(Rect(0, 0, 3, 1), *b.GetCanvas(), Rect(0, 0, 6, 1));
  EXPECT_EQ(Greens(b)[0], (std::vector<int>{1, 3, 5, 3, 4, 5}));  // means of 1|1, 2|3, 4|5
}

TEST(GraphicsStretch, DrawAndStretchDraw) {
  TBitmap pic, dst;
  FillGrey(pic, {{10, 20}, {30, 40}}, pf15bit);
  dst.SetSize(5, 5);
  dst.GetCanvas()->Draw(3, 3, pic);
  EXPECT_EQ(dst.GetCanvas()->GetPixel(3, 3), Grey(8)) << "10 stored in 15 bits reads back as 8";
  EXPECT_EQ(dst.GetCanvas()->GetPixel(4, 4), Grey(41)) << "40 -> 00101 -> 00101001";
  EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 2), clWhite);
  dst.GetCanvas()->StretchDraw(Rect(0, 0, 4, 2), pic);
  EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 0), Grey(8));
  EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 1), Grey(41));
  dst.GetCanvas()->Draw(-1, -1, dst);  // onto itself, shifted up and left
  EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), Grey(24)) << "pixel (1, 1): 30 -> 00011 -> 00011000";
  EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 0), Grey(41)) << "pixel (2, 1)";
}

}  // namespace
