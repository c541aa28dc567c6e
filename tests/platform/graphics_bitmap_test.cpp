// Bitmap storage: sizes, pixel formats and their memory layout, assignment; pens,
// brushes and fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/graphics.h"

using namespace vrk;

namespace {

const TPixelFormat kFormats[] = {pf4bit, pf15bit, pf24bit, pf32bit};

// Growing keeps existing pixels at the same coordinates and paints the new area white; shrinking
// crops from the right and bottom, so (0,0) survives a resize to 1x1 while (1,0) then reads
// clInvalid. A negative width becomes 0, and a bitmap with zero width reports GetEmpty even though
// its height stays 7.
TEST(GraphicsBitmap, SetSizeKeepsTopLeftAndFillsWhite) {
  for (TPixelFormat f : kFormats) {
    SCOPED_TRACE(static_cast<int>(f));
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(3, 2);
    EXPECT_EQ(b.GetCanvas()->GetPixel(2, 1), clWhite) << "new pixels are white";
    // The same canvas pointer is used after each SetSize, so the test also relies on it staying
    // valid across resizes.
    TCanvas* c = b.GetCanvas();
    c->SetPixel(0, 0, clRed);
    c->SetPixel(2, 1, clBlue);
    b.SetSize(5, 4);
    EXPECT_EQ(c->GetPixel(0, 0), clRed);
    EXPECT_EQ(c->GetPixel(2, 1), clBlue);
    EXPECT_EQ(c->GetPixel(4, 3), clWhite);
    EXPECT_EQ(c->GetPixel(3, 0), clWhite);
    b.SetSize(1, 1);
    EXPECT_EQ(c->GetPixel(0, 0), clRed);
    EXPECT_EQ(c->GetPixel(1, 0), clInvalid);
    b.SetSize(-3, 7);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 7);
    EXPECT_TRUE(b.GetEmpty());
  }
}

// All four formats are applied in turn to one 2x2 bitmap, so each SetPixelFormat converts the
// pixel set earlier instead of starting blank.
TEST(GraphicsBitmap, MemoryLayoutOfEachFormat) {
  TBitmap b;
  b.SetSize(2, 2);
  const TColor c = RGBColor(0x12, 0x34, 0x56);

  b.SetPixelFormat(pf24bit);
  b.GetCanvas()->SetPixel(1, 1, c);
  // Pixel (1,1) starts one pixel size into row 1: 3 bytes here, 4 in 32 bits and 2 in 15 bits. The
  // bytes are stored blue first, so 0x123456 reads back as 0x56, 0x34, 0x12.
  const uint8_t* p = b.GetScanLine(1) + 3;
  EXPECT_EQ(p[0], 0x56);  // blue, green, red
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);

  b.SetPixelFormat(pf32bit);
  p = b.GetScanLine(1) + 4;
  EXPECT_EQ(p[0], 0x56);
  EXPECT_EQ(p[2], 0x12);
  EXPECT_EQ(p[3], 0) << "unused byte";
  EXPECT_EQ(b.GetScanLine(0)[3], 0) << "white pixel's unused byte";

  b.SetPixelFormat(pf15bit);
  uint16_t v;
  // Copying the two bytes avoids reading a uint16_t through a byte pointer that may not be
  // aligned.
  std::memcpy(&v, b.GetScanLine(1) + 2, 2);
  // 0x12 >> 3 = 2, 0x34 >> 3 = 6, 0x56 >> 3 = 10: 0 00010 00110 01010
  EXPECT_EQ(v, (2 << 10) | (6 << 5) | 10);

  b.SetPixelFormat(pf4bit);
  b.GetCanvas()->SetPixel(0, 1, clYellow);
  // Only the byte that holds column 0 is checked, and the stride must cover the two-pixel row.
  EXPECT_EQ(b.GetScanLine(1)[0], 11) << "index into the standard palette";
  EXPECT_GE(b.GetRowStride(), 2);
}

// 15-bit storage keeps each channel's top five bits and reads them back widened by repeating the
// high bits into the low three. So 0x07 drops to 0 while 0x08 (00001) widens back to 00001000, and
// channels of 0x00 or 0xFF round-trip exactly.
TEST(GraphicsBitmap, FifteenBitsKeepTopFiveBitsAndWidenByReplication) {
  TBitmap b;
  b.SetPixelFormat(pf15bit);
  b.SetSize(1, 1);
  TCanvas* c = b.GetCanvas();
  struct Case {
    TColor In, Out;
  };
  // 0x56 -> 01010 -> 01010010 = 0x52; 0x34 -> 00110 -> 00110001 = 0x31; 0x12 -> 00010 -> 0x10.
  const Case cases[] = {{clBlack, clBlack}, {clWhite, clWhite},   {clRed, clRed},
                        {clLime, clLime},   {clBlue, clBlue},     {clYellow, clYellow},
                        {0x123456, 0x103152}, {0x070707, 0x000000}, {0x080808, 0x080808}};
  for (const Case& k : cases) {
    c->SetPixel(0, 0, k.In);
    EXPECT_EQ(c->GetPixel(0, 0), k.Out) << std::hex << k.In;
  }
}

// Colours missing from the palette map to the entry with the smallest squared RGB distance. The
// second loop checks that each palette entry stores its own index i.
TEST(GraphicsBitmap, FourBitsPickTheNearestStandardColour) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(1, 1);
  TCanvas* c = b.GetCanvas();
  struct Case {
    TColor In, Out;
  };
  // Squared distances worked by hand, e.g. (200,0,0): maroon 72^2, red 55^2.
  const Case cases[] = {{RGBColor(200, 0, 0), clRed},      {RGBColor(150, 0, 0), clMaroon},
                        {RGBColor(96, 96, 96), clGray},    {RGBColor(190, 190, 190), clSilver},
                        {RGBColor(20, 10, 30), clBlack},   {RGBColor(0, 120, 130), clTeal},
                        {RGBColor(250, 240, 10), clYellow}, {clFuchsia, clFuchsia}};
  for (const Case& k : cases) {
    c->SetPixel(0, 0, k.In);
    EXPECT_EQ(c->GetPixel(0, 0), k.Out) << std::hex << k.In;
  }
  for (int i = 0; i < 16; ++i) {
    c->SetPixel(0, 0, StandardPalette16[i]);
    EXPECT_EQ(b.GetScanLine(0)[0], i);
  }
}

// Every SetPixelFormat converts the existing pixels. 24 to 32 bits is lossless, 15 bits truncates
// each channel, and widening back does not restore the dropped bits. For example, 200 keeps its
// top bits 11001 and reads back as 206, which 4 bits still map to red. The width is unchanged.
TEST(GraphicsBitmap, PixelFormatConversion) {
  TBitmap b;
  b.SetSize(3, 1);
  TCanvas* c = b.GetCanvas();
  c->SetPixel(0, 0, 0x123456);
  c->SetPixel(1, 0, RGBColor(200, 0, 0));
  c->SetPixel(2, 0, clYellow);
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(c->GetPixel(0, 0), 0x123456u);
  b.SetPixelFormat(pf15bit);
  EXPECT_EQ(c->GetPixel(0, 0), 0x103152u);
  EXPECT_EQ(c->GetPixel(2, 0), clYellow);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(c->GetPixel(0, 0), 0x103152u) << "the lost bits stay lost";
  EXPECT_EQ(c->GetPixel(1, 0), RGBColor(206, 0, 0));  // 11001 -> 11001110
  b.SetPixelFormat(pf4bit);
  EXPECT_EQ(c->GetPixel(1, 0), clRed);
  EXPECT_EQ(c->GetPixel(2, 0), clYellow);
  EXPECT_EQ(b.GetWidth(), 3);
}

// Assign copies the pixel data, so a later change to a leaves b red, while AssignTo copies from a
// into c and so picks up the later blue. Assign(nullptr) empties the target, and assigning a TPen
// to a bitmap throws EConvertError.
TEST(GraphicsBitmap, AssignCopiesDeeply) {
  TBitmap a;
  a.SetPixelFormat(pf15bit);
  a.SetSize(4, 3);
  a.GetCanvas()->SetPixel(3, 2, clRed);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetHeight(), 3);
  EXPECT_EQ(b.GetPixelFormat(), pf15bit);
  EXPECT_EQ(b.GetCanvas()->GetPixel(3, 2), clRed);
  a.GetCanvas()->SetPixel(3, 2, clBlue);
  EXPECT_EQ(b.GetCanvas()->GetPixel(3, 2), clRed);

  TBitmap c;
  a.AssignTo(&c);
  EXPECT_EQ(c.GetCanvas()->GetPixel(3, 2), clBlue);

  b.Assign(nullptr);
  EXPECT_TRUE(b.GetEmpty());
  TPen pen;
  EXPECT_THROW(b.Assign(&pen), EConvertError);
}

// GetScanLine throws EInvalidGraphic for a row outside 0..height-1, but pixel access does not:
// reads outside return clInvalid and writes outside, even at the int extremes, change nothing.
// Drawing on an empty bitmap, or on a canvas built with a null bitmap, draws nothing and does not
// throw.
TEST(GraphicsBitmap, OutOfRangeAccess) {
  TBitmap b;
  b.SetSize(2, 2);
  EXPECT_THROW(b.GetScanLine(2), EInvalidGraphic);
  EXPECT_THROW(b.GetScanLine(-1), EInvalidGraphic);
  TCanvas* c = b.GetCanvas();
  EXPECT_EQ(c->GetPixel(-1, 0), clInvalid);
  EXPECT_EQ(c->GetPixel(0, 2), clInvalid);
  c->SetPixel(2, 0, clRed);  // ignored
  c->SetPixel(INT32_MIN, INT32_MAX, clRed);
  EXPECT_EQ(c->GetPixel(1, 0), clWhite);

  TBitmap empty;
  TCanvas* e = empty.GetCanvas();
  e->GetBrush()->SetColor(clRed);
  e->FillRect(Rect(0, 0, 10, 10));
  e->LineTo(5, 5);
  e->Ellipse(0, 0, 5, 5);
  EXPECT_EQ(e->GetPixel(0, 0), clInvalid);
  TCanvas detached(nullptr);
  detached.Rectangle(0, 0, 3, 3);
  EXPECT_EQ(detached.GetPixel(0, 0), clInvalid);
}

// Pen Assign copies colour, width, style and mode, and width 0 is stored as 1. A brush refuses a
// pen with EConvertError. Font Assign copies name, style set and escapement.
TEST(GraphicsBitmap, PenBrushFontAssignAndFontHeight) {
  TPen p;
  p.SetColor(clRed);
  p.SetWidth(3);
  p.SetStyle(psDot);
  p.SetMode(pmXor);
  TPen q;
  q.Assign(&p);
  EXPECT_EQ(q.GetColor(), clRed);
  EXPECT_EQ(q.GetWidth(), 3);
  EXPECT_EQ(q.GetStyle(), psDot);
  EXPECT_EQ(q.GetMode(), pmXor);
  q.SetWidth(0);
  EXPECT_EQ(q.GetWidth(), 1);
  TBrush br;
  EXPECT_THROW(br.Assign(&p), EConvertError);

  TFont f;
  f.SetName("Arial");
  f.SetStyle(fsBold | fsItalic);
  f.SetEscapement(450);
  TFont g;
  g.Assign(&f);
  EXPECT_EQ(g.GetName(), "Arial");
  EXPECT_EQ(g.GetStyle(), fsBold | fsItalic);
  EXPECT_EQ(g.GetEscapement(), 450);
  // Size * 96 / 72, rounded: 8 -> 10.67, 9 -> 12, 10 -> 13.33, 11 -> 14.67.
  const int sizes[][2] = {{8, 11}, {9, 12}, {10, 13}, {11, 15}, {1, 1}, {0, 0}, {-8, -11}};
  // The rounding is symmetric about zero: -8 gives -11 just as 8 gives 11, 0 stays 0, and 1 (1.33)
  // gives 1.
  for (const auto& s : sizes) {
    g.SetSize(s[0]);
    EXPECT_EQ(g.GetHeight(), s[1]) << s[0];
  }
}

}  // namespace
