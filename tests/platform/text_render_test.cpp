// Text on the canvas: measuring, drawing on every pixel format, styles, rotation,
// byte encodings, clipping and the built-in face.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/bitmap_test_support.h"

namespace vrk {
namespace {

using test::Pixels;

std::unique_ptr<TBitmap> Blank(int32_t w, int32_t h, TPixelFormat format = pf24bit, TColor fill = clWhite) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  TCanvas& c = *b->GetCanvas();
  c.GetBrush()->SetColor(fill);
  c.GetBrush()->SetStyle(bsSolid);
  c.FillRect(Rect(0, 0, w, h));
  return b;
}

struct Ink {
  int32_t Count = 0;
  TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // of the changed pixels, Right/Bottom exclusive
};

Ink InkOf(TBitmap& b, TColor background = clWhite) {
  Ink ink;
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x)
      if (b.GetCanvas()->GetPixel(x, y) != background) {
        ++ink.Count;
        ink.Box.Left = std::min(ink.Box.Left, x);
        ink.Box.Top = std::min(ink.Box.Top, y);
        ink.Box.Right = std::max(ink.Box.Right, x + 1);
        ink.Box.Bottom = std::max(ink.Box.Bottom, y + 1);
      }
  return ink;
}

TEST(TextMeasure, ExtentAddsUpAndFollowsTheSize) {
  auto b = Blank(10, 10);
  TCanvas& c = *b->GetCanvas();
  c.GetFont()->SetSize(10);
  const TSize ab = c.TextExtent("ab"), a = c.TextExtent("a"), bb = c.TextExtent("b");
  EXPECT_EQ(ab.cx, a.cx + bb.cx);
  EXPECT_EQ(c.TextWidth("ab"), ab.cx);
  EXPECT_EQ(c.TextHeight("ab"), ab.cy);
  EXPECT_EQ(c.TextWidth(""), 0);
  // The line height covers the em box but not twice over, whatever the letters.
  const int32_t em = c.GetFont()->GetHeight();
  EXPECT_GE(ab.cy, em);
  EXPECT_LT(ab.cy, 2 * em);
  EXPECT_EQ(c.TextHeight("g"), c.TextHeight("T"));

  const int32_t small = c.TextWidth("Landmark");
  c.GetFont()->SetSize(20);
  EXPECT_GT(c.TextWidth("Landmark"), small * 3 / 2);
  // Bold never narrows the text.
  const int32_t regular = c.TextWidth("Landmark");
  c.GetFont()->SetStyle(fsBold);
  EXPECT_GE(c.TextWidth("Landmark"), regular);
}

TEST(TextDraw, OpaqueBoxCoversTheTextCellExactly) {
  auto b = Blank(120, 60);
  TCanvas& c = *b->GetCanvas();
  c.GetBrush()->SetColor(clYellow);
  c.GetFont()->SetColor(clNavy);
  c.TextOut(17, 9, "Hog 42");
  const TSize e = c.TextExtent("Hog 42");
  int32_t navyish = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      const TColor p = c.GetPixel(x, y);
      const bool inside = x >= 17 && x < 17 + e.cx && y >= 9 && y < 9 + e.cy;
      if (!inside) {
        ASSERT_EQ(p, clWhite) << x << "," << y;
      } else {
        ASSERT_NE(p, clWhite) << x << "," << y;
        navyish += p == clNavy;
      }
    }
  EXPECT_GT(navyish, 0);
  // TextOut leaves the pen after the text.
  EXPECT_EQ(c.GetPenPos(), Point(17 + e.cx, 9));
}

TEST(TextDraw, ClearBrushDrawsOnlyGlyphsInsideTheCell) {
  auto b = Blank(120, 60);
  TCanvas& c = *b->GetCanvas();
  c.GetBrush()->SetStyle(bsClear);
  c.TextOut(10, 20, "Hxg");
  const TSize e = c.TextExtent("Hxg");
  const Ink ink = InkOf(*b);
  ASSERT_GT(ink.Count, 20);
  EXPECT_LT(ink.Count, e.cx * e.cy / 2);
  EXPECT_GE(ink.Box.Left, 10);
  EXPECT_LE(ink.Box.Right, 10 + e.cx + 1);
  EXPECT_GE(ink.Box.Top, 20);
  EXPECT_LE(ink.Box.Bottom, 20 + e.cy);
}

// Full-coverage pixels carry the font colour exactly on every format, partial ones
// blend towards the background.
TEST(TextDraw, EveryPixelFormat) {
  for (const TPixelFormat format : {pf4bit, pf15bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto b = Blank(80, 60, format, clBlack);
    TCanvas& c = *b->GetCanvas();
    c.GetBrush()->SetStyle(bsClear);
    c.GetFont()->SetColor(clRed);
    c.GetFont()->SetSize(30);
    c.TextOut(5, 5, "H");
    int32_t red = 0, other = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 80; ++x) {
        const TColor p = c.GetPixel(x, y);
        if (p == clRed) {
          ++red;
        } else if (p != clBlack) {
          ++other;
          // Blends of red on black keep green and blue at zero.
          EXPECT_EQ(p & 0xFFFF00, 0u) << x << "," << y;
        }
      }
    EXPECT_GT(red, 100);
    if (format != pf4bit) {
      EXPECT_GT(other, 0);
    }
  }
}

// Text bytes: valid UTF-8 is UTF-8, anything else Windows-1252, so both spellings
// of the same characters draw the same pixels.
TEST(TextDraw, Utf8AndWindows1252SpellTheSameText) {
  const struct {
    std::string Utf8, Cp1252;
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xE9t\xE9 \x80"},
      {"\xC3\x83\xC2\xA9\xC3\xA9", "\xC3\xA9\xE9"},  // not valid UTF-8 as a whole
      {"12\xC2\xB0", "12\xB0"},
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
      {"\xC3\x80\xE2\x82\xAC", "\xC0\x80"},  // C0 80 is an overlong form, so Windows-1252
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Cp1252);
    auto u = Blank(100, 30), w = Blank(100, 30);
    for (TBitmap* b : {u.get(), w.get()}) b->GetCanvas()->GetBrush()->SetStyle(bsClear);
    u->GetCanvas()->TextOut(3, 3, t.Utf8);
    w->GetCanvas()->TextOut(3, 3, t.Cp1252);
    EXPECT_EQ(u->GetCanvas()->TextWidth(t.Utf8), w->GetCanvas()->TextWidth(t.Cp1252));
    EXPECT_GT(InkOf(*u).Count, 0);
    EXPECT_EQ(Pixels(*u), Pixels(*w));
  }
}

// A row of the cell fully in the font colour across the whole text width.
std::vector<int32_t> FullRows(TBitmap& b, int32_t x0, int32_t x1) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    bool full = true;
    for (int32_t x = x0; x < x1 && full; ++x) full = b.GetCanvas()->GetPixel(x, y) == clBlack;
    if (full) rows.push_back(y);
  }
  return rows;
}

TEST(TextDraw, Styles) {
  const std::string text = "x  x";
  auto draw = [&](TFontStyles style) {
    auto b = Blank(120, 50);
    TCanvas& c = *b->GetCanvas();
    c.GetBrush()->SetStyle(bsClear);
    c.GetFont()->SetSize(14);
    c.GetFont()->SetStyle(style);
    c.TextOut(10, 10, text);
    return b;
  };
  auto plain = draw(0);
  TCanvas& pc = *plain->GetCanvas();
  pc.GetFont()->SetSize(14);
  const TSize e = pc.TextExtent(text);
  const int32_t em = pc.GetFont()->GetHeight();
  EXPECT_TRUE(FullRows(*plain, 10, 10 + e.cx).empty());

  // The underline runs below the baseline, the strike-out line above it.
  auto under = draw(fsUnderline);
  const auto u = FullRows(*under, 10, 10 + e.cx);
  ASSERT_FALSE(u.empty());
  EXPECT_GE(u.front(), 10 + e.cy - em / 2);
  EXPECT_LT(u.back(), 10 + e.cy + 2);
  auto strike = draw(fsStrikeOut);
  const auto s = FullRows(*strike, 10, 10 + e.cx);
  ASSERT_FALSE(s.empty());
  EXPECT_GT(s.front(), 10 + e.cy - em);
  EXPECT_LT(s.back(), u.front());

  // Bold puts down more ink; italic moves it.
  const int32_t plainInk = InkOf(*plain).Count;
  EXPECT_GT(InkOf(*draw(fsBold)).Count, plainInk * 11 / 10);
  auto italic = draw(fsItalic);
  EXPECT_NE(Pixels(*italic), Pixels(*plain));
  EXPECT_GT(InkOf(*italic).Count, plainInk / 2);
}

// The box of a rotated text turns about its top-left corner, counter-clockwise.
TEST(TextDraw, RotationAtRightAngles) {
  const std::string text = "Rot 42";
  const int32_t X = 60, Y = 60;
  // Each edge of the expected box is X or Y plus kw * width + kh * height.
  struct Edge {
    int kw, kh;
  };
  const struct {
    int32_t Escapement;
    Edge Left, Top, Right, Bottom;
  } cases[] = {
      {0, {0, 0}, {0, 0}, {1, 0}, {0, 1}},       {900, {0, 0}, {-1, 0}, {0, 1}, {0, 0}},
      {1800, {-1, 0}, {0, -1}, {0, 0}, {0, 0}},  {2700, {0, -1}, {0, 0}, {0, 0}, {1, 0}},
      {-900, {0, -1}, {0, 0}, {0, 0}, {1, 0}},   {3600 + 900, {0, 0}, {-1, 0}, {0, 1}, {0, 0}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Escapement);
    auto b = Blank(120, 120);
    TCanvas& c = *b->GetCanvas();
    c.GetBrush()->SetColor(clAqua);
    c.GetFont()->SetEscapement(t.Escapement);
    c.TextOut(X, Y, text);
    const TSize e = c.TextExtent(text);
    const auto at = [&](Edge edge) { return edge.kw * e.cx + edge.kh * e.cy; };
    const Ink ink = InkOf(*b);
    EXPECT_EQ(ink.Box, Rect(X + at(t.Left), Y + at(t.Top), X + at(t.Right), Y + at(t.Bottom)));
    EXPECT_EQ(ink.Count, e.cx * e.cy);
  }
}

TEST(TextDraw, RotationAtAnAngleLeansTheRightWay) {
  auto b = Blank(200, 200);
  TCanvas& c = *b->GetCanvas();
  c.GetBrush()->SetStyle(bsClear);
  c.GetFont()->SetSize(12);
  c.GetFont()->SetEscapement(450);
  c.TextOut(40, 160, "Diagonal text");
  const TSize e = c.TextExtent("Diagonal text");
  const TRect box = InkOf(*b).Box;
  // Up and to the right of the corner, about w / sqrt(2) each way.
  EXPECT_GE(box.Left, 38);
  EXPECT_GT(box.Right, 40 + e.cx * 0.6);
  EXPECT_LT(box.Top, 160 - e.cx * 0.6);
  EXPECT_LE(box.Bottom, 160 + e.cy);
}

// A bitmap that shows a window of a larger one gets exactly the pixels of that
// window, for plain and rotated text with its box.
TEST(TextDraw, ClippingMatchesTheUnclippedPicture) {
  const struct {
    int32_t Escapement, X, Y;
  } cases[] = {{0, 60, 55}, {300, 60, 55}, {1800, 110, 70}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Escapement);
    auto big = Blank(200, 120), window = Blank(60, 40);
    const int32_t dx = 70, dy = 45;
    for (TBitmap* b : {big.get(), window.get()}) {
      TCanvas& c = *b->GetCanvas();
      c.GetBrush()->SetColor(clSilver);
      c.GetFont()->SetSize(16);
      c.GetFont()->SetStyle(fsUnderline);
      c.GetFont()->SetEscapement(t.Escapement);
    }
    big->GetCanvas()->TextOut(t.X, t.Y, "Clipped text");
    window->GetCanvas()->TextOut(t.X - dx, t.Y - dy, "Clipped text");
    ASSERT_GT(InkOf(*window).Count, 0);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x)
        ASSERT_EQ(window->GetCanvas()->GetPixel(x, y), big->GetCanvas()->GetPixel(x + dx, y + dy)) << x << "," << y;
  }
}

TEST(TextDraw, FarOutsideCostsNothing) {
  auto b = Blank(50, 50);
  const auto before = Pixels(*b);
  TCanvas& c = *b->GetCanvas();
  const std::string longText(100000, 'W');
  for (const int32_t escapement : {0, 450, 900, 2250}) {
    c.GetFont()->SetEscapement(escapement);
    c.TextOut(-2000000000, 10, "far left");
    c.TextOut(INT32_MAX - 3, INT32_MAX - 3, "far corner");
    c.TextOut(INT32_MIN, INT32_MIN, longText);
    c.TextOut(10, 3000000, longText);
  }
  EXPECT_EQ(Pixels(*b), before);
  // A huge font shows only its visible part: here the middle of a full block.
  c.GetFont()->SetEscapement(0);
  c.GetFont()->SetSize(20000);
  const TSize e = c.TextExtent("\xE2\x96\x88");
  c.TextOut(-e.cx / 2, -e.cy / 2, "\xE2\x96\x88");
  EXPECT_GT(InkOf(*b).Count, 0);
}

// Draws "H" with fontconfig pointed at an empty configuration and exits with 0 when
// the built-in face drew it as designed: 6 x 10 pixel cells at the default size,
// glyphs of 5 x 7 pixels one row below the top of the cell.
[[noreturn]] void DrawWithoutFonts(const std::filesystem::path& dir) {
  setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  auto b = Blank(20, 12);
  TCanvas& c = *b->GetCanvas();
  c.GetBrush()->SetStyle(bsClear);
  c.TextOut(1, 1, "H");
  const char* expected[10] = {".....", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", ".....", "....."};
  bool ok = c.TextWidth("Hi") == 12 && c.TextHeight("Hi") == 10 && InkOf(*b).Count == 17;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 5; ++x) ok = ok && (c.GetPixel(1 + x, 1 + y) == clBlack) == (expected[y][x] == '#');
  // The test body runs again in this child process, with a directory of its own.
  std::filesystem::remove_all(dir);
  std::exit(ok ? 0 : 1);
}

TEST(TextDrawDeathTest, BuiltinFaceWithoutFonts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto dir = std::filesystem::temp_directory_path() / ("vrk_text_nofonts_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  EXPECT_EXIT(DrawWithoutFonts(dir), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vrk
