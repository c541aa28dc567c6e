// The map outside the window: the clipboard copy of the picture, rendering into a
// host bitmap and onto printer pages, pixel by pixel against values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/temp_dir.h"
#include "control_test_support.h"
#include "platform/clipboard.h"
#include "platform/errors.h"
#include "platform/printers.h"
#include "platform/tool_support.h"

namespace vrk {
namespace {

constexpr TColor Grey = 0x808080, Black = 0x000000, White = 0xFFFFFF, Background = 0x123456;

// Map pixel (x, y) of the test map has its own colour.
TColor MapColor(int32_t X, int32_t Y) { return static_cast<TColor>(0x102030 + X * 0x10 + Y * 0x1000); }

// A control of 500 x 400 showing a 30 x 20 map whose every pixel differs, with a
// background colour unlike any of them and no frame.
void LoadMap(test::TTestGeoMap& Map) {
  Map.SetColorBakGnd(Background);
  TBitmap image;
  image.SetPixelFormat(pf24bit);
  image.SetSize(30, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) image.GetCanvas()->SetPixel(x, y, MapColor(x, y));
  Map.SetMapBitMap(image);
}

TColor Pixel(const TBitmap& B, int32_t X, int32_t Y) { return const_cast<TBitmap&>(B).GetCanvas()->GetPixel(X, Y); }

TEST(Output, CopyToClipboardCopiesThePictureInsideItsFrame) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  map.Paint();
  const int paints = map.PaintCount;
  map.CopyToClipboard();
  map.CopyToClipboard();
  EXPECT_EQ(map.PaintCount, paints) << "copies the last picture, never renders";
  ASSERT_TRUE(Clipboard().HasBitmap());
  const TBitmap& b = *Clipboard().GetBitmap();
  ASSERT_EQ(b.GetWidth(), 500);
  ASSERT_EQ(b.GetHeight(), 400);
  EXPECT_EQ(Pixel(b, 1, 1), Black);
  EXPECT_EQ(Pixel(b, 498, 398), Black);
  EXPECT_EQ(Pixel(b, 250, 1), Black);
  EXPECT_EQ(Pixel(b, 0, 0), White);
  EXPECT_EQ(Pixel(b, 499, 200), White);
  for (const TPoint p : {TPoint{2, 2}, TPoint{100, 100}, TPoint{497, 397}})
    EXPECT_EQ(Pixel(b, p.X, p.Y), map.InternalCanvas().GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
}

// Map pixel (1 + i, j) covers bitmap pixels (3 + 2i.., 4 + 2j..) at magnification 2;
// the rest of the bitmap stays as it was.
TEST(Output, CopyToBMPDrawsIntoItsRectangleOnly) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  TBitmap b;
  test::FillBitmap(b, 20, 20, Grey);
  map.CopyToBMP(b, TPoint{1, 0}, 2.0, 3, 4, 9, 8);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 3 && x < 9 && y >= 4 && y < 8;
      EXPECT_EQ(Pixel(b, x, y), inside ? MapColor(1 + (x - 3) / 2, (y - 4) / 2) : Grey) << x << "," << y;
    }
  // Beyond the map's edge the background shows.
  map.CopyToBMP(b, TPoint{28, 18}, 1.0, 0, 0, 4, 4);
  EXPECT_EQ(Pixel(b, 1, 1), MapColor(29, 19));
  EXPECT_EQ(Pixel(b, 2, 1), Background);
  EXPECT_EQ(Pixel(b, 1, 2), Background);
}

TEST(Output, CopyToBMPClippingCutsWithoutShifting) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  TBitmap b;
  test::FillBitmap(b, 6, 5, Grey);
  map.CopyToBMP(b, TPoint{0, 0}, 2.0, -3, -2, 100, 100);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(Pixel(b, x, y), MapColor((x + 3) / 2, (y + 2) / 2)) << x << "," << y;
}

TEST(Output, CopyToBMPIgnoresBadScalesAndEmptyRectangles) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  TBitmap b;
  test::FillBitmap(b, 8, 8, Grey);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double d : {0.0, -1.0, nan, inf}) map.CopyToBMP(b, TPoint{0, 0}, d, 0, 0, 8, 8);
  map.CopyToBMP(b, TPoint{0, 0}, 1, 4, 0, 4, 8);
  map.CopyToBMP(b, TPoint{0, 0}, 1, 0, 5, 8, 2);
  map.CopyToBMP(b, TPoint{0, 0}, 1, 8, 8, 20, 20);  // outside the bitmap
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(Pixel(b, x, y), Grey) << x << "," << y;
}

// The hooks see the output's view and its canvas; the control's view returns
// afterwards, also when a hook throws, and a repaint asked for meanwhile comes after.
TEST(Output, HooksSeeTheOutputViewAndTheControlGetsItsOwnBack) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  map.SetMagnification(1.5);
  map.Paint();
  static std::vector<double> mags;
  static std::vector<TPoint> pixels;
  mags.clear();
  pixels.clear();
  map.OnBeforeRenderData = [&map](TObject*, TCanvas* C) {
    mags.push_back(map.GetMagnification());
    pixels.push_back(map.MapImageToControl(TPoint{5, 5}));
    pixels.push_back(map.ControlToMapImage(TPoint{0, 0}));
    C->SetPixel(0, 0, White);
    if (mags.size() == 1) map.Paint();
  };
  TBitmap b;
  test::FillBitmap(b, 10, 10, Grey);
  map.CopyToBMP(b, TPoint{2, 3}, 4.0, -4, 0, 8, 8);
  ASSERT_EQ(mags.size(), 2u) << "the output, then the repaint its hook asked for";
  EXPECT_EQ(mags[0], 4.0);
  EXPECT_EQ(mags[1], 1.5);
  // Canvas pixel 0 is area pixel 4: map pixel 5 lies at area 12, canvas 8.
  EXPECT_EQ(pixels[0].X, 8);
  EXPECT_EQ(pixels[0].Y, 8);
  EXPECT_EQ(pixels[1].X, 3);
  EXPECT_EQ(pixels[1].Y, 3);
  EXPECT_EQ(Pixel(b, 0, 0), White) << "the hook draws where the output is";
  EXPECT_EQ(map.GetMagnification(), 1.5);

  map.OnBeforeRenderData = nullptr;
  map.OnDataRendered = [](TObject*, TCanvas*) { throw std::runtime_error("host"); };
  const TPoint topLeft = map.GetTopLeft();
  const TPoint shown = map.MapImageToControl(TPoint{10, 10});
  EXPECT_THROW(map.CopyToBMP(b, TPoint{7, 7}, 3.0, 0, 0, 10, 10), std::runtime_error);
  EXPECT_EQ(map.GetMagnification(), 1.5);
  EXPECT_EQ(map.GetTopLeft().X, topLeft.X);
  EXPECT_EQ(map.GetTopLeft().Y, topLeft.Y);
  EXPECT_EQ(map.MapImageToControl(TPoint{10, 10}).X, shown.X);
  EXPECT_EQ(map.MapImageToControl(TPoint{10, 10}).Y, shown.Y);
}

TEST(Output, EntireMapGoesToTheClipboardAtFullSize) {
  test::TTestGeoMap map(nullptr);
  TBitmap marker;
  test::FillBitmap(marker, 3, 3, Grey);
  Clipboard().Assign(&marker);
  map.CopyEntireMapToClipboard();
  EXPECT_EQ(Clipboard().GetBitmap()->GetWidth(), 3) << "no map: nothing";
  LoadMap(map);
  map.SetMagnification(0.5);
  map.CopyEntireMapToClipboard();
  const TBitmap& b = *Clipboard().GetBitmap();
  ASSERT_EQ(b.GetWidth(), 30);
  ASSERT_EQ(b.GetHeight(), 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(Pixel(b, x, y), MapColor(x, y)) << x << "," << y;
}

// Keeps the pages of each document.
struct TKeptPages : TPrinterBackend {
  std::vector<std::unique_ptr<TBitmap>>* Pages;
  bool* Aborted;
  TKeptPages(std::vector<std::unique_ptr<TBitmap>>* P, bool* A) : Pages(P), Aborted(A) {}
  void BeginDoc(const std::string&, int32_t) override { Pages->clear(); }
  void AddPage(const TBitmap& Page) override {
    Pages->push_back(std::make_unique<TBitmap>());
    Pages->back()->Assign(&Page);
  }
  void EndDoc() override {}
  void Abort() noexcept override { *Aborted = true; }
};

class OutputPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    Printer().SetDPI(96);
    Printer().SetPaperSize(100, 80);
    Printer().SetOrientation(poPortrait);
    Printer().SetBackend(std::make_unique<TKeptPages>(&Pages, &Aborted));
  }
  void TearDown() override {
    if (Printer().GetPrinting()) Printer().Abort();
    Printer().SetDPI(300);
    Printer().SetPaperSize(210, 297);
  }
  std::vector<std::unique_ptr<TBitmap>> Pages;
  bool Aborted = false;
};

TEST_F(OutputPrinter, ExtentsFitTheRectangleWithTheAspectRatio) {
  test::TTestGeoMap map(nullptr);
  int32_t a = -1, b = -1;
  map.CalcExtentsOfPrint(Rect(0, 0, 1000, 1000), 0, a, b);
  EXPECT_EQ(a, 1000);
  EXPECT_EQ(b, 800);
  map.CalcExtentsOfPrint(Rect(0, 0, 600, 600), 1, a, b);
  EXPECT_EQ(a, 0) << "no map";
  EXPECT_EQ(b, 0);
  LoadMap(map);
  map.CalcExtentsOfPrint(Rect(10, 10, 610, 610), 1, a, b);
  EXPECT_EQ(a, 600);
  EXPECT_EQ(b, 400);
  map.CalcExtentsOfPrint(Rect(0, 0, 100, 25), 1, a, b);
  EXPECT_EQ(a, 38);  // rnd(30 * 25 / 20 = 37.5)
  EXPECT_EQ(b, 25);
  map.CalcExtentsOfPrint(Rect(5, 5, 5, 100), 0, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(OutputPrinter, OpenPageOperationsDrawWhereWorkedByHand) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  int32_t a = 0, b = 0;
  EXPECT_THROW(map.CopyToOpenPrinter(a, b, 1.0), EPrinter) << "outside a document";
  Printer().BeginDoc();
  // The region (2, 1)-(6, 3) 8 pixels wide: 4 high, magnification 2, at (50, 60).
  map.CopyToOpenPrinter(TPoint{50, 60}, 2, 1, 6, 3, 8);
  // The whole map fitted into (100, 100)-(160, 160): 60 x 40 at (100, 110), a red
  // frame of 2 pixels inside it.
  map.CopyToOpenPrinter(Rect(100, 100, 160, 160), 1, 2, 0x0000FF);
  // The view (500 x 400 control pixels at magnification 1) at D = 0.1: 50 x 40 at
  // (200, 10), the map its top-left 3 x 2 pixels, background beyond; A, B move past it.
  a = 200;
  b = 10;
  map.CopyToOpenPrinter(a, b, 0.1);
  EXPECT_EQ(a, 250);
  EXPECT_EQ(b, 50);
  Printer().EndDoc();
  ASSERT_EQ(Pages.size(), 1u);
  const TBitmap& page = *Pages[0];
  for (int32_t y = 58; y < 66; ++y)
    for (int32_t x = 48; x < 60; ++x) {
      const bool inside = x >= 50 && x < 58 && y >= 60 && y < 64;
      EXPECT_EQ(Pixel(page, x, y), inside ? MapColor(2 + (x - 50) / 2, 1 + (y - 60) / 2) : White) << x << "," << y;
    }
  EXPECT_EQ(Pixel(page, 100, 109), White);
  EXPECT_EQ(Pixel(page, 100, 110), 0x0000FF);
  EXPECT_EQ(Pixel(page, 101, 111), 0x0000FF);
  EXPECT_EQ(Pixel(page, 159, 149), 0x0000FF);
  EXPECT_EQ(Pixel(page, 102, 112), MapColor(1, 1));
  EXPECT_EQ(Pixel(page, 157, 147), MapColor(28, 18));
  EXPECT_EQ(Pixel(page, 100, 150), White);
  EXPECT_EQ(Pixel(page, 249, 49), Background);
  EXPECT_EQ(Pixel(page, 250, 49), White);
  EXPECT_EQ(Pixel(page, 249, 50), White);
}

TEST_F(OutputPrinter, PrintItMakesOneFramedPageAndAbortsOnErrors) {
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  map.PrintIt(0.5);
  ASSERT_EQ(Pages.size(), 1u);
  // Page 378 x 302 (100 x 80 mm at 96 dpi); halved about its centre 189 x 151 at
  // (94, 75); the 500 x 400 view fitted: 189 x 151, frame 1 pixel black.
  const TBitmap& page = *Pages[0];
  ASSERT_EQ(page.GetWidth(), 378);
  ASSERT_EQ(page.GetHeight(), 302);
  EXPECT_EQ(Pixel(page, 94, 75), Black);
  EXPECT_EQ(Pixel(page, 93, 75), White);
  EXPECT_EQ(Pixel(page, 94 + 188, 75 + 150), Black);
  // The map (30 x 20 at 0.3775) in the top-left corner, the background beyond it.
  EXPECT_NE(Pixel(page, 95, 76), White);
  EXPECT_NE(Pixel(page, 95, 76), Background);
  EXPECT_EQ(Pixel(page, 194, 175), Background);
  EXPECT_FALSE(Printer().GetPrinting());

  map.OnDataRendered = [](TObject*, TCanvas*) { throw std::runtime_error("host"); };
  EXPECT_THROW(map.PrintIt(2), std::runtime_error);
  EXPECT_TRUE(Aborted);
  EXPECT_FALSE(Printer().GetPrinting());
}

// The printout as a PDF: pdftoppm renders it back to the page the printer drew,
// every channel within one level.
TEST_F(OutputPrinter, PrintItToPdfRendersBackToThePage) {
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  test::TTestGeoMap map(nullptr);
  LoadMap(map);
  map.SetMagnification(3);
  map.PrintIt(0.9);
  ASSERT_EQ(Pages.size(), 1u);
  const std::vector<TColor> expected = test::Pixels(*Pages[0]);

  test::TempDir dir;
  const std::string file = dir.File("map.pdf");
  Printer().SetBackend(std::make_unique<TPdfPrinterBackend>(file));
  map.PrintIt(0.9);
  const std::vector<TColor> got = test::RenderPdfPage(file, 1, 96, 378, 302);
  ASSERT_EQ(got.size(), expected.size());
  int32_t worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int32_t shift : {0, 8, 16})
      worst = std::max(worst, std::abs(static_cast<int32_t>((got[i] >> shift) & 0xFF) -
                                       static_cast<int32_t>((expected[i] >> shift) & 0xFF)));
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace vrk
