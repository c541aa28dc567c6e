// Landmark symbols and captions on a plain canvas: pixel sets worked by hand for
// small sizes, turned shapes against vertices from make_landmark_symbol_cases.py,
// caption origins from the same script, and the canvas state each shape leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geomap/landmark_symbols.h"
#include "platform/graphics.h"

namespace vrk {
namespace {

// The line colour, the fill colour and the black background are all different, so Rows can tell
// each pixel's source apart.
constexpr TColor Fg = 0x0000FF;
constexpr TColor Bg = 0xFFFFFF;

// A black 24-bit picture.
void Blank(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  // The brush is set solid here because Blank is also called on canvases whose brush was left
  // clear. Without it, FillRect would not clear them.
  B.GetCanvas()->GetBrush()->SetStyle(bsSolid);
  B.GetCanvas()->GetBrush()->SetColor(0);
  B.GetCanvas()->FillRect(Rect(0, 0, W, H));
}

// The picture as rows: '.' black, 'F' the line colour, 'B' the fill colour.
std::vector<std::string> Rows(TBitmap& B) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < B.GetHeight(); ++y) {
    std::string r;
    for (int32_t x = 0; x < B.GetWidth(); ++x) {
      const TColor c = B.GetCanvas()->GetPixel(x, y);
      // Any other colour, such as one blended by a pen mode, shows as '?', so it cannot pass for a
      // hand-worked pixel.
      r += c == 0 ? '.' : c == Fg ? 'F' : c == Bg ? 'B' : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

std::vector<TColor> Pixels(TBitmap& B) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < B.GetHeight(); ++y)
    for (int32_t x = 0; x < B.GetWidth(); ++x) out.push_back(B.GetCanvas()->GetPixel(x, y));
  return out;
}

// Direction and Length matter only to the arrows. The Expected rows fix the picture's width and
// height.
struct THandCase {
  const char* Name;
  TLandMarkElement Element;
  bool Transparent;
  int32_t X, Y, Size, Direction, Length;
  std::vector<std::string> Expected;
};

// Worked by hand from the shape table and the canvas rules (lines without their end
// point, pixel-centre polygon fill with the outline drawn over it, ellipses by pixel
// centres). Row strings cover the whole 11 x 11 (arrows 13 x 11, 11 x 13) picture.
const std::vector<THandCase>& HandCases() {
  // In the plus case, size 2 at (5, 5) gives strokes from 3 to 7 on each axis. The opaque version
  // surrounds them with a one-pixel halo in the fill colour, which is why 'B' reaches from 2 to 8.
  static const std::vector<THandCase> cases = {
      {"plus", lmPlus, false, 5, 5, 2, 0, 0,
       {"...........", "...........", "....BBB....", "....BFB....", "..BBBFBBB..", "..BFFFFFB..",
        "..BBBFBBB..", "....BFB....", "....BBB....", "...........", "..........."}},
      {"plus transparent", lmPlus, true, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", ".....F.....", ".....F.....", "...FFFFF...",
        ".....F.....", ".....F.....", "...........", "...........", "..........."}},
      {"cross", lmCross, false, 5, 5, 2, 0, 0,
       {"...........", "...........", "..BBB.BBB..", "..BFBBBFB..", "..BBFBFBB..", "...BBFBB...",
        "..BBFBFBB..", "..BFBBBFB..", "..BBB.BBB..", "...........", "..........."}},
      {"cross transparent", lmCross, true, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", "...F...F...", "....F.F....", ".....F.....",
        "....F.F....", "...F...F...", "...........", "...........", "..........."}},
      {"square", lmSquare, false, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", "...BBBBB...", "...BFFFB...", "...BFBFB...",
        "...BFFFB...", "...BBBBB...", "...........", "...........", "..........."}},
      {"square transparent", lmSquare, true, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", "...FFFFF...", "...F...F...", "...F...F...",
        "...F...F...", "...FFFFF...", "...........", "...........", "..........."}},
      {"cross box", lmCrossBox, false, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", "...BBBBB...", "...BFFFB...", "...BFFFB...",
        "...BFFFB...", "...BBBBB...", "...........", "...........", "..........."}},
      {"cross box transparent", lmCrossBox, true, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", "...FFFFF...", "...FF.FF...", "...F.F.F...",
        "...FF.FF...", "...FFFFF...", "...........", "...........", "..........."}},
      {"spade", lmSpade, false, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", ".....F.....", "....FBF....", "...FBBBF...",
        "....FBF....", ".....F.....", "...........", "...........", "..........."}},
      {"spade transparent", lmSpade, true, 5, 5, 2, 0, 0,
       {"...........", "...........", "...........", ".....F.....", "....F.F....", "...F...F...",
        "....F.F....", ".....F.....", "...........", "...........", "..........."}},
      {"circle", lmCircle, false, 5, 5, 3, 0, 0,
       {"...........", "...........", "...FFFF....", "..FBBBBF...", "..FBBBBF...", "..FBBBBF...",
        "..FBBBBF...", "...FFFF....", "...........", "...........", "..........."}},
      {"circle transparent", lmCircle, true, 5, 5, 3, 0, 0,
       {"...........", "...........", "...FFFF....", "..F....F...", "..F....F...", "..F....F...",
        "..F....F...", "...FFFF....", "...........", "...........", "..........."}},
      // Direction 90: the shaft runs right to the tip at (11, 5); barbs at (7, 4) and
      // (7, 6). The filled head overwrites the shaft pixel (8, 5) with the fill colour.
      {"arrow from", lmArrowFrom, false, 5, 5, 4, 90, 6,
       {".............", ".............", ".............", ".............", ".......FFF...",
        ".....FFFBFFF.", ".......FF....", ".............", ".............", ".............",
        "............."}},
      {"arrow from transparent", lmArrowFrom, true, 5, 5, 4, 90, 6,
       {".............", ".............", ".............", ".............", "........FF...",
        ".....FFFFFFF.", "........FF...", ".............", ".............", ".............",
        "............."}},
      // Direction 0: the tail is at (5, 1), the head at the landmark (5, 7) with barbs
      // at (6, 3) and (4, 3).
      {"arrow to", lmArrowTo, false, 5, 7, 4, 0, 6,
       {"...........", ".....F.....", ".....F.....", "....FFF....", "....FBF....", ".....FF....",
        ".....F.....", ".....F.....", "...........", "...........", "...........", "...........",
        "..........."}},
      {"arrow to transparent", lmArrowTo, true, 5, 7, 4, 0, 6,
       {"...........", ".....F.....", ".....F.....", ".....F.....", "....FFF....", "....FFF....",
        ".....F.....", ".....F.....", "...........", "...........", "...........", "...........",
        "..........."}},
      // Any value outside the enumeration: a plus of half size 4 whatever the size.
      {"value 12", static_cast<TLandMarkElement>(12), false, 5, 5, 40, 0, 0,
       {"...........", ".....F.....", ".....F.....", ".....F.....", ".....F.....", ".FFFFFFFFF.",
        ".....F.....", ".....F.....", ".....F.....", ".....F.....", "..........."}},
  };
  return cases;
}

TEST(LandMarkSymbols, SmallSymbolsMatchHandWorkedPixels) {
  for (const THandCase& c : HandCases()) {
    TBitmap b;
    // The canvas size comes from the expected rows: the width is the length of the first row and
    // the height is the number of rows.
    Blank(b, static_cast<int32_t>(c.Expected[0].size()), static_cast<int32_t>(c.Expected.size()));
    TCanvas& canvas = *b.GetCanvas();
    // Filled shapes must fill even after something left a clear brush behind.
    canvas.GetBrush()->SetStyle(bsClear);
    DrawLandMarkSymbolOnCanvas(canvas, c.X, c.Y, c.Element, Fg, Bg, c.Size, c.Direction, c.Length, c.Transparent);
    EXPECT_EQ(Rows(b), c.Expected) << c.Name;
    // After drawing, the pen holds the line colour and the brush holds the fill colour.
    EXPECT_EQ(canvas.GetPen()->GetColor(), Fg) << c.Name;
    EXPECT_EQ(canvas.GetBrush()->GetColor(), Bg) << c.Name;
  }
}

TEST(LandMarkSymbols, ArrowOfLengthTwentyEndsAtItsTip) {
  // Pointing right (90 degrees): the shaft covers X..X+19 and the head lines start at
  // the tip (X + 20, Y).
  TBitmap b;
  Blank(b, 40, 40);
  // The arrow is transparent, so its head is drawn as lines from the tip rather than as a filled
  // polygon.
  DrawLandMarkSymbolOnCanvas(*b.GetCanvas(), 10, 20, lmArrowFrom, Fg, Bg, 5, 90, 20, true);
  for (int x = 10; x < 30; ++x) EXPECT_EQ(b.GetCanvas()->GetPixel(x, 20), Fg) << x;
  // LineTo leaves out its end point, so the shaft stops at X + 19. The tip pixel at X + 20 comes
  // only from the head lines, and nothing reaches X + 21.
  EXPECT_EQ(b.GetCanvas()->GetPixel(30, 20), Fg);
  EXPECT_EQ(b.GetCanvas()->GetPixel(31, 20), 0u);
}

// The plus and cross of the shape table line by line: halo in Bg, then the symbol.
void TableHaloSymbol(TCanvas& C, TLandMarkElement E, int32_t X, int32_t Y, int32_t S) {
  // Each line runs one pixel past its drawn end, because LineTo leaves out the end point.
  const auto line = [&C](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    C.MoveTo(x0, y0);
    C.LineTo(x1, y1);
  };
  C.GetPen()->SetColor(Bg);
  // The halo is the stroke drawn in Bg at each of the nine offsets in -1..1 by -1..1. The symbol
  // in Fg is then drawn once on top.
  for (int r = -1; r <= 1; ++r)
    for (int s = -1; s <= 1; ++s) {
      if (E == lmPlus) {
        line(X + r, Y + s - S, X + r, Y + s + S + 1);
        line(X + r - S, Y + s, X + r + S + 1, Y + s);
      } else {
        line(X + S + r, Y + s - S, X - S + r - 1, Y + s + S + 1);
        line(X - S + r, Y - S + s, X + S + r + 1, Y + S + s + 1);
      }
    }
  C.GetPen()->SetColor(Fg);
  if (E == lmPlus) {
    line(X, Y - S, X, Y + S + 1);
    line(X - S, Y, X + S + 1, Y);
  } else {
    line(X - S, Y - S, X + S + 1, Y + S + 1);
    // The cross's second stroke runs from lower left to upper right. With a negative S, both
    // strokes simply run the other way.
    line(X - S, Y + S, X + S + 1, Y - S - 1);
  }
}

TEST(LandMarkSymbols, HalosAreTheTablesNineLinesUnderEveryPen) {
  struct TPenCase {
    const char* Name;
    TPenMode Mode;
    TPenStyle Style;
    int32_t Width;
  };
  const TPenCase pens[] = {{"plain", pmCopy, psSolid, 1},
                           {"dotted", pmCopy, psDot, 1},
                           {"xor", pmXor, psSolid, 1},
                           {"wide", pmCopy, psSolid, 2}};
  for (const TPenCase& pen : pens)
    for (TLandMarkElement e : {lmPlus, lmCross})
      for (int32_t size : {-3, -1, 0, 1, 5, 7}) {
        TBitmap want, got;
        for (TBitmap* b : {&want, &got}) {
          Blank(*b, 40, 40);
          // A grey background lets an exclusive-or pen and the halo lines change pixels visibly.
          b->GetCanvas()->GetBrush()->SetColor(0x808080);
          b->GetCanvas()->FillRect(Rect(0, 0, 40, 40));
          b->GetCanvas()->GetPen()->SetMode(pen.Mode);
          b->GetCanvas()->GetPen()->SetStyle(pen.Style);
          b->GetCanvas()->GetPen()->SetWidth(pen.Width);
        }
        TableHaloSymbol(*want.GetCanvas(), e, 20, 20, size);
        // Equal pictures under dotted, exclusive-or and wide pens show that the drawing keeps the
        // caller's mode, style and width and changes only the colours.
        DrawLandMarkSymbolOnCanvas(*got.GetCanvas(), 20, 20, e, Fg, Bg, size, 0, 0, false);
        EXPECT_EQ(Pixels(got), Pixels(want)) << pen.Name << " " << int(e) << " size " << size;
      }
}

TEST(LandMarkSymbols, UserDefinedLeavesTheCanvasAlone) {
  TBitmap b;
  Blank(b, 20, 20);
  TCanvas& c = *b.GetCanvas();
  c.GetPen()->SetColor(0x123456);
  c.GetBrush()->SetColor(0x654321);
  c.GetBrush()->SetStyle(bsClear);
  c.MoveTo(3, 4);
  const std::vector<TColor> before = Pixels(b);
  // lmUserDef draws nothing. The pen colour, brush colour and style, and the pen position all stay
  // as the caller set them.
  DrawLandMarkSymbolOnCanvas(c, 10, 10, lmUserDef, Fg, Bg, 5, 30, 10, false);
  EXPECT_EQ(Pixels(b), before);
  EXPECT_EQ(c.GetPen()->GetColor(), 0x123456u);
  EXPECT_EQ(c.GetBrush()->GetColor(), 0x654321u);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsClear);
  EXPECT_EQ(c.GetPenPos(), Point(3, 4));
}

TEST(LandMarkSymbols, PenWidthStyleAndModeAreUsedAndKept) {
  // A symbol drawn twice with an exclusive-or pen restores the picture: the pen mode
  // is used, not replaced, and stays set.
  for (int e = lmPlus; e <= lmCross; ++e) {
    for (bool transparent : {false, true}) {
      TBitmap b;
      Blank(b, 40, 40);
      TCanvas& c = *b.GetCanvas();
      c.GetPen()->SetMode(pmXor);
      c.GetPen()->SetStyle(psDot);
      c.GetPen()->SetWidth(1);
      const std::vector<TColor> before = Pixels(b);
      const auto element = static_cast<TLandMarkElement>(e);
      DrawLandMarkSymbolOnCanvas(c, 20, 20, element, Fg, Bg, 6, 30, 12, transparent);
      // The first drawing must change the picture, or restoring it with a second exclusive-or
      // drawing would prove nothing.
      EXPECT_NE(Pixels(b), before) << e;
      DrawLandMarkSymbolOnCanvas(c, 20, 20, element, Fg, Bg, 6, 30, 12, transparent);
      EXPECT_EQ(Pixels(b), before) << e << " " << transparent;
      EXPECT_EQ(c.GetPen()->GetMode(), pmXor);
      EXPECT_EQ(c.GetPen()->GetStyle(), psDot);
      EXPECT_EQ(c.GetPen()->GetWidth(), 1);
    }
  }
  TBitmap b;
  Blank(b, 10, 10);
  b.GetCanvas()->GetPen()->SetWidth(3);
  // Even a filled square keeps a pen width of 3.
  DrawLandMarkSymbolOnCanvas(*b.GetCanvas(), 5, 5, lmSquare, Fg, Bg, 3, 0, 0, false);
  EXPECT_EQ(b.GetCanvas()->GetPen()->GetWidth(), 3);
}

TEST(LandMarkSymbols, TransparentCircleClearsTheBrushAndTheNextFilledShapeFillsAgain) {
  TBitmap b;
  Blank(b, 30, 30);
  TCanvas& c = *b.GetCanvas();
  // A transparent circle leaves the brush clear and does not fill its centre.
  DrawLandMarkSymbolOnCanvas(c, 8, 8, lmCircle, Fg, Bg, 4, 0, 0, true);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsClear);
  EXPECT_EQ(c.GetPixel(8, 8), 0u);
  // The next opaque shape sets the brush solid again and fills its centre with Bg.
  DrawLandMarkSymbolOnCanvas(c, 20, 20, lmTriangle, Fg, Bg, 6, 0, 0, false);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsSolid);
  EXPECT_EQ(c.GetPixel(20, 20), Bg);
}

// At direction 0 and size 12, the triangle's apex lies 12 above the centre, at (40, 28), and the
// arrow tip lies 25 above, at (40, 15). At direction 90 and length 20, the tip lies 20 to the
// right, at (60, 40).
struct TTurnedCase {
  int32_t Direction, Size, Length;
  TPoint Triangle[3];
  TPoint ArrowFrom[3];  // tip, barb at +20 degrees, barb at -20 degrees
  TPoint ArrowTo[3];    // tail, barb at +20 degrees, barb at -20 degrees
};

// Generated by make_landmark_symbol_cases.py: symbols at (40, 40).
const TTurnedCase TurnedCases[] = {
    {30, 9, 17, {{44, 32}, {44, 48}, {31, 40}}, {{48, 25}, {41, 31}, {46, 34}}, {{48, 25}, {47, 34}, {42, 31}}},
    {135, 9, 17, {{46, 46}, {31, 42}, {42, 31}}, {{52, 52}, {48, 44}, {44, 48}}, {{52, 52}, {44, 48}, {48, 44}}},
    {-60, 9, 17, {{32, 36}, {48, 36}, {40, 49}}, {{25, 32}, {31, 39}, {34, 34}}, {{25, 32}, {34, 33}, {31, 38}}},
    {1000, 9, 17, {{31, 38}, {46, 33}, {43, 48}}, {{23, 37}, {31, 41}, {32, 35}}, {{23, 37}, {32, 36}, {31, 42}}},
    {0, 12, 25, {{40, 28}, {50, 46}, {30, 46}}, {{40, 15}, {36, 26}, {44, 26}}, {{40, 15}, {44, 29}, {36, 29}}},
    {90, 7, 20, {{47, 40}, {36, 46}, {36, 34}}, {{60, 40}, {53, 38}, {53, 42}}, {{60, 40}, {47, 42}, {47, 38}}},
};

// The expected picture: the canvas primitives through the script's vertices.
void Reference(TBitmap& B, const std::vector<std::pair<TPoint, TPoint>>& Lines, const std::vector<TPoint>& Polygon) {
  TCanvas& c = *B.GetCanvas();
  // Opaque shapes are drawn as one polygon with a solid Bg brush and an Fg outline. Transparent
  // ones are drawn as Fg lines only.
  c.GetPen()->SetColor(Fg);
  c.GetBrush()->SetColor(Bg);
  c.GetBrush()->SetStyle(bsSolid);
  for (const auto& [p, q] : Lines) {
    c.MoveTo(p.X, p.Y);
    c.LineTo(q.X, q.Y);
  }
  // An empty polygon list means the shape is lines only. Polygon is not called for it.
  if (!Polygon.empty()) c.Polygon(Polygon);
}

TEST(LandMarkSymbols, TurnedTrianglesAndArrowsUseTheScriptsVertices) {
  const TPoint centre{40, 40};
  for (const TTurnedCase& t : TurnedCases) {
    for (bool transparent : {false, true}) {
      const auto& tri = t.Triangle;
      const auto& af = t.ArrowFrom;
      const auto& at = t.ArrowTo;
      struct {
        TLandMarkElement Element;
        std::vector<std::pair<TPoint, TPoint>> Lines;
        std::vector<TPoint> Polygon;
      } shapes[] = {
          {lmTriangle,
           transparent ? std::vector<std::pair<TPoint, TPoint>>{{tri[0], tri[1]}, {tri[1], tri[2]}, {tri[2], tri[0]}}
                       : std::vector<std::pair<TPoint, TPoint>>{},
           transparent ? std::vector<TPoint>{} : std::vector<TPoint>{tri[0], tri[1], tri[2]}},
          {lmArrowFrom,
           transparent ? std::vector<std::pair<TPoint, TPoint>>{{centre, af[0]}, {af[0], af[1]}, {af[0], af[2]}}
                       : std::vector<std::pair<TPoint, TPoint>>{{centre, af[0]}},
           transparent ? std::vector<TPoint>{} : std::vector<TPoint>{af[0], af[1], af[2]}},
          {lmArrowTo,
           transparent ? std::vector<std::pair<TPoint, TPoint>>{{at[0], centre}, {centre, at[1]}, {centre, at[2]}}
                       : std::vector<std::pair<TPoint, TPoint>>{{at[0], centre}},
           transparent ? std::vector<TPoint>{} : std::vector<TPoint>{centre, at[1], at[2]}},
      };
      for (const auto& s : shapes) {
        TBitmap want, got;
        Blank(want, 80, 80);
        Blank(got, 80, 80);
        Reference(want, s.Lines, s.Polygon);
        DrawLandMarkSymbolOnCanvas(*got.GetCanvas(), 40, 40, s.Element, Fg, Bg, t.Size, t.Direction, t.Length,
                                   transparent);
        EXPECT_EQ(Rows(got), Rows(want)) << int(s.Element) << " direction " << t.Direction << " transparent "
                                         << transparent;
      }
    }
  }
}

TEST(LandMarkSymbols, ExtremeSizesLengthsAndDirectionsDrawWithoutOverflow) {
  const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
  // Element values 0 to 12 include some outside the enumeration. Only the absence of a crash or
  // overflow is checked, with the largest and smallest 32-bit values given for size, direction,
  // length and position.
  for (int e = 0; e <= 12; ++e)
    for (int32_t v : {big, small, -1, 0})
      for (bool transparent : {false, true}) {
        TBitmap b;
        Blank(b, 16, 16);
        DrawLandMarkSymbolOnCanvas(*b.GetCanvas(), 8, 8, static_cast<TLandMarkElement>(e), Fg, Bg, v, v, v,
                                   transparent);
        DrawLandMarkSymbolOnCanvas(*b.GetCanvas(), big, small, static_cast<TLandMarkElement>(e), Fg, Bg, v, v, v,
                                   transparent);
      }
}

// ---- captions

struct TCaptionCase {
  int32_t Direction;
  uint8_t HAlign, VAlign;
  TPoint Origin;
};

// Generated by make_landmark_symbol_cases.py: landmark at (100, 60), Dx 3, Dy -5, text 41 x 13.
const TCaptionCase CaptionCases[] = {
    {0, 0, 0, {103, 55}},   {0, 0, 1, {103, 49}},   {0, 0, 2, {103, 43}},   {0, 1, 0, {63, 55}},
    {0, 1, 1, {63, 49}},    {0, 1, 2, {63, 43}},    {0, 2, 0, {83, 55}},    {0, 2, 1, {83, 49}},
    {0, 2, 2, {83, 43}},    {30, 0, 0, {103, 55}},  {30, 0, 1, {100, 50}},  {30, 0, 2, {97, 45}},
    {30, 1, 0, {68, 75}},   {30, 1, 1, {65, 70}},   {30, 1, 2, {62, 65}},   {30, 2, 0, {86, 65}},
    {30, 2, 1, {83, 60}},   {30, 2, 2, {80, 55}},   {90, 0, 0, {103, 55}},  {90, 0, 1, {97, 55}},
    {90, 0, 2, {91, 55}},   {90, 1, 0, {103, 95}},  {90, 1, 1, {97, 95}},   {90, 1, 2, {91, 95}},
    {90, 2, 0, {103, 75}},  {90, 2, 1, {97, 75}},   {90, 2, 2, {91, 75}},   {180, 0, 0, {103, 55}},
    {180, 0, 1, {103, 61}}, {180, 0, 2, {103, 67}}, {180, 1, 0, {143, 55}}, {180, 1, 1, {143, 61}},
    {180, 1, 2, {143, 67}}, {180, 2, 0, {123, 55}}, {180, 2, 1, {123, 61}}, {180, 2, 2, {123, 67}},
};

TEST(LandMarkCaptions, OriginFollowsAlignmentAndRotation) {
  for (const TCaptionCase& c : CaptionCases) {
    TLMTextProperties cap;
    cap.Dx = 3;
    cap.Dy = -5;
    cap.Direction = c.Direction;
    cap.HAlign = c.HAlign;
    cap.VAlign = c.VAlign;
    TPoint origin{-1, -1};
    // A valid alignment returns true and writes the origin.
    EXPECT_TRUE(LandMarkCaptionOrigin(100, 60, cap, TSize{41, 13}, origin));
    EXPECT_EQ(origin, c.Origin) << c.Direction << " " << int(c.HAlign) << " " << int(c.VAlign);
  }
}

TEST(LandMarkCaptions, AlignmentOutOfRangeGivesNoCaptionAndFarOffsetsSaturate) {
  TLMTextProperties cap;
  TPoint origin{7, 8};
  cap.HAlign = 3;
  // An HAlign above 2 or a VAlign above 2 returns false and leaves the origin untouched.
  EXPECT_FALSE(LandMarkCaptionOrigin(0, 0, cap, TSize{10, 10}, origin));
  cap.HAlign = 0;
  cap.VAlign = 255;
  EXPECT_FALSE(LandMarkCaptionOrigin(0, 0, cap, TSize{10, 10}, origin));
  EXPECT_EQ(origin, Point(7, 8));

  cap.VAlign = 2;
  cap.HAlign = 1;
  cap.Dx = std::numeric_limits<int32_t>::max();
  cap.Dy = std::numeric_limits<int32_t>::min();
  cap.Direction = std::numeric_limits<int32_t>::min();
  ASSERT_TRUE(LandMarkCaptionOrigin(100, -100, cap, TSize{std::numeric_limits<int32_t>::max(), 40}, origin));
  // Offsets and sizes at the 32-bit limits make the origin stop at the smallest int32_t value
  // instead of wrapping.
  EXPECT_EQ(origin.Y, std::numeric_limits<int32_t>::min());
}

// The caption drawn by hand: font and brush set as the caption asks, text at Origin.
void ReferenceCaption(TBitmap& B, const TLMTextProperties& C, const TPoint& Origin) {
  TCanvas& c = *B.GetCanvas();
  c.GetFont()->SetName(C.FontName);
  c.GetFont()->SetSize(C.Size);
  c.GetFont()->SetStyle(C.FontStyle);
  c.GetFont()->SetColor(C.ColorFg);
  // Escapement is in tenths of a degree, so a direction of 30 gives 300.
  c.GetFont()->SetEscapement(C.Direction * 10);
  c.GetBrush()->SetColor(C.ColorBg);
  // A transparent caption draws with a clear brush, so only the glyphs change pixels.
  c.GetBrush()->SetStyle(C.Transparent ? bsClear : bsSolid);
  c.TextOut(Origin.X, Origin.Y, C.Text.str());
}

TEST(LandMarkCaptions, TextIsDrawnWithTheCaptionsFontBoxAndRotation) {
  TLMTextProperties cap;
  cap.Text = "Hut 42";
  cap.Size = 11;
  cap.FontName = "DejaVu Sans";
  cap.FontStyle = fsBold;
  cap.ColorFg = 0x0000FF;
  cap.ColorBg = 0x00FFFF;
  cap.Dx = 4;
  cap.Dy = 9;
  for (bool transparent : {false, true})
    for (int32_t direction : {0, 30, 90}) {
      cap.Transparent = transparent;
      cap.Direction = direction;
      // Alignment 0, 0: the text starts exactly at (x + Dx, y + Dy).
      TBitmap want, got;
      Blank(want, 120, 120);
      Blank(got, 120, 120);
      // With both alignments 0, the text starts exactly at the landmark plus Dx and Dy.
      ReferenceCaption(want, cap, Point(60 + 4, 60 + 9));
      DrawLandMarkCaption(*got.GetCanvas(), 60, 60, cap);
      EXPECT_EQ(Pixels(got), Pixels(want)) << direction << " " << transparent;
      // The brush style stays as the caption asked.
      EXPECT_EQ(got.GetCanvas()->GetBrush()->GetStyle(), transparent ? bsClear : bsSolid);
    }

  // Centred under the anchor: half the measured width to the left.
  cap.Direction = 0;
  cap.HAlign = 2;
  TBitmap want, got;
  Blank(want, 120, 120);
  Blank(got, 120, 120);
  // Drawing first sets the caption's font on the canvas, so TextWidth measures "Hut 42" with the
  // same font. The canvas is then blanked and the caption drawn again at the centred origin.
  ReferenceCaption(want, cap, Point(0, 0));
  const int32_t w = want.GetCanvas()->TextWidth("Hut 42");
  Blank(want, 120, 120);
  ReferenceCaption(want, cap, Point(60 + 4 - w / 2, 60 + 9));
  DrawLandMarkCaption(*got.GetCanvas(), 60, 60, cap);
  EXPECT_EQ(Pixels(got), Pixels(want));
}

TEST(LandMarkCaptions, UnrotatedCaptionResetsEscapementAndBadAlignmentDrawsNothing) {
  TBitmap b;
  Blank(b, 60, 60);
  TCanvas& c = *b.GetCanvas();
  TLMTextProperties cap = DefaultLandMarkTemplate().Caption;
  cap.Text = "A";
  cap.Direction = 750;
  DrawLandMarkCaption(c, 30, 30, cap);
  // A direction of 750 is reduced to 30 degrees, which gives 300.
  EXPECT_EQ(c.GetFont()->GetEscapement(), 300);
  cap.Direction = -30;
  DrawLandMarkCaption(c, 30, 30, cap);
  // -30 keeps its sign and gives -300, not 330 degrees.
  EXPECT_EQ(c.GetFont()->GetEscapement(), -300);
  cap.Direction = 0;
  DrawLandMarkCaption(c, 30, 30, cap);
  // Direction 0 sets the escapement back to 0 after an earlier rotation, instead of leaving the
  // old one in place.
  EXPECT_EQ(c.GetFont()->GetEscapement(), 0);

  Blank(b, 60, 60);
  const std::vector<TColor> before = Pixels(b);
  cap.Transparent = false;
  cap.HAlign = 3;
  // An HAlign of 3 writes no pixels, but the brush is still set from the caption: solid, in
  // ColorBg.
  DrawLandMarkCaption(c, 30, 30, cap);
  EXPECT_EQ(Pixels(b), before);
  EXPECT_EQ(c.GetBrush()->GetStyle(), bsSolid);
  EXPECT_EQ(c.GetBrush()->GetColor(), cap.ColorBg);
}

TEST(LandMarkSymbols, TypeNamesFollowTheElements) {
  // LMTypeNames is indexed by the element value.
  EXPECT_EQ(LMTypeNames[lmPlus], "Plus");
  EXPECT_EQ(LMTypeNames[lmArrowTo], "ArrowTo");
  EXPECT_EQ(LMTypeNames[lmCross], "Cross");
  EXPECT_EQ(LMTypeNames[lmUserDef], "User-Defined");
}

}  // namespace
}  // namespace vrk
