/*
 * Implements the byte streams. The TStream base builds its exact-count reads and writes, its size
 * query and its copying on the Read, Write and Seek that each subclass provides. TMemoryStream
 * keeps its bytes in a growable vector, with a position that may pass the end. TFileStream wraps a
 * POSIX file descriptor, retries calls interrupted by a signal and turns failures into exceptions
 * carrying errno. TScratchFileStream writes through a TFileStream on a scratch file and moves it
 * over the target only on Commit, reporting errors under the caller's file name; destroying it
 * uncommitted deletes the scratch file.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {

int64_t TStream::GetSize() {
  // Measures by seeking to the end and back, so the position is unchanged afterwards, but Seek
  // must work.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A negative count throws and a zero count reads nothing. A short read throws, so callers get
  // exactly Count bytes or an exception.
  if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // Count 0 means the whole source from its start, not nothing.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  // Copies through a buffer of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
  std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<int64_t>(Count, 1 << 16)));
  int64_t left = Count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return Count;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t size = GetSize();
  // A position past the end, which Seek allows, reads nothing.
  if (Count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // Writing past the end grows the vector, and resize zero-fills any gap between the old end and
  // the position.
  if (end > GetSize()) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soCurrent) base = FPosition;
  if (Origin == soEnd) base = GetSize();
  const int64_t pos = base + Offset;
  // Only a negative result is refused; positions past the end are kept.
  if (pos < 0) throw EStreamError("Stream seek before the beginning");
  FPosition = pos;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Negative stream size");
  FData.resize(static_cast<std::size_t>(NewSize));
  // A position past the new end moves back to it.
  FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  // shrink_to_fit asks to release the storage too, not only the contents.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  // Reads the whole source from its start into a separate vector. The vector is swapped in only
  // after ReadBuffer succeeded, so a failed read leaves this stream's contents as they were.
  Source.SetPosition(0);
  const int64_t size = Source.GetSize();
  std::vector<uint8_t> data(static_cast<std::size_t>(size));
  Source.ReadBuffer(data.data(), size);
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
  // Writes every byte at Dest's current position, whatever this stream's own position is.
  Dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  int flags = O_CLOEXEC;
  // fmCreate is compared as a whole value first. Otherwise the low two bits choose the access, and
  // any other value opens read-only. Permission 0666 is narrowed by the process umask.
  if (Mode == fmCreate)
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  else if ((Mode & 3) == fmOpenWrite)
    flags |= O_WRONLY;
  else if ((Mode & 3) == fmOpenReadWrite)
    flags |= O_RDWR;
  else
    flags |= O_RDONLY;
  do {
    // Retried while a signal interrupts the call.
    FHandle = ::open(FileName.c_str(), flags, 0666);
  } while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0)
    throw InOutErrorFromErrno(Mode == fmCreate ? "Cannot create file" : "Cannot open file", FileName, errno);
  struct stat st {};
  // A read-only open succeeds on a directory, so directories are refused here. The descriptor is
  // closed by hand because the destructor does not run when a constructor throws.
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw InOutErrorFromErrno("Cannot open file", FileName, EISDIR);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(Buffer);
  // Loops until Count bytes are read or the file ends, so a short result means end of file.
  while (done < Count) {
    const ssize_t n = ::read(FHandle, p + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot read file", FFileName, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  // Partial writes are continued until all of Count is written.
  while (done < Count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InOutErrorFromErrno("Cannot write file", FFileName, errno);
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (pos < 0) {
    // lseek reports a negative resulting offset as EINVAL; it becomes the same error that
    // TMemoryStream::Seek gives.
    if (errno == EINVAL) throw EStreamError("Stream seek before the beginning");
    throw InOutErrorFromErrno("Cannot seek in file", FFileName, errno);
  }
  return pos;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Negative stream size");
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw InOutErrorFromErrno("Cannot resize file", FFileName, errno);
  // The position may lie past the new end; it moves back to it.
  if (GetPosition() > NewSize) Seek(NewSize, soBeginning);
}

void TFileStream::Flush() {
  if (::fsync(FHandle) != 0) throw InOutErrorFromErrno("Cannot flush file", FFileName, errno);
}

namespace {

// The error of the scratch file told about the target: the caller knows no other name.
EInOutError AboutTarget(const EInOutError& E, const std::string& Scratch, const std::string& Target) {
  // Replaces the first quoted scratch name in the message with the target's name and keeps the
  // error code. A message without that name stays as it is.
  std::string msg = E.what();
  const std::string quoted = "'" + Scratch + "'";
  if (const auto at = msg.find(quoted); at != std::string::npos) msg.replace(at, quoted.size(), "'" + Target + "'");
  return EInOutError(msg, E.ErrorCode);
}

}  // namespace

TScratchFileStream::TScratchFileStream(const std::string& FileName)
    : FFileName(FileName), FTarget(SaveTargetFor(FileName)), FScratchName(ScratchFileNameFor(FTarget)) {
  try {
    // Creating truncates any earlier scratch file of that name; a failure is reported under the
    // caller's name.
    FStream = std::make_unique<TFileStream>(FScratchName, fmCreate);
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
}

TScratchFileStream::~TScratchFileStream() {
  // A stream still held means Commit never completed. The scratch file is closed and deleted, and
  // nothing is renamed onto the target.
  if (FStream) {
    FStream.reset();
    DeleteFile(FScratchName);
  }
}

TFileStream& TScratchFileStream::Open() {
  // After a successful Commit the stream is gone, so any further access throws.
  if (!FStream) throw EInOutError("File not open '" + FFileName + "'");
  return *FStream;
}

int64_t TScratchFileStream::Read(void* Buffer, int64_t Count) {
  try {
    return Open().Read(Buffer, Count);
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
}

int64_t TScratchFileStream::Write(const void* Buffer, int64_t Count) {
  try {
    return Open().Write(Buffer, Count);
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
}

int64_t TScratchFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  try {
    return Open().Seek(Offset, Origin);
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
}

void TScratchFileStream::SetSize(int64_t NewSize) {
  try {
    Open().SetSize(NewSize);
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
}

void TScratchFileStream::Commit() {
  try {
    // The scratch file is flushed to disk before the rename. If the flush fails, the stream stays
    // held, and the destructor deletes the scratch file.
    Open().Flush();
  } catch (const EInOutError& e) {
    throw AboutTarget(e, FScratchName, FFileName);
  }
  // The stream is dropped before the rename, so the destructor afterwards finds nothing and never
  // deletes the renamed file.
  FStream.reset();
  if (!RenameFile(FScratchName, FTarget)) {
    // errno is saved before DeleteFile can change it.
    const int err = errno;
    DeleteFile(FScratchName);
    throw InOutErrorFromErrno("Cannot create file", FFileName, err);
  }
}

}  // namespace vrk
