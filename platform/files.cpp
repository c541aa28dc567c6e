/*
 * Gives the program buffered text files, fixed-size record files, file queries, crash-resistant
 * saving, dates and path splitting. TTextFile wraps a stdio stream opened for either reading or
 * writing, and every operation checks that direction first. TRecordFile keeps its own byte
 * position and reads or writes whole records at it with pread and pwrite, so seeking never touches
 * the descriptor. SaveFileSafely and TScratchTextFile resolve the real target through symbolic
 * links, write a scratch file beside it, push it to disk and rename it over the target. TDateTime
 * values count days from 1899-12-30, with the time of day as the fraction.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/errors.h"

namespace vrk {

// err is a parameter rather than read here, so callers can capture errno before close or other
// calls overwrite it.
EInOutError InOutErrorFromErrno(const std::string& what, const std::string& fileName, int err) {
  return EInOutError(what + " '" + fileName + "': " + std::strerror(err), err);
}

// ---- text files

TTextFile::~TTextFile() {
  // Errors from closing are dropped here; Close is the way to learn that buffered writes failed.
  if (FFile) std::fclose(FFile);
}

// Closing the previous file comes first, so a throw from it leaves no file open. Opening a
// directory for reading can succeed, so fstat rejects it with EISDIR.
void TTextFile::Open(const std::string& FileName, const char* mode, const char* what, bool forReading) {
  if (FFile) Close();
  std::FILE* f = std::fopen(FileName.c_str(), mode);
  if (!f) throw InOutErrorFromErrno(what, FileName, errno);
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    throw InOutErrorFromErrno(what, FileName, EISDIR);
  }
  FFile = f;
  FFileName = FileName;
  FReading = forReading;
}

// The "b" keeps bytes untranslated and the "e" (a glibc mode letter) sets close-on-exec; Rewrite
// truncates or creates, Append writes at the end.
void TTextFile::Reset(const std::string& FileName) { Open(FileName, "rbe", "Cannot open file", true); }
void TTextFile::Rewrite(const std::string& FileName) { Open(FileName, "wbe", "Cannot create file", false); }
void TTextFile::Append(const std::string& FileName) { Open(FileName, "abe", "Cannot open file", false); }

// FFile is cleared before fclose so the object counts as closed even when this throws. The
// stream's error flag must be read before fclose, and in that case the reported code is the errno
// left by the earlier failing operation.
void TTextFile::Close() {
  if (!FFile) return;
  std::FILE* f = FFile;
  FFile = nullptr;
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  if (std::fclose(f) != 0 || failed) throw InOutErrorFromErrno("Cannot close file", FFileName, failed ? err : errno);
}

// FReading is set by Open, so reading a file opened by Rewrite or Append throws, and so does
// writing one opened by Reset.
void TTextFile::RequireOpen(bool forReading) const {
  if (!FFile) throw EInOutError("File not open");
  if (FReading != forReading)
    throw EInOutError(forReading ? "File not open for input" : "File not open for output");
}

// True only when no further byte can be read; a read error throws instead of counting as end.
bool TTextFile::Eof() { return PeekChar() < 0; }

// Returns the byte as getc gives it (0..255) or -1 at end, and pushes it back so the next read
// sees it again.
int TTextFile::PeekChar() {
  RequireOpen(true);
  const int c = std::getc(FFile);
  if (c == EOF) {
    if (std::ferror(FFile)) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
    return -1;
  }
  std::ungetc(c, FFile);
  return c;
}

bool TTextFile::ReadChar(char& C) {
  RequireOpen(true);
  const int c = std::getc(FFile);
  if (c == EOF) {
    if (std::ferror(FFile)) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
    return false;
  }
  C = static_cast<char>(c);
  return true;
}

// A short count at end of file is not an error; only a stream error throws. Count 0 or below
// returns 0 without touching Buffer.
int64_t TTextFile::ReadBlock(void* Buffer, int64_t Count) {
  RequireOpen(true);
  if (Count <= 0) return 0;
  const std::size_t n = std::fread(Buffer, 1, static_cast<std::size_t>(Count), FFile);
  if (n < static_cast<std::size_t>(Count) && std::ferror(FFile))
    throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
  return static_cast<int64_t>(n);
}

// The byte offset works for either direction, so only an open file is required.
int64_t TTextFile::GetPosition() {
  if (!FFile) throw EInOutError("File not open");
  const off_t pos = ::ftello(FFile);
  if (pos < 0) throw InOutErrorFromErrno("Cannot seek in file", FFileName, errno);
  return pos;
}

// A negative Pos is refused with EINVAL without calling fseeko.
void TTextFile::SetPosition(int64_t Pos) {
  if (!FFile) throw EInOutError("File not open");
  if (Pos < 0 || ::fseeko(FFile, static_cast<off_t>(Pos), SEEK_SET) != 0)
    throw InOutErrorFromErrno("Cannot seek in file", FFileName, Pos < 0 ? EINVAL : errno);
}

// A line ends at LF, CR or CR LF; after a CR one more byte is read and pushed back unless it is
// LF, so "a\r\nb" gives "a" then "b". At end of file the line read so far is returned, possibly
// empty, so callers tell the last line apart with Eof.
void TTextFile::ReadLn(std::string& Line) {
  RequireOpen(true);
  Line.clear();
  for (;;) {
    const int c = std::getc(FFile);
    if (c == EOF) {
      if (std::ferror(FFile)) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
      return;
    }
    if (c == '\n') return;
    if (c == '\r') {
      const int next = std::getc(FFile);
      if (next != '\n' && next != EOF) std::ungetc(next, FFile);
      return;
    }
    Line.push_back(static_cast<char>(c));
  }
}

// Nothing is written for an empty string.
void TTextFile::Write(const std::string& S) {
  RequireOpen(false);
  if (!S.empty() && std::fwrite(S.data(), 1, S.size(), FFile) != S.size())
    throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
}

// Lines end with CR LF, which ReadLn reads back as one line end.
void TTextFile::WriteLn(const std::string& S) {
  Write(S);
  Write("\r\n");
}

// fflush moves the stdio buffer to the system and fsync moves it to the disk; errno is that of
// whichever failed.
void TTextFile::Flush() {
  RequireOpen(false);
  if (std::fflush(FFile) != 0 || ::fsync(::fileno(FFile)) != 0)
    throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
}

// ---- record files

TRecordFile::TRecordFile(uint32_t RecordSize) : FRecordSize(RecordSize ? RecordSize : 1) {}

TRecordFile::~TRecordFile() {
  if (FHandle >= 0) ::close(FHandle);
}

// Opens read-write unless ReadOnly; a directory opens read-only without error, so fstat rejects
// it. The position starts at record 0.
void TRecordFile::Reset(const std::string& FileName, bool ReadOnly) {
  Close();
  const int fd = ::open(FileName.c_str(), (ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) throw InOutErrorFromErrno("Cannot open file", FileName, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw InOutErrorFromErrno("Cannot open file", FileName, EISDIR);
  }
  FHandle = fd;
  FFileName = FileName;
  FPos = 0;
}

// Creates with mode 0666 (reduced by the umask) or empties an existing file.
void TRecordFile::Rewrite(const std::string& FileName) {
  Close();
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw InOutErrorFromErrno("Cannot create file", FileName, errno);
  FHandle = fd;
  FFileName = FileName;
  FPos = 0;
}

// The handle is marked closed before close so a failure still leaves the object closed.
void TRecordFile::Close() {
  if (FHandle < 0) return;
  const int fd = FHandle;
  FHandle = -1;
  if (::close(fd) != 0) throw InOutErrorFromErrno("Cannot close file", FFileName, errno);
}

void TRecordFile::RequireOpen() const {
  if (FHandle < 0) throw EInOutError("File not open");
}

// Only the byte position changes; a position past the end is accepted. RecNo 3 with 16-byte
// records gives byte 48.
void TRecordFile::Seek(int64_t RecNo) {
  RequireOpen();
  if (RecNo < 0) throw EInOutError("Seek before the beginning of file '" + FFileName + "'");
  FPos = RecNo * FRecordSize;
}

// Whole records only, by integer division of the byte position.
int64_t TRecordFile::FilePos() const {
  RequireOpen();
  return FPos / FRecordSize;
}

int64_t TRecordFile::FileSizeBytes() const {
  RequireOpen();
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) throw InOutErrorFromErrno("Cannot read size of file", FFileName, errno);
  return st.st_size;
}

// A trailing partial record is not counted: 50 bytes of 16-byte records gives 3.
int64_t TRecordFile::FileSize() const { return FileSizeBytes() / FRecordSize; }

// Cuts the file at the current position, dropping every record from there on.
void TRecordFile::Truncate() {
  RequireOpen();
  if (::ftruncate(FHandle, static_cast<off_t>(FPos)) != 0)
    throw InOutErrorFromErrno("Cannot truncate file", FFileName, errno);
}

// pread at FPos plus the bytes done keeps the descriptor's own offset out of use; short reads
// loop, EINTR retries and 0 means end. Only whole records count: with 16-byte records, Count 4 and
// 40 bytes left, 40 bytes land in Buffer but 2 is returned and FPos advances 32.
int64_t TRecordFile::BlockRead(void* Buffer, int64_t Count) {
  RequireOpen();
  if (Count <= 0) return 0;
  const int64_t want = Count * FRecordSize;
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(Buffer);
  while (done < want) {
    const ssize_t n = ::pread(FHandle, p + done, static_cast<std::size_t>(want - done), static_cast<off_t>(FPos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
    if (n == 0) break;
    done += n;
  }
  const int64_t records = done / FRecordSize;
  FPos += records * FRecordSize;
  return records;
}

// Reading fewer records than Count is an error here, unlike BlockRead.
void TRecordFile::Read(void* Buffer, int64_t Count) {
  if (BlockRead(Buffer, Count) != Count) throw EInOutError("Read beyond end of file '" + FFileName + "'");
}

// Either every byte is written or this throws, so FPos advances by the full Count records and
// Count is returned.
int64_t TRecordFile::BlockWrite(const void* Buffer, int64_t Count) {
  RequireOpen();
  if (Count <= 0) return 0;
  const int64_t want = Count * FRecordSize;
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (done < want) {
    const ssize_t n = ::pwrite(FHandle, p + done, static_cast<std::size_t>(want - done), static_cast<off_t>(FPos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
    done += n;
  }
  FPos += want;
  return Count;
}

void TRecordFile::Write(const void* Buffer, int64_t Count) { BlockWrite(Buffer, Count); }

void TRecordFile::Flush() {
  RequireOpen();
  if (::fsync(FHandle) != 0) throw InOutErrorFromErrno("Cannot flush file", FFileName, errno);
}

// ---- file information

bool FileExists(const std::string& FileName) {
  // Anything but a directory counts, devices included; stat follows links, so a broken link gives
  // false.
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file gives false, any other failure to examine throws, and an existing name that is no
// regular file throws with EINVAL.
bool RegularFileExists(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw InOutErrorFromErrno("Cannot examine", FileName, errno);
  }
  if (!S_ISREG(st.st_mode)) throw EInOutError("Not a regular file '" + FileName + "'", EINVAL);
  return true;
}

// -1 for a missing name or a directory.
int64_t FileSizeOf(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

// Converts to local time; a leap second 60 is clamped to 59 and nanoseconds are cut to
// milliseconds. If encoding fails the result stays 0.
static TDateTime FromTimeT(std::time_t t, long nsec) {
  std::tm lt {};
  localtime_r(&t, &lt);
  TDateTime v = 0;
  TryEncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                    lt.tm_sec > 59 ? 59 : lt.tm_sec, static_cast<int>(nsec / 1000000), v);
  return v;
}

bool FileAge(const std::string& FileName, TDateTime& Age) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  Age = FromTimeT(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

// Failure gives false with errno set; nothing throws.
bool DeleteFile(const std::string& FileName) { return ::unlink(FileName.c_str()) == 0; }

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

// The process id plus a counter keeps names apart across threads and processes: the first call in
// process 1234 turns "a.txt" into "a.txt.tmp1234-0".
std::string ScratchFileNameFor(const std::string& FileName) {
  static std::atomic<unsigned> counter{0};
  return FileName + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Follows symbolic links one by one so a save replaces the file a link points to, not the link. A
// missing name is returned as it is, a relative link is taken from the linking name's folder
// ("docs/a.txt" to "b.txt" gives "docs/b.txt"), and a name that is no regular file throws.
std::string SaveTargetFor(const std::string& FileName) {
  // As many links as the system itself follows in a path.
  constexpr int MaxLinks = 40;
  std::string name = FileName;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
      if (errno == ENOENT) return name;
      throw InOutErrorFromErrno("Cannot examine", FileName, errno);
    }
    if (S_ISREG(st.st_mode)) return name;
    if (!S_ISLNK(st.st_mode)) {
      const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                         : S_ISCHR(st.st_mode)  ? "a character device"
                         : S_ISBLK(st.st_mode)  ? "a block device"
                         : S_ISFIFO(st.st_mode) ? "a FIFO"
                         : S_ISSOCK(st.st_mode) ? "a socket"
                                                : "no regular file";
      throw EInOutError("Cannot replace '" + FileName + "': it is " + kind, EINVAL);
    }
    // After 40 links a further link gives ELOOP.
    if (links == MaxLinks) throw InOutErrorFromErrno("Cannot examine", FileName, ELOOP);
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
    if (n < 0) throw InOutErrorFromErrno("Cannot examine", FileName, errno);
    // A result filling the whole buffer may be cut short, so it is refused.
    if (static_cast<std::size_t>(n) == link.size()) throw InOutErrorFromErrno("Cannot examine", FileName, ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));
    name = !link.empty() && link[0] == PathDelim ? link : ExtractFilePath(name) + link;
  }
}

// The scratch file lives in the target's folder, so the final rename stays on one file system and
// replaces the target in one step. Errors name FileName as the caller gave it, and any failure
// removes the scratch file and rethrows, leaving the target as it was.
void SaveFileSafely(const std::string& FileName, const std::function<void(const std::string& Scratch)>& Save) {
  const std::string target = SaveTargetFor(FileName);
  // The extension stays last: writers choose the format by it.
  const std::string scratch = ScratchFileNameFor(target) + ExtractFileExt(ExtractFileName(target));
  // Made here first, so that a folder that is missing or not writable is reported
  // about the target rather than by the writer about a name the caller never gave.
  const int made = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // O_EXCL keeps an existing file of the same name from being overwritten.
  if (made < 0) throw InOutErrorFromErrno("Cannot create file", FileName, errno);
  ::close(made);
  try {
    Save(scratch);
    // Reopening and fsyncing after Save puts the new contents on disk before the rename makes them
    // the target.
    const int fd = ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InOutErrorFromErrno("Cannot create file", FileName, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw InOutErrorFromErrno("Cannot write file", FileName, err);
    if (!RenameFile(scratch, target)) throw InOutErrorFromErrno("Cannot create file", FileName, errno);
  } catch (...) {
    DeleteFile(scratch);
    throw;
  }
}

TScratchTextFile::TScratchTextFile(std::string FileName) : FFileName(std::move(FileName)) {}

// Runs only for a scratch file never committed; its close errors are ignored.
TScratchTextFile::~TScratchTextFile() {
  if (!FCreated) return;
  try {
    FFile.Close();
  } catch (const EInOutError&) {
    // The scratch file is removed below whatever its state.
  }
  DeleteFile(FScratchName);
}

// Errors from the scratch file are reported under the caller's name with the underlying error
// code.
TTextFile& TScratchTextFile::Open() {
  FTarget = SaveTargetFor(FFileName);
  FScratchName = ScratchFileNameFor(FTarget);
  try {
    FFile.Rewrite(FScratchName);
  } catch (const EInOutError& e) {
    throw InOutErrorFromErrno("Cannot create file", FFileName, e.ErrorCode);
  }
  FCreated = true;
  return FFile;
}

// FCreated is cleared only after the rename, so after a failed commit the destructor still removes
// the scratch file.
void TScratchTextFile::Commit() {
  try {
    FFile.Flush();
    FFile.Close();
  } catch (const EInOutError& e) {
    throw InOutErrorFromErrno("Cannot write file", FFileName, e.ErrorCode);
  }
  if (!RenameFile(FScratchName, FTarget)) throw InOutErrorFromErrno("Cannot create file", FFileName, errno);
  FCreated = false;
}

// If Write throws, the destructor removes the scratch file and the target stays untouched.
void RewriteTextFileSafely(const std::string& FileName, const std::function<void(TTextFile&)>& Write) {
  TScratchTextFile file(FileName);
  Write(file.Open());
  file.Commit();
}

// Flushes the folder holding FileName so a rename in it reaches the disk; "docs/a.txt" syncs
// "docs/", and a bare name syncs ".".
void SyncDirectory(const std::string& FileName) {
  const std::string path = ExtractFilePath(FileName);
  const std::string dir = path.empty() ? std::string(1, '.') : path;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw InOutErrorFromErrno("Cannot open folder", dir, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw InOutErrorFromErrno("Cannot flush folder", dir, err);
}

// ---- dates

static bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12.
static int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 0001-01-01 (proleptic Gregorian) to the given date.
static int64_t DayNumber(int y, int m, int d) {
  // DayNumber(1, 1, 1) is 0 and DayNumber(2, 1, 1) is 365.
  int64_t days = d - 1;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  const int64_t py = y - 1;
  return days + py * 365 + py / 4 - py / 100 + py / 400;
}

// The day number of 1899-12-30, so TDateTime 0 is that day's midnight.
static const int64_t kDelta = DayNumber(1899, 12, 30);

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
  // 1900-01-01 12:00 gives date 2 and time 0.5, so 2.5; 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
  const double date = static_cast<double>(DayNumber(Year, Month, Day) - kDelta);
  const double time = ((Hour * 3600.0 + Min * 60.0 + Sec) * 1000.0 + MSec) / 86400000.0;
  // Before 1899-12-30 the time of day is counted away from zero, as the classic type does.
  Value = date < 0 ? date - time : date + time;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime v = 0;
  if (!TryEncodeDateTime(Year, Month, Day, 0, 0, 0, 0, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime v = 0;
  // On day 0 the result is just the fraction of the day: 06:00 gives 0.25.
  if (!TryEncodeDateTime(1899, 12, 30, Hour, Min, Sec, MSec, v)) throw EConvertError("Invalid argument to time encode");
  return v;
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec, int& MSec) {
  // The calendar covers the years 1..9999, as encoding does; outside it (and for NaN)
  // the year search below would run for ever or overflow.
  static const int64_t kEndDay = DayNumber(10000, 1, 1);
  if (!(Value > static_cast<double>(-kDelta - 1) && Value < static_cast<double>(kEndDay - kDelta)))
    throw EConvertError("Invalid argument to date decode");
  // Truncating and taking the absolute fraction undo the encoding on either side of zero: -1.25
  // splits into day -1 and 0.25, 06:00 on 1899-12-29.
  const double whole = std::trunc(Value);
  double frac = std::fabs(Value - whole);
  int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  int64_t days = static_cast<int64_t>(whole) + kDelta;
  // A fraction that rounds to a full day moves one day further from zero: -1.9999999999 becomes
  // 1899-12-28 00:00, the same as -2.0.
  if (ms >= 86400000) {
    // Rounding up to midnight stays on the last day of the calendar's ends.
    const int64_t next = days + (Value < 0 ? -1 : 1);
    if (next < 0 || next >= kEndDay) {
      ms = 86400000 - 1;
    } else {
      ms -= 86400000;
      days = next;
    }
  }
  // Civil date from the day number (days since 0001-01-01).
  int y = static_cast<int>(days / 365.2425) + 1;
  while (DayNumber(y, 1, 1) > days) --y;
  while (DayNumber(y + 1, 1, 1) <= days) ++y;
  int64_t rest = days - DayNumber(y, 1, 1);
  int m = 1;
  while (rest >= DaysInMonth(y, m)) rest -= DaysInMonth(y, m++);
  Year = y;
  Month = m;
  Day = static_cast<int>(rest) + 1;
  Hour = static_cast<int>(ms / 3600000);
  Min = static_cast<int>(ms / 60000 % 60);
  Sec = static_cast<int>(ms / 1000 % 60);
  MSec = static_cast<int>(ms % 1000);
}

// Local time to the millisecond.
TDateTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FromTimeT(ts.tv_sec, ts.tv_nsec);
}

// ---- paths

std::string ExtractFilePath(const std::string& FileName) {
  // Keeps the trailing delimiter; empty when there is none.
  const auto p = FileName.rfind(PathDelim);
  return p == std::string::npos ? std::string() : FileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& FileName) {
  const auto p = FileName.rfind(PathDelim);
  return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

// The extension includes the dot and comes from the last name only: "a.tar.gz" gives ".gz",
// "a.b/c" gives "".
std::string ExtractFileExt(const std::string& FileName) {
  const auto slash = FileName.rfind(PathDelim);
  const auto dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return FileName.substr(dot);
}

// Replaces or appends: "a.txt" with ".bak" gives "a.bak", and "a" gives "a.bak".
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext) {
  const std::string ext = ExtractFileExt(FileName);
  return FileName.substr(0, FileName.size() - ext.size()) + Ext;
}

}  // namespace vrk
