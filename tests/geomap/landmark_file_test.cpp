// The landmark file: hand-made files read to hand-worked records, what the writer
// produces byte for byte, round trips of every member, the dates against Python,
// and the mended faults (no half-loaded list, no lost file, no unreadable texts).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "control_test_support.h"
#include "geomap/internal/xml_values.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "xml_test_support.h"

namespace vrk {
namespace {

using xmltest::ReadFileBytes;
using xmltest::WriteFileBytes;

// Reaches into State() to set and read the landmark list, its count and HighLM directly, so each
// test can prepare and inspect landmarks without going through the load and save code it checks.
class TLandMarkMap : public test::TTestGeoMap {
 public:
  using TTestGeoMap::TTestGeoMap;
  void SetLandMarks(const std::vector<TLandMark>& List) {
    // SeedLandMarks runs first so that the list has List.size() slots; the loop then overwrites
    // them by index.
    SeedLandMarks(static_cast<int32_t>(List.size()));
    for (std::size_t i = 0; i < List.size(); ++i) State().LandMarks.List[i] = List[i];
  }
  std::vector<TLandMark> LandMarks() const {
    const TState::TLandMarks& l = State().LandMarks;
    // Only the first Count entries are copied, so slots past the count that capacity leaves spare
    // never reach a comparison.
    return std::vector<TLandMark>(l.List.begin(), l.List.begin() + l.Count);
  }
  int32_t HighLM() const { return State().LandMarks.HighLM; }
  // Writes the field directly, so a test can check whether a load resets it (to 0 after a
  // successful read) or leaves it untouched (after a failed one).
  void SetHighLMField(int32_t V) { State().LandMarks.HighLM = V; }
};

std::string Fixture(const std::string& Name) { return std::string(VRK_TEST_DATA_DIR) + "/geomap/" + Name; }

// Every member but latitude and element stays at its default, so such landmarks differ only by
// latitude and serve as markers in list comparisons.
TLandMark Only(double Lat) {
  TLandMark lm;
  lm.Latitude = Lat;
  lm.Element = lmCross;
  return lm;
}

// The first landmark of landmarks_mixed.xml, worked out by hand.
TLandMark MixedFirst() {
  TLandMark lm;
  lm.Latitude = 47.25;  // comma decimal
  lm.Longitude = 8.5;
  lm.Altitude = -12;
  lm.LMClass = 2;  // 258, low 8 bits
  lm.UserTag = -7;
  lm.ColorFg = 0xFF;
  lm.ColorBg = 0xABCDEF;
  lm.Size = 5;
  lm.Transparent = true;
  lm.Direction = -90;
  lm.Length = std::numeric_limits<int32_t>::min();  // 2147483648 wraps
  lm.Element = lmArrowTo;
  lm.Id = "A first identif";
  lm.Date = EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 59, 0);
  lm.Caption.Text = "Hello  world";
  lm.Caption.Size = 12;
  lm.Caption.FontName = "DejaVu Sans";
  lm.Caption.ColorFg = 0x123;
  lm.Caption.ColorBg = 0;
  lm.Caption.Transparent = false;
  lm.Caption.Direction = 45;
  lm.Caption.Dx = -3;
  lm.Caption.Dy = 4;
  lm.Caption.HAlign = 1;
  lm.Caption.VAlign = 2;
  lm.Caption.FontStyle = fsItalic | fsStrikeOut;
  return lm;
}

// HighLM starts at 3 so that the 0 expected after reading shows the load reset it.
TEST(LandMarkFile, ReadsHandMadeSectionsToHandWorkedRecords) {
  TLandMarkMap map(nullptr);
  map.SetHighLMField(3);
  ASSERT_TRUE(map.LoadLandMarks(Fixture("landmarks_mixed.xml"), "SET1"));
  TLandMark second = Only(1);
  second.Element = lmCross;
  TLandMark third = Only(2);  // unknown shape name, "1" is bold only, a tag inside a value is text
  third.Caption.FontStyle = fsBold;
  third.Caption.Text = "<landmark lat=9 />";
  TLandMark fourth = Only(3);  // the first of two equal names wins
  fourth.Longitude = 5;
  fourth.Element = lmUserDef;
  fourth.Id = "tab\tand\r\nbreak";
  // Reading goes on through the next section and the calibration up to </geomap>.
  const std::vector<TLandMark> expected = {MixedFirst(), second, third, fourth, Only(7)};
  EXPECT_EQ(map.LandMarks(), expected);
  EXPECT_EQ(map.HighLM(), 0);
  // Five landmarks fit in one block of storage, so capacity stays at LandMarkBlock.
  EXPECT_EQ(map.GetLandMarkCapacity(), TGeoMap::LandMarkBlock);
  // LoadLandMarks repaints once; the open-file reader below leaves PaintCount at 0.
  EXPECT_EQ(map.PaintCount, 1);

  // Ids: blanks and letter case do not count, empty takes the first section.
  for (const std::string id : {"", " set1", "Set1 "}) {
    TLandMarkMap m(nullptr);
    ASSERT_TRUE(m.LoadLandMarks(Fixture("landmarks_mixed.xml"), id)) << id;
    EXPECT_EQ(m.LandMarks(), expected) << id;
  }
  // The open file is left right after </geomap>, where line reading can go on.
  TLandMarkMap fromOpen(nullptr);
  TTextFile f;
  f.Reset(Fixture("landmarks_mixed.xml"));
  // Reset opens the file for reading at its start; the reader scans forward from there to the
  // matching section and stops after </geomap>.
  ASSERT_TRUE(fromOpen.ReadLandMarksFromOpenXMLFile(f, "set1"));
  EXPECT_EQ(fromOpen.LandMarks(), expected);
  EXPECT_EQ(fromOpen.PaintCount, 0);
  std::string line;
  f.ReadLn(line);
  // The line read here is the rest of the </geomap> line, which is empty, so the next ReadLn
  // yields the following start tag.
  EXPECT_EQ(line, "");
  f.ReadLn(line);
  EXPECT_EQ(line, "<gmlandmarks sig=\"Tessaline\" vers=\"1.0\" id=\"set3\">");

  TLandMarkMap m(nullptr);
  ASSERT_TRUE(m.LoadLandMarks(Fixture("landmarks_mixed.xml"), "set3"));
  EXPECT_EQ(m.LandMarks(), std::vector<TLandMark>{Only(6)});  // the end of the file ends the reading
}

TEST(LandMarkFile, MissingSectionOrFileChangesNothing) {
  TLandMarkMap map(nullptr);
  // Two landmarks and HighLM 2 are set beforehand so that every failed load below can be checked
  // against them.
  map.SetLandMarks({Only(10), Only(20)});
  map.SetHighLMField(2);
  // A start tag split over two lines is not found; another identifier does not match.
  EXPECT_FALSE(map.LoadLandMarks(Fixture("landmarks_split.xml"), "split"));
  EXPECT_FALSE(map.LoadLandMarks(Fixture("landmarks_mixed.xml"), "set4"));
  // Each of the two loads that opened an existing file repainted once even though no section was
  // found.
  EXPECT_EQ(map.PaintCount, 2);
  EXPECT_FALSE(map.LoadLandMarks(Fixture("no such file.xml"), ""));
  EXPECT_EQ(map.PaintCount, 2);  // nothing opened, nothing repainted
  EXPECT_EQ(map.LandMarks(), (std::vector<TLandMark>{Only(10), Only(20)}));
  EXPECT_EQ(map.HighLM(), 2);
  // A folder path throws EInOutError instead of returning false, and the list still holds its two
  // landmarks.
  EXPECT_THROW(map.LoadLandMarks(std::string(VRK_TEST_DATA_DIR), ""), EInOutError);
  EXPECT_EQ(map.GetNumLandMarks(), 2);

  TLandMarkMap other(nullptr);
  // The same split file does hold a readable section under another identifier.
  ASSERT_TRUE(other.LoadLandMarks(Fixture("landmarks_split.xml"), "other"));
  EXPECT_EQ(other.LandMarks(), std::vector<TLandMark>{Only(2)});
}

TEST(LandMarkFile, WritesTheSectionByteForByte) {
  test::TempDir dir;
  TLandMarkMap map(nullptr);
  TLandMark lm = DefaultLandMarkTemplate();
  lm.Latitude = 47.5;
  lm.Longitude = -0.000005;  // ties of the exact binary value round to even
  // 1e22 is written in fixed notation with five decimals, 23 integer digits and no exponent.
  lm.Altitude = 1e22;
  lm.LMClass = 200;
  // The lowest int32 value is written as -2147483648.
  lm.UserTag = -2147483647 - 1;
  lm.Id = "Peak 1";
  lm.Date = EncodeDate(2024, 2, 29) + EncodeTime(9, 59, 59, 600);  // rounds up to 10:00:00
  lm.Caption.Text = "Summit";
  lm.Caption.FontStyle = fsBold | fsUnderline;
  map.SetLandMarks({lm});
  const std::string name = dir.File("one.xml");
  // Besides the set members, the expected text shows the template's defaults for colours, size,
  // caption font and alignment.
  map.SaveLandmarks(name, "My Set");
  const std::string expected =
      "<?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "<!-- TGeoMap Landmarks / Vrk Component Suite -->\r\n"
      "<gmlandmarks sig=\"Tessaline\" vers=\"1.0\" id=\"My Set\">\r\n"
      "<landmark lat=\"47.50000\" long=\"-0.00001\" alti=\"10000000000000000000000.00000\" class=\"200\" "
      "usertag=\"-2147483648\" colorfg=\"00FF0000\" colorbg=\"00FFFFFF\" size=\"7\" transp=\"FALSE\" dir=\"0\" "
      "leng=\"10\" element=\"Cross\" id=\"Peak 1\" date=\"20240229100000\" captext=\"Summit\" capsize=\"8\" "
      "capfnm=\"MS Sans Serif\" capfgcol=\"00000000\" capbgcol=\"00FFFFFF\" captransp=\"TRUE\" capdir=\"0\" "
      "capdx=\"0\" capdy=\"8\" caphal=\"2\" capval=\"0\" capfst=\"1010\" />\r\n"
      "</gmlandmarks>\r\n";
  // Compared byte for byte, so CRLF line ends and attribute order count as well.
  EXPECT_EQ(ReadFileBytes(name), expected);
  EXPECT_TRUE(xmltest::WellFormed(name));

  // Without the declaration, at the position of an open file, after other text.
  const std::string name2 = dir.File("two.xml");
  TTextFile f;
  f.Rewrite(name2);
  f.WriteLn("<geomap/>");
  // The false argument leaves out only the XML declaration line; the empty line, comment and
  // section still follow the existing text.
  map.WriteLandMarksToOpenXMLFile(f, false, "x");
  f.Close();
  // find locates the CRLF that ends the declaration; skipping only those 2 bytes makes body start
  // with the empty line's CRLF.
  std::string body = expected.substr(expected.find("\r\n\r\n") + 2);  // from the empty line on
  const std::string id = "id=\"My Set\"";
  body.replace(body.find(id), id.size(), "id=\"x\"");
  EXPECT_EQ(ReadFileBytes(name2), "<geomap/>\r\n" + body);
}

// Each i from 0 to 15 gives every member a different value and pushes ranges: LMClass wraps modulo
// 256 (i = 15 gives 555, stored as 43), Size is negative below i = 3, Element cycles 0 to 9,
// VAlign runs 250 to 255, Dx and Dy reach ±1,500,000 and Id is empty for i = 0.
TLandMark Varied(int i) {
  TLandMark lm;
  // Exact in binary and in 5 decimals, so the stored text reads back to the same value.
  lm.Latitude = -90 + i * 11.25;
  lm.Longitude = 180 - i * 22.125;
  lm.Altitude = i * -1234.5 + 0.03125;
  lm.LMClass = static_cast<uint8_t>(i * 37);
  lm.UserTag = i % 2 ? std::numeric_limits<int32_t>::max() - i : std::numeric_limits<int32_t>::min() + i;
  lm.Element = static_cast<TLandMarkElement>(i % 10);
  lm.Size = i - 3;
  lm.ColorFg = 0x01020304u * static_cast<uint32_t>(i);
  lm.ColorBg = 0xFFFFFFFFu - static_cast<uint32_t>(i);
  lm.Transparent = i % 3 == 0;
  lm.Direction = -720 + 77 * i;
  lm.Length = 1000 * i;
  lm.Id = std::string(static_cast<std::size_t>(i % 16), static_cast<char>('a' + i));
  // i = 0 keeps the zero date; the others span years 1300 to 5500.
  lm.Date = i == 0 ? 0.0 : EncodeDate(1000 + 300 * i, 1 + i % 12, 1 + i % 28) + EncodeTime(i % 24, (7 * i) % 60, (13 * i) % 60, 0);
  lm.Caption.Text = std::string(static_cast<std::size_t>(i * 9), static_cast<char>('A' + i));
  lm.Caption.Size = 6 + i;
  // Every fourth landmark has an empty font name, so that an empty attribute also has to survive
  // the round trip.
  lm.Caption.FontName = i % 4 ? "DejaVu Serif" : "";
  lm.Caption.FontStyle = static_cast<TFontStyles>(i % 16);
  lm.Caption.ColorFg = static_cast<uint32_t>(i) << 20;
  lm.Caption.ColorBg = 0xFF00FF00u >> i;
  lm.Caption.Transparent = i % 2 == 0;
  lm.Caption.Dx = -i * 100000;
  lm.Caption.Dy = i * 100000;
  lm.Caption.Direction = 45 * i - 200;
  lm.Caption.HAlign = static_cast<uint8_t>(i % 3);
  lm.Caption.VAlign = static_cast<uint8_t>(250 + i % 6);
  return lm;
}

TEST(LandMarkFile, EveryMemberSurvivesARoundTrip) {
  test::TempDir dir;
  std::vector<TLandMark> list;
  for (int i = 0; i < 16; ++i) list.push_back(Varied(i));
  TLandMarkMap map(nullptr);
  map.SetLandMarks(list);
  const std::string name = dir.File("all.xml");
  // Saved as "  All  " and found again as "all": blanks and letter case are ignored when matching.
  map.SaveLandmarks(name, "  All  ");
  TLandMarkMap back(nullptr);
  ASSERT_TRUE(back.LoadLandMarks(name, "all"));
  EXPECT_EQ(back.LandMarks(), list);
  // The round trip is checked first; only the well-formedness check is skipped without xmllint.
  if (!xmltest::HaveXmlLint()) GTEST_SKIP() << "xmllint not installed: well-formedness not checked";
  EXPECT_TRUE(xmltest::WellFormed(name));
}

TEST(LandMarkFile, DatesAreWrittenToTheNearestSecondAsPythonDoes) {
  test::TempDir dir;
  const std::string name = dir.File("dates.xml");
  // Each case pairs a date value as text (column 0) with the 14 digits expected in the file
  // (column 1).
  const auto cases = xmltest::ValueCases("D");
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) {
    TLandMarkMap map(nullptr);
    TLandMark lm;
    lm.Date = xmltest::ParseDouble(c[0]);
    map.SetLandMarks({lm});
    map.SaveLandmarks(name, "d");
    const std::string text = ReadFileBytes(name);
    const std::size_t at = text.find(" date=\"");
    ASSERT_NE(at, std::string::npos);
    // at + 7 skips ` date="`, 7 characters, so substr takes just the 14 digits.
    EXPECT_EQ(text.substr(at + 7, 14), c[1]) << c[0];
  }
}

// Reading 2001 landmarks grows storage block by block to 3000, three blocks of 1000, and reading
// an empty section shrinks it back to one block.
TEST(LandMarkFile, ReadingGrowsTheListInBlocksAndAnEmptySectionEmptiesIt) {
  test::TempDir dir;
  const std::string name = dir.File("many.xml");
  std::string text = "<gmlandmarks sig=\"Tessaline\" id=\"m\">\n";
  for (int i = 1; i <= 2001; ++i) text += "<landmark lat=\"" + std::to_string(i) + "\"/>";
  // The empty section ends at </geomap>, so the landmark after it must not be read.
  text += "\n</gmlandmarks>\n<gmlandmarks sig=\"Tessaline\" id=\"empty\">\n</geomap>\n<landmark lat=\"1\"/>";
  WriteFileBytes(name, text);
  TLandMarkMap map(nullptr);
  ASSERT_TRUE(map.LoadLandMarks(name, "m"));
  ASSERT_EQ(map.GetNumLandMarks(), 2001);
  EXPECT_EQ(map.GetLandMarkCapacity(), 3000);
  // LandMark is indexed from 1, so 2001 is the last one read, and its latitude equals its index.
  EXPECT_EQ(map.LandMark(2001).Latitude, 2001);
  ASSERT_TRUE(map.LoadLandMarks(name, "EMPTY"));
  EXPECT_EQ(map.GetNumLandMarks(), 0);
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);

  // A list read into storage of the same size replaces every landmark it held.
  const std::string two = dir.File("two.xml");
  WriteFileBytes(two,
                 "<gmlandmarks sig=\"Tessaline\" id=\"two\">\n"
                 "<landmark lat=\"7\"/><landmark lat=\"8\"/>\n</gmlandmarks>\n");
  // Three landmarks are added so that the two read next land in storage that is already in use and
  // of the same size.
  for (int i = 1; i <= 3; ++i) map.AddLandMark(i, 0, 0);
  ASSERT_TRUE(map.LoadLandMarks(two, "two"));
  ASSERT_EQ(map.GetNumLandMarks(), 2);
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
  EXPECT_EQ(map.LandMark(1).Latitude, 7);
  EXPECT_EQ(map.LandMark(2).Latitude, 8);
}

// A double quote in any text, and a CR or LF in the section id, raises EVrkGeoMapError naming the
// attribute; neither the saved file nor an open file gets any bytes.
TEST(LandMarkFile, TextsTheFormatCannotHoldAreRefusedBeforeWriting) {
  test::TempDir dir;
  const std::string name = dir.File("keep.xml");
  TLandMarkMap map(nullptr);
  map.SetLandMarks({Only(1)});
  map.SaveLandmarks(name, "old");
  const std::string before = ReadFileBytes(name);

  struct TCase {
    int Member;  // 0 Id, 1 caption text, 2 font name, 3 the section Id
    std::string Text, Attribute;
  };
  // The bad text always sits in the second landmark, so each message names landmark 2.
  const TCase cases[] = {{0, "a\"b", "landmark 2: the attribute id"},
                         {1, "say \"hi\"", "landmark 2: the attribute captext"},
                         {2, "\"", "landmark 2: the attribute capfnm"},
                         {3, "x\"y", "identifier"},
                         {3, "x\ny", "identifier"},
                         {3, "x\ry", "identifier"}};
  for (const TCase& c : cases) {
    TLandMark lm = Only(2);
    if (c.Member == 0) lm.Id = c.Text;
    if (c.Member == 1) lm.Caption.Text = c.Text;
    if (c.Member == 2) lm.Caption.FontName = c.Text;
    map.SetLandMarks({Only(1), lm});
    const std::string id = c.Member == 3 ? c.Text : "new";
    try {
      map.SaveLandmarks(name, id);
      // Reached only when SaveLandmarks returns without throwing.
      ADD_FAILURE() << c.Text;
    } catch (const EVrkGeoMapError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Attribute), std::string::npos) << e.what();
    }
    TTextFile f;
    f.Rewrite(dir.File("open.xml"));
    EXPECT_THROW(map.WriteLandMarksToOpenXMLFile(f, true, id), EVrkGeoMapError);
    f.Close();
    // The open file stays empty, so the check runs before any byte is written.
    EXPECT_EQ(ReadFileBytes(dir.File("open.xml")), "");
    // The file saved earlier keeps its bytes, so a refused save does not replace the existing
    // file.
    EXPECT_EQ(ReadFileBytes(name), before);
  }
  // The component form names the map.
  map.SetName("Map1");
  map.SetLandMarks({Only(1)});
  try {
    map.SaveLandmarks(name, "\"");
    ADD_FAILURE();
  } catch (const EVrkGeoMapError& e) {
    // rfind from position 0 returning 0 checks that the message begins with the component prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Component \"Map1\": ", 0), 0u) << e.what();
  }
  // Texts without quotes, blanks and tabs included, go through unchanged.
  TLandMark lm = Only(3);
  lm.Caption.Text = "a > b\ttab 'q'";
  map.SetLandMarks({lm});
  map.SaveLandmarks(name, " spaced id ");
  TLandMarkMap back(nullptr);
  // The blanks inside the id survive saving, and the lookup ignores the surrounding blanks and the
  // letter case.
  ASSERT_TRUE(back.LoadLandMarks(name, "SPACED ID"));
  EXPECT_EQ(back.LandMark(1).Caption.Text, "a > b\ttab 'q'");
}

// A folder path or a path into a missing folder raises EInOutError; after two good saves to one
// name, exactly one regular file remains in the folder.
TEST(LandMarkFile, SavingOverAFolderRaisesAndLeavesNoScratchFile) {
  test::TempDir dir;
  TLandMarkMap map(nullptr);
  map.SetLandMarks({Only(1)});
  EXPECT_THROW(map.SaveLandmarks(dir.Path(), "x"), EInOutError);
  EXPECT_THROW(map.SaveLandmarks(dir.File("missing/x.xml"), "x"), EInOutError);
  const std::string name = dir.File("a.xml");
  map.SaveLandmarks(name, "x");
  map.SaveLandmarks(name, "y");
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

#if defined(__SANITIZE_ADDRESS__)
// Defined when GCC flags an AddressSanitizer build; the __has_feature branch below covers Clang.
#define VRK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRK_ASAN 1
#endif
#endif

// A child process caps its address space at its present size plus 150 MB (150u << 20 = 157,286,400
// bytes) and loads two million landmarks; it exits with 0 only if the load throws "insufficient
// memory" and leaves the list, capacity and HighLM as they were.
TEST(LandMarkFile, LackOfMemoryWhileReadingLeavesTheListAsItWas) {
#ifdef VRK_ASAN
  GTEST_SKIP() << "the address-space limit this needs does not go with AddressSanitizer";
#else
  test::TempDir dir;
  const std::string name = dir.File("huge.xml");
  // Two million bare landmarks: a small file, a list far beyond the limit set below.
  {
    std::string text = "<gmlandmarks sig=\"Tessaline\" id=\"h\">\n";
    // Each bare tag is 11 bytes, about 22 MB for the file, yet the list it asks for is far larger.
    for (int i = 0; i < 2000000; ++i) text += "<landmark/>";
    WriteFileBytes(name, text);
  }
  // With the threadsafe style, gtest re-runs the test binary for the death test, so the lowered
  // limit applies only in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TLandMarkMap map(nullptr);
        map.SetLandMarks({Only(1), Only(2)});
        map.SetHighLMField(2);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Room for what runs now and 150 MB more; the list would need far more.
        const long pages = std::stol(ReadFileBytes("/proc/self/statm"));
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (150u << 20);
        setrlimit(RLIMIT_AS, &limit);
        int code = 1;
        try {
          // Expected to throw; if it returns, code stays 1 and the test fails.
          map.LoadLandMarks(name, "h");
        } catch (const EVrkGeoMapError& e) {
          const bool same = map.GetNumLandMarks() == 2 && map.LandMark(2).Latitude == 2 &&
                            map.GetLandMarkCapacity() == 1000 && map.HighLM() == 2 &&
                            std::string(e.what()).find("insufficient memory") != std::string::npos;
          // Exit code 2 separates a thrown error that left the state changed from no error at all.
          code = same ? 0 : 2;
        }
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace vrk
