#include "geodb/internal/gdbfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"

namespace vrk::gdbio {

namespace {

// Link count and size of the open file Fd; false with errno set on failure.
// Asks for nothing else: a query of the file's times would make the system
// stamp the next write with a fine-grained time, which costs that write an
// update of the file's metadata.
bool LinksAndSize(int Fd, uint64_t& Links, int64_t& Bytes) {
  struct statx st {};
  if (::statx(Fd, "", AT_EMPTY_PATH, STATX_NLINK | STATX_SIZE, &st) == 0) {
    Links = st.stx_nlink;
    Bytes = static_cast<int64_t>(st.stx_size);
    return true;
  }
  if (errno != ENOSYS) return false;
  struct stat old {};
  if (::fstat(Fd, &old) != 0) return false;
  Links = old.st_nlink;
  Bytes = old.st_size;
  return true;
}

}  // namespace

TKeptFile::~TKeptFile() { Close(); }

TKeptFile::TKeptFile(TKeptFile&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, -1)),
      FFileName(std::move(Other.FFileName)),
      FReadOnly(Other.FReadOnly) {}

TKeptFile& TKeptFile::operator=(TKeptFile&& Other) noexcept {
  if (this != &Other) {
    Close();
    FHandle = std::exchange(Other.FHandle, -1);
    FFileName = std::move(Other.FFileName);
    FReadOnly = Other.FReadOnly;
  }
  return *this;
}

bool TKeptFile::Open(const std::string& FileName, bool ReadOnly) {
  Close();
  const bool existed = RegularFileExists(FileName);
  // Not blocking: should the name turn into a FIFO after the check, the open
  // still returns and the test below refuses it.
  const int mode = ReadOnly ? O_RDONLY : O_RDWR | O_CREAT;
  const int fd = ::open(FileName.c_str(), mode | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw InOutErrorFromErrno("Cannot open file", FileName, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Not a regular file '" + FileName + "'", EINVAL);
  }
  FHandle = fd;
  FFileName = FileName;
  FReadOnly = ReadOnly;
  return existed;
}

void TKeptFile::Close() noexcept {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

int64_t TKeptFile::Check(bool Create, bool* Renewed) {
  if (Renewed) *Renewed = false;
  uint64_t links = 0;
  int64_t bytes = 0;
  if (FHandle >= 0 && LinksAndSize(FHandle, links, bytes) && links > 0) return bytes;
  // Removed or replaced since it was opened: the name is what counts, as if the
  // file were opened for this operation.
  const std::string name = FFileName;
  Close();
  FFileName = name;
  if ((!Create || FReadOnly) && !RegularFileExists(name)) throw InOutErrorFromErrno("Cannot open file", name, ENOENT);
  Open(name, FReadOnly);
  if (Renewed) *Renewed = true;
  return Size();
}

int64_t TKeptFile::Size() const {
  uint64_t links = 0;
  int64_t bytes = 0;
  if (!LinksAndSize(FHandle, links, bytes)) throw InOutErrorFromErrno("Cannot read size of file", FFileName, errno);
  return bytes;
}

int64_t TKeptFile::ReadAt(int64_t Offset, void* Buffer, int64_t Bytes) const {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(Buffer);
  while (done < Bytes) {
    const ssize_t n = ::pread(FHandle, p + done, static_cast<std::size_t>(Bytes - done), static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void TKeptFile::ReadExactly(int64_t Offset, void* Buffer, int64_t Bytes) const {
  const int64_t got = ReadAt(Offset, Buffer, Bytes);
  if (got != Bytes)
    throw EInOutError("Read beyond end of file '" + FFileName + "': " + std::to_string(Bytes) + " bytes at " +
                      std::to_string(Offset) + ", " + std::to_string(got) + " there");
}

void TKeptFile::WriteAt(int64_t Offset, const void* Buffer, int64_t Bytes) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (done < Bytes) {
    const ssize_t n = ::pwrite(FHandle, p + done, static_cast<std::size_t>(Bytes - done), static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
    done += n;
  }
}

void TKeptFile::WriteAt(int64_t Offset, std::vector<iovec>& Pieces) {
  std::size_t first = 0;
  while (first < Pieces.size()) {
    const auto count = static_cast<int>(std::min<std::size_t>(Pieces.size() - first, IOV_MAX));
    ssize_t n = ::pwritev(FHandle, Pieces.data() + first, count, static_cast<off_t>(Offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
    Offset += n;
    // Past the pieces written; one written in part keeps its rest.
    for (; first < Pieces.size() && static_cast<std::size_t>(n) >= Pieces[first].iov_len; ++first)
      n -= static_cast<ssize_t>(Pieces[first].iov_len);
    if (first < Pieces.size()) {
      Pieces[first].iov_base = static_cast<uint8_t*>(Pieces[first].iov_base) + n;
      Pieces[first].iov_len -= static_cast<std::size_t>(n);
    }
  }
}

void TKeptFile::Truncate(int64_t Bytes) {
  if (::ftruncate(FHandle, static_cast<off_t>(Bytes)) != 0)
    throw InOutErrorFromErrno("Cannot truncate file", FFileName, errno);
}

void TKeptFile::Sync() {
  if (::fsync(FHandle) != 0) throw InOutErrorFromErrno("Cannot flush file", FFileName, errno);
}

}  // namespace vrk::gdbio
