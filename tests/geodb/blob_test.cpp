// Outlines and binary objects: storing from files, memory and streams, reading
// back into files, folders, buffers and streams, meta information, progress.
#include <sys/stat.h>
#include <utime.h>

#include "gdb_test_util.h"
#include "platform/errors.h"
#include "platform/files.h"

using namespace vrk;
using namespace gdbtest;

namespace {

// Each test gets a fresh database named Base() inside its own temporary folder, and a record of
// the progress percentages it reports.
class Blob : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    db.SetGDBName(Base());
    // Each report is appended; tests clear the vector just before the call they check, so only
    // that call's reports are compared.
    db.OnPercentDone = [this](TObject*, int32_t p) { progress.push_back(p); };
    meta.Kwd = "key";
    meta.Caption = "caption";
    meta.Descriptor = "descr";
    meta.Comment = "comment";
  }

  // Gives each numeric field a distinct value (date 1.5, UserInt1 2, LatLow 3, LongHigh 6,
  // UserFloat 7.5, UserByte 8, UserInt2 9), so a parameter landing in the wrong field shows up.
  // Returns the new entry number.
  int32_t AddMem(const std::string& name, const Bytes& b) {
    return db.AddBLOB(name, 1.5, 2, 3, 4, 5, 6, 7.5f, 8, 9, meta, b.data(), static_cast<int32_t>(b.size()));
  }

  static Bytes Pattern(std::size_t n) {
    Bytes b(n);
    // i * 7 wraps every 256 bytes, and i / 251 adds a shift every 251 bytes, so a copy from a
    // wrong offset would not match.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
  }

  TGeoDB db{nullptr};
  TMetaInfo meta;
  std::vector<int32_t> progress;
};

TEST_F(Blob, PolygonRoundTripAndProgress) {
  TgdbPolygon pts;
  // Quarter and half steps are exact in float, so the values can be compared with exact equality.
  for (int i = 0; i < 250; ++i) pts.push_back(TSCoords{i * 0.25f, -i * 0.5f});
  // The route becomes entry 1, and the town added next becomes entry 2.
  ASSERT_EQ(db.AddRoute("route", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  Town(db, "t", 1, 1);

  progress.clear();
  TgdbPolygon out;
  ASSERT_TRUE(db.RetrievePolygon(1, out));
  ASSERT_EQ(out.size(), 250u);
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(out[i].Lat, pts[i].Lat);
    EXPECT_EQ(out[i].Long, pts[i].Long);
  }
  // Step 250 div 100 + 1 = 3: points 3, 6, ..., 249 report nearest(0.4 j).
  ASSERT_EQ(progress.size(), 85u);
  EXPECT_EQ(std::vector<int32_t>(progress.begin(), progress.begin() + 9),
            (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(progress[83], 100);  // point 249: 99.6
  EXPECT_EQ(progress[84], 100);

  // A town, a number past the end: false, the array unchanged.
  TgdbPolygon keep = Poly({{9, 9}});
  progress.clear();
  // A failing call still reports 0 and 100 each time, which gives the four values checked below.
  EXPECT_FALSE(db.RetrievePolygon(2, keep));
  EXPECT_FALSE(db.RetrievePolygon(3, keep));
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_EQ(keep[0].Lat, 9);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 100, 0, 100}));
  // Numbers below 1 read entry 1.
  EXPECT_TRUE(db.RetrievePolygon(-5, keep));
  // The 250-point outline of entry 1 replaces the one-point array.
  EXPECT_EQ(keep.size(), 250u);
}

TEST_F(Blob, MemoryObjectIntoABuffer) {
  const Bytes obj = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(AddMem("ten", obj), 1);
  const TgdbData d = db.GetSumdata(1);
  EXPECT_EQ(d.Kind, gitBLOB);
  EXPECT_EQ(d.DataCount, 10);
  EXPECT_EQ(d.Date, 1.5);
  EXPECT_EQ(d.UserInt1, 2);
  EXPECT_EQ(d.LatLow, 3);
  EXPECT_EQ(d.LongHigh, 6);
  EXPECT_EQ(d.UserFloat, 7.5f);
  EXPECT_EQ(d.UserByte, 8);
  EXPECT_EQ(d.UserInt2, 9);
  // Objects are stored as not closed, and DataCount holds the byte count.
  EXPECT_FALSE(d.Closed);

  TMetaInfo got;
  Bytes buf(10, 0);
  progress.clear();
  // A buffer of exactly the object's size is accepted.
  ASSERT_TRUE(db.RetrieveBLOB(1, got, buf.data(), 10));
  EXPECT_EQ(buf, obj);
  EXPECT_EQ(got.Kwd, "key");
  EXPECT_EQ(got.Comment, "comment");
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 100, 100}));

  // The component name set here is quoted in error messages.
  db.SetName("Store");
  TMetaInfo got2;
  try {
    // A buffer one byte smaller than the 10-byte object makes the call throw rather than return
    // false.
    db.RetrieveBLOB(1, got2, buf.data(), 9);
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    EXPECT_STREQ(e.what(),
                 "Component \"Store\": RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.");
  }
  EXPECT_EQ(got2.Caption, "caption");  // read before the size was found too small
}

TEST_F(Blob, LargeObjectsThroughStreamsAndFiles) {
  const Bytes obj = Pattern(100000);
  TMemoryStream in;
  in.Write(obj.data(), static_cast<int64_t>(obj.size()));
  in.SetPosition(500);  // the whole stream is stored, wherever its position
  ASSERT_EQ(db.AddBLOB("streamed", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, in), 1);
  EXPECT_EQ(db.GetSumdata(1).DataCount, 100000);

  TMemoryStream out;
  TMetaInfo got;
  progress.clear();
  // Progress is the rounded share copied after each 16384-byte chunk: for example, 32768 of 100000
  // is 32.8, reported as 33.
  ASSERT_TRUE(db.RetrieveBLOB(1, got, out));
  ASSERT_EQ(out.GetSize(), 100000);
  // The output stream is left positioned at its end, after the copied data.
  EXPECT_EQ(out.GetPosition(), 100000);
  EXPECT_EQ(Bytes(out.GetMemory(), out.GetMemory() + 100000), obj);
  // Seven chunks (6 x 16384 + 1696), then the closing 0 of this form.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 16, 33, 49, 66, 82, 98, 100, 0}));

  // This form writes the object to the named file, creating it.
  ASSERT_TRUE(db.RetrieveBLOB(1, Path("out.bin"), got));
  EXPECT_EQ(ReadBytes(Path("out.bin")), obj);

  WriteBytes(Path("src.bin"), obj);
  // The file form stores the file's whole contents as entry 2.
  ASSERT_EQ(db.AddBLOB(Path("src.bin"), 0, 0, 0, 0, 0, 0, 0, 0, 0, meta), 2);
  Bytes buf(100000);
  ASSERT_TRUE(db.RetrieveBLOB(2, got, buf.data(), 100000));
  EXPECT_EQ(buf, obj);
}

TEST_F(Blob, StreamFormForOtherKinds) {
  // The river is entry 1 with three points; there is no entry 2.
  River(db, "r", Poly({{1, 1}, {2, 2}, {3, 3}}));
  TMemoryStream s;
  s.Write("abcdefgh", 8);
  TMetaInfo got;
  progress.clear();
  EXPECT_FALSE(db.RetrieveBLOB(1, got, s));
  // Resized to the number of points and rewound, before the kind was tested.
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 0}));
  // A number past the end also returns false, and the stream keeps the size set by the previous
  // call.
  EXPECT_FALSE(db.RetrieveBLOB(2, got, s));
  EXPECT_EQ(s.GetSize(), 3);
}

TEST_F(Blob, ObjectFromAFile) {
  const std::string src = Path("Report 2020.pdf");
  WriteBytes(src, Pattern(3000));
  // Modification time 2001-02-03 04:05:06 local time.
  struct tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so these values mean 2001 and February; tm_isdst
  // -1 lets mktime decide daylight saving time.
  t.tm_year = 101;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 6;
  t.tm_isdst = -1;
  const struct utimbuf times = {mktime(&t), mktime(&t)};
  ASSERT_EQ(utime(src.c_str(), &times), 0);

  // The 99.0 passed as the date is not kept; the date comes from the file's modification time.
  ASSERT_EQ(db.AddBLOB(src, 99.0, 0, 0, 0, 0, 0, 0, 0, 0, meta), 1);
  TgdbData d = db.GetSumdata(1);
  EXPECT_EQ(d.Name, "Report 2020.pdf");
  EXPECT_EQ(d.DataCount, 3000);
  // The date is a day number plus a fraction of a day: 4:05:06 is 14706 s, or about 0.1702 of
  // 86400.
  EXPECT_NEAR(d.Date, EncodeDate(2001, 2, 3) + (4 * 3600 + 5 * 60 + 6) / 86400.0, 1e-9);
  TMetaInfo got;
  ASSERT_TRUE(db.GetMetaInfo(1, got));
  EXPECT_EQ(got.FilePath, src);
  EXPECT_EQ(got.Kwd, "key");

  // The entry name is the last part after the backslash of the second argument, while FilePath
  // stays the file actually read.
  ASSERT_EQ(db.AddBLOB(src, "C:\\docs\\Other name.txt", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta), 2);
  EXPECT_EQ(db.GetSumdata(2).Name, "Other name.txt");
  ASSERT_TRUE(db.GetMetaInfo(2, got));
  EXPECT_EQ(got.FilePath, src);

  // The name comes from the second argument ("third") and FilePath from the third, while the bytes
  // still come from src.
  ASSERT_EQ(db.AddBLOB(src, "x/third", "archive/stored.pdf", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta), 3);
  EXPECT_EQ(db.GetSumdata(3).Name, "third");
  ASSERT_TRUE(db.GetMetaInfo(3, got));
  EXPECT_EQ(got.FilePath, "archive/stored.pdf");
  Bytes buf(3000);
  ASSERT_TRUE(db.RetrieveBLOB(3, got, buf.data(), 3000));
  EXPECT_EQ(buf, Pattern(3000));

  // Through AddData, the source is the meta information's FilePath.
  TMetaInfo m = meta;
  m.FilePath = src;
  const TgdbName name("direct");
  // With gitBLOB, null data and a zero length, the object is read from m.FilePath.
  ASSERT_EQ(db.AddData(name, {}, false, gitBLOB, 0, 0, 0, 0, 0, 0, 0, 0, 0, m, nullptr, 0, true), 4);
  EXPECT_EQ(db.GetSumdata(4).DataCount, 3000);
}

TEST_F(Blob, LongSourcePathIsReadInFull) {
  // FilePath keeps 127 characters; the object still comes from the whole path.
  std::string dir = Dir;
  // Nests folders until the path passes 150 characters, beyond the 127 that FilePath holds.
  while (dir.size() < 150) {
    dir += "/abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directory(dir);
  }
  const std::string src = dir + "/object.bin";
  WriteBytes(src, Pattern(40));
  ASSERT_EQ(db.AddBLOB(src, 0, 0, 0, 0, 0, 0, 0, 0, 0, meta), 1);
  EXPECT_EQ(db.GetSumdata(1).DataCount, 40);
  TMetaInfo got;
  ASSERT_TRUE(db.GetMetaInfo(1, got));
  EXPECT_EQ(got.FilePath.str(), src.substr(0, 127));
}

TEST_F(Blob, RetrieveIntoAFolder) {
  // Retrieving into a folder builds the file name from the entry's name.
  AddMem("My Map (v2)/é.jpg", Bytes{1, 2, 3});
  // Filtering leaves nothing usable in this name, so retrieving it raises "invalid filename".
  AddMem(" /:*", Bytes{4});
  std::filesystem::create_directory(Path("out"));
  TMetaInfo got;
  // Blanks, the slash and non-ASCII bytes are dropped from the name.
  ASSERT_TRUE(db.RetrieveBLOB(1, Path("out/"), got));
  EXPECT_EQ(ReadBytes(Path("out/MyMap(v2).jpg")), (Bytes{1, 2, 3}));
  std::filesystem::remove(Path("out/MyMap(v2).jpg"));
  // A path ending in a backslash is also taken as a folder.
  ASSERT_TRUE(db.RetrieveBLOB(1, Path("out\\"), got));
  EXPECT_EQ(ReadBytes(Path("out/MyMap(v2).jpg")), (Bytes{1, 2, 3}));

  db.SetName("G");
  try {
    db.RetrieveBLOB(2, Path("out/"), got);
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": RetrieveBLOB: invalid filename.");
  }
  // A folder that does not exist makes creating the file throw EInOutError.
  EXPECT_THROW(db.RetrieveBLOB(1, Path("nofolder/x.bin"), got), EInOutError);
}

TEST_F(Blob, WrongKindsAndNumbers) {
  // The town is entry 1 and the object entry 2.
  Town(db, "t", 0, 0);
  AddMem("b", Bytes{1});
  TMetaInfo got;
  Bytes buf(4);
  progress.clear();
  // The file form returns false for a wrong kind or a number past the end, without reporting
  // progress or creating the file.
  EXPECT_FALSE(db.RetrieveBLOB(1, Path("x"), got));
  EXPECT_FALSE(db.RetrieveBLOB(3, Path("x"), got));
  EXPECT_TRUE(progress.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("x")));
  // The buffer form reports 0 and 100 even when the entry is not an object.
  EXPECT_FALSE(db.RetrieveBLOB(1, got, buf.data(), 4));
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 100}));
  EXPECT_FALSE(db.GetMetaInfo(1, got));
  EXPECT_FALSE(db.GetMetaInfo(0, got));
  EXPECT_FALSE(db.GetMetaInfo(3, got));
  EXPECT_FALSE(db.UpdateMetaInfo(1, got));
  EXPECT_TRUE(db.GetMetaInfo(2, got));

  // With no database name set, these calls return false instead of throwing.
  TGeoDB closed(nullptr);
  EXPECT_FALSE(closed.RetrieveBLOB(1, got, buf.data(), 4));
  EXPECT_FALSE(closed.GetMetaInfo(1, got));
}

TEST_F(Blob, UpdateMetaInfoTouchesOnlyTheMetaInformation) {
  AddMem("b", Bytes{5, 6, 7});
  // A snapshot of the entries file, to show that updating the meta information leaves it
  // untouched.
  const Bytes entries = ReadBytes(File(".vrkgds"));
  TMetaInfo m;
  m.Caption = "new caption";
  m.FilePath = "p";
  // The whole meta record is replaced, so fields left empty in m, such as Kwd, become empty.
  ASSERT_TRUE(db.UpdateMetaInfo(1, m));
  TMetaInfo got;
  ASSERT_TRUE(db.GetMetaInfo(1, got));
  EXPECT_EQ(got.Caption, "new caption");
  EXPECT_EQ(got.Kwd, "");
  Bytes buf(3);
  ASSERT_TRUE(db.RetrieveBLOB(1, got, buf.data(), 3));
  EXPECT_EQ(buf, (Bytes{5, 6, 7}));
  EXPECT_EQ(ReadBytes(File(".vrkgds")), entries);
  // The data file is the 260-byte header plus one object of 1024 + 3 bytes; the update did not
  // append another block.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 260 + 1024 + 3);
}

TEST_F(Blob, ReplaceForms) {
  AddMem("first", Bytes{1, 2});
  // The data file's size before replacing, where the new block is expected to start.
  const int64_t size = SizeOf(File(".vrkgdd"));
  const uint8_t two[] = {9, 8, 7};
  // The entry keeps item ID 1, and its data moves to a new block at the old end of the file, which
  // grows by 1024 + 3 bytes.
  db.ReplaceBLOB(1, "second", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, two, 3);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 1);
  EXPECT_EQ(db.GetSumdata(1).Name, "second");
  EXPECT_EQ(db.GetSumdata(1).DataPos, size);
  EXPECT_EQ(SizeOf(File(".vrkgdd")), size + 1024 + 3);

  TMemoryStream s;
  s.Write("xyz!", 4);
  db.ReplaceBLOB(1, "third", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, s);
  TMetaInfo got;
  TMemoryStream out;
  ASSERT_TRUE(db.RetrieveBLOB(1, got, out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetMemory()), 4), "xyz!");

  WriteBytes(Path("f.dat"), Bytes{4, 4});
  // The file form takes the entry name and FilePath from the file it reads.
  db.ReplaceBLOB(1, Path("f.dat"), 0, 0, 0, 0, 0, 0, 0, 0, 0, meta);
  EXPECT_EQ(db.GetSumdata(1).Name, "f.dat");
  ASSERT_TRUE(db.GetMetaInfo(1, got));
  EXPECT_EQ(got.FilePath, Path("f.dat"));
  EXPECT_EQ(db.GetNumEntries(), 1);
  // Entry 2 does not exist, and the call adds nothing in its place.
  db.ReplaceBLOB(2, Path("f.dat"), 0, 0, 0, 0, 0, 0, 0, 0, 0, meta);  // no such entry
  EXPECT_EQ(db.GetNumEntries(), 1);
}

}  // namespace
