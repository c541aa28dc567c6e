// Captions without overlap: the landmark pass leaves out a caption whose box meets
// one drawn before, by the text's turned box, and with DeclutterSymbols its symbol
// too. The pictures are read for the exact colours of each landmark's parts.
#include <gtest/gtest.h>

#include <string>

#include "control_test_support.h"
#include "geomap/geomapcontrol.h"
#include "geomap/landmark_symbols.h"
#include "platform/graphics.h"

namespace vrk {
namespace {

constexpr TColor Red = 0x0000FF;
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Magenta = 0xFF00FF;

// A 200 x 100 control showing a blank map that puts (48 - 0.01 y, 8 + 0.01 x) at
// map pixel (x, y), unscaled.
class TDeclutterMap : public test::TTestGeoMap {
 public:
  TDeclutterMap() : TTestGeoMap(nullptr) {
    SetBounds(0, 0, 200, 100);
    SetFrameStyle(frsNone);
    TBitmap bmp;
    test::FillBitmap(bmp, 200, 100, 0xFFFFFF);
    SetMapBitMap(bmp);
    SetCalibModel(cmEquiRect);
    AddCalibPoint(48.0 - 0.1, 8.1, 10, 10);
    AddCalibPoint(48.0 - 0.2, 9.5, 150, 20);
    AddCalibPoint(48.0 - 0.9, 8.6, 60, 90);
  }

  void Add(int32_t X, int32_t Y, TLandMarkElement Element, TColor Symbol, const std::string& Text, TColor TextColor,
           int32_t Direction = 0) {
    TLandMark lm = GetLandMarkTemplate();
    lm.Element = Element;
    lm.Size = Element == lmCircle ? 6 : 3;
    lm.ColorFg = Symbol;
    lm.ColorBg = Symbol;
    lm.Transparent = false;
    lm.Caption = Caption(Text, TextColor, Direction);
    SetLandMarkTemplate(lm);
    AddLandMark(48.0 - 0.01 * Y, 8.0 + 0.01 * X, 0);
  }

  static TLMTextProperties Caption(const std::string& Text, TColor Color, int32_t Direction) {
    TLMTextProperties c;
    c.Text = Text;
    c.Size = 10;
    c.FontName = "DejaVu Sans";
    c.ColorFg = Color;
    c.Transparent = true;
    c.Dx = 8;
    c.Direction = Direction;
    return c;
  }

  // Whether a pixel of the picture in x X0..X1 - 1, y Y0..Y1 - 1 is not white.
  bool InkIn(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    Paint();
    for (int32_t y = Y0; y < Y1; ++y)
      for (int32_t x = X0; x < X1; ++x)
        if (InternalCanvas().GetPixel(x, y) != 0xFFFFFF) return true;
    return false;
  }

  bool Shows(TColor Color) {
    Paint();
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x)
        if (InternalCanvas().GetPixel(x, y) == Color) return true;
    return false;
  }
};

TEST(Declutter, SamePlaceDrawsOneCaptionAndBothSymbolsUnlessSymbolsGoToo) {
  struct TCase {
    bool Captions, Symbols;
    bool SecondCaption, SecondSymbol;
  };
  for (const TCase c : {TCase{false, false, true, true}, TCase{true, false, false, true}, TCase{true, true, false, false},
                        TCase{false, true, true, true}}) {
    TDeclutterMap map;
    EXPECT_FALSE(map.GetDeclutterCaptions());
    EXPECT_FALSE(map.GetDeclutterSymbols());
    map.Add(50, 50, lmCircle, Green, "HHHH", Red);
    map.Add(50, 50, lmPlus, Blue, "HHHH", Magenta);
    map.SetDeclutterCaptions(c.Captions);
    map.SetDeclutterSymbols(c.Symbols);
    const std::string name = std::to_string(c.Captions) + std::to_string(c.Symbols);
    EXPECT_EQ(map.Shows(Red), !c.SecondCaption) << name;
    EXPECT_TRUE(map.Shows(Green)) << name;
    EXPECT_EQ(map.Shows(Magenta), c.SecondCaption) << name;
    EXPECT_EQ(map.Shows(Blue), c.SecondSymbol) << name;
  }
}

// A caption turned upright stands above its anchor: it blocks a caption placed there,
// which the same caption unturned, hanging below the anchor, does not.
TEST(Declutter, TurnedCaptionsBlockByTheirTurnedBox) {
  TBitmap probe;
  probe.SetSize(10, 10);
  SetLandMarkCaptionStyle(*probe.GetCanvas(), TDeclutterMap::Caption("HHHHHH", Red, 0));
  const TSize extent = probe.GetCanvas()->TextExtent("HHHHHH");
  ASSERT_LT(extent.cy, extent.cx / 2);
  ASSERT_LE(extent.cx, 80);
  for (const int32_t direction : {90, 0}) {
    TDeclutterMap map;
    map.SetDeclutterCaptions(true);
    // The first caption's anchor is (100, 80); turned, it covers x 100..100 + cy,
    // y 80 - cx..80.
    map.Add(92, 80, lmUserDef, 0, "HHHHHH", Red, direction);
    map.Add(94, 80 - extent.cx / 2, lmUserDef, 0, "HH", Magenta);
    // The first caption's ink lies in its box (turned text has no pixel of the full colour).
    const bool turned = direction == 90;
    EXPECT_TRUE(map.InkIn(100, turned ? 80 - extent.cx : 80, 100 + (turned ? extent.cy : extent.cx),
                          turned ? 80 : 80 + extent.cy))
        << direction;
    EXPECT_EQ(map.Shows(Magenta), direction == 0) << direction;
  }
}

}  // namespace
}  // namespace vrk
