// Landmark records, their template and the control's enumerations.
#include <gtest/gtest.h>

#include <string>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

// Assignment truncates to what the fixed fields hold: the identifier keeps 15 of 20 characters and
// the caption text 80 of 104, within records of 16 and 81 bytes.
TEST(ControlRecords, ShortTextsKeepTheirFirstCharacters) {
  TLandMark lm;
  lm.Id = std::string("ABCDEFGHIJKLMNOPQRST");  // 20 characters
  lm.Caption.Text = std::string(100, 'x') + "tail";
  EXPECT_EQ(lm.Id.str(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(lm.Caption.Text.str(), std::string(80, 'x'));
  static_assert(sizeof(TLMIdentifier) == 16 && sizeof(TLMText) == 81);
}

// Enumeration ordinals and widths that stored files and hosts rely on.
static_assert(lmPlus == 0 && lmCross == 8 && lmUserDef == 9 && sizeof(TLandMarkElement) == 1);
static_assert(lmaAdd == 0 && lmaRemove == 1 && sizeof(TLandMarkAction) == 1);
static_assert(sgNone == 0 && sgPointsAndUTMGrid == 5 && sizeof(TShowGrat) == 1);

// The template a new landmark starts from is a cross of size 7 and length 10 with a transparent
// caption of size 8 at Dy 8, and every position, tag, direction and date set to zero.
TEST(ControlRecords, DefaultLandMarkTemplate) {
  const TLandMark t = DefaultLandMarkTemplate();
  EXPECT_EQ(t.Latitude, 0.0);
  EXPECT_EQ(t.Longitude, 0.0);
  EXPECT_EQ(t.Altitude, 0.0);
  EXPECT_EQ(t.LMClass, 0);
  EXPECT_EQ(t.UserTag, 0);
  EXPECT_EQ(t.Element, lmCross);
  EXPECT_EQ(t.Size, 7);
  EXPECT_EQ(t.ColorFg, 0xFF0000u);
  EXPECT_EQ(t.ColorBg, 0xFFFFFFu);
  EXPECT_FALSE(t.Transparent);
  EXPECT_EQ(t.Direction, 0);
  EXPECT_EQ(t.Length, 10);
  EXPECT_TRUE(t.Id.empty());
  EXPECT_EQ(t.Date, 0.0);
  EXPECT_TRUE(t.Caption.Text.empty());
  EXPECT_EQ(t.Caption.Size, 8);
  EXPECT_EQ(t.Caption.FontName, "MS Sans Serif");
  EXPECT_EQ(t.Caption.FontStyle, 0);
  EXPECT_EQ(t.Caption.ColorFg, 0x000000u);
  EXPECT_EQ(t.Caption.ColorBg, 0xFFFFFFu);
  EXPECT_TRUE(t.Caption.Transparent);
  EXPECT_EQ(t.Caption.Dx, 0);
  EXPECT_EQ(t.Caption.Dy, 8);
  EXPECT_EQ(t.Caption.Direction, 0);
  EXPECT_EQ(t.Caption.HAlign, 2);
  EXPECT_EQ(t.Caption.VAlign, 0);

  test::TTestGeoMap map(nullptr);
  // A new control starts with this same template for its landmarks.
  EXPECT_EQ(map.Template(), t);
}

}  // namespace
}  // namespace vrk
