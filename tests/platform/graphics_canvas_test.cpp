// Canvas primitives, pixel by pixel. Expected pictures are worked by hand from the
// drawing rules: '.' white, '#' black, 'r' red, 'b' blue, '?' anything else.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/bitmap_test_support.h"

using namespace vrk;

namespace {

using test::Pixels;

using Picture = std::vector<std::string>;

// Reads every pixel through GetPixel, so one picture serves every pixel format. Any shade other
// than the four named colours becomes '?', so it can never match an expected picture.
Picture Snap(TBitmap& B) {
  Picture p;
  for (int y = 0; y < B.GetHeight(); ++y) {
    std::string row;
    for (int x = 0; x < B.GetWidth(); ++x) {
      const TColor c = B.GetCanvas()->GetPixel(x, y);
      row += c == clWhite ? '.' : c == clBlack ? '#' : c == clRed ? 'r' : c == clBlue ? 'b' : '?';
    }
    p.push_back(row);
  }
  return p;
}

// Each Make replaces Bmp and destroys the previous bitmap. C is therefore reassigned there, and a
// canvas pointer from an earlier Make must not be used afterwards.
class GraphicsCanvas : public ::testing::Test {
 protected:
  // A fresh white bitmap with a canvas in its default state.
  void Make(int W, int H, TPixelFormat F = pf24bit) {
    Bmp = std::make_unique<TBitmap>();
    Bmp->SetPixelFormat(F);
    Bmp->SetSize(W, H);
    C = Bmp->GetCanvas();
  }
  TBitmap& Bm() { return *Bmp; }
  std::unique_ptr<TBitmap> Bmp;
  TCanvas* C = nullptr;
};

// LineTo sets pixels from the pen position up to but not including the target, then moves the pen
// there. (1,1)->(5,1) sets columns 1..4, (6,3)->(2,3) sets columns 6 down to 3, and the line down
// column 7 stops at row 2.
TEST_F(GraphicsCanvas, LinesExcludeTheirEndPoint) {
  Make(8, 4);
  C->MoveTo(1, 1);
  C->LineTo(5, 1);
  EXPECT_EQ(C->GetPenPos(), Point(5, 1));
  C->MoveTo(6, 3);
  C->LineTo(2, 3);
  C->MoveTo(7, 0);
  C->LineTo(7, 3);
  EXPECT_EQ(Snap(Bm()), (Picture{".......#",
                              ".####..#",
                              ".......#",
                              "...####."}));
}

// Eight pixels are drawn, one per x from 0 to 7, each at the rounded y. At x = 4 the exact y is
// 1.5, and it lands in row 2, away from the start, which gives the third row three pixels.
TEST_F(GraphicsCanvas, SlopedLineRoundsHalvesAwayFromTheStart) {
  // i * 3 / 8 for i = 0..7: 0, .375, .75, 1.125, 1.5, 1.875, 2.25, 2.625.
  Make(9, 4);
  C->MoveTo(0, 0);
  C->LineTo(8, 3);
  EXPECT_EQ(Snap(Bm()), (Picture{"##.......",
                              "..##.....",
                              "....###..",
                              ".......#."}));
  // A steep line swaps the axes; drawn upwards from (3, 3) to (1, -5).
  Make(4, 4);
  C->MoveTo(3, 3);
  C->LineTo(1, -5);
  // rows 3, 2, 1, 0 at i = 0..3: x = 3 - round(i / 4) = 3, 3, 2 (1/2 rounds away), 2.
  EXPECT_EQ(Snap(Bm()), (Picture{"..#.",
                              "..#.",
                              "...#",
                              "...#"}));
}

// The endpoints reach the whole int range, so this only finishes quickly if lines are clipped
// before stepping. The horizontal rows and the main diagonal must still get all ten pixels.
TEST_F(GraphicsCanvas, ClippingFarOutsideCostsNothingAndMatchesUnclipped) {
  Make(10, 10);
  C->MoveTo(-1000000, 5);
  C->LineTo(1000000, 5);
  C->MoveTo(INT32_MIN, INT32_MIN);
  C->LineTo(INT32_MAX, INT32_MAX);
  C->MoveTo(INT32_MAX, 2);
  C->LineTo(INT32_MIN, 2);
  C->MoveTo(INT32_MIN, INT32_MAX);
  C->LineTo(INT32_MAX, INT32_MIN);  // passes through (0, -1) and (9, -10): just off the top left
  const Picture p = Snap(Bm());
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p[5][i], '#');
    EXPECT_EQ(p[i][i], '#');
    EXPECT_EQ(p[2][i], '#');
  }
  // A clipped line sets exactly the pixels of the same line drawn whole on a larger
  // bitmap, seen through a window.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-60, 70);
  // Shifting by 100 moves every endpoint from -60..70 into 40..170, inside the 200x200 bitmap. The
  // big drawing is therefore unclipped, and its window at 100..109 is the reference for the small
  // one.
  for (int k = 0; k < 200; ++k) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    TBitmap small, big;
    small.SetSize(10, 10);
    big.SetSize(200, 200);
    small.GetCanvas()->MoveTo(x0, y0);
    small.GetCanvas()->LineTo(x1, y1);
    big.GetCanvas()->MoveTo(x0 + 100, y0 + 100);
    big.GetCanvas()->LineTo(x1 + 100, y1 + 100);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(small.GetCanvas()->GetPixel(x, y), big.GetCanvas()->GetPixel(x + 100, y + 100))
            << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
  }
}

// The pictures show dot as three on and three off, and dash as eighteen on and six off. The
// pattern position carries over between LineTo calls: 0..1 uses two 'on' pixels and the segment
// from 2 continues with the third, giving "###...###...##". psClear draws nothing, so row 0 is
// unchanged.
TEST_F(GraphicsCanvas, PenStylesAndPhase) {
  Make(30, 3);
  C->GetPen()->SetStyle(psDot);
  C->MoveTo(0, 0);
  C->LineTo(30, 0);
  C->MoveTo(0, 1);
  C->LineTo(2, 1);  // the pattern continues into the next LineTo
  C->LineTo(14, 1);
  C->GetPen()->SetStyle(psDash);
  C->MoveTo(0, 2);
  C->LineTo(30, 2);
  EXPECT_EQ(Snap(Bm()), (Picture{"###...###...###...###...###...",
                              "###...###...##................",
                              "##################......######"}));
  C->GetPen()->SetStyle(psClear);
  C->MoveTo(0, 0);
  C->LineTo(30, 0);
  EXPECT_EQ(Snap(Bm())[0], "###...###...###...###...###...");
}

// Unlike width 1, the wide pen covers its end point and one pixel beyond it (column 9), yet the
// pen position is still the target.
TEST_F(GraphicsCanvas, WidePensHaveRoundCapsAndExactWidth) {
  Make(11, 9);
  C->GetPen()->SetWidth(3);
  C->MoveTo(2, 2);
  C->LineTo(8, 2);
  EXPECT_EQ(C->GetPenPos(), Point(8, 2));
  // Radius 1.5 around the segment: rows 1..3, one pixel past each end.
  EXPECT_EQ(Snap(Bm()), (Picture{"...........",
                              ".#########.",
                              ".#########.",
                              ".#########.",
                              "...........",
                              "...........",
                              "...........",
                              "...........",
                              "..........."}));
  Make(11, 9);
  C->GetPen()->SetWidth(2);
  C->MoveTo(5, 1);
  C->LineTo(5, 7);
  // Only row 4 is counted, midway along the vertical line at x = 5.
  int columns = 0;
  for (int x = 0; x < 11; ++x) columns += C->GetPixel(x, 4) == clBlack;
  EXPECT_EQ(columns, 2) << "an even width covers exactly that many pixels";
  // A wide XOR polyline touches each pixel once, also where its segments overlap.
  Make(11, 9);
  C->GetPen()->SetWidth(3);
  C->GetPen()->SetMode(pmXor);
  C->GetPen()->SetColor(clWhite);
  // XOR with white turns white into black, and a pixel hit twice would turn white again. So black
  // at the joint (8,1), and at (2,2) where the last segment ends over the first, shows each
  // covered pixel is flipped once over the whole polyline. (3,6) lies off every segment.
  const std::vector<TPoint> pts = {{1, 1}, {8, 1}, {8, 7}, {2, 2}};
  C->Polyline(pts);
  EXPECT_EQ(C->GetPixel(8, 1), clBlack) << "joint of the first two segments";
  EXPECT_EQ(C->GetPixel(2, 2), clBlack) << "end cap over the first segment";
  EXPECT_EQ(C->GetPixel(8, 4), clBlack);
  EXPECT_EQ(C->GetPixel(3, 6), clWhite);
}

// Each format is drawn over twice with identical XOR calls at widths 1 and 4, and the second pass
// must restore the random snapshot. That requires the brush fills of Rectangle, Ellipse and
// Polygon to follow the pen's XOR mode too, and lines running off the bitmap to clip the same way
// both times.
TEST_F(GraphicsCanvas, XorDrawnTwiceRestores) {
  for (TPixelFormat f : {pf4bit, pf15bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(f));
    Make(40, 30, f);
    std::mt19937 rng(3);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) C->SetPixel(x, y, rng() & 0xFFFFFF);
    const std::vector<TColor> before = Pixels(Bm());
    C->GetPen()->SetMode(pmXor);
    C->GetPen()->SetColor(0x3366CC);
    C->GetBrush()->SetColor(0x99AA11);
    const std::vector<TPoint> poly = {{2, 3}, {35, 8}, {5, 25}, {30, 28}};
    for (int pass = 0; pass < 2; ++pass) {
      for (int w : {1, 4}) {
        C->GetPen()->SetWidth(w);
        C->MoveTo(-5, -7);
        C->LineTo(44, 21);
        C->LineTo(3, 29);
        C->Rectangle(4, 4, 20, 15);
        C->Ellipse(10, 2, 37, 27);
        C->Polygon(poly);
        C->Polyline(poly);
      }
    }
    EXPECT_EQ(Pixels(Bm()), before);
  }
  // One XOR flips the stored bits: white ^ red = aqua.
  Make(2, 1);
  C->GetPen()->SetMode(pmXor);
  C->GetPen()->SetColor(clRed);
  C->MoveTo(0, 0);
  C->LineTo(1, 0);
  EXPECT_EQ(C->GetPixel(0, 0), clAqua);
  // pmNot ignores the pen colour and inverts what is stored: column 0 goes from aqua to red, and
  // the untouched white column 1 becomes black.
  C->GetPen()->SetMode(pmNot);
  C->MoveTo(0, 0);
  C->LineTo(2, 0);
  EXPECT_EQ(C->GetPixel(0, 0), clRed);
  EXPECT_EQ(C->GetPixel(1, 0), clBlack);
}

// The outline covers the boundary pixels of [left,right) x [top,bottom) and the brush fills the
// rest. (1,1,6,5) gives an outline over columns 1..5 and rows 1..4, with red at columns 2..4, rows
// 2..3. (7,6,5,4) is taken as (5,4,7,6), a 2x2 square that is all outline, so bsClear changes
// nothing there.
TEST_F(GraphicsCanvas, RectangleCoverage) {
  Make(8, 7);
  C->GetBrush()->SetColor(clRed);
  C->Rectangle(1, 1, 6, 5);
  C->GetBrush()->SetStyle(bsClear);
  C->GetPen()->SetColor(clBlue);
  C->Rectangle(7, 6, 5, 4);  // corners in either order
  EXPECT_EQ(Snap(Bm()), (Picture{"........",
                              ".#####..",
                              ".#rrr#..",
                              ".#rrr#..",
                              ".####bb.",
                              ".....bb.",
                              "........"}));
  Make(8, 7);
  C->GetPen()->SetStyle(psClear);
  C->GetBrush()->SetColor(clRed);
  // With psClear the brush fills the whole [1,4) x [1,3) area, with nothing held back for an
  // outline.
  C->Rectangle(1, 1, 4, 3);
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetWidth(2);  // drawn inside the rectangle
  // The width-2 outline takes columns 2,3 and 6,7 and rows 3,4 and 6,7, leaving red only at
  // columns 4..5 of row 5; row 7 lies off the 7-row bitmap.
  C->Rectangle(2, 3, 8, 8);
  EXPECT_EQ(Snap(Bm()), (Picture{"........",
                              ".rrr....",
                              ".rrr....",
                              "..######",
                              "..######",
                              "..##rr##",
                              "..######"}));
}

TEST_F(GraphicsCanvas, EllipseCoverageIsSymmetricAndInsideItsBox) {
  Make(12, 8);
  C->GetBrush()->SetColor(clRed);
  C->Ellipse(0, 0, 4, 4);
  C->GetPen()->SetStyle(psClear);
  C->Ellipse(5, 0, 12, 3);
  C->Ellipse(5, 3, 10, 8);
  // (0,0,4,4): centres at +-0.5 and +-1.5 of a radius 2: corners out.
  // (5,0,12,3): (X/7)^2 + (Y/3)^2 <= 1 in doubled units: rows 0 and 2 hold |X| <= 4.
  // (5,3,10,8): X^2 + Y^2 <= 25: the corners out.
  EXPECT_EQ(Snap(Bm()), (Picture{".##...rrrrr.",
                              "#rr#.rrrrrrr",
                              "#rr#..rrrrr.",
                              ".##...rrr...",
                              ".....rrrrr..",
                              ".....rrrrr..",
                              ".....rrrrr..",
                              "......rrr..."}));

  std::mt19937 rng(11);
  std::uniform_int_distribution<int> size(1, 23);
  for (int k = 0; k < 60; ++k) {
    const int w = size(rng), h = size(rng);
    Make(25, 25);
    C->GetBrush()->SetColor(clRed);
    C->Ellipse(1, 1, 1 + w, 1 + h);
    const Picture p = Snap(Bm());
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) {
        // Outside the box nothing may be drawn. Inside it, coverage must match its mirror image
        // left to right and top to bottom.
        const bool in = x >= 1 && x < 1 + w && y >= 1 && y < 1 + h;
        if (!in) {
          ASSERT_EQ(p[y][x], '.') << w << "x" << h;
        } else {
          // For x in 1..w the mirror column is w + 1 - x, written here as 2 + w - 1 - x; my works
          // the same way for rows.
          const int mx = 2 + w - 1 - x, my = 2 + h - 1 - y;  // mirror images inside the box
          ASSERT_EQ(p[y][x] == '.', p[y][mx] == '.') << w << "x" << h;
          ASSERT_EQ(p[y][x] == '.', p[my][x] == '.') << w << "x" << h;
        }
      }
    // A circle touches all four sides of its box.
    if (w == h) {
      // Pixels at the middle of the left edge (column 1) and of the top edge (row 1) must be
      // drawn.
      EXPECT_NE(p[1 + h / 2][1], '.');
      EXPECT_NE(p[1][1 + w / 2], '.');
    }
  }
  // Huge ellipses are clipped row by row: the bitmap lies inside them.
  Make(10, 10);
  C->GetBrush()->SetColor(clRed);
  C->GetPen()->SetStyle(psClear);
  // Both boxes contain the whole 10x10 bitmap well inside the ellipse. The first box is centred
  // near (-0.5,-0.5) with a radius of about 2^31, and the second is centred at (5,5) with a radius
  // of about two million.
  C->Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  C->Ellipse(-2000000, -2000000, 2000010, 2000010);
  for (const std::string& row : Snap(Bm())) EXPECT_EQ(row, "rrrrrrrrrr");
}

// Even-odd filling makes the inner square a hole. The edge from (0,0) to (3,3) is traced twice, so
// it adds no area. The fill covers [0,10) on both axes, leaving column 10 and row 10 white.
TEST_F(GraphicsCanvas, PolygonFillsEvenOddAndOutlinesWithThePen) {
  Make(12, 11);
  C->GetPen()->SetStyle(psClear);
  C->GetBrush()->SetColor(clRed);
  // A square with a square hole, joined along a doubled edge.
  C->Polygon(std::vector<TPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}});
  EXPECT_EQ(Snap(Bm()), (Picture{"rrrrrrrrrr..",
                              "rrrrrrrrrr..",
                              "rrrrrrrrrr..",
                              "rrr....rrr..",
                              "rrr....rrr..",
                              "rrr....rrr..",
                              "rrr....rrr..",
                              "rrrrrrrrrr..",
                              "rrrrrrrrrr..",
                              "rrrrrrrrrr..",
                              "............"}));
  // The landmark diamond: outline in the pen colour around a plus of brush colour.
  Make(9, 9);
  C->GetBrush()->SetColor(clRed);
  // The pen draws one pixel per step along each edge, (5,3), (6,4), (7,5) and so on. The brush
  // fills only the five pixels strictly inside, which form the plus.
  C->Polygon(std::vector<TPoint>{{7, 5}, {5, 7}, {3, 5}, {5, 3}});
  EXPECT_EQ(Snap(Bm()), (Picture{".........",
                              ".........",
                              ".........",
                              ".....#...",
                              "....#r#..",
                              "...#rrr#.",
                              "....#r#..",
                              ".....#...",
                              "........."}));
  // Far outside and degenerate input does nothing harmful.
  C->Polygon(std::vector<TPoint>{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN + 1}, {INT32_MAX, INT32_MAX}});
  // These calls must return without throwing; no pixel is checked afterwards.
  C->Polygon(nullptr, 3);
  C->Polygon(std::vector<TPoint>{{1, 1}});
}

// FillRect always paints in copy mode: filling the same rectangle twice leaves red, where XOR
// would have restored white. A rectangle with right below left draws nothing, and the int-extreme
// one clips to row 4. FrameRect draws a one-pixel border in the brush colour, and bsClear turns
// the last FillRect into a no-op.
TEST_F(GraphicsCanvas, FillRectAndFrameRectUseTheBrushAndCopy) {
  Make(6, 5);
  C->GetBrush()->SetColor(clRed);
  C->GetPen()->SetMode(pmXor);  // not used by FillRect
  C->FillRect(Rect(1, 1, 3, 4));
  C->FillRect(Rect(1, 1, 3, 4));
  C->FillRect(Rect(5, 0, 4, 3));  // inverted: nothing
  C->FillRect(Rect(INT32_MIN, 4, INT32_MAX, INT32_MAX));
  C->GetBrush()->SetColor(clBlue);
  C->FrameRect(Rect(3, 0, 6, 3));
  C->GetBrush()->SetStyle(bsClear);
  C->FillRect(Rect(0, 0, 6, 5));
  EXPECT_EQ(Snap(Bm()), (Picture{"...bbb",
                              ".rrb.b",
                              ".rrbbb",
                              ".rr...",
                              "rrrrrr"}));
}

// Pen and brush colours go through the same storage conversion as SetPixel: (200,10,10) becomes
// red in 4 bits, and 0x123456 reads back as 0x103152 in 15 bits.
TEST_F(GraphicsCanvas, DrawingOnLowColourFormatsStoresTheNearestColour) {
  Make(4, 1, pf4bit);
  C->GetPen()->SetColor(RGBColor(200, 10, 10));
  C->MoveTo(0, 0);
  C->LineTo(2, 0);
  EXPECT_EQ(C->GetPixel(1, 0), clRed);
  Make(4, 1, pf15bit);
  C->GetBrush()->SetColor(0x123456);
  C->FillRect(Rect(0, 0, 4, 1));
  EXPECT_EQ(C->GetPixel(3, 0), 0x103152u);
}

}  // namespace
