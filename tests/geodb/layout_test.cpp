// Byte layouts of the database files, checked against offsets and values worked
// out by hand from the file format tables.
#include "gdb_test_util.h"

using namespace vrk;
using namespace gdbtest;

namespace {

class Layout : public TempDir {};

// Summary entries, the data file with header and data blocks, and the five index files: item IDs,
// latitude keys in files 1 and 2, longitude keys in files 3 and 4.
const char* const kExts[] = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};

TEST_F(Layout, NewDatabaseIsSevenFilesWithAHeaderOnly) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // Only the data file has content on creation: a 260-byte header whose only nonzero byte is the
  // version.
  for (const char* ext : kExts) EXPECT_EQ(SizeOf(File(ext)), std::string(ext) == ".vrkgdd" ? 260 : 0) << ext;
  Bytes expected(260, 0);
  expected[4] = 4;  // DBVersion
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), expected);
  EXPECT_EQ(db.GetNumEntries(), 0);
  EXPECT_EQ(db.GetDBVersion(), 4);
  EXPECT_EQ(db.GetRevision(), 0);
  EXPECT_EQ(db.GetDescription(), "");
  EXPECT_EQ(db.GetGDBName(), Base());
}

TEST_F(Layout, FirstTownRecord) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  ASSERT_EQ(db.AddTown("Graz", 45123.25, -77, TSCoords{47.07f, 15.44f}, 2.5f, 200, 123456), 1);

  // An entry record is 120 bytes; the name field is a length byte at 4 and 59 characters at 5 to
  // 63.
  Bytes e(120, 0);
  Put<int32_t>(e, 0, 1);  // ItemID
  e[4] = 4;
  std::memcpy(&e[5], "Graz", 4);
  std::memset(&e[9], ' ', 55);  // blanks up to the end of the 60-byte name field
  Put<float>(e, 64, 2.5f);
  e[68] = 200;
  Put<int32_t>(e, 72, 123456);
  // DataPos -1, and the data file stays at its 260 header bytes: a town writes no data block.
  Put<int32_t>(e, 76, -1);
  Put<double>(e, 80, 45123.25);
  Put<int32_t>(e, 88, -77);
  // A point fills both bounds: latitude low and high at 92 and 96, longitude low and high at 100
  // and 104.
  Put<float>(e, 92, 47.07f);
  Put<float>(e, 96, 47.07f);
  Put<float>(e, 100, 15.44f);
  Put<float>(e, 104, 15.44f);
  e[108] = 1;  // gitTown
  EXPECT_EQ(ReadBytes(File(".vrkgds")), e);
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 260);

  Bytes header = ReadBytes(File(".vrkgdd"));
  // The counter at 0 holds the last ID handed out; the first town took 1.
  EXPECT_EQ(Get<int32_t>(header, 0), 1);  // Counter
  EXPECT_EQ(Get<int32_t>(header, 4), 4);

  // Index records are 8 bytes: the key, then the entry counted from 0.
  Bytes ix0(8, 0);
  Put<int32_t>(ix0, 0, 1);
  EXPECT_EQ(ReadBytes(File(".vrkgi0")), ix0);
  for (int i = 1; i <= 4; ++i) {
    Bytes ix(8, 0);
    Put<float>(ix, 0, i <= 2 ? 47.07f : 15.44f);
    EXPECT_EQ(ReadBytes(File(".vrkgi" + std::to_string(i))), ix) << i;
  }
}

TEST_F(Layout, OutlineBlock) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  const TgdbPolygon p = Poly({{10, 20}, {12, 18}, {11, 25}});
  ASSERT_EQ(db.AddBorder("B", p, true, 1.0, 0, -5, -5, -5, -5, 0, 0, 0), 1);
  // Three points of two floats add 24 bytes after the 260-byte header.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 284);
  const Bytes d = ReadBytes(File(".vrkgdd"));
  const float pts[] = {10, 20, 12, 18, 11, 25};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Get<float>(d, 260 + 4 * i), pts[i]);
  const Bytes e = ReadBytes(File(".vrkgds"));
  EXPECT_EQ(Get<int32_t>(e, 76), 260);  // DataPos
  EXPECT_EQ(Get<int32_t>(e, 112), 3);   // DataCount
  EXPECT_EQ(e[116], 1);                 // Closed
  // Kind byte 0 is gitBorder, and Closed at 116 holds the true passed in.
  EXPECT_EQ(e[108], 0);                 // gitBorder
  // Bounds from the points, whatever the caller passed.
  EXPECT_EQ(Get<float>(e, 92), 10);
  EXPECT_EQ(Get<float>(e, 96), 12);
  EXPECT_EQ(Get<float>(e, 100), 18);
  EXPECT_EQ(Get<float>(e, 104), 25);
}

TEST_F(Layout, BinaryObjectBlock) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  TMetaInfo m;
  m.Kwd = "kw";
  m.Comment = "c";
  const uint8_t obj[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(db.AddBLOB("obj", 2.0, 0, 1, 2, 3, 4, 0, 0, 0, m, obj, 10), 1);
  // The block is 1024 bytes of metadata strings led by length bytes, then the 10 object bytes: 260
  // + 1024 + 10 = 1294.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 1294);
  const Bytes d = ReadBytes(File(".vrkgdd"));
  EXPECT_EQ(d[260], 2);  // Kwd length
  EXPECT_EQ(d[261], 'k');
  EXPECT_EQ(d[260 + 768], 1);  // Comment length
  EXPECT_EQ(d[260 + 769], 'c');
  EXPECT_EQ(Bytes(d.begin() + 1284, d.end()), Bytes(obj, obj + 10));
  const Bytes e = ReadBytes(File(".vrkgds"));
  EXPECT_EQ(Get<int32_t>(e, 76), 260);
  EXPECT_EQ(Get<int32_t>(e, 112), 10);
  EXPECT_EQ(e[108], 7);  // gitBLOB
  // The caller's bounds are kept for binary objects.
  EXPECT_EQ(Get<float>(e, 92), 1);
  EXPECT_EQ(Get<float>(e, 104), 4);
}

TEST_F(Layout, NameField) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // 70 characters exceed the 59 the name field holds.
  const std::string longName(70, 'x');
  Town(db, longName, 1, 1);
  Town(db, "", 1, 1);
  const Bytes e = ReadBytes(File(".vrkgds"));
  EXPECT_EQ(e[4], 59);
  EXPECT_EQ(std::string(e.begin() + 5, e.begin() + 64), std::string(59, 'x'));
  // The second record starts at 120: an empty name is length 0 with all 59 characters blank.
  EXPECT_EQ(e[124], 0);
  EXPECT_EQ(std::string(e.begin() + 125, e.begin() + 184), std::string(59, ' '));
  EXPECT_EQ(db.GetSumdata(1).Name.str(), std::string(59, 'x'));
}

TEST_F(Layout, HeaderFields) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // 70 characters: the description keeps 60, with its length byte at 8.
  db.SetDescription(std::string(60, 'a') + "0123456789");
  db.SetRevision(-3);
  EXPECT_EQ(db.GetDescription(), std::string(60, 'a'));
  const Bytes h = ReadBytes(File(".vrkgdd"));
  ASSERT_EQ(h.size(), 260u);
  EXPECT_EQ(h[8], 60);
  EXPECT_EQ(std::string(h.begin() + 9, h.begin() + 69), std::string(60, 'a'));
  EXPECT_EQ(Get<int32_t>(h, 72), -3);

  // Reserved header bytes are written back as they were read.
  Bytes withReserved = h;
  withReserved[100] = 0xAB;
  withReserved[259] = 0xCD;
  // Closing before overwriting the file makes the reopened database read the altered header.
  db.SetGDBName("");
  WriteBytes(File(".vrkgdd"), withReserved);
  db.SetGDBName(Base());
  EXPECT_EQ(db.GetRevision(), -3);
  db.SetRevision(5);
  const Bytes after = ReadBytes(File(".vrkgdd"));
  EXPECT_EQ(after[100], 0xAB);
  EXPECT_EQ(after[259], 0xCD);
  EXPECT_EQ(Get<int32_t>(after, 72), 5);
}

TEST_F(Layout, ExistingDatabaseReadsBack) {
  // A database laid out by hand: one town with ID 41, counter 50.
  Bytes header(260, 0);
  Put<int32_t>(header, 0, 50);
  Put<int32_t>(header, 4, 3);
  header[8] = 2;
  header[9] = 'h';
  header[10] = 'i';
  Put<int32_t>(header, 72, 8);
  WriteBytes(File(".vrkgdd"), header);
  Bytes e(120, 0);
  Put<int32_t>(e, 0, 41);
  e[4] = 1;
  e[5] = 'Z';
  Put<int32_t>(e, 76, -1);
  Put<float>(e, 92, -33.5f);
  Put<float>(e, 96, -33.5f);
  Put<float>(e, 100, 151.25f);
  Put<float>(e, 104, 151.25f);
  e[108] = 1;
  e[116] = 7;  // a Boolean byte other than 0 or 1 reads as true
  WriteBytes(File(".vrkgds"), e);
  Bytes ix0(8, 0), ix12(8, 0), ix34(8, 0);
  Put<int32_t>(ix0, 0, 41);
  Put<float>(ix12, 0, -33.5f);
  Put<float>(ix34, 0, 151.25f);
  WriteBytes(File(".vrkgi0"), ix0);
  WriteBytes(File(".vrkgi1"), ix12);
  WriteBytes(File(".vrkgi2"), ix12);
  WriteBytes(File(".vrkgi3"), ix34);
  WriteBytes(File(".vrkgi4"), ix34);

  TGeoDB db(nullptr);
  // Opening through any extension opens the base: the reported name has it stripped.
  db.SetGDBName(Base() + ".anything");
  EXPECT_EQ(db.GetGDBName(), Base());
  ASSERT_EQ(db.GetNumEntries(), 1);
  EXPECT_EQ(db.GetDBVersion(), 3);  // read, not tested
  EXPECT_EQ(db.GetDescription(), "hi");
  EXPECT_EQ(db.GetRevision(), 8);
  const TgdbData d = db.GetSumdata(1);
  EXPECT_EQ(d.ItemID, 41);
  EXPECT_EQ(d.Name, "Z");
  EXPECT_TRUE(d.Closed);
  EXPECT_EQ(ExtractLocation(d).Lat, -33.5f);
  EXPECT_EQ(ExtractLocation(d).Long, 151.25f);
  EXPECT_EQ(db.SearchForItemID(41), 1);
  EXPECT_EQ(Town(db, "next", 0, 0), 2);
  // The new ID is the counter plus one, 51, however low the stored IDs are.
  EXPECT_EQ(db.GetSumdata(2).ItemID, 51);
}

TEST(GdbNames, ItemNamesAndRecords) {
  const char* names[] = {"Border", "Town", "City", "Lake", "River", "Road", "Route", "BLOB", "Undefined"};
  // GDB_ITEMNAMES is indexed by kind, from gitBorder 0 to gitUndefined 8.
  for (int k = gitBorder; k <= gitUndefined; ++k) EXPECT_EQ(GDB_ITEMNAMES[k], names[k]);

  TgdbData d;
  d.DataCount = 17;
  d.Name = "x";
  d.UserInt1 = 5;
  d.LatHigh = 3;
  d.Kind = gitLake;
  d.Closed = true;
  // ClearGdbData blanks the name, sets DataPos -1, Kind undefined and Closed false, zeroes numbers
  // such as UserInt1 and LatHigh and stamps the current date, but leaves DataCount as it was.
  ClearGdbData(d);
  EXPECT_EQ(d.Name.Len, 0);
  EXPECT_EQ(std::string(d.Name.Data, 59), std::string(59, ' '));
  EXPECT_EQ(d.DataPos, -1);
  EXPECT_EQ(d.Kind, gitUndefined);
  EXPECT_FALSE(d.Closed);
  EXPECT_EQ(d.UserInt1, 0);
  EXPECT_EQ(d.LatHigh, 0);
  EXPECT_EQ(d.DataCount, 17);
  EXPECT_GT(d.Date, 40000);  // now, in days since 1899-12-30

  TMetaInfo m;
  m.Kwd = "a";
  m.FilePath = "b";
  m.Comment = "c";
  ClearMetaInfo(m);
  EXPECT_TRUE(m.Kwd.empty() && m.Caption.empty() && m.FilePath.empty() && m.Descriptor.empty() &&
              m.Comment.empty());
}

TEST(GdbNames, GeoLatitudeAndLongitude) {
  // Negative values take S or W, zero takes N or E; latitudes are clamped to 90 and longitudes to
  // 180. The last argument sets decimals, 1 giving 12.5, and dfDegMin writes minutes, so 15.5
  // becomes 15 degrees 30 minutes.
  EXPECT_EQ(GeoLatitude(-12.5, dfDegrees, 1), "12.5\xC2\xB0 S");
  EXPECT_EQ(GeoLatitude(0, dfDegrees, 0), "0\xC2\xB0 N");
  EXPECT_EQ(GeoLatitude(100, dfDegrees, 0), "90\xC2\xB0 N");
  EXPECT_EQ(GeoLatitude(-100, dfDegMin, 0), "90\xC2\xB0" "00' S");
  EXPECT_EQ(GeoLongitude(-200, dfDegrees, 0), "180\xC2\xB0 W");
  EXPECT_EQ(GeoLongitude(15.5, dfDegMin, 0), "15\xC2\xB0" "30' E");
  EXPECT_EQ(GeoLongitude(0, dfDegrees, 0), "0\xC2\xB0 E");
}

}  // namespace
