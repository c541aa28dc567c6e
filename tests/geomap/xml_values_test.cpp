// The value routines of the XML-like files: the number scanners and the fixed-point
// writer against Python (make_xml_value_cases.py), the attribute scanner's state
// table, substring search, trimming and stream lines against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geomap/internal/xml_values.h"
#include "platform/streams.h"
#include "support/basepack.h"
#include "xml_test_support.h"

namespace vrk {
namespace {

using xmltest::ParseDouble;
using xmltest::ValueCases;

// Each "F" row holds the text, the exponent flag, the comma flag, the 1-based start position,
// Python's value and the position after the scan. The sign bit is checked on its own because
// EXPECT_EQ finds -0.0 equal to 0.0.
TEST(XmlValues, ScanFloatMatchesPythonOnTheAcceptedPrefix) {
  const auto cases = ValueCases("F");
  ASSERT_GT(cases.size(), 500u);
  for (const auto& c : cases) {
    int32_t pos = std::stoi(c[3]);
    const double v = ScanFloat(c[0], c[1] == "1", c[2] == "1", pos);
    const double expected = ParseDouble(c[4]);
    EXPECT_EQ(v, expected) << "'" << c[0] << "' exp " << c[1] << " comma " << c[2] << " from " << c[3];
    EXPECT_EQ(std::signbit(v), std::signbit(expected)) << "'" << c[0] << "'";
    EXPECT_EQ(pos, std::stoi(c[5])) << "'" << c[0] << "'";
  }
}

// Each "I" row holds the text, the start, the expected value and the position after. The expected
// value is read with stoll so that values wrapped to 32 bits parse the same way on every platform.
TEST(XmlValues, ScanIntegerMatchesPythonWrappedTo32Bits) {
  const auto cases = ValueCases("I");
  ASSERT_GT(cases.size(), 100u);
  for (const auto& c : cases) {
    int32_t pos = std::stoi(c[1]);
    EXPECT_EQ(ScanInteger(c[0], pos), std::stoll(c[2])) << "'" << c[0] << "' from " << c[1];
    EXPECT_EQ(pos, std::stoi(c[3])) << "'" << c[0] << "' from " << c[1];
  }
}

// Each "X" row holds a double in repr form, a count of decimals and the text printf gives for it.
TEST(XmlValues, FloatToFixStrMatchesPrintfInTheCLocale) {
  const auto cases = ValueCases("X");
  ASSERT_GT(cases.size(), 100u);
  for (const auto& c : cases)
    EXPECT_EQ(FloatToFixStr(ParseDouble(c[0]), std::stoi(c[1])), c[2]) << c[0] << " with " << c[1];
}

TEST(XmlValues, FloatToFixStrEdges) {
  EXPECT_EQ(FloatToFixStr(2.5, 3), "2.500");
  EXPECT_EQ(FloatToFixStr(2.5, -4), "2");  // negative decimals read as 0, ties to even
  // "1", the point and 1100 zeros: a request for 5000 decimals is cut to 1100.
  EXPECT_EQ(FloatToFixStr(1.0, 5000).size(), 2u + 1100u);
  EXPECT_EQ(FloatToFixStr(std::nan(""), 5), "nan");
  EXPECT_EQ(FloatToFixStr(-HUGE_VAL, 5), "-inf");
  EXPECT_EQ(BoolToText(true), "TRUE");
  EXPECT_EQ(BoolToText(false), "FALSE");
}

TEST(XmlValues, ScannersKeepPositionsWithinTheText) {
  // Long texts and positions at both ends never read outside the text.
  const std::string s(100000, '9');
  int32_t pos = 1;
  // 100000 nines overflow a double, so the scan saturates at uc_MaxDouble and leaves the position
  // one past the last character.
  EXPECT_EQ(ScanFloat(s, true, true, pos), uc_MaxDouble);
  EXPECT_EQ(pos, 100001);
  pos = 100001;
  // Starting one past the end reads nothing, returns 0 and keeps the position.
  EXPECT_EQ(ScanInteger(s, pos), 0);
  EXPECT_EQ(pos, 100001);
  pos = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(ScanFloat(s, true, true, pos), 0.0);
  // A start below 1 reads from the first character, so "12" is read whole and the position ends at
  // 3.
  pos = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(ScanInteger("12", pos), 12);
  EXPECT_EQ(pos, 3);
}

TEST(XmlValues, TrimBlanksRemovesCode32Only) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  // Only spaces go: tab, CR and LF stay at either end.
  EXPECT_EQ(TrimBlanks("\t a\r\n "), "\t a\r\n");
  // Only ASCII letters are lowered; the byte above 127 passes through unchanged.
  EXPECT_EQ(LowerCaseAscii("AbZ\xC4"), "abz\xC4");
}

TEST(XmlValues, NthPos) {
  struct TCase {
    std::string Sub, S;
    int32_t Start, Count;
    bool IgnoreCase;
    int32_t Expected;
  };
  // The quotes in the first text stand at 4, 6, 14 and 16, so the second quote from 1 is at 6 and
  // the third from 5 is at 16. A result of 0 means not found.
  const TCase cases[] = {
      {"\"", "id=\"x\" model=\"y\"", 1, 2, false, 6},
      {"\"", "id=\"x\" model=\"y\"", 5, 1, false, 6},   // from a position, counted in the whole text
      {"\"", "id=\"x\" model=\"y\"", 5, 3, false, 16},
      {"\"", "id=\"x\" model=\"y\"", 5, 4, false, 0},   // fewer occurrences
      {"aa", "aaaa", 1, 2, false, 3},                  // no overlapping matches
      {"aa", "aaaa", 2, 1, false, 2},
      {"aa", "aaaa", 2, 2, false, 0},
      {"AB", "xaBab", 1, 2, true, 4},
      {"AB", "xaBab", 1, 1, false, 0},
      {"a", "abc", 0, 1, false, 1},                    // a start below 1 counts as 1
      {"a", "abc", -7, 1, false, 1},
      {"a", "abc", 4, 1, false, 0},
      {"a", "abc", 99, 1, false, 0},
      {"a", "abc", 1, 0, false, 0},
      {"a", "abc", 1, -1, false, 0},
      {"", "abc", 1, 1, false, 0},
      {"abcd", "abc", 1, 1, false, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(NthPos(c.Sub, c.S, c.Start, c.Count, c.IgnoreCase), c.Expected)
        << "'" << c.Sub << "' in '" << c.S << "' from " << c.Start << " count " << c.Count;
}

// The stream is rewound after writing, so the first read starts at the first byte.
TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

TEST(XmlValues, ReadLineFromStream) {
  TMemoryStream s = StreamOf("ab\r\nc");
  bool atEnd = true;
  std::string line = "old";
  ReadLineFromStream(s, atEnd, line);
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(atEnd);
  // Both bytes of the CR LF pair are used up, which puts the next line at offset 4.
  EXPECT_EQ(s.GetPosition(), 4);
  ReadLineFromStream(s, atEnd, line);
  EXPECT_EQ(line, "c");
  EXPECT_TRUE(atEnd);
  // Reading past the end gives an empty line and leaves atEnd set.
  ReadLineFromStream(s, atEnd, line);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(atEnd);

  // Up to two trailing line ends go; a line cut by the end keeps its CR.
  TMemoryStream t = StreamOf("x\r\r\n\ny\n" + std::string(700, 'z') + "\nend\r");
  // "x\r\r\n" loses only its final CR LF pair, and the lone "\n" gives an empty line. The
  // 700-character line comes back whole.
  const std::vector<std::string> expected = {"x\r", "", "y", std::string(700, 'z'), "end\r"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ReadLineFromStream(t, atEnd, line);
    EXPECT_EQ(line, expected[i]) << i;
    EXPECT_EQ(atEnd, i + 1 == expected.size()) << i;
  }
  // After the last line the whole stream has been read.
  EXPECT_EQ(t.GetPosition(), t.GetSize());
}

// Status 0 is an item read, 1 a quote inside a name, 2 a value that starts with '=', 3 an '='
// inside an unquoted value, and 4 the end of the text. PosAfter is the 1-based position where the
// next call starts; for "lat" that is 12, just past the closing quote.
TEST(XmlValues, NextAttributeFollowsItsStateTable) {
  struct TItem {
    int32_t Status;
    std::string Name, Value;
    int32_t PosAfter;
  };
  struct TCase {
    std::string Attrs;
    std::vector<TItem> Items;  // up to and including the first status that is not 0
  };
  const TCase cases[] = {
      {" lat=\"47.5\" long = \" 8 \" ",
       {{0, "lat", "47.5", 12}, {0, "long", " 8 ", 25}, {0, "", "", 26}, {4, "", "", 26}}},
      {"a=b c=\"d e\"", {{0, "a", "b", 5}, {0, "c", "d e", 12}, {4, "", "", 12}}},
      {"a=b\"c", {{0, "a", "b", 5}, {0, "c", "", 6}, {4, "", "", 6}}},
      {"na\"me=1", {{1, "na", "", 4}}},
      {"a==1", {{2, "a", "", 4}}},
      {"a=b=c", {{3, "a", "b", 5}}},
      {"a=\"unclosed", {{0, "a", "unclosed", 12}, {4, "", "", 12}}},
      {"a=\"\"", {{0, "a", "", 5}, {4, "", "", 5}}},
      {"a=  ", {{0, "a", "", 5}, {4, "", "", 5}}},
      {"flag", {{0, "flag", "", 5}, {4, "", "", 5}}},
      {"x= =", {{2, "x", "", 5}}},
      {"", {{4, "", "", 1}}},
  };
  for (const TCase& c : cases) {
    int32_t pos = 1;
    for (const TItem& item : c.Items) {
      // The outputs start as "stale" to show that every call overwrites name and value, even on a
      // fault or at the end.
      std::string name = "stale", value = "stale";
      EXPECT_EQ(NextAttribute(c.Attrs, pos, name, value), item.Status) << "'" << c.Attrs << "'";
      EXPECT_EQ(name, item.Name) << "'" << c.Attrs << "'";
      EXPECT_EQ(value, item.Value) << "'" << c.Attrs << "'";
      EXPECT_EQ(pos, item.PosAfter) << "'" << c.Attrs << "'";
    }
  }
  // A start below 1 counts as 1.
  int32_t pos = -3;
  std::string name, value;
  EXPECT_EQ(NextAttribute("k=v", pos, name, value), 0);
  EXPECT_EQ(value, "v");
}

TEST(XmlValues, GetAttributeValue) {
  // "u=x y bad=1=2" shows that an unquoted value ends at a blank, so the next name is "y bad", and
  // that its value "1" stops at the second '='.
  const std::string attrs = " Lat=\"47.5\" lat=\"1\" cap=\"A  b\" u=x y bad=1=2 late=\"z\"";
  // Names match without regard to case, and the first match wins, so "Lat" answers before "lat".
  EXPECT_EQ(GetAttributeValue(attrs, "lat"), "47.5");
  EXPECT_EQ(GetAttributeValue(attrs, "LAT"), "47.5");
  EXPECT_EQ(GetAttributeValue(attrs, "cap"), "A  b");
  EXPECT_EQ(GetAttributeValue(attrs, "u"), "x");
  EXPECT_EQ(GetAttributeValue(attrs, "y bad"), "1");  // the item with status 3 still answers
  EXPECT_EQ(GetAttributeValue(attrs, "late"), "");     // after the first fault nothing is read
  EXPECT_EQ(GetAttributeValue(attrs, "missing"), "");
  // The quote in "b\"c" stops the scan with status 1, yet "a" was read before it.
  EXPECT_EQ(GetAttributeValue("a=1 b\"c=2", "b"), "");
  EXPECT_EQ(GetAttributeValue("a=1 b\"c=2", "a"), "1");
}

// The reader looks up several names in one pass. Here it is checked against one GetAttributeValue
// call per name on 3000 random strings of letters, blanks, '=' and quotes. The fixed seed makes
// the strings repeatable, and the empty name is checked as well.
TEST(XmlValues, AttributeReaderAgreesWithGetAttributeValue) {
  const std::vector<std::string_view> names = {"e", "bb", "c d", "", "a"};
  TAttributeReader reader(names);
  std::mt19937 rnd(7);
  const std::string alphabet = "aAbBcde  ==\"\"x";
  for (int n = 0; n < 3000; ++n) {
    std::string attrs;
    const int len = static_cast<int>(rnd() % 24);
    for (int i = 0; i < len; ++i) attrs.push_back(alphabet[rnd() % alphabet.size()]);
    reader.Read(attrs);
    for (std::size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(reader.Value(i), GetAttributeValue(attrs, names[i])) << "'" << attrs << "' name '" << names[i] << "'";
  }
}

TEST(XmlValues, TagTable) {
  // The table is indexed by tag constant; closing tags are stored with a leading slash.
  ASSERT_EQ(GeoMapXMLTags.size(), 16u);
  EXPECT_EQ(GeoMapXMLTags[xtGeoMap], "geomap");
  EXPECT_EQ(GeoMapXMLTags[xtGmLandmarksEnd], "/gmlandmarks");
  EXPECT_EQ(GeoMapXMLTags[xtLandmark], "landmark");
  EXPECT_EQ(GeoMapXMLTags[xtSymbol], "symbol");
  EXPECT_EQ(GeoMapXMLTags[xtEllipsoid], "ellipsoid");
  EXPECT_EQ(GeoMapXMLTags[xtInvalidTag], "invalidtag");
}

}  // namespace
}  // namespace vrk
