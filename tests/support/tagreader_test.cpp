#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/temp_dir.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "support/tagreader.h"

using namespace vrk;

namespace {

// The tag table of the package's XML-like files.
const std::vector<std::string> kTags = {
    "geomap",    "/geomap", "calline", "corners",    "resolution", "gmlandmarks", "/gmlandmarks", "landmark",
    "calquads",  "lmsymbols", "/lmsymbols", "symbol", "utmzone", "utmsouth", "ellipsoid", "invalidtag"};
constexpr int32_t kEnd = 15;

struct THit {
  int32_t Index;
  std::string Attributes;
  std::string Content;
  friend bool operator==(const THit&, const THit&) = default;
};

std::ostream& operator<<(std::ostream& os, const THit& h) {
  return os << "{" << h.Index << ", '" << h.Attributes << "', '" << h.Content << "'}";
}

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  return s;
}

enum class TInput { Stream, TextFile };

// Runs the same expectations against both variants of the reader.
class TagReader : public ::testing::TestWithParam<TInput> {
 protected:
  // Every hit up to and including the end-of-input report (at most 1000 calls).
  std::vector<THit> ReadAll(const std::string& bytes, const std::vector<std::string>& tags = kTags) {
    const int32_t last = static_cast<int32_t>(tags.size()) - 1;
    std::vector<THit> hits;
    THit h;
    if (GetParam() == TInput::Stream) {
      TMemoryStream s = StreamOf(bytes);
      do {
        h.Index = ReadNextTagInStream(s, tags, h.Attributes, h.Content);
        hits.push_back(h);
      } while (h.Index != last && hits.size() < 1000);
    } else {
      const std::string name = FDir.File("in.xml");
      test::WriteText(name, bytes);
      TTextFile f;
      f.Reset(name);
      do {
        h.Index = ReadNextTagInTextFile(f, tags, h.Attributes, h.Content);
        hits.push_back(h);
      } while (h.Index != last && hits.size() < 1000);
    }
    return hits;
  }

  test::TempDir FDir;
};

TEST_P(TagReader, ReadsACalibrationFileTagByTag) {
  const std::string file =
      "<?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "<!-- TGeoMap Calibration / Vrk Component Suite -->\r\n"
      "<geomap sig=\"Tessaline\" vers=\"1.0\" id=\"North\" model=\"utm\" map=\"a.jpg\" caption=\"Hills\">\r\n"
      "<corners>\r\n"
      "[47.50000,15.00000] [47.50000,16.00000] \r\n"
      "</corners>\r\n"
      "<resolution>12.346</resolution>\r\n"
      "<calline type=\"parallel\" value=\"47.5\" npoints=\"3\">\r\n"
      "[1,2] [3,4] [5,6] \r\n"
      "</calline>\r\n"
      "<calquads npoints=\"0\">\r\n"
      "\r\n"
      "</calquads>\r\n"
      "</geomap>\r\n";
  const std::string body = file.substr(file.find("\r\n<corners>"), file.find("</geomap>") - file.find("\r\n<corners>"));
  const std::vector<THit> expected = {
      {0, " sig=\"Tessaline\" vers=\"1.0\" id=\"North\" model=\"utm\" map=\"a.jpg\" caption=\"Hills\"", body},
      {3, "", "\r\n[47.50000,15.00000] [47.50000,16.00000] \r\n"},
      {4, "", "12.346"},
      {2, " type=\"parallel\" value=\"47.5\" npoints=\"3\"", "\r\n[1,2] [3,4] [5,6] \r\n"},
      {8, " npoints=\"0\"", "\r\n\r\n"},
      {1, "", ""},
      {kEnd, "", ""},
  };
  EXPECT_EQ(ReadAll(file), expected);
}

TEST_P(TagReader, SectionTagsDoNotSwallowTheElementsInsideOrLaterSections) {
  // Two landmark sections with a calibration between them, LF line ends.
  const std::string file =
      "<gmlandmarks sig=\"Tessaline\" vers=\"1.0\" id=\"a\">\n"
      "<landmark lat=\"1\" long=\"2\" />\n"
      "</gmlandmarks>\n"
      "<geomap id=\"c\">\n<utmzone>33</utmzone>\n<utmsouth>FALSE</utmsouth>\n</geomap>\n"
      "<gmlandmarks id=\"b\">\n"
      "<landmark lat=\"3\"/>\n"
      "<landmark/>\n"
      "</gmlandmarks>\n";
  const std::vector<THit> expected = {
      {5, " sig=\"Tessaline\" vers=\"1.0\" id=\"a\"", "\n<landmark lat=\"1\" long=\"2\" />\n"},
      {7, " lat=\"1\" long=\"2\" ", ""},
      {6, "", ""},
      {0, " id=\"c\"", "\n<utmzone>33</utmzone>\n<utmsouth>FALSE</utmsouth>\n"},
      {12, "", "33"},
      {13, "", "FALSE"},
      {1, "", ""},
      {5, " id=\"b\"", "\n<landmark lat=\"3\"/>\n<landmark/>\n"},
      {7, " lat=\"3\"", ""},
      {7, "", ""},
      {6, "", ""},
      {kEnd, "", ""},
  };
  EXPECT_EQ(ReadAll(file), expected);
}

TEST_P(TagReader, PassesOverUnknownTagsCommentsAndDeclarations) {
  const std::string file =
      "<?xml version=\"1.0\"?><!DOCTYPE x>"
      "<!-- <corners>hidden</corners> -->"
      "<unknown a=\"1\"><corner>no</corner></unknown>"
      "<![CDATA[ <resolution>1</resolution> ]]>"
      "a < b <>"
      "<resolution><!-- </resolution> -->2</resolution>";
  const std::vector<THit> expected = {
      {4, "", "<!-- </resolution> -->2"},
      {kEnd, "", ""},
  };
  EXPECT_EQ(ReadAll(file), expected);
}

TEST_P(TagReader, MatchesNamesWithoutCaseAndEndTagsOnlyByTheirSlashedEntry) {
  const std::vector<std::string> tags = {"geomap", "calline", "/calline", "end"};
  const std::vector<THit> expected = {
      {0, " Id=\"X\"", "<CALLINE>1</Calline>"},
      {1, "", "1"},
      {2, "", ""},
      {3, "", ""},
  };
  EXPECT_EQ(ReadAll("<GeoMap Id=\"X\"><CALLINE>1</Calline></geomap>", tags), expected);
}

TEST_P(TagReader, ContentEndsAtTheMatchingEndTagOfNestedTagsOfTheSameName) {
  const std::vector<std::string> tags = {"a", "end"};
  const std::vector<THit> expected = {
      {0, "", "1<a>2</a>3"},
      {0, "", "2"},
      {1, "", ""},
  };
  EXPECT_EQ(ReadAll("<a>1<a>2</a>3</a>", tags), expected);
}

TEST_P(TagReader, QuotedValuesAndTagsOverSeveralLines) {
  // A '>' inside a quoted value does not end the tag; line ends and tabs outside
  // quotes read as blanks; a quote not after '=' opens nothing.
  const std::string file =
      "<landmark captext=\"a > b\"\r\n\tsize=\"3\" id=\"x\ty\"/>"
      "<landmark note=5\"x\"/>";
  const std::vector<THit> expected = {
      {7, " captext=\"a > b\"   size=\"3\" id=\"x\ty\"", ""},
      {7, " note=5\"x\"", ""},
      {kEnd, "", ""},
  };
  EXPECT_EQ(ReadAll(file), expected);
}

TEST_P(TagReader, MissingEndTagsAndTruncatedInput) {
  EXPECT_EQ(ReadAll("<corners>[1,2]\r\n<resolution>5"),
            (std::vector<THit>{{3, "", "[1,2]\r\n<resolution>5"}, {4, "", "5"}, {kEnd, "", ""}}));
  // Input ending inside a tag, a comment or a declaration.
  for (const std::string file : {"<calline type=\"parallel", "<calline", "</geomap", "<", "<!-- <corners>", "<?xml "}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadAll(file), (std::vector<THit>{{kEnd, "", ""}}));
  }
  // The end tag of a content cut off inside the tag: the content is the rest.
  EXPECT_EQ(ReadAll("<resolution>7</resolution"), (std::vector<THit>{{4, "", "7</resolution"}, {kEnd, "", ""}}));
}

TEST_P(TagReader, EmptyInputAndEmptyTagList) {
  EXPECT_EQ(ReadAll(""), (std::vector<THit>{{kEnd, "", ""}}));
  EXPECT_EQ(ReadAll("<geomap>x</geomap>", {}), (std::vector<THit>{{-1, "", ""}}));
  EXPECT_EQ(ReadAll("<geomap>x</geomap>", {"only"}), (std::vector<THit>{{0, "", ""}}));
}

TEST_P(TagReader, FormsWithoutContentReportTheSameTagsAndAttributes) {
  // Unclosed start tags, whose contents would run to the end of the input.
  std::string file = "<geomap id=\"x\">\n";
  for (int i = 0; i < 50; ++i) file += "<geomap a=\"" + std::to_string(i) + "\"><landmark lat=\"1\"/><calline>\n";
  file += "<symbol/></geomap><foreign><landmark lat=\"2\">";
  const std::vector<std::string> tags = {"/geomap", "landmark", "symbol", "geomap", "invalidtag"};
  std::vector<THit> hits = ReadAll(file, tags);
  for (THit& h : hits) h.Content.clear();

  std::vector<THit> bare;
  THit h;
  TMemoryStream s = StreamOf(file);
  const std::string name = FDir.File("bare.xml");
  test::WriteText(name, file);
  TTextFile f;
  f.Reset(name);
  do {
    h.Index = GetParam() == TInput::Stream ? ReadNextTagInStream(s, tags, h.Attributes)
                                           : ReadNextTagInTextFile(f, tags, h.Attributes);
    bare.push_back(h);
  } while (h.Index != 4 && bare.size() < 1000);
  EXPECT_EQ(bare, hits);
  EXPECT_EQ(bare.size(), 1u + 50u * 2u + 3u + 1u);

  // A reader kept over the whole run reports the same.
  std::vector<THit> kept;
  TMemoryStream s2 = StreamOf(file);
  TTextFile f2;
  f2.Reset(name);
  TTagReader reader = GetParam() == TInput::Stream ? TTagReader(s2) : TTagReader(f2);
  do {
    h.Index = reader.Next(tags, h.Attributes);
    kept.push_back(h);
  } while (h.Index != 4 && kept.size() < 1000);
  EXPECT_EQ(kept, hits);
}

// Line reading takes over where a kept reader stopped, after runs far longer than
// what it reads ahead at a time.
TEST(TagReaderKept, HandsTheFileBackRightAfterTheLastTag) {
  test::TempDir dir;
  const std::string name = dir.File("run.xml");
  std::string file = "<gmlandmarks id=\"a\">\r\n";
  for (int i = 0; i < 20000; ++i) file += "<landmark id=\"" + std::to_string(i) + "\" />\r\n";
  file += "</gmlandmarks> rest of the line\r\nnext line\r\n";
  test::WriteText(name, file);
  TTextFile f;
  f.Reset(name);
  std::string line, attrs;
  f.ReadLn(line);
  TTagReader reader(f);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(reader.Next(kTags, attrs), 7);
    ASSERT_EQ(attrs, " id=\"" + std::to_string(i) + "\" ");
  }
  ASSERT_EQ(reader.Next(kTags, attrs), 6);
  reader.Finish();
  f.ReadLn(line);
  EXPECT_EQ(line, " rest of the line");
  f.ReadLn(line);
  EXPECT_EQ(line, "next line");
}

INSTANTIATE_TEST_SUITE_P(BothInputs, TagReader, ::testing::Values(TInput::Stream, TInput::TextFile),
                         [](const auto& info) { return info.param == TInput::Stream ? "Stream" : "TextFile"; });

// Markup that the reader must take apart exactly as its rules say, worked by hand.
// (Random markup of every kind is left to the fuzz target, which also checks that
// both inputs agree.)
TEST_P(TagReader, TrickyMarkupWorkedByHand) {
  const struct {
    const char* Input;
    std::vector<THit> Hits;
  } cases[] = {
      // A name runs up to a blank, '>' or '/': "calline<x" is not in the table, nor is
      // "/calline"; "corners" is, as an empty-element tag.
      {"<calline<x>1</calline><corners/>", {{3, "", ""}, {kEnd, "", ""}}},
      // '>' inside a value opened by a quote after '=' does not end the tag...
      {"<corners attr=\"a>b\">x</corners>", {{3, " attr=\"a>b\"", "x"}, {kEnd, "", ""}}},
      // ...a quote anywhere else opens nothing.
      {"<corners a \"b>c\">", {{3, " a \"b", "c\">"}, {kEnd, "", ""}}},
      // The input ends inside a value: inside the tag.
      {"<corners a=\"1>", {{kEnd, "", ""}}},
      // An empty-element tag's attributes run up to its "/>".
      {"<landmark a=\"1\" />", {{7, " a=\"1\" ", ""}, {kEnd, "", ""}}},
      // Line ends and tabs inside a tag read as one blank each.
      {"<calline\r\ntype=\"x\"\tb=\"y\">", {{2, "  type=\"x\" b=\"y\"", ""}, {kEnd, "", ""}}},
      // '<' before a blank is text.
      {"a < b <corners>1</corners>", {{3, "", "1"}, {kEnd, "", ""}}},
      // Nested tags of one name in any letter case; "/corners" is not in the table.
      {"<Corners>a<CORNERS>b</corners>c</Corners>",
       {{3, "", "a<CORNERS>b</corners>c"}, {3, "", "b"}, {kEnd, "", ""}}},
      // A comment hides the tags in it, also when it never ends.
      {"<!-- <geomap> --><resolution>1</resolution><!-- <corners>", {{4, "", "1"}, {kEnd, "", ""}}},
      // "<? ?>" ends at "?>", "<! >" at the first '>'.
      {"<?xml <corners>?><resolution>2</resolution>", {{4, "", "2"}, {kEnd, "", ""}}},
      {"<!x <corners>1</corners><utmzone>3</utmzone>", {{12, "", "3"}, {kEnd, "", ""}}},
      // End tags in the table are reported with nothing; the content of the section
      // holds its elements, which come one by one after it.
      {"<gmlandmarks id=\"a\"><landmark/></gmlandmarks></geomap>",
       {{5, " id=\"a\"", "<landmark/>"}, {7, "", ""}, {6, "", ""}, {1, "", ""}, {kEnd, "", ""}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Input);
    EXPECT_EQ(ReadAll(t.Input), t.Hits);
  }
}

TEST(TagReaderStream, StartsAtTheStreamPositionAndStopsRightAfterTheReturnedTag) {
  const std::string prefix = "<corners>skipped</corners>\n";
  const std::string rest = "<calline a=\"1\">[1,2]</calline>\n<landmark x=\"2\"/>tail";
  TMemoryStream s = StreamOf(prefix + rest);
  s.SetPosition(static_cast<int64_t>(prefix.size()));
  std::string attrs, content;

  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 2);
  EXPECT_EQ(content, "[1,2]");
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(prefix.size() + rest.find("[1,2]")));

  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 7);
  EXPECT_EQ(attrs, " x=\"2\"");
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(prefix.size() + rest.find("tail")));

  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), kEnd);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), kEnd);
}

TEST(TagReaderStream, ReadsLongInputsAcrossItsBlocks) {
  // Far more than one block, with a content and a quoted value spanning many blocks.
  const std::string caption = "captext=\"" + std::string(5000, '>') + "\"";
  std::string file = "<geomap>";
  for (int i = 0; i < 3000; ++i) file += "<landmark id=\"" + std::to_string(i) + "\"/>\r\n";
  file += "<symbol " + caption + "/></geomap>";
  TMemoryStream s = StreamOf(file);
  std::string attrs, content;
  ASSERT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 0);
  EXPECT_EQ(content.size(), file.size() - std::string("<geomap></geomap>").size());
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 7);
    ASSERT_EQ(attrs, " id=\"" + std::to_string(i) + "\"");
  }
  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 11);
  EXPECT_EQ(attrs, " " + caption);
  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), 1);
  EXPECT_EQ(ReadNextTagInStream(s, kTags, attrs, content), kEnd);
}

TEST(TagReaderTextFile, LeavesTheFileRightAfterTheTagForLineReading) {
  // The reading pattern of the calibration reader: the section's start line by ReadLn,
  // the elements by the tag reader up to the section's end tag, then ReadLn again for
  // the next section.
  test::TempDir dir;
  const std::string name = dir.File("two.xml");
  test::WriteText(name,
            "<geomap id=\"one\">\r\n<resolution>1.5</resolution>\r\n</geomap>\r\n"
            "<geomap id=\"two\">\r\n<resolution>2.5</resolution>\r\n</geomap>\r\n");
  TTextFile f;
  f.Reset(name);
  std::string line, attrs, content;
  for (const char* expected : {"1.5", "2.5"}) {
    f.ReadLn(line);
    EXPECT_EQ(line.substr(0, 7), "<geomap");
    ASSERT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), 4);
    EXPECT_EQ(content, expected);
    ASSERT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), 1);
    f.ReadLn(line);
    EXPECT_EQ(line, "");  // the rest of the end tag's line
  }
  EXPECT_TRUE(f.Eof());
}

TEST(TagReaderTextFile, AReopenedFileIsReadFromItsStart) {
  test::TempDir dir;
  const std::string name = dir.File("a.xml");
  test::WriteText(name, "<corners>1</corners>\r\n<resolution>2</resolution>");
  std::string attrs, content;
  TTextFile f;
  f.Reset(name);
  ASSERT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), 3);
  f.Close();
  f.Reset(name);
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), 3);
  EXPECT_EQ(content, "1");
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), 4);
  EXPECT_EQ(content, "2");
  EXPECT_EQ(ReadNextTagInTextFile(f, kTags, attrs, content), kEnd);
}

}  // namespace
