#include "geodb/internal/gdblock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/errors.h"

namespace vrk::gdbio {

namespace {

// The locks this program holds, one per file, with the number of components
// that hold it for reading and for writing.
struct THeld {
  int Handle = -1;
  int Readers = 0, Writers = 0;
};
std::mutex HeldMutex;
std::map<std::pair<dev_t, ino_t>, THeld> Held;

int OpenForLock(const std::string& FileName, bool Shared) {
  // Readers open for reading only: they may lack the right to write.
  const int flags = Shared ? O_RDONLY : O_RDWR | O_CREAT;
  const int fd = ::open(FileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw InOutErrorFromErrno("Cannot open file", FileName, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Not a regular file '" + FileName + "'", EINVAL);
  }
  return fd;
}

// Whether Fd still stands for the file that FileName names.
bool StillNamed(int Fd, const std::string& FileName) {
  struct stat kept {}, named {};
  return ::fstat(Fd, &kept) == 0 && kept.st_nlink > 0 && ::stat(FileName.c_str(), &named) == 0 &&
         kept.st_dev == named.st_dev && kept.st_ino == named.st_ino;
}

// Who holds a lock on the file Fd stands for, from the system's lock table:
// "process N, for writing"; empty when the table is not there or names nobody.
std::string LockHolder(int Fd) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return {};
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return {};
  std::string holder;
  char line[256];
  while (holder.empty() && std::fgets(line, sizeof line, f)) {
    char kind[16], mode[16], id[64];
    long pid = 0;
    // Waiting requests ("->") do not match: their second field is the arrow.
    if (std::sscanf(line, "%*d: %15s %*s %15s %ld %63s", kind, mode, &pid, id) != 4) continue;
    if (std::string(kind) == "FLOCK" && std::string(id) == file && pid > 0)
      holder = "process " + std::to_string(pid) + ", for " + (std::string(mode) == "WRITE" ? "writing" : "reading");
  }
  std::fclose(f);
  return holder;
}

bool TryLock(int Fd, bool Shared, const std::string& FileName) {
  for (;;) {
    if (::flock(Fd, (Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw InOutErrorFromErrno("Cannot lock file", FileName, errno);
  }
}

}  // namespace

bool TDbLock::Acquire(const std::string& FileName, bool Shared, double WaitSeconds, std::string& Holder) {
  Release();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::clamp(WaitSeconds, 0.0, 1e9)));
  for (;;) {
    int fd = OpenForLock(FileName, Shared);
    struct stat st {};
    ::fstat(fd, &st);
    const std::pair<dev_t, ino_t> key(st.st_dev, st.st_ino);
    for (;;) {
      {
        const std::lock_guard<std::mutex> guard(HeldMutex);
        const auto it = Held.find(key);
        if (it != Held.end()) {
          THeld& h = it->second;
          // A writer joining readers of this program turns their lock into a
          // writer's, which other programs' readers may prevent.
          if (Shared || h.Writers > 0 || TryLock(h.Handle, false, FileName)) {
            ++(Shared ? h.Readers : h.Writers);
            ::close(fd);
            fd = h.Handle;
            break;
          }
        } else if (TryLock(fd, Shared, FileName)) {
          Held[key] = THeld{fd, Shared ? 1 : 0, Shared ? 0 : 1};
          break;
        }
      }
      if (Clock::now() >= deadline) {
        Holder = LockHolder(fd);
        ::close(fd);
        return false;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), deadline - Clock::now()));
    }
    FKey = TKey{key.first, key.second, true};
    FShared = Shared;
    // A garbage collection of another program may have put another file in
    // place while this one waited: the lock counts only on the file that has
    // the name.
    if (StillNamed(fd, FileName)) return true;
    Release();
  }
}

void TDbLock::Extend(const std::string& FileName) {
  const int fd = OpenForLock(FileName, false);
  if (!TryLock(fd, false, FileName)) {
    ::close(fd);
    throw InOutErrorFromErrno("Cannot lock file", FileName, EWOULDBLOCK);
  }
  struct stat st {};
  ::fstat(fd, &st);
  const std::lock_guard<std::mutex> guard(HeldMutex);
  Held[{st.st_dev, st.st_ino}] = THeld{fd, 0, 1};
  FNext = TKey{st.st_dev, st.st_ino, true};
}

namespace {

void Drop(dev_t Dev, ino_t Ino, bool Shared) {
  const std::lock_guard<std::mutex> guard(HeldMutex);
  const auto it = Held.find({Dev, Ino});
  if (it == Held.end()) return;
  THeld& h = it->second;
  --(Shared ? h.Readers : h.Writers);
  if (h.Readers + h.Writers > 0) return;
  ::close(h.Handle);
  Held.erase(it);
}

}  // namespace

void TDbLock::Keep() noexcept {
  if (!FNext.Held) return;
  if (FKey.Held) Drop(FKey.Dev, FKey.Ino, FShared);
  FKey = FNext;
  FShared = false;
  FNext = TKey{};
}

void TDbLock::Release() noexcept {
  if (FKey.Held) Drop(FKey.Dev, FKey.Ino, FShared);
  if (FNext.Held) Drop(FNext.Dev, FNext.Ino, false);
  FKey = FNext = TKey{};
}

}  // namespace vrk::gdbio
