// The symbol repository: its entries, snapshot and copies, and the symbol file byte
// for byte, read back and read from hand-made files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "geomap/geomaperror.h"
#include "geomap/symbol_repository.h"
#include "platform/errors.h"
#include "xml_test_support.h"

namespace vrk {
namespace {

using xmltest::ReadFileBytes;
using xmltest::WriteFileBytes;

// Builds a test record whose fields all follow from Category, so records differ: Size is 3 +
// Category, Transparent holds for odd categories only, Direction is -45 per category and Length
// 1000 per category. For Category -2 this gives size 1, direction 90 and length -2000, and since
// -2 % 2 is 0 in C++ the record is not transparent.
TSymbol Symbol(TLandMarkElement Element, const std::string& Name, int32_t Category) {
  TSymbol s;
  s.Element = Element;
  s.Name = Name;
  s.Category = Category;
  s.Size = 3 + Category;
  s.ColorFg = 0x00123456;
  s.ColorBg = 0xFFFFFFFF;
  s.Transparent = Category % 2 == 1;
  s.Direction = -45 * Category;
  s.Length = 1000 * Category;
  return s;
}

TEST(SymbolRepository, DefaultRecordAndConstruction) {
  const TSymbol d = DefaultSymbolRecord();
  EXPECT_EQ(d.Element, lmCross);
  EXPECT_EQ(d.Size, 8);
  EXPECT_EQ(d.ColorFg, 0x000000u);
  EXPECT_EQ(d.ColorBg, 0x0000FFu);
  EXPECT_FALSE(d.Transparent);
  EXPECT_EQ(d.Direction, 90);
  EXPECT_EQ(d.Length, 40);
  EXPECT_TRUE(d.Name.empty());
  EXPECT_EQ(d.Category, 0);

  TSymbolRepository r(nullptr);
  EXPECT_EQ(r.GetNumEntries(), 0);
  EXPECT_EQ(r.GetEntryCapacity(), 1000);
  // An empty repository answers indexes outside 1..count, here 0 and 1, with the default record.
  EXPECT_EQ(r.GetValues(0), d);
  EXPECT_EQ(r.GetValues(1), d);
}

TEST(SymbolRepository, EntriesSnapshotAndCopies) {
  TSymbolRepository r(nullptr);
  // A negative count is taken as none and leaves the capacity at 1000, while an explicit count of
  // 3 sets the capacity to exactly 3.
  r.SetNEntries(-1);
  EXPECT_EQ(r.GetNumEntries(), 0);
  EXPECT_EQ(r.GetEntryCapacity(), 1000);
  r.SetNEntries(3);
  EXPECT_EQ(r.GetEntryCapacity(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(r.GetValues(i), TSymbol{}) << i;  // all-zero records
  // Clear keeps the count and resets each entry to the default record.
  r.Clear();
  EXPECT_EQ(r.GetNumEntries(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(r.GetValues(i), DefaultSymbolRecord()) << i;

  const TSymbol a = Symbol(lmSpade, "Spade", 1);
  r.SetValues(2, a);
  // Indexes 0 and 4 lie outside 1..3, so these writes are dropped, and a later read of index 4
  // gives the default record.
  r.SetValues(0, Symbol(lmPlus, "no", 9));
  r.SetValues(4, Symbol(lmPlus, "no", 9));
  EXPECT_EQ(r.GetValues(2), a);
  EXPECT_EQ(r.GetValues(4), DefaultSymbolRecord());

  // The snapshot holds the three entries, so emptying the repository and then restoring it brings
  // them back.
  r.Backup();
  r.SetNEntries(0);
  EXPECT_EQ(r.GetValues(2), DefaultSymbolRecord());
  r.Restore();
  EXPECT_EQ(r.GetNumEntries(), 3);
  EXPECT_EQ(r.GetValues(2), a);

  // Growing keeps what is there; shrinking drops the rest.
  r.SetNEntries(5);
  EXPECT_EQ(r.GetValues(2), a);
  EXPECT_EQ(r.GetValues(5), TSymbol{});
  // Shrinking to 1 discards entry 2, so growing again yields a zero record there rather than the
  // old one.
  r.SetNEntries(1);
  r.SetNEntries(2);
  EXPECT_EQ(r.GetValues(2), TSymbol{});

  // An independent copy, snapshot included.
  TSymbolRepository copy(nullptr);
  r.SetValues(1, a);
  // Assign copies the entries and the snapshot. Afterwards, writes to the copy leave r unchanged,
  // and restoring the copy gives r's three-entry snapshot.
  copy.Assign(&r);
  copy.SetValues(1, Symbol(lmCircle, "Circle", 2));
  EXPECT_EQ(r.GetValues(1), a);
  EXPECT_EQ(copy.GetNumEntries(), 2);
  copy.Restore();
  EXPECT_EQ(copy.GetNumEntries(), 3);
  EXPECT_EQ(copy.GetValues(2), a);
  TSymbolRepository third(nullptr);
  r.AssignTo(&third);
  EXPECT_EQ(third.GetValues(1), a);
  TComponent plain(nullptr);
  // Assigning from or to a component that is not a repository throws EConvertError.
  EXPECT_THROW(copy.Assign(&plain), EConvertError);
  EXPECT_THROW(copy.AssignTo(&plain), EConvertError);
}

TEST(SymbolRepository, WritesTheFileByteForByteAndReadsItBack) {
  test::TempDir dir;
  TSymbolRepository r(nullptr);
  r.SetNEntries(3);
  r.SetValues(1, Symbol(lmPlus, "Plus sign", 0));
  r.SetValues(2, Symbol(lmUserDef, std::string(40, 'N'), 1));
  TSymbol odd = Symbol(lmCircle, "", -2);
  odd.ColorBg = 0xAB;
  r.SetValues(3, odd);
  const std::string name = dir.File("sym.xml");
  // The file uses CRLF line ends and writes the attributes in a fixed order. Colours are written
  // as eight uppercase hex digits and transparency as TRUE or FALSE.
  r.StoreOnFile(name, "Palette A");
  const std::string expected =
      "<?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "<!-- TGeoMap Landmark Repository / Vrk Component Suite -->\r\n"
      "<lmsymbols sig=\"Tessaline\" vers=\"1.0\" id=\"Palette A\">\r\n"
      "<symbol element=\"Plus\" name=\"Plus sign\" category=\"0\" colorfg=\"00123456\" colorbg=\"FFFFFFFF\" "
      "size=\"3\" transp=\"FALSE\" dir=\"0\" leng=\"0\" />\r\n"
      "<symbol element=\"User-Defined\" name=\"" + std::string(40, 'N') + "\" category=\"1\" colorfg=\"00123456\" "
      "colorbg=\"FFFFFFFF\" size=\"4\" transp=\"TRUE\" dir=\"-45\" leng=\"1000\" />\r\n"
      "<symbol element=\"Circle\" name=\"\" category=\"-2\" colorfg=\"00123456\" colorbg=\"000000AB\" "
      "size=\"1\" transp=\"FALSE\" dir=\"90\" leng=\"-2000\" />\r\n"
      "</lmsymbols>\r\n";
  EXPECT_EQ(ReadFileBytes(name), expected);
  EXPECT_TRUE(xmltest::WellFormed(name));

  TSymbolRepository back(nullptr);
  back.SetNEntries(7);
  back.Backup();
  // The id is matched without regard to case. Loading replaces the seven entries and puts the
  // capacity back to 1000.
  ASSERT_TRUE(back.LoadFromFile(name, "palette a"));
  ASSERT_EQ(back.GetNumEntries(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(back.GetValues(i), r.GetValues(i)) << i;
  EXPECT_EQ(back.GetEntryCapacity(), 1000);
  back.Restore();  // the snapshot is not touched by reading
  EXPECT_EQ(back.GetNumEntries(), 7);

  // No entries: the header lines and the end tag only.
  TSymbolRepository empty(nullptr);
  empty.StoreOnFile(name, "e");
  EXPECT_EQ(ReadFileBytes(name),
            "<?xml version=\"1.0\"?>\r\n\r\n<!-- TGeoMap Landmark Repository / Vrk Component Suite -->\r\n"
            "<lmsymbols sig=\"Tessaline\" vers=\"1.0\" id=\"e\">\r\n</lmsymbols>\r\n");
  // An empty id here accepts the file that was written with id "e".
  ASSERT_TRUE(back.LoadFromFile(name, ""));
  EXPECT_EQ(back.GetNumEntries(), 0);
  EXPECT_EQ(back.GetEntryCapacity(), 1000);
}

TEST(SymbolRepository, ReadsHandMadeFilesAndGrowsInBlocks) {
  test::TempDir dir;
  const std::string name = dir.File("hand.xml");
  // The leading geomap element is skipped. Tag, attribute and signature names match without regard
  // to case, and the padded id " Set " still matches "set".
  WriteFileBytes(name,
                 "<geomap sig=\"Tessaline\" id=\"cal\"><corners>[1,2]</corners></geomap>\n"
                 "<LMSymbols sig=\"TESSALINE\" id=\" Set \">\n"
                 "<Symbol ELEMENT=\"spade\" name=\"  Two  words \" transp=\"yes, TRUE\" dir=\"-7\"/>\n"
                 "<symbol element=\"Hexagon\" name=\"x\" name=\"y\" colorfg=\" ff\" size=\"9x\"/>\n"
                 "<symbol/>\n"
                 "</lmsymbols>\n"
                 "<symbol category=\"12\"/>\n"
                 "</geomap>\n"
                 "<symbol category=\"13\"/>\n");
  TSymbolRepository r(nullptr);
  ASSERT_TRUE(r.LoadFromFile(name, "set"));
  ASSERT_EQ(r.GetNumEntries(), 4);
  TSymbol s1;  // missing attributes read as empty values
  s1.Element = lmSpade;
  s1.Name = "  Two  words ";
  s1.Transparent = true;
  s1.Direction = -7;
  // An unknown element name reads as lmCross, and only the first of two name attributes counts.
  // The values " ff" and "9x" read as 0xFF and 9.
  TSymbol s2;
  s2.Element = lmCross;
  s2.Name = "x";
  s2.ColorFg = 0xFF;
  s2.Size = 9;
  TSymbol s3;
  s3.Element = lmCross;
  // The symbol after the lmsymbols end tag but before </geomap> is still read, as entry 4 with
  // category 12; the one after </geomap> is not.
  TSymbol s4 = s3;
  s4.Category = 12;
  EXPECT_EQ(r.GetValues(1), s1);
  EXPECT_EQ(r.GetValues(2), s2);
  EXPECT_EQ(r.GetValues(3), s3);
  EXPECT_EQ(r.GetValues(4), s4);

  // A wrong id or a missing file gives false, and a directory throws EInOutError. None of these
  // failed loads changes the four entries.
  EXPECT_FALSE(r.LoadFromFile(name, "other"));
  EXPECT_FALSE(r.LoadFromFile(dir.File("none.xml"), ""));
  EXPECT_THROW(r.LoadFromFile(dir.Path(), ""), EInOutError);
  EXPECT_EQ(r.GetNumEntries(), 4);

  std::string many = "<lmsymbols sig=\"Tessaline\" id=\"m\">\n";
  // 1001 entries exceed the starting capacity of 1000, and after reading them the capacity is
  // 2001.
  for (int i = 1; i <= 1001; ++i) many += "<symbol category=\"" + std::to_string(i) + "\"/>\n";
  WriteFileBytes(name, many);
  ASSERT_TRUE(r.LoadFromFile(name, "m"));
  EXPECT_EQ(r.GetNumEntries(), 1001);
  EXPECT_EQ(r.GetEntryCapacity(), 2001);
  EXPECT_EQ(r.GetValues(1001).Category, 1001);
}

TEST(SymbolRepository, NamesAndIdsTheFileCannotHoldAreRefused) {
  test::TempDir dir;
  const std::string name = dir.File("s.xml");
  TSymbolRepository r(nullptr);
  r.SetName("Palette");
  r.SetNEntries(2);
  r.StoreOnFile(name, "ok");
  const std::string before = ReadFileBytes(name);
  // A double quote in a name cannot be written, so storing throws EVrkGeoMapError naming the
  // component and the symbol's index.
  r.SetValues(2, Symbol(lmPlus, "say \"x\"", 0));
  try {
    r.StoreOnFile(name, "ok");
    ADD_FAILURE();
  } catch (const EVrkGeoMapError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Component \"Palette\": symbol 2: the attribute name holds a double quote, which the file cannot store");
  }
  r.SetValues(2, Symbol(lmPlus, "fine", 0));
  // Ids with a double quote, LF or CR are refused as well. Each of these throws before anything is
  // written, so the file keeps the bytes of the last good store.
  for (const std::string id : {"a\"", "a\nb", "a\rb"}) EXPECT_THROW(r.StoreOnFile(name, id), EVrkGeoMapError) << id;
  EXPECT_EQ(ReadFileBytes(name), before);
  // A directory given as the file name throws EInOutError.
  EXPECT_THROW(r.StoreOnFile(dir.Path(), "ok"), EInOutError);
}

}  // namespace
}  // namespace vrk
