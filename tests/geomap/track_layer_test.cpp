// The track layer drawn through a view record onto a bitmap, and the track store.
// Expected pixels are worked by hand: the test map puts position (48 - 0.01 y,
// 8 + 0.01 x) at map pixel (x, y), and the tracks run along rows, columns and
// diagonals, whose pixels do not depend on where a clipped segment is cut.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"
#include "geomap/tracks.h"
#include "platform/graphics.h"

namespace vrk {
namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

TLatLong At(int32_t X, int32_t Y, double Left = 8.0) { return {48.0 - 0.01 * Y, Left + 0.01 * X}; }

TMapTrack Track(std::vector<TPoint> Pixels, TColor Color = Red, int32_t Width = 1) {
  TMapTrack t;
  t.Color = Color;
  t.Width = Width;
  for (const TPoint& p : Pixels) t.Points.push_back(At(p.X, p.Y));
  return t;
}

class TTrackMap : public test::TTestGeoMap {
 public:
  TTrackMap() : TTestGeoMap(nullptr) { Calibrate(8.0); }

  // A blank 200 x 200 map, longitude Left at its left edge.
  void Calibrate(double Left) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(200, 200);
    SetMapBitMap(bmp);
    ClearCalibData();
    SetCalibModel(cmEquiRect);
    AddCalibPoint(48.0 - 0.1, Left + 0.1, 10, 10);
    AddCalibPoint(48.0 - 0.2, Left + 1.5, 150, 20);
    AddCalibPoint(48.0 - 1.6, Left + 0.6, 60, 160);
  }

  // Draws the layer on a white bitmap of the given size.
  void Draw(TBitmap& Bmp, int32_t W, int32_t H, double Mag = 1.0, TPoint TopLeft = {}, TPoint Offset = {},
            bool Output = false) {
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(W, H);
    Bmp.GetCanvas()->GetBrush()->SetColor(White);
    Bmp.GetCanvas()->FillRect(Rect(0, 0, W, H));
    TMapView v;
    v.Canvas = Bmp.GetCanvas();
    v.Width = W + Offset.X;
    v.Height = H + Offset.Y;
    v.Magnification = Mag;
    v.TopLeft = TopLeft;
    v.Offset = Offset;
    v.Output = Output;
    DrawTrackLayer(v);
  }
};

TPixelSet PixelsOf(TBitmap& Bmp, TColor Color) {
  TPixelSet s;
  for (int32_t y = 0; y < Bmp.GetHeight(); ++y)
    for (int32_t x = 0; x < Bmp.GetWidth(); ++x)
      if (Bmp.GetCanvas()->GetPixel(x, y) == Color) s.insert({x, y});
  return s;
}

TPixelSet NotWhite(TBitmap& Bmp) {
  TPixelSet s;
  for (int32_t y = 0; y < Bmp.GetHeight(); ++y)
    for (int32_t x = 0; x < Bmp.GetWidth(); ++x)
      if (Bmp.GetCanvas()->GetPixel(x, y) != White) s.insert({x, y});
  return s;
}

// Pixels (X0 + k DX, Y0 + k DY) for k = 0 .. Count - 1.
TPixelSet Pixels(int32_t X0, int32_t Y0, int32_t DX, int32_t DY, int32_t Count) {
  TPixelSet s;
  for (int32_t k = 0; k < Count; ++k) s.insert({X0 + k * DX, Y0 + k * DY});
  return s;
}

TPixelSet Union(TPixelSet A, const TPixelSet& B) {
  A.insert(B.begin(), B.end());
  return A;
}

struct TCase {
  const char* Name;
  std::vector<TPoint> Pixels;  // map pixels of one track
  double Mag;
  TPoint TopLeft, Offset;
  TPixelSet Want;  // on a 20 x 20 canvas
};

TEST(TrackLayer, DrawnPixelsWorkedByHand) {
  const std::vector<TCase> cases = {
      // A polyline ends short of its last point: (2,3)..(9,3), then (10,3)..(10,8).
      {"inside", {{2, 3}, {10, 3}, {10, 9}}, 1.0, {}, {}, Union(Pixels(2, 3, 1, 0, 8), Pixels(10, 3, 0, 1, 6))},
      // Leaving the view: the diagonal is cut, not dropped, and keeps its pixels.
      {"leaves", {{12, 12}, {52, 52}}, 1.0, {10, 10}, {}, Pixels(2, 2, 1, 1, 18)},
      // Entering from far off the map: only the part in the view is drawn.
      {"enters", {{-1000, 15}, {15, 15}}, 1.0, {}, {}, Pixels(0, 15, 1, 0, 15)},
      // Across the view without a point in it.
      {"crosses", {{-50, 65}, {50, -35}}, 1.0, {}, {}, Pixels(0, 15, 1, -1, 16)},
      // A single point is a dot.
      {"one point", {{7, 4}}, 1.0, {}, {}, {{7, 4}}},
      // Entirely off the map: nothing.
      {"off", {{-500, -500}, {-400, -300}, {-450, -600}}, 1.0, {}, {}, {}},
      // Twice as large: drawn-area pixel = 2 * map pixel.
      {"magnified", {{2, 2}, {6, 2}}, 2.0, {}, {}, Pixels(4, 4, 1, 0, 8)},
      // A canvas holding the tile at (5, 5) of the drawn area.
      {"tile", {{0, 0}, {30, 30}}, 1.0, {}, {5, 5}, Pixels(0, 0, 1, 1, 20)},
      // Zoomed out: the points of one drawn pixel merge, the line stays.
      {"thinned", {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}}, 0.5, {}, {}, Pixels(0, 5, 1, 0, 3)},
  };
  for (const TCase& c : cases) {
    TTrackMap map;
    map.GetTracks().Add(Track(c.Pixels));
    TBitmap bmp;
    map.Draw(bmp, 20, 20, c.Mag, c.TopLeft, c.Offset);
    EXPECT_EQ(NotWhite(bmp), c.Want) << c.Name;
    EXPECT_EQ(PixelsOf(bmp, Red), c.Want) << c.Name;
  }
}

// A pen two pixels wide at magnification 1: the positions of one 2 x 2 cell of map
// pixels become the cell's centre, and the line from (A, Y) to (B, Y) covers row
// Y - 1 from A to B and row Y from A - 1 to B (pixel centres nudged by 1/1024 down
// and right within 1 of the line).
TPixelSet WideRow(int32_t A, int32_t B, int32_t Y) {
  return Union(Pixels(A, Y - 1, 1, 0, B - A + 1), Pixels(A - 1, Y, 1, 0, B - A + 2));
}

TEST(TrackLayer, WidePenMergesCellsAndDrawsEachJoinOnce) {
  const std::vector<TCase> cases = {
      // Cells (1, 2) and (5, 2), centres (3, 5) and (11, 5); going back and forth
      // between them draws the one line.
      {"back and forth", {{2, 4}, {10, 4}, {11, 5}, {3, 4}, {10, 5}}, 1.0, {}, {}, WideRow(3, 11, 5)},
      // A straight run through cells (0, 0) .. (4, 0).
      {"straight", {{0, 1}, {2, 0}, {4, 1}, {6, 0}, {8, 1}}, 1.0, {}, {}, WideRow(1, 9, 1)},
      // Leaving the view: cut at the canvas's edge, not dropped.
      {"leaves", {{2, 4}, {100, 4}}, 1.0, {}, {}, WideRow(3, 19, 5)},
      // A single position: a dot from its cell's centre (7, 5) one pixel right.
      {"one point", {{7, 4}}, 1.0, {}, {}, {{7, 4}, {8, 4}, {6, 5}, {7, 5}, {8, 5}}},
  };
  for (const TCase& c : cases) {
    TTrackMap map;
    map.GetTracks().Add(Track(c.Pixels, Red, 2));
    TBitmap bmp;
    map.Draw(bmp, 20, 20, c.Mag, c.TopLeft, c.Offset);
    EXPECT_EQ(NotWhite(bmp), c.Want) << c.Name;
    EXPECT_EQ(PixelsOf(bmp, Red), c.Want) << c.Name;
  }
}

TEST(TrackLayer, LaterTracksLieOnTopAndUnplaceablePositionsBreakTheLine) {
  TTrackMap map;
  map.GetTracks().Add(Track({{0, 5}, {20, 5}}, Red));
  map.GetTracks().Add(Track({{5, 0}, {5, 20}}, Blue));
  // A position without a pixel: the line stops before it and resumes after.
  TMapTrack broken = Track({{0, 12}, {8, 12}});
  broken.Points.push_back({std::nan(""), 8.0});
  for (const TLatLong& p : Track({{12, 12}, {19, 12}}).Points) broken.Points.push_back(p);
  map.GetTracks().Add(broken);
  TBitmap bmp;
  map.Draw(bmp, 20, 20);
  EXPECT_EQ(bmp.GetCanvas()->GetPixel(5, 5), Blue);
  EXPECT_EQ(PixelsOf(bmp, Red), Union(Union(Pixels(0, 5, 1, 0, 5), Pixels(6, 5, 1, 0, 14)),
                                      Union(Pixels(0, 12, 1, 0, 8), Pixels(12, 12, 1, 0, 7))));
}

TEST(TrackLayer, PixelsFollowTheCalibrationAndTheStore) {
  TTrackMap map;
  map.GetTracks().Add(Track({{2, 3}, {12, 3}}));
  TBitmap bmp;
  map.Draw(bmp, 20, 20);
  EXPECT_EQ(NotWhite(bmp), Pixels(2, 3, 1, 0, 10));
  // The same positions on a map whose left edge lies 0.05 degrees further west are 5
  // pixels further right.
  map.Calibrate(7.95);
  map.Draw(bmp, 20, 20);
  EXPECT_EQ(NotWhite(bmp), Pixels(7, 3, 1, 0, 10));
  // An output at its own scale leaves the painting's cached level alone.
  map.Draw(bmp, 20, 20, 0.5, {}, {}, true);
  EXPECT_EQ(NotWhite(bmp), Pixels(4, 2, 1, 0, 4));
  map.Draw(bmp, 20, 20);
  EXPECT_EQ(NotWhite(bmp), Pixels(7, 3, 1, 0, 10));
  map.GetTracks().Clear();
  map.Draw(bmp, 20, 20);
  EXPECT_TRUE(NotWhite(bmp).empty());
}

TEST(TrackStore, NumbersBoundsAndRepaints) {
  TTrackMap map;
  TMapTracks& tracks = map.GetTracks();
  TRectDouble box{1, 2, 3, 4};
  EXPECT_FALSE(tracks.Bounds(box));
  EXPECT_EQ(box, (TRectDouble{1, 2, 3, 4}));
  const int before = map.PaintCount;
  TMapTrack a;
  a.Name = "a";
  a.Points = {{47.5, 8.25}, {46.0, 9.5}};
  TMapTrack b;
  b.Name = "b";
  b.Points = {{-10.0, -20.0}};
  EXPECT_EQ(tracks.Add(a), 1);
  EXPECT_EQ(tracks.Add(b), 2);
  ASSERT_TRUE(tracks.Bounds(box));
  EXPECT_EQ(box, (TRectDouble{-20.0, 47.5, 9.5, -10.0}));
  EXPECT_FALSE(tracks.Remove(3));
  EXPECT_FALSE(tracks.Remove(0));
  EXPECT_TRUE(tracks.Remove(1));
  EXPECT_EQ(tracks.Count(), 1);
  EXPECT_EQ(tracks.Get(1).Name, "b");
  EXPECT_TRUE(tracks.Get(2).Points.empty());
  // A map copied with Assign takes the tracks, without a paint of its own.
  TTrackMap copy;
  const int copyBefore = copy.PaintCount;
  copy.Assign(&map);
  ASSERT_EQ(copy.GetTracks().Count(), 1);
  EXPECT_EQ(copy.GetTracks().Get(1).Name, "b");
  EXPECT_EQ(copy.PaintCount, copyBefore);
  tracks.Clear();
  EXPECT_EQ(tracks.Count(), 0);
  EXPECT_EQ(copy.GetTracks().Count(), 1);
  // Add, Add, Remove, Clear: each shows at once.
  EXPECT_EQ(map.PaintCount - before, 4);
}

// In the picture the track lies above the graticule and below the landmarks.
TEST(TrackLayer, BetweenGraticuleAndLandmarks) {
  TTrackMap map;
  map.SetBounds(0, 0, 100, 100);
  map.SetFrameStyle(frsNone);
  map.SetView({0, 0}, 1.0);
  map.SetColorGratLine(Blue);
  map.SetGratLineDist(0.1);
  map.SetShowGrat(sgLines);
  map.GetTracks().Add(Track({{5, 50}, {95, 50}}, Red));
  TLandMark lm = map.GetLandMarkTemplate();
  lm.Element = lmCircle;
  lm.Size = 3;
  lm.ColorFg = 0x00FF00;
  lm.ColorBg = 0x00FF00;
  lm.Transparent = false;
  lm.Caption.Text = "";
  map.SetLandMarkTemplate(lm);
  const TLatLong p = At(70, 50);
  map.AddLandMark(p.Lat, p.Long, 0);
  map.Paint();
  TCanvas& c = map.InternalCanvas();
  // The meridian at x = 10 crosses the track at (10, 50).
  EXPECT_EQ(c.GetPixel(10, 40), Blue);
  EXPECT_EQ(c.GetPixel(10, 50), Red);
  EXPECT_EQ(c.GetPixel(70, 50), 0x00FF00);
}

}  // namespace
}  // namespace vrk
