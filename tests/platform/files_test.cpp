/*
 * Tests the file, date, path and stream routines against real files in a temporary folder that
 * each test makes with test::TempDir. ReadText and WriteText read and write whole files without
 * the code under test, so the expectations check the bytes that are really on disk. Failures are
 * expected as typed exceptions, mostly EInOutError, whose messages name the file involved. The
 * safe-save routines SaveFileSafely, RewriteTextFileSafely and TScratchFileStream are checked for
 * writing through a scratch file, replacing the target only when complete, following symbolic
 * links and refusing special files.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "common/file_bytes.h"
#include "common/temp_dir.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"

using namespace vrk;

namespace {

using test::ReadText;
using test::WriteText;

}  // namespace

// WriteLn always ends a line with CR LF, and Write adds no line end, so "x" and "y" join into one
// line.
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
  EXPECT_EQ(ReadText(name), "first\r\n\r\nxy\r\n");

  // Reading accepts LF, CR LF and a lone CR, and the last line "d" counts even without a
  // terminator.
  WriteText(name, "a\nb\r\nc\rd");
  TTextFile in;
  in.Reset(name);
  std::string line;
  std::vector<std::string> lines;
  // Eof turns true once "d" is read, so the loop yields four lines and no empty fifth one.
  while (!in.Eof()) {
    in.ReadLn(line);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  // Reading past the end gives an empty line instead of raising.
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
    // The text is the C library's description of a missing file, carried into the message.
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    EXPECT_NE(e.ErrorCode, 0);
  }
  EXPECT_THROW(f.Rewrite(dir.File("no/such/dir/x.txt")), EInOutError);
  EXPECT_THROW(f.Reset(dir.Path()), EInOutError);  // a directory is not a text file
  std::string line;
  // The failed Reset and Rewrite calls above leave f closed, so reading raises.
  EXPECT_THROW(f.ReadLn(line), EInOutError);  // not open
  f.Rewrite(dir.File("w.txt"));
  EXPECT_THROW(f.ReadLn(line), EInOutError);  // open for output only
  f.Close();
  // A second Close on a closed file raises nothing.
  f.Close();
}

TEST(RecordFile, ReadsWritesSeeksAndTruncatesRecords) {
  test::TempDir dir;
  const std::string name = dir.File("r.dat");
  struct Rec {
    int32_t A;
    char B[4];
  };
  // Every size and position of a TRecordFile counts records of the size given here, not bytes.
  TRecordFile f(sizeof(Rec));
  f.Rewrite(name);
  // "ab" and its terminator fit in B[4].
  Rec recs[3] = {{1, "ab"}, {2, "cd"}, {3, "ef"}};
  f.Write(recs, 3);
  EXPECT_EQ(f.FileSize(), 3);
  f.Seek(1);
  Rec r{};
  f.Read(&r);
  EXPECT_EQ(r.A, 2);
  // Reading record 1 moves the position on to 2.
  EXPECT_EQ(f.FilePos(), 2);
  f.Seek(1);
  // Truncating at position 1 drops records 1 and 2, leaving one.
  f.Truncate();
  EXPECT_EQ(f.FileSize(), 1);
  f.Seek(0);
  Rec two[2]{};
  // BlockRead returns how many whole records it read, here 1 of the 2 asked for, while a single
  // Read past the end raises.
  EXPECT_EQ(f.BlockRead(two, 2), 1);
  EXPECT_THROW(f.Read(&r), EInOutError);
  f.Close();

  // A torn tail is not a record.
  WriteText(name, std::string(sizeof(Rec) * 2 + 3, 'x'));
  // The second argument opens the file read-only, as the Write below checks.
  f.Reset(name, true);
  // The byte count divided by the record size leaves 2; the 3 spare bytes are dropped.
  EXPECT_EQ(f.FileSize(), 2);
  EXPECT_EQ(f.FileSizeBytes(), static_cast<int64_t>(sizeof(Rec) * 2 + 3));
  f.Seek(1);
  // One whole record follows position 1, so again 1 is returned and the torn tail is not.
  EXPECT_EQ(f.BlockRead(two, 2), 1);
  EXPECT_THROW(f.Write(&r), EInOutError);  // opened read-only
}

TEST(FileInfo, ExistenceSizeAgeRenameDelete) {
  test::TempDir dir;
  const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
  EXPECT_FALSE(FileExists(a));
  // A missing file gives -1 and FileAge gives false instead of raising.
  EXPECT_EQ(FileSizeOf(a), -1);
  TDateTime age = 0;
  EXPECT_FALSE(FileAge(a, age));
  WriteText(a, "12345");
  EXPECT_TRUE(FileExists(a));
  // FileExists is false for a folder, which DirectoryExists accepts.
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_EQ(FileSizeOf(a), 5);
  ASSERT_TRUE(FileAge(a, age));
  // TDateTime counts days, so 1/24/60 is one minute.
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
  // The fraction is the time of day: 36526.5 is noon. Below day 0 the integer part counts back and
  // the fraction still adds time, so -1.25 is 1899-12-29 at 06:00.
  for (const Case& c : cases) {
    TDateTime v = 0;
    ASSERT_TRUE(TryEncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms, v));
    EXPECT_DOUBLE_EQ(v, c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
  }
  TDateTime v = 0;
  // 2023 has no 29 February, and month 13 and hour 24 are out of range. TryEncodeDateTime reports
  // false, while EncodeDate raises for 1900, which is not a leap year because it divides by 100
  // but not by 400.
  EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 13, 1, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 24, 0, 0, 0, v));
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
}

// The calendar's ends: 0001-01-01 is day -693593 and 9999-12-31 day 2958465 (1898
// years of 365 days and 460 leap days, plus 363 days of 1899, before day 0). A value
// just short of the next day rounds to midnight, which stays on the last day at the
// ends. Values beyond them, NaN and the infinities have no date.
TEST(DateTime, DecodesOnlyTheYearsOneTo9999) {
  struct Case {
    double value;
    int y, m, d, h, n, s, ms;
  } cases[] = {
      {-693593.0, 1, 1, 1, 0, 0, 0, 0},
      {-693593.75, 1, 1, 1, 18, 0, 0, 0},
      {std::nextafter(-693594.0, 0.0), 1, 1, 1, 23, 59, 59, 999},
      {2958465.5, 9999, 12, 31, 12, 0, 0, 0},
      {std::nextafter(2958466.0, 0.0), 9999, 12, 31, 23, 59, 59, 999},
      {std::nextafter(45658.0, 0.0), 2025, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int y, m, d, h, n, s, ms;
    // 45657 is 2024-12-31 by the table above, so the value just below 45658 rounds up to
    // 2025-01-01 at midnight.
    DecodeDateTime(c.value, y, m, d, h, n, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({c.y, c.m, c.d, c.h, c.n, c.s, c.ms}))
        << c.value;
  }
  // 2958466.0 is the day after 9999-12-31 and -693594.0 the day before 0001-01-01, so both ends
  // are exclusive.
  for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12, -1e12, 2958466.0, -693594.0}) {
    int y, m, d, h, n, s, ms;
    EXPECT_THROW(DecodeDateTime(v, y, m, d, h, n, s, ms), EConvertError) << v;
  }
}

TEST(Paths, SplitDirectoryNameAndExtension) {
  // The folder part keeps its trailing slash.
  EXPECT_EQ(ExtractFilePath("/maps/alps.jpg"), "/maps/");
  EXPECT_EQ(ExtractFilePath("alps.jpg"), "");
  EXPECT_EQ(ExtractFileName("/maps/alps.jpg"), "alps.jpg");
  EXPECT_EQ(ExtractFileName("/maps/"), "");
  // Only the last dot of the name itself counts, its case is kept, and dots in folder names are
  // ignored.
  EXPECT_EQ(ExtractFileExt("/maps/alps.tar.JPG"), ".JPG");
  EXPECT_EQ(ExtractFileExt("/ma.ps/alps"), "");
  EXPECT_EQ(ChangeFileExt("/m/a.jpg", ".xml"), "/m/a.xml");
  // With no extension, the new one is appended.
  EXPECT_EQ(ChangeFileExt("/m.d/a", ".xml"), "/m.d/a.xml");
}

TEST(Streams, MemoryStreamGrowsSeeksAndRoundTripsThroughAFile) {
  test::TempDir dir;
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  // Seeking past the end and writing fills the gap with zeros, so the size becomes 11 and byte 7
  // is 0.
  m.Seek(10, soBeginning);
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.GetSize(), 11);
  EXPECT_EQ(m.GetMemory()[7], 0);
  m.SetPosition(1);
  char buf[4] = {};
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "ell");
  // A negative position raises EStreamError.
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  m.SetPosition(9);
  // Only 2 of the 3 bytes asked for remain at position 9, and a short read raises EReadError
  // instead of returning less.
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  m.SetSize(5);
  // Shrinking below the position pulls the position back to the new end.
  EXPECT_EQ(m.GetPosition(), 5);

  m.SaveToFile(dir.File("m.bin"));
  EXPECT_EQ(ReadText(dir.File("m.bin")), "hello");
  // fmOpenReadWrite opens the existing file without truncating it, so it still holds 5 bytes.
  TFileStream f(dir.File("m.bin"), fmOpenReadWrite);
  EXPECT_EQ(f.GetSize(), 5);
  f.Seek(0, soEnd);
  f.WriteBuffer(" you", 4);
  f.SetPosition(0);
  TMemoryStream back;
  // The position was reset to 0 first, so all 9 bytes, "hello you", reach back.
  back.CopyFrom(f, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetMemory()), 9), "hello you");
  // A missing file raises EInOutError, not a stream error.
  EXPECT_THROW(TFileStream(dir.File("none"), fmOpenRead), EInOutError);
}

TEST(FileInfo, SyncDirectoryFlushesTheFolderOfAFileAndReportsAMissingOne) {
  test::TempDir dir;
  WriteText(dir.File("a"), "x");
  // The file name is given, and the folder holding it is flushed.
  EXPECT_NO_THROW(SyncDirectory(dir.File("a")));
  EXPECT_THROW(SyncDirectory(dir.File("none/a")), EInOutError);
}

TEST(FileInfo, RegularFileExistsRefusesFoldersAndFifosWithoutBlocking) {
  test::TempDir dir;
  const std::string file = dir.File("f.bin"), fifo = dir.File("pipe");
  // Missing paths give false, even when a parent folder is missing too.
  EXPECT_FALSE(RegularFileExists(dir.File("missing")));
  EXPECT_FALSE(RegularFileExists(dir.File("missing/below")));
  WriteText(file, "x");
  EXPECT_TRUE(RegularFileExists(file));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An existing path that is not a regular file raises, with its name in the message. Opening the
  // FIFO would wait for a writer, so the test would hang if the check opened it.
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
  WriteText(name, "old");
  // The callback's exception passes through unchanged, and "half" never reaches the target.
  EXPECT_THROW(RewriteTextFileSafely(name,
                                     [](TTextFile& F) {
                                       F.WriteLn("half");
                                       throw EInOutError("disk full");
                                     }),
               EInOutError);
  EXPECT_EQ(ReadText(name), "old");
  RewriteTextFileSafely(name, [](TTextFile& F) { F.WriteLn("new"); });
  EXPECT_EQ(ReadText(name), "new\r\n");
  // No scratch file is left behind either way; a missing folder names the target.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  try {
    RewriteTextFileSafely(dir.File("none/t.txt"), [](TTextFile&) {});
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    // The apostrophe after the name shows that the quoted name is the target and not a scratch
    // name.
    EXPECT_NE(std::string(e.what()).find("none/t.txt'"), std::string::npos) << e.what();
  }
}

// Every save through a scratch file follows symbolic links: the file at the end of
// the chain (relative links resolved from their own folder) is replaced, the links
// stay links, and the scratch file lies beside the file replaced. A dangling link
// makes the file it names.
TEST(FileInfo, SavesFollowSymbolicLinks) {
  test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  WriteText(dir.File("real.txt"), "old");
  // The chain runs from top.txt to sub/link.txt and on to ../real.txt, which is resolved from sub.
  ASSERT_EQ(::symlink("../real.txt", dir.File("sub/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("sub/link.txt").c_str(), dir.File("top.txt").c_str()), 0);
  // The resolved path is joined as written, not normalised, hence sub/../real.txt.
  EXPECT_EQ(SaveTargetFor(dir.File("top.txt")), dir.File("sub/../real.txt"));
  const auto isLink = [](const std::string& Name) {
    struct stat st {};
    return ::lstat(Name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  SaveFileSafely(dir.File("top.txt"), [&](const std::string& Scratch) {
    // The scratch file lies in dir beside real.txt, not in sub, and keeps the .txt extension.
    EXPECT_TRUE(std::filesystem::equivalent(ExtractFilePath(Scratch), dir.Path()));
    EXPECT_EQ(ExtractFileExt(Scratch), ".txt");
    WriteText(Scratch, "one");
  });
  EXPECT_EQ(ReadText(dir.File("real.txt")), "one");
  RewriteTextFileSafely(dir.File("top.txt"), [](TTextFile& F) { F.Write("two"); });
  EXPECT_EQ(ReadText(dir.File("real.txt")), "two");
  {
    // Starting from the middle of the chain reaches the same file.
    TScratchFileStream s(dir.File("sub/link.txt"));
    s.WriteBuffer("three", 5);
    s.Commit();
  }
  EXPECT_EQ(ReadText(dir.File("real.txt")), "three");
  EXPECT_TRUE(isLink(dir.File("top.txt")));
  EXPECT_TRUE(isLink(dir.File("sub/link.txt")));
  // The relative target made.txt is resolved from dir, where the save then creates it.
  ASSERT_EQ(::symlink("made.txt", dir.File("dangling.txt").c_str()), 0);
  SaveFileSafely(dir.File("dangling.txt"), [](const std::string& Scratch) { WriteText(Scratch, "new"); });
  EXPECT_EQ(ReadText(dir.File("made.txt")), "new");
  EXPECT_TRUE(isLink(dir.File("dangling.txt")));
  // real.txt, made.txt, the two links and sub: no scratch file left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 5);
  // A link to itself never ends, so resolving it raises instead of looping.
  ASSERT_EQ(::symlink("loop.txt", dir.File("loop.txt").c_str()), 0);
  EXPECT_THROW(SaveTargetFor(dir.File("loop.txt")), EInOutError);
}

// Devices, FIFOs, sockets and folders are refused by name and kind, before anything
// is written, whether named directly or through a link; they stay what they were.
TEST(FileInfo, SavesRefuseSpecialFiles) {
  test::TempDir dir;
  std::vector<std::pair<std::string, std::string>> odd = {{dir.File("pipe"), "a FIFO"}, {dir.File("folder"), "a folder"}};
  ASSERT_EQ(::mkfifo(odd[0].first.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(odd[1].first.c_str(), 0700), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  const std::string sockName = dir.File("sock");
  // sun_path has a fixed size, so a temporary path that is too long leaves the socket out of the
  // cases.
  if (sockName.size() < sizeof addr.sun_path) {
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockName.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    odd.emplace_back(sockName, "a socket");
  }
  // The numbers of /dev/null; only root may make the node.
  if (::mknod(dir.File("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    odd.emplace_back(dir.File("null"), "a character device");
  // Through the link, the kind reported is the FIFO's, while the message names the link as given.
  ASSERT_EQ(::symlink("pipe", dir.File("to-pipe").c_str()), 0);
  odd.emplace_back(dir.File("to-pipe"), "a FIFO");
  for (const auto& [name, kind] : odd) {
    struct stat before {};
    ASSERT_EQ(::lstat(name.c_str(), &before), 0);
    bool called = false;
    const auto save = [&](const std::string&) { called = true; };
    try {
      SaveFileSafely(name, save);
      ADD_FAILURE() << name << " replaced";
    } catch (const EInOutError& e) {
      // The whole message is fixed: the name as given, in quotes, followed by its kind.
      EXPECT_EQ(std::string(e.what()), "Cannot replace '" + name + "': it is " + kind);
    }
    // The refusal comes before the save callback runs.
    EXPECT_FALSE(called);
    EXPECT_THROW(RewriteTextFileSafely(name, [](TTextFile&) {}), EInOutError);
    EXPECT_THROW(TScratchFileStream{name}, EInOutError);
    struct stat after {};
    ASSERT_EQ(::lstat(name.c_str(), &after), 0);
    // lstat compares the entry itself, so a link stays a link and no special file has been swapped
    // for a regular one.
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
  }
  ::close(sock);
}

// A scratch file replaces its target only on Commit; abandoned, it leaves the target
// and the folder as they were. Its errors name the target, never the scratch name.
TEST(Streams, ScratchFileReplacesItsTargetOnlyOnCommit) {
  test::TempDir dir;
  const std::string target = dir.File("t.dat");
  WriteText(target, "old");
  {
    TScratchFileStream s(target);
    s.WriteBuffer("new", 3);
    // Written bytes stay in the scratch file until Commit.
    EXPECT_EQ(ReadText(target), "old");
  }
  EXPECT_EQ(ReadText(target), "old");
  // Leaving the scope without Commit removes the scratch file, so only t.dat remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  {
    TScratchFileStream s(target);
    s.WriteBuffer("newer", 5);
    s.Commit();
    EXPECT_EQ(ReadText(target), "newer");
    // After Commit the stream refuses further writes, and the error names the target in quotes.
    try {
      s.WriteBuffer("x", 1);
      ADD_FAILURE() << "written after Commit";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("'" + target + "'"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadText(target), "newer");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  // A missing folder and a folder as the target both fail in the constructor.
  for (const std::string& bad : {dir.File("none/t.dat"), dir.Path()}) {
    try {
      TScratchFileStream s(bad);
      ADD_FAILURE() << bad;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
      // The message holds no ".tmp", so no scratch name shows through.
      EXPECT_EQ(std::string(e.what()).find(".tmp"), std::string::npos) << e.what();
    }
  }
}
