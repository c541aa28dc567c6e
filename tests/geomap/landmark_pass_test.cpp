// The landmark layers of the picture, run on a view of a plain bitmap: which
// landmarks are drawn where, what OnDrawLandmark sees, the highlight step, and the
// thinning statistics above the display limit (seeded draws).
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomap.h"
#include "geomap/internal/map_view.h"
#include "geomap/landmark_symbols.h"
#include "support/mathpack.h"

namespace vrk {
namespace {

// A map control whose landmark layers can be run on any view.
class TPassMap : public test::TTestGeoMap {
 public:
  using TTestGeoMap::TTestGeoMap;
  using TGeoMap::DrawHighlightLandmark;
  using TGeoMap::DrawLandmarkPass;
};

// A 1000 x 800 map, lat = 50 - y / 100, long = 10 + x / 100.
void Calibrate(TGeoMap& Map) {
  TBitmap bmp;
  test::FillBitmap(bmp, 1000, 800, 0xFFFFFF, pf4bit);
  Map.SetMapBitMap(bmp);
  Map.SetCalibModel(cmEquiRect);
  Map.AddCalibPoint(50.0, 10.0, 0, 0);
  Map.AddCalibPoint(42.0, 10.0, 0, 800);
  Map.AddCalibPoint(50.0, 20.0, 1000, 0);
}

double LatOf(double Y) { return 50.0 - Y / 100.0; }
double LongOf(double X) { return 10.0 + X / 100.0; }

// A black 24-bit picture of W x H.
void Blank(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(0);
  B.GetCanvas()->FillRect(Rect(0, 0, W, H));
}

TMapView ViewOn(TBitmap& B, double Magnification = 1.0, TPoint TopLeft = {}, TPoint Offset = {}) {
  TMapView v;
  v.Canvas = B.GetCanvas();
  v.Width = B.GetWidth() + Offset.X;
  v.Height = B.GetHeight() + Offset.Y;
  v.Magnification = Magnification;
  v.TopLeft = TopLeft;
  v.Offset = Offset;
  return v;
}

std::vector<TColor> Pixels(TBitmap& B) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < B.GetHeight(); ++y)
    for (int32_t x = 0; x < B.GetWidth(); ++x) out.push_back(B.GetCanvas()->GetPixel(x, y));
  return out;
}

TLandMark Mark(double X, double Y, TLandMarkElement Element, TColor Fg, uint8_t LMClass = 0) {
  TLandMark l = DefaultLandMarkTemplate();
  l.Latitude = LatOf(Y);
  l.Longitude = LongOf(X);
  l.Element = Element;
  l.ColorFg = Fg;
  l.ColorBg = 0x00FF00;
  l.Size = 3;
  l.LMClass = LMClass;
  return l;
}

void Add(TGeoMap& Map, const TLandMark& L) {
  Map.AddLandMark(0, 0, 0);
  Map.SetLandMarkData(Map.GetNumLandMarks(), L);
}

struct TDrawCall {
  TPoint At;
  int32_t UserTag;
  TColor Pen;
};

TEST(LandMarkPass, DrawsVisibleLandmarksInsideTheViewWithTheirCaptions) {
  TPassMap map(nullptr);
  Calibrate(map);
  TLandMark a = Mark(30, 40, lmPlus, 0x0000FF);
  a.Caption.Text = "A";
  a.Caption.FontName = "DejaVu Sans";
  TLandMark b = Mark(70, 20, lmSquare, 0xFF0000);
  TLandMark hidden = Mark(50, 50, lmCircle, 0xFFFF00, 9);
  TLandMark edge = Mark(0, 30, lmPlus, 0xFFFFFF);     // x = 0: not drawn
  TLandMark right = Mark(100, 30, lmPlus, 0xFFFFFF);  // x = Width: not drawn
  TLandMark noCaption = Mark(50, 60, lmCross, 0x00FFFF);
  noCaption.Caption.Text = "skipped";
  noCaption.Caption.HAlign = 3;
  for (const TLandMark* l : {&a, &b, &hidden, &edge, &right, &noCaption}) Add(map, *l);
  map.SetClassVisibility(9, false);

  TBitmap got, want;
  Blank(got, 100, 80);
  Blank(want, 100, 80);
  map.DrawLandmarkPass(ViewOn(got));

  TCanvas& w = *want.GetCanvas();
  DrawLandMarkSymbolOnCanvas(w, 30, 40, lmPlus, 0x0000FF, 0x00FF00, 3, 0, 10, false);
  DrawLandMarkCaption(w, 30, 40, a.Caption);
  DrawLandMarkSymbolOnCanvas(w, 70, 20, lmSquare, 0xFF0000, 0x00FF00, 3, 0, 10, false);
  DrawLandMarkSymbolOnCanvas(w, 50, 60, lmCross, 0x00FFFF, 0x00FF00, 3, 0, 10, false);
  EXPECT_EQ(Pixels(got), Pixels(want));
}

TEST(LandMarkPass, ViewScaleShiftAndTileOffsetPlaceTheSymbols) {
  TPassMap map(nullptr);
  Calibrate(map);
  Add(map, Mark(30, 40, lmPlus, 0x0000FF));
  // Magnification 2 from map pixel (10, 20): the landmark is at area pixel (40, 40);
  // a tile whose canvas starts at area pixel (25, 30) shows it at (15, 10).
  TBitmap got, want;
  Blank(got, 60, 50);
  Blank(want, 60, 50);
  map.DrawLandmarkPass(ViewOn(got, 2.0, Point(10, 20), Point(25, 30)));
  DrawLandMarkSymbolOnCanvas(*want.GetCanvas(), 15, 10, lmPlus, 0x0000FF, 0x00FF00, 3, 0, 10, false);
  EXPECT_EQ(Pixels(got), Pixels(want));
}

TEST(LandMarkPass, DrawEventSeesEveryConvertibleVisibleLandmark) {
  TPassMap map(nullptr);
  Calibrate(map);
  for (auto [x, y, tag] : {std::tuple{30.0, 40.0, 1}, {0.0, 30.0, 2}, {100.0, 30.0, 3}, {-50.0, 500.0, 4},
                           {50.0, 0.0, 5}, {50.0, 80.0, 6}, {20.0, 20.0, 7}}) {
    TLandMark l = Mark(x, y, lmPlus, 0x0000FF, tag == 7 ? 3 : 0);
    l.UserTag = tag;
    Add(map, l);
  }
  map.SetClassVisibility(3, false);

  std::vector<TDrawCall> calls;
  map.OnDrawLandmark = [&](TObject* Sender, bool& Handled, TCanvas* Canvas, TPoint APoint, const TLandMark& L) {
    EXPECT_EQ(Sender, &map);
    EXPECT_FALSE(Handled);
    calls.push_back({APoint, L.UserTag, Canvas->GetPen()->GetColor()});
    Canvas->GetPen()->SetColor(0x123456);
    Handled = L.UserTag == 1;
  };
  TBitmap got;
  Blank(got, 100, 80);
  got.GetCanvas()->GetPen()->SetColor(0xABCDEF);
  map.DrawLandmarkPass(ViewOn(got));

  ASSERT_EQ(calls.size(), 6u);
  const TPoint at[] = {{30, 40}, {0, 30}, {100, 30}, {-50, 500}, {50, 0}, {50, 80}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].At, at[i]) << i;
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].UserTag, i + 1);
  }
  EXPECT_EQ(calls[0].Pen, 0x00FF00u);  // the pass's pen for the first landmark
  // The handled landmark and those on or outside the edges are not drawn.
  EXPECT_EQ(Pixels(got), std::vector<TColor>(100 * 80, 0));
}

TEST(LandMarkPass, HighlightDrawsTheLandmarkAgainInItsColoursWithoutCaption) {
  TPassMap map(nullptr);
  Calibrate(map);
  TLandMark l = Mark(30, 40, lmSquare, 0x0000FF, 4);
  l.Caption.Text = "caption";
  Add(map, Mark(60, 60, lmPlus, 0x0000FF));
  Add(map, l);

  TBitmap got, want;
  Blank(got, 100, 80);
  Blank(want, 100, 80);
  map.DrawHighlightLandmark(ViewOn(got));
  EXPECT_EQ(Pixels(got), Pixels(want));  // HighLM 0

  map.SetHighLM(2);
  map.SetHighLightProperties(0x00FFFF, 0xFF00FF, false);
  std::vector<TDrawCall> calls;
  map.OnDrawLandmark = [&](TObject*, bool&, TCanvas*, TPoint APoint, const TLandMark& L) {
    calls.push_back({APoint, L.UserTag, 0});
  };
  map.DrawHighlightLandmark(ViewOn(got));
  DrawLandMarkSymbolOnCanvas(*want.GetCanvas(), 30, 40, lmSquare, 0x00FFFF, 0xFF00FF, 3, 0, 10, false);
  EXPECT_EQ(Pixels(got), Pixels(want));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].At, Point(30, 40));

  map.SetHighLightProperties(0x00FFFF, 0xFF00FF, true);
  Blank(got, 100, 80);
  Blank(want, 100, 80);
  map.DrawHighlightLandmark(ViewOn(got));
  DrawLandMarkSymbolOnCanvas(*want.GetCanvas(), 30, 40, lmSquare, 0x00FFFF, 0xFF00FF, 3, 0, 10, true);
  EXPECT_EQ(Pixels(got), Pixels(want));

  // A hidden class hides the highlight too, and the event is not asked.
  map.SetClassVisibility(4, false);
  Blank(got, 100, 80);
  calls.clear();
  map.DrawHighlightLandmark(ViewOn(got));
  EXPECT_EQ(Pixels(got), std::vector<TColor>(100 * 80, 0));
  EXPECT_TRUE(calls.empty());
}

TEST(LandMarkPass, HandlerThatEmptiesTheListEndsThePassSafely) {
  TPassMap map(nullptr);
  Calibrate(map);
  for (int i = 0; i < 5; ++i) Add(map, Mark(10 + 10 * i, 40, lmPlus, 0x0000FF));
  int calls = 0;
  map.OnDrawLandmark = [&](TObject*, bool&, TCanvas*, TPoint, const TLandMark&) {
    ++calls;
    map.SetSuppressPaint(true);
    map.RemoveAllLandMarks();
  };
  TBitmap got;
  Blank(got, 100, 80);
  map.DrawLandmarkPass(ViewOn(got));
  EXPECT_EQ(calls, 1);
  // The landmark handed to the handler was still drawn from its copy.
  EXPECT_EQ(got.GetCanvas()->GetPixel(10, 40), 0x0000FFu);
}

// Count landmarks of the class on a fine grid inside the 100 x 80 area from map pixel
// (X0, Y0), added through the template.
void AddSpread(TGeoMap& Map, int32_t Count, double X0, double Y0, uint8_t LMClass) {
  TLandMark t = Map.GetLandMarkTemplate();
  t.LMClass = LMClass;
  Map.SetLandMarkTemplate(t);
  for (int32_t i = 0; i < Count; ++i)
    Map.AddLandMark(LatOf(Y0 + 1.0 + (i / 97 % 77) * 0.98), LongOf(X0 + 1.0 + (i % 97) * 0.98), 0.0);
}

TEST(LandMarkPass, ThinningDrawsAboutTheLimitCountingOnlyVisibleLandmarksInView) {
  TPassMap map(nullptr);
  Calibrate(map);
  map.SetSuppressPaint(true);
  AddSpread(map, 100000, 0, 0, 0);   // in view
  AddSpread(map, 50000, 200, 0, 0);  // right of the view, on the map
  AddSpread(map, 50000, 0, 0, 5);    // in view, hidden class
  ASSERT_EQ(map.GetNumLandMarks(), 200000);
  map.SetClassVisibility(5, false);
  EXPECT_EQ(map.GetRandSampleLimit(), 20000);

  int64_t inside = 0, outside = 0, hidden = 0;
  map.OnDrawLandmark = [&](TObject*, bool& Handled, TCanvas*, TPoint P, const TLandMark& L) {
    Handled = true;
    if (L.LMClass == 5) ++hidden;
    else if (P.X > 0 && P.X < 100 && P.Y > 0 && P.Y < 80) ++inside;
    else ++outside;
  };
  TBitmap got;
  Blank(got, 100, 80);
  SetBRandomSeed(20240611);
  map.DrawLandmarkPass(ViewOn(got));
  // p = 20000 / 100000: binomial counts within five standard deviations.
  EXPECT_NEAR(inside, 20000, 632);
  EXPECT_NEAR(outside, 10000, 447);
  EXPECT_EQ(hidden, 0);

  // At or below the limit everything is drawn.
  map.SetRandSampleLimit(300000);
  inside = outside = 0;
  map.DrawLandmarkPass(ViewOn(got));
  EXPECT_EQ(inside, 100000);
  EXPECT_EQ(outside, 50000);
}

}  // namespace
}  // namespace vrk
