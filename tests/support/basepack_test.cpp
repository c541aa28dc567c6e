/*
 * Unit tests for the support package's small helpers: numeric constants and enum ordinals that
 * other code relies on, ASCII-only letter case and comparison, CRLF line writing to a memory
 * stream, one-based exact string lookup, path and extension stripping, short-file-name character
 * filtering, and a one-based resizable bit field. The tests are independent of each other. Only
 * the bit-field test chains calls on one object, and each step checks the state the step before
 * left behind.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "support/basepack.h"

using namespace vrk;

namespace {

TEST(BasePack, ConstantsAndEnumerationOrdinals) {
  EXPECT_EQ(uc_MaxDouble, DBL_MAX);
  EXPECT_EQ(uc_MinDouble, 2.2250738585072014e-308);  // smallest positive normal double
  // Ordinals the map control gives a meaning.
  EXPECT_EQ(maPan, 1);
  EXPECT_EQ(maPanVert, 3);
  EXPECT_EQ(maRubberLine, 5);
  EXPECT_EQ(maZoomBox, 7);
  EXPECT_EQ(maZoomDrag, 9);
  EXPECT_EQ(maSelectRect, 16);
  EXPECT_EQ(maDrawTrace, 17);
  EXPECT_EQ(frsLoweredDouble, 5);
  EXPECT_EQ(dfDegMinSec, 2);
  // The enum must fit in one byte, so its storage size is checked along with its ordinals.
  EXPECT_EQ(sizeof(TMouseActMode), 1u);
}

TEST(BasePack, LetterCaseIsAsciiOnly) {
  // The bytes either side of A-Z and a-z, and letters of Windows-1252 (0xC4, 0xE4)
  // and UTF-8 ("\xC3\x84"), which no locale may change here.
  EXPECT_EQ(LowerCaseAscii("@AZ[`az{\xC4\xE4\xC3\x84"), "@az[`az{\xC4\xE4\xC3\x84");
  EXPECT_EQ(LowerAscii('Q'), 'q');
  EXPECT_EQ(UpperAscii('q'), 'Q');
  EXPECT_EQ(UpperAscii('`'), '`');
  EXPECT_EQ(UpperAscii('{'), '{');
  EXPECT_EQ(UpperAscii('\xE4'), '\xE4');
  struct TCase {
    const char *A, *B;
    bool Equal;
  };
  const TCase cases[] = {
      {"TGeoMap1", "tgeomap1", true}, {"", "", true},       {"abc", "abcd", false},
      {"@", "`", false},              {"[", "{", false},    {"\xC4", "\xE4", false},
  };
  // Empty strings compare equal and a prefix does not. The pairs on either side of the letter
  // ranges show that '@' is not folded onto '`', nor '[' onto '{'.
  for (const TCase& c : cases) EXPECT_EQ(EqualNoCaseAscii(c.A, c.B), c.Equal) << c.A << " " << c.B;
}

TEST(BasePack, WriteLnStreamEndsEveryLineWithCrLf) {
  TMemoryStream s;
  WriteLnStream(s, "<geomap>");
  WriteLnStream(s, "");
  WriteLnStream(s, "x");
  // The stream's memory is read back over its whole size, so any extra byte or a missing CR shows
  // up in the comparison.
  const std::string written(reinterpret_cast<const char*>(s.GetMemory()), static_cast<std::size_t>(s.GetSize()));
  EXPECT_EQ(written, "<geomap>\r\n\r\nx\r\n");
  // After writing, the position sits at the end, so the next write appends.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(BasePack, StringIxIsOneBasedExactAndFirstWins) {
  const std::vector<std::string> list = {"gelAiry", "gelWGS84", "gelBessel", "gelWGS84"};
  EXPECT_EQ(StringIx("gelAiry", list), 1);
  EXPECT_EQ(StringIx("gelWGS84", list), 2);
  // Matching is case sensitive, unlike EqualNoCaseAscii. A missing name and an empty list both
  // give 0, since the first entry is 1.
  EXPECT_EQ(StringIx("gelwgs84", list), 0);
  EXPECT_EQ(StringIx("", list), 0);
  EXPECT_EQ(StringIx("x", {}), 0);
}

TEST(BasePack, StripPathAndStripExtension) {
  struct TCase {
    const char* Name;
    const char* NoPath;
    const char* NoExt;
  };
  const TCase cases[] = {
      {"maps/area.jpg", "area.jpg", "maps/area"},
      {"Maps\\Area.JPG", "Area.JPG", "Maps\\Area"},
      {"a.b/c.tar.gz", "c.tar.gz", "a.b/c.tar"},
      {"dir.d/name", "name", "dir.d/name"},
      {"dir.d\\name", "name", "dir.d\\name"},
      {"plain", "plain", "plain"},
      {"dir/", "", "dir/"},
      {"", "", ""},
      {"x.", "x.", "x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StripPath(c.Name), c.NoPath);
    // Only a dot after the last '/' or '\\' starts an extension, so "dir.d/name" keeps its dot. A
    // trailing dot is removed with an empty extension, while StripPath leaves "x." as it is.
    EXPECT_EQ(StripExtension(c.Name), c.NoExt);
  }
}

TEST(BasePack, ReduceToShortFileNameCharactersDropsSeparatorsAndBlanks) {
  // Separators, colons, wildcards and blanks are dropped but dots stay, so ".." survives in
  // "MyMap..x1.jpg".
  EXPECT_EQ(ReduceStringToFN83CompliantChars("My Map/../x:1?.jpg"), "MyMap..x1.jpg");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("C:\\Temp\\a b\t*<>|\"+,;=[].txt"), "CTempab.txt");
  EXPECT_EQ(ReduceStringToFN83CompliantChars("._-!#$%&'()@^{}~09AZaz"), "._-!#$%&'()@^{}~09AZaz");
  // The explicit length keeps the embedded NUL and the 'x' after it in the string. The non-ASCII
  // bytes and the NUL are dropped, leaving "Mnchenx".
  EXPECT_EQ(ReduceStringToFN83CompliantChars(std::string("M\xC3\xBCnchen\0x", 10)), "Mnchenx");
  EXPECT_EQ(ReduceStringToFN83CompliantChars(""), "");
}

TEST(BasePack, BitFieldNumberedFromOne) {
  TBitFld bits;
  EXPECT_FALSE(bits.GetBit(1));
  bits.SetSize(130);
  // Bits 1 and 130 are the first and last valid bits, and 64 and 65 sit on either side of a
  // multiple of 64.
  for (const int i : {1, 64, 65, 130}) bits.SetBit(i, true);
  bits.SetBit(0, true);  // outside: ignored
  bits.SetBit(131, true);
  for (int i = 1; i <= 130; ++i) EXPECT_EQ(bits.GetBit(i), i == 1 || i == 64 || i == 65 || i == 130) << i;
  EXPECT_FALSE(bits.GetBit(0));
  EXPECT_FALSE(bits.GetBit(131));
  EXPECT_FALSE(bits.GetBit(-1));

  bits.SetBit(64, false);
  EXPECT_FALSE(bits.GetBit(64));
  EXPECT_TRUE(bits.GetBit(65));

  // Shrinking drops bits for good; growing again gives false bits.
  bits.SetSize(64);
  EXPECT_FALSE(bits.GetBit(65));
  bits.SetSize(130);
  EXPECT_TRUE(bits.GetBit(1));
  EXPECT_FALSE(bits.GetBit(65));
  EXPECT_FALSE(bits.GetBit(130));
  bits.SetBit(70, true);
  bits.SetSize(66);
  // Shrinking to 66 and growing back to 80 must leave bit 70 false rather than bring it back.
  bits.SetSize(80);
  EXPECT_FALSE(bits.GetBit(70));

  bits.Clear();
  // Clear resets every bit but keeps the size.
  EXPECT_EQ(bits.GetSize(), 80);
  for (int i = 1; i <= 80; ++i) EXPECT_FALSE(bits.GetBit(i)) << i;
  // A negative size is taken as 0.
  bits.SetSize(-3);
  EXPECT_EQ(bits.GetSize(), 0);
}

}  // namespace
