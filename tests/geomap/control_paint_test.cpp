// Painting the map control: the empty state, the frame, the off-screen picture and
// its copy on the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// Silver stored in 5 bits per channel and widened again: 0xC0 keeps 11000b, which
// reads back as 11000110b = 0xC6.
constexpr TColor Silver15 = 0xC6C6C6;

TCanvas& Window(TGeoMap& map) { return *map.GetCanvas(); }

bool Near(TColor a, TColor b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 0x40 && std::abs(GetGValue(a) - GetGValue(b)) < 0x40 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 0x40;
}

// Whether any pixel of the rectangle (inclusive bounds) is near Color.
bool AnyPixelNear(TCanvas& c, int x0, int y0, int x1, int y1, TColor Color) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (Near(c.GetPixel(x, y), Color)) return true;
  return false;
}

bool AllPixels(TCanvas& c, int x0, int y0, int x1, int y1, TColor Color) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (c.GetPixel(x, y) != Color) return false;
  return true;
}

TEST(ControlPaint, EmptyControlShowsBackgroundMessageAndFrame) {
  TTestGeoMap map(nullptr);
  map.Paint();
  TCanvas& w = Window(map);
  EXPECT_EQ(w.GetBitmap()->GetWidth(), 500);
  EXPECT_EQ(w.GetBitmap()->GetHeight(), 400);
  // The flat frame is a one-pixel black line on the outermost pixels.
  for (auto [x, y] : {std::pair{0, 0}, {499, 0}, {0, 399}, {499, 399}, {250, 0}, {0, 200}, {499, 200}, {250, 399}})
    EXPECT_EQ(w.GetPixel(x, y), 0x000000u) << x << "," << y;
  EXPECT_EQ(w.GetPixel(1, 1), Silver15);
  EXPECT_EQ(w.GetPixel(250, 200), Silver15);
  // The message starts at (10, 10): nothing above or left of it, black text after it.
  EXPECT_TRUE(AllPixels(w, 1, 1, 498, 9, Silver15));
  EXPECT_TRUE(AllPixels(w, 1, 1, 9, 60, Silver15));
  EXPECT_TRUE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));
  EXPECT_TRUE(AllPixels(w, 1, 60, 498, 398, Silver15));
}

TEST(ControlPaint, MessageColourAndFrameStyleFollowTheirProperties) {
  TTestGeoMap map(nullptr);
  map.SetColorFrame(0xFF0000);
  TCanvas& w = Window(map);
  EXPECT_TRUE(AnyPixelNear(w, 10, 10, 200, 40, 0xFF0000));
  EXPECT_FALSE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));

  map.SetFrameStyle(frsNone);
  EXPECT_EQ(w.GetPixel(0, 0), Silver15);
  EXPECT_EQ(w.GetPixel(499, 399), Silver15);

  map.SetEmptyMsg("");
  EXPECT_TRUE(AllPixels(w, 0, 0, 499, 399, Silver15));
}

TEST(ControlPaint, MapStateHasNoMessageButDesignModeAndClearShowIt) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  test::FillBitmap(bmp, 600, 500, 0xFFFFFF);
  map.SetMapBitMap(bmp);
  TCanvas& w = Window(map);
  EXPECT_FALSE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));

  map.SetDesigning(true);
  map.Paint();
  EXPECT_TRUE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));
  map.SetDesigning(false);
  map.Paint();
  EXPECT_FALSE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));

  map.Clear();
  EXPECT_TRUE(AnyPixelNear(w, 10, 10, 200, 40, 0x000000));
  EXPECT_EQ(map.GetMapImage().GetWidth(), 600);
}

TEST(ControlPaint, SuppressedPaintingDrawsNothingAnywhere) {
  TTestGeoMap map(nullptr);
  map.Paint();
  map.SetSuppressPaint(true);
  map.SetColorBakGnd(0x0000FF);
  map.SetEmptyMsg("");
  EXPECT_EQ(Window(map).GetPixel(250, 200), Silver15);
  EXPECT_TRUE(AnyPixelNear(Window(map), 10, 10, 200, 40, 0x000000));
  EXPECT_EQ(map.InternalCanvas().GetPixel(250, 200), Silver15);

  map.SetSuppressPaint(false);
  EXPECT_EQ(Window(map).GetPixel(250, 200), 0x0000FFu);
  EXPECT_EQ(map.InternalCanvas().GetPixel(250, 200), 0x0000FFu);
  EXPECT_FALSE(AnyPixelNear(Window(map), 10, 10, 200, 40, 0x000000));
}

TEST(ControlPaint, OffScreenPictureGrowsToTheControlAndNeverShrinks) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  test::FillBitmap(bmp, 600, 100, 0xFFFFFF);
  map.SetSuppressPaint(true);
  map.SetMapBitMap(bmp);
  // Taking on a picture gives the off-screen picture the picture's size ...
  EXPECT_EQ(map.GetInternalMapImg().GetWidth(), 600);
  EXPECT_EQ(map.GetInternalMapImg().GetHeight(), 100);
  // ... and painting grows it to at least the control's size.
  map.SetSuppressPaint(false);
  EXPECT_EQ(map.GetInternalMapImg().GetWidth(), 600);
  EXPECT_EQ(map.GetInternalMapImg().GetHeight(), 400);
  EXPECT_EQ(map.GetInternalMapImg().GetPixelFormat(), pf15bit);

  map.SetBounds(0, 0, 200, 150);
  map.Paint();
  EXPECT_EQ(map.GetInternalMapImg().GetWidth(), 600);
  EXPECT_EQ(map.GetInternalMapImg().GetHeight(), 400);
  // The frame follows the control's size, not the picture's.
  EXPECT_EQ(Window(map).GetPixel(199, 149), 0x000000u);
  EXPECT_EQ(Window(map).GetPixel(198, 148), Silver15);
}

// A control with a map whose pictures are counted, each with the magnification it
// was built at.
struct TBatchFixture {
  TTestGeoMap map{nullptr};
  std::vector<double> built;
  TBatchFixture() {
    TBitmap bmp;
    test::FillBitmap(bmp, 600, 500, 0xFFFFFF);
    map.SetMapBitMap(bmp);
    map.OnDataRendered = [this](TObject*, TCanvas*) { built.push_back(map.GetMagnification()); };
  }
};

TEST(ControlPaint, PaintBatchShowsItsChangesOnceWhenTheOutermostEnds) {
  TBatchFixture f;
  {
    const TGeoMap::TPaintBatch outer(f.map);
    f.map.SetColorBakGnd(0x102030);
    {
      const TGeoMap::TPaintBatch inner(f.map);
      f.map.SetMagnification(2.0);
      f.map.SetTopLeft(TPoint{10, 20});
    }
    EXPECT_TRUE(f.built.empty()) << "the inner batch ended inside the outer one";
    f.map.SetShowGrat(sgLines);
    EXPECT_TRUE(f.built.empty());
  }
  EXPECT_EQ(f.built, (std::vector<double>{2.0}));

  // Nothing asked for a paint: nothing is painted.
  { const TGeoMap::TPaintBatch batch(f.map); }
  EXPECT_EQ(f.built.size(), 1u);

  // A suppressed control stays unpainted; clearing SuppressPaint paints as before.
  f.map.SetSuppressPaint(true);
  {
    const TGeoMap::TPaintBatch batch(f.map);
    f.map.SetMagnification(3.0);
  }
  EXPECT_EQ(f.built.size(), 1u);
  f.map.SetSuppressPaint(false);
  EXPECT_EQ(f.built, (std::vector<double>{2.0, 3.0}));
}

TEST(ControlPaint, PaintBatchEndedByAnExceptionStillPaintsOnce) {
  TBatchFixture f;
  try {
    const TGeoMap::TPaintBatch batch(f.map);
    f.map.SetMagnification(1.5);
    f.map.SetMagnification(4.0);
    throw std::runtime_error("host");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(f.built, (std::vector<double>{4.0}));

  // The paint at the end fails: its error propagates from a batch that ended normally,
  // and gives way to the exception a batch ends by.
  f.map.OnDataRendered = [](TObject*, TCanvas*) { throw std::logic_error("hook"); };
  EXPECT_THROW(
      {
        const TGeoMap::TPaintBatch batch(f.map);
        f.map.SetMagnification(2.0);
      },
      std::logic_error);
  EXPECT_THROW(
      {
        const TGeoMap::TPaintBatch batch(f.map);
        f.map.SetMagnification(3.0);
        throw std::runtime_error("host");
      },
      std::runtime_error);
  EXPECT_EQ(f.map.GetMagnification(), 3.0);
  // No batch is left open behind: the next change paints at once.
  f.built.clear();
  f.map.OnDataRendered = [&f](TObject*, TCanvas*) { f.built.push_back(f.map.GetMagnification()); };
  f.map.SetMagnification(5.0);
  EXPECT_EQ(f.built, (std::vector<double>{5.0}));
}

}  // namespace
}  // namespace vrk
