// Symbols put on by copying must give exactly what drawing gives: the same pixels and
// the same pen and brush left behind, symbol after symbol, for every shape, pixel
// format and pen, near the canvas's edges too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geomap/internal/landmark_stamps.h"
#include "geomap/landmark_symbols.h"
#include "platform/graphics.h"

using namespace vrk;

namespace {

struct TPenSetting {
  TPenMode Mode;
  int32_t Width;
  TPenStyle Style;
};

void Prepare(TBitmap& B, TPixelFormat F, const TPenSetting& Pen) {
  B.SetPixelFormat(F);
  B.SetSize(60, 50);
  TCanvas& c = *B.GetCanvas();
  // A background that is not one colour, so that every pixel written shows.
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) c.SetPixel(x, y, RGBColor(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 77));
  c.GetPen()->SetMode(Pen.Mode);
  c.GetPen()->SetWidth(Pen.Width);
  c.GetPen()->SetStyle(Pen.Style);
  c.GetPen()->SetColor(0x00FF00);
}

bool SamePixels(TBitmap& A, TBitmap& B) {
  const auto n = static_cast<std::size_t>(A.GetWidth()) * BytesPerPixel(A.GetPixelFormat());
  for (int32_t y = 0; y < A.GetHeight(); ++y)
    if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), n) != 0) return false;
  return true;
}

TEST(LandMarkStamps, CopiesGiveWhatDrawingGives) {
  const TLandMarkElement shapes[] = {lmPlus,      lmCross,   lmSquare,  lmCrossBox,  lmTriangle,
                                     lmCircle,    lmArrowFrom, lmArrowTo, lmSpade,   lmUserDef,
                                     static_cast<TLandMarkElement>(200)};
  const TPixelFormat formats[] = {pf4bit, pf15bit, pf24bit, pf32bit};
  const TPenSetting pens[] = {{pmCopy, 1, psSolid}, {pmCopy, 1, psDash}, {pmXor, 1, psSolid}, {pmCopy, 3, psSolid}};
  const int32_t sizes[] = {-2, 0, 1, 7, 20, 64, 65};
  // Places inside, at and beyond the edges; each style comes several times, so that
  // it is recorded and then copied.
  const TPoint places[] = {{30, 25}, {20, 20}, {30, 25}, {2, 3}, {57, 47}, {45, 10}, {-4, 20}, {30, 60}, {12, 40}};

  for (const TPixelFormat f : formats)
    for (const TPenSetting& pen : pens)
      for (const TLandMarkElement e : shapes)
        for (const int32_t size : sizes)
          for (const bool transparent : {false, true}) {
            SCOPED_TRACE("format " + std::to_string(f) + " pen mode " + std::to_string(pen.Mode) + " width " +
                         std::to_string(pen.Width) + " style " + std::to_string(pen.Style) + " shape " +
                         std::to_string(e) + " size " + std::to_string(size) + " transparent " +
                         std::to_string(transparent));
            TBitmap drawn, stamped;
            Prepare(drawn, f, pen);
            Prepare(stamped, f, pen);
            TCanvas& d = *drawn.GetCanvas();
            TCanvas& s = *stamped.GetCanvas();
            TLandMarkStamps stamps;
            int k = 0;
            for (const TPoint& p : places) {
              // Two colour sets in turn, the second only now and then.
              const TColor fg = k % 4 == 3 ? 0x0000FF : 0xFF0000, bg = k % 4 == 3 ? 0x00FFFF : 0xFFFFFF;
              ++k;
              DrawLandMarkSymbolOnCanvas(d, p.X, p.Y, e, fg, bg, size, 30, 9, transparent);
              stamps.Draw(s, p.X, p.Y, e, fg, bg, size, 30, 9, transparent);
              ASSERT_TRUE(SamePixels(drawn, stamped)) << "at " << p.X << ", " << p.Y;
              ASSERT_EQ(s.GetPen()->GetColor(), d.GetPen()->GetColor());
              ASSERT_EQ(s.GetBrush()->GetColor(), d.GetBrush()->GetColor());
              ASSERT_EQ(s.GetBrush()->GetStyle(), d.GetBrush()->GetStyle());
              ASSERT_EQ(s.GetPenPos(), d.GetPenPos());
              ASSERT_EQ(s.GetPenPatternPos(), d.GetPenPatternPos());
            }
            // The shapes of whole-pixel offsets under a plain pen are copied from
            // their second time on, where they lie wholly on the canvas (larger ones
            // never do on this one).
            const bool fits = size <= 20 || (e == 200 && size <= 64);  // the fallback plus has one size
            const bool copied = pen.Mode == pmCopy && pen.Width == 1 && fits &&
                                e != lmTriangle && e != lmCircle && e != lmArrowFrom && e != lmArrowTo && e != lmUserDef;
            EXPECT_EQ(stamps.GetCopies() > 0, copied);
          }
}

}  // namespace
