// DrawFrame: each style's rings and colours, inclusive corners, canvas state kept.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/drawframe.h"

using namespace vrk;

namespace {

// Distinct colours for the five roles, so the picture names each pixel's role.
constexpr TColor kHilite = 0x000001, kFace = 0x000002, kShadow = 0x000003, kDk = 0x000004, kLine = 0x000005;

// Draws on a fresh white 6x5 bitmap, so '.' marks pixels DrawFrame left alone, and each role
// colour gets its own letter.
std::vector<std::string> Frame(TFrameStyle Style, int L, int T, int R, int B) {
  TBitmap b;
  b.SetSize(6, 5);
  DrawFrame(*b.GetCanvas(), Style, L, T, R, B, kHilite, kFace, kShadow, kDk, kLine);
  std::vector<std::string> rows;
  for (int y = 0; y < 5; ++y) {
    std::string row;
    for (int x = 0; x < 6; ++x) {
      const TColor c = b.GetCanvas()->GetPixel(x, y);
      row += c == clWhite ? '.' : c == kHilite ? 'H' : c == kFace ? 'F' : c == kShadow ? 'S' : c == kDk ? 'D' : c == kLine ? 'L' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;

// Bounds are inclusive, so (0,0,5,4) covers all six columns and five rows. Raised puts hilite top
// and left and shadow right and bottom, with the shadow taking the top-right and bottom-left
// corners. Lowered swaps the two. The double styles add an inner ring of face and shadow, or dark
// and face, inside an outer ring with the dark colour on the bottom-right.
TEST(GraphicsDrawFrame, EachStyle) {
  EXPECT_EQ(Frame(frsNone, 0, 0, 5, 4), (Rows{"......", "......", "......", "......", "......"}));
  EXPECT_EQ(Frame(frsFlat, 0, 0, 5, 4), (Rows{"LLLLLL", "L....L", "L....L", "L....L", "LLLLLL"}));
  EXPECT_EQ(Frame(frsRaised, 0, 0, 5, 4), (Rows{"HHHHHS", "H....S", "H....S", "H....S", "SSSSSS"}));
  EXPECT_EQ(Frame(frsLowered, 0, 0, 5, 4), (Rows{"SSSSSH", "S....H", "S....H", "S....H", "HHHHHH"}));
  EXPECT_EQ(Frame(frsRaisedDouble, 0, 0, 5, 4), (Rows{"HHHHHD", "HFFFSD", "HF..SD", "HSSSSD", "DDDDDD"}));
  EXPECT_EQ(Frame(frsLoweredDouble, 0, 0, 5, 4), (Rows{"SSSSSH", "SDDDFH", "SD..FH", "SFFFFH", "HHHHHH"}));
}

// A rectangle two rows high keeps its shadow row whole, bottom-left corner included. A single
// point draws one pixel. Right below left, or every edge off the bitmap, draws nothing. With the
// int extremes only the top and bottom edges, rows 1 and 3, fall inside. An unknown style draws
// nothing on row 0.
TEST(GraphicsDrawFrame, InclusiveBoundsClippingAndDegenerateRectangles) {
  EXPECT_EQ(Frame(frsRaised, 1, 1, 3, 2), (Rows{"......", ".HHS..", ".SSS..", "......", "......"}));
  EXPECT_EQ(Frame(frsFlat, 2, 2, 2, 2), (Rows{"......", "......", "..L...", "......", "......"}));
  EXPECT_EQ(Frame(frsFlat, 3, 0, 2, 4), (Rows{"......", "......", "......", "......", "......"}));
  EXPECT_EQ(Frame(frsFlat, -1, -1, 6, 5), (Rows{"......", "......", "......", "......", "......"}));
  EXPECT_EQ(Frame(frsFlat, INT32_MIN, 1, INT32_MAX, 3), (Rows{"......", "LLLLLL", "......", "LLLLLL", "......"}));
  EXPECT_EQ(Frame(static_cast<TFrameStyle>(42), 0, 0, 5, 4)[0], "......");
}

// After DrawFrame the brush colour, brush style and pen position must be as they were. The raised
// double frame's four colours fall along the diagonal from (0,0) to (3,3).
TEST(GraphicsDrawFrame, LeavesTheCanvasStateAlone) {
  TBitmap b;
  b.SetSize(4, 4);
  TCanvas* c = b.GetCanvas();
  c->GetBrush()->SetColor(clRed);
  c->GetBrush()->SetStyle(bsClear);
  c->MoveTo(2, 3);
  DrawFrame(*c, frsRaisedDouble, 0, 0, 3, 3, clWhite, clSilver, clGray, clBlack, clBlack);
  EXPECT_EQ(c->GetBrush()->GetColor(), clRed);
  EXPECT_EQ(c->GetBrush()->GetStyle(), bsClear);
  EXPECT_EQ(c->GetPenPos(), Point(2, 3));
  EXPECT_EQ(c->GetPixel(0, 0), clWhite);
  EXPECT_EQ(c->GetPixel(1, 1), clSilver);
  EXPECT_EQ(c->GetPixel(2, 2), clGray);
  EXPECT_EQ(c->GetPixel(3, 3), clBlack);
}

}  // namespace
