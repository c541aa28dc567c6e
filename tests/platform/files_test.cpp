#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"

using namespace vrk;

namespace {

std::string ReadAll(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary);
  f << bytes;
}

}  // namespace

TEST(TextFile, WritesCrLfAndReadsEveryLineEnd) {
  test::TempDir dir;
  const std::string name = dir.File("a.txt");
  TTextFile out;
  out.Rewrite(name);
  out.WriteLn("first");
  out.WriteLn("");
  out.Write("x");
  out.WriteLn("y");
  out.Close();
  EXPECT_EQ(ReadAll(name), "first\r\n\r\nxy\r\n");

  WriteAll(name, "a\nb\r\nc\rd");
  TTextFile in;
  in.Reset(name);
  std::string line;
  std::vector<std::string> lines;
  while (!in.Eof()) {
    in.ReadLn(line);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  in.ReadLn(line);
  EXPECT_EQ(line, "");
}

TEST(TextFile, FailuresRaiseInOutErrorWithTheSystemReason) {
  test::TempDir dir;
  TTextFile f;
  try {
    f.Reset(dir.File("missing.txt"));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    EXPECT_NE(e.ErrorCode, 0);
  }
  EXPECT_THROW(f.Rewrite(dir.File("no/such/dir/x.txt")), EInOutError);
  EXPECT_THROW(f.Reset(dir.Path()), EInOutError);  // a directory is not a text file
  std::string line;
  EXPECT_THROW(f.ReadLn(line), EInOutError);  // not open
  f.Rewrite(dir.File("w.txt"));
  EXPECT_THROW(f.ReadLn(line), EInOutError);  // open for output only
  f.Close();
  f.Close();
}

TEST(RecordFile, ReadsWritesSeeksAndTruncatesRecords) {
  test::TempDir dir;
  const std::string name = dir.File("r.dat");
  struct Rec {
    int32_t A;
    char B[4];
  };
  TRecordFile f(sizeof(Rec));
  f.Rewrite(name);
  Rec recs[3] = {{1, "ab"}, {2, "cd"}, {3, "ef"}};
  f.Write(recs, 3);
  EXPECT_EQ(f.FileSize(), 3);
  f.Seek(1);
  Rec r{};
  f.Read(&r);
  EXPECT_EQ(r.A, 2);
  EXPECT_EQ(f.FilePos(), 2);
  f.Seek(1);
  f.Truncate();
  EXPECT_EQ(f.FileSize(), 1);
  f.Seek(0);
  Rec two[2]{};
  EXPECT_EQ(f.BlockRead(two, 2), 1);
  EXPECT_THROW(f.Read(&r), EInOutError);
  f.Close();

  // A torn tail is not a record.
  WriteAll(name, std::string(sizeof(Rec) * 2 + 3, 'x'));
  f.Reset(name, true);
  EXPECT_EQ(f.FileSize(), 2);
  EXPECT_EQ(f.FileSizeBytes(), static_cast<int64_t>(sizeof(Rec) * 2 + 3));
  f.Seek(1);
  EXPECT_EQ(f.BlockRead(two, 2), 1);
  EXPECT_THROW(f.Write(&r), EInOutError);  // opened read-only
}

TEST(FileInfo, ExistenceSizeAgeRenameDelete) {
  test::TempDir dir;
  const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(FileSizeOf(a), -1);
  TDateTime age = 0;
  EXPECT_FALSE(FileAge(a, age));
  WriteAll(a, "12345");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_EQ(FileSizeOf(a), 5);
  ASSERT_TRUE(FileAge(a, age));
  EXPECT_NEAR(age, Now(), 1.0 / 24 / 60);  // written within the last minute
  EXPECT_TRUE(RenameFile(a, b));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(DeleteFile(b));
}

TEST(DateTime, EncodesAndDecodesTheDayCount) {
  // Day numbers of the classic date type, worked from the calendar.
  struct Case {
    int y, m, d, h, n, s, ms;
    double value;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 0, 2.0},
      {2000, 1, 1, 12, 0, 0, 0, 36526.5},  {2000, 2, 29, 6, 0, 0, 0, 36585.25},
      {1899, 12, 29, 6, 0, 0, 0, -1.25},   {2024, 12, 31, 18, 0, 0, 0, 45657.75},
  };
  for (const Case& c : cases) {
    TDateTime v = 0;
    ASSERT_TRUE(TryEncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms, v));
    EXPECT_DOUBLE_EQ(v, c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
  }
  TDateTime v = 0;
  EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 13, 1, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 24, 0, 0, 0, v));
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

TEST(Paths, SplitDirectoryNameAndExtension) {
  EXPECT_EQ(ExtractFilePath("/maps/alps.jpg"), "/maps/");
  EXPECT_EQ(ExtractFilePath("alps.jpg"), "");
  EXPECT_EQ(ExtractFileName("/maps/alps.jpg"), "alps.jpg");
  EXPECT_EQ(ExtractFileName("/maps/"), "");
  EXPECT_EQ(ExtractFileExt("/maps/alps.tar.JPG"), ".JPG");
  EXPECT_EQ(ExtractFileExt("/ma.ps/alps"), "");
  EXPECT_EQ(ChangeFileExt("/m/a.jpg", ".xml"), "/m/a.xml");
  EXPECT_EQ(ChangeFileExt("/m.d/a", ".xml"), "/m.d/a.xml");
}

TEST(Streams, MemoryStreamGrowsSeeksAndRoundTripsThroughAFile) {
  test::TempDir dir;
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  m.Seek(10, soBeginning);
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.GetSize(), 11);
  EXPECT_EQ(m.GetMemory()[7], 0);
  m.SetPosition(1);
  char buf[4] = {};
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "ell");
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  m.SetPosition(9);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  m.SetSize(5);
  EXPECT_EQ(m.GetPosition(), 5);

  m.SaveToFile(dir.File("m.bin"));
  EXPECT_EQ(ReadAll(dir.File("m.bin")), "hello");
  TFileStream f(dir.File("m.bin"), fmOpenReadWrite);
  EXPECT_EQ(f.GetSize(), 5);
  f.Seek(0, soEnd);
  f.WriteBuffer(" you", 4);
  f.SetPosition(0);
  TMemoryStream back;
  back.CopyFrom(f, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetMemory()), 9), "hello you");
  EXPECT_THROW(TFileStream(dir.File("none"), fmOpenRead), EInOutError);
}

TEST(FileInfo, SyncDirectoryFlushesTheFolderOfAFileAndReportsAMissingOne) {
  test::TempDir dir;
  WriteAll(dir.File("a"), "x");
  EXPECT_NO_THROW(SyncDirectory(dir.File("a")));
  EXPECT_THROW(SyncDirectory(dir.File("none/a")), EInOutError);
}

TEST(FileInfo, RegularFileExistsRefusesFoldersAndFifosWithoutBlocking) {
  test::TempDir dir;
  const std::string file = dir.File("f.bin"), fifo = dir.File("pipe");
  EXPECT_FALSE(RegularFileExists(dir.File("missing")));
  EXPECT_FALSE(RegularFileExists(dir.File("missing/below")));
  WriteAll(file, "x");
  EXPECT_TRUE(RegularFileExists(file));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& odd : {dir.Path(), fifo}) {
    try {
      RegularFileExists(odd);
      ADD_FAILURE() << odd << " accepted";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(odd), std::string::npos) << e.what();
    }
  }
}

TEST(FileInfo, RewriteTextFileSafelyReplacesOnlyWhenComplete) {
  test::TempDir dir;
  const std::string name = dir.File("t.txt");
  WriteAll(name, "old");
  EXPECT_THROW(RewriteTextFileSafely(name,
                                     [](TTextFile& F) {
                                       F.WriteLn("half");
                                       throw EInOutError("disk full");
                                     }),
               EInOutError);
  EXPECT_EQ(ReadAll(name), "old");
  RewriteTextFileSafely(name, [](TTextFile& F) { F.WriteLn("new"); });
  EXPECT_EQ(ReadAll(name), "new\r\n");
  // No scratch file is left behind either way; a missing folder names the target.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  try {
    RewriteTextFileSafely(dir.File("none/t.txt"), [](TTextFile&) {});
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("none/t.txt'"), std::string::npos) << e.what();
  }
}
