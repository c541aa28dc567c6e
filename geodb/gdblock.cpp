#include "geodb/internal/gdblock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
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
  bool Writable = false;  // Handle is open for writing, as a writer's lock needs
  int Readers = 0, Writers = 0;
};
std::mutex HeldMutex;
std::map<std::pair<dev_t, ino_t>, THeld> Held;

// A child made by fork is another program: it lets go of the descriptors it
// inherited, which would otherwise keep its parent's locks alive after the
// parent let go of them, or ended.
void ForkPrepare() { HeldMutex.lock(); }
void ForkParent() { HeldMutex.unlock(); }
void ForkChild() {
  for (const auto& [key, h] : Held) ::close(h.Handle);
  Held.clear();
  HeldMutex.unlock();
}
const int ForkHandlers = ::pthread_atfork(ForkPrepare, ForkParent, ForkChild);

int OpenForLock(const std::string& FileName, bool Writable) {
  // Readers open for reading only: they may lack the right to write.
  const int flags = Writable ? O_RDWR | O_CREAT : O_RDONLY;
  const int fd = ::open(FileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw InOutErrorFromErrno("Cannot open file", FileName, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Not a regular file '" + FileName + "'", EINVAL);
  }
  return fd;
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
    if (std::string(id) != file) continue;
    const std::string use = std::string("for ") + (std::string(mode) == "WRITE" ? "writing" : "reading");
    // Some systems do not tell the process of an open-file-description lock.
    holder = pid > 0 ? "process " + std::to_string(pid) + ", " + use : use;
  }
  std::fclose(f);
  return holder;
}

// Sets the lock of Fd on the whole file; false when another holds a
// conflicting one.
bool TryLock(int Fd, bool Write, const std::string& FileName) {
  struct flock fl {};
  fl.l_type = Write ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(Fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw InOutErrorFromErrno("Cannot lock file", FileName, errno);
  }
}

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double WaitSeconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::clamp(WaitSeconds, 0.0, 1e9)));
}

// Calls Try until it succeeds or the deadline passes.
bool Retry(Clock::time_point Deadline, const std::function<bool()>& Try) {
  for (;;) {
    if (Try()) return true;
    if (Clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), Deadline - Clock::now()));
  }
}

void Drop(dev_t Dev, ino_t Ino, bool Writer, const std::string& FileName) noexcept {
  const std::lock_guard<std::mutex> guard(HeldMutex);
  const auto it = Held.find({Dev, Ino});
  if (it == Held.end()) return;
  THeld& h = it->second;
  --(Writer ? h.Writers : h.Readers);
  if (h.Readers + h.Writers == 0) {
    ::close(h.Handle);
    Held.erase(it);
  } else if (h.Writers == 0) {
    try {
      TryLock(h.Handle, false, FileName);  // back to a reader's: never refused
    } catch (const EInOutError&) {
    }
  }
}

}  // namespace

bool TDbLock::Acquire(const std::string& FileName, TMode Mode, double WaitSeconds, std::string& Holder) {
  Release();
  const bool writable = Mode != lmRead, write = Mode == lmWrite;
  const auto deadline = Deadline(WaitSeconds);
  for (;;) {
    int fd = OpenForLock(FileName, writable);
    struct stat st {};
    ::fstat(fd, &st);
    const std::pair<dev_t, ino_t> key(st.st_dev, st.st_ino);
    const bool got = Retry(deadline, [&] {
      const std::lock_guard<std::mutex> guard(HeldMutex);
      const auto it = Held.find(key);
      if (it == Held.end()) {
        if (!TryLock(fd, write, FileName)) return false;
        Held[key] = THeld{fd, writable, write ? 0 : 1, write ? 1 : 0};
        fd = -1;
        return true;
      }
      THeld& h = it->second;
      if (writable && !h.Writable) {
        // This program's lock moves to a descriptor that can be a writer's:
        // the new one shares the old one's reading lock before that goes.
        if (!TryLock(fd, h.Writers > 0, FileName)) return false;
        ::close(h.Handle);
        h.Handle = fd;
        h.Writable = true;
        fd = -1;
      }
      if (write && h.Writers == 0 && !TryLock(h.Handle, true, FileName)) return false;
      ++(write ? h.Writers : h.Readers);
      return true;
    });
    if (!got) {
      Holder = LockHolder(fd);
      ::close(fd);
      return false;
    }
    if (fd >= 0) ::close(fd);
    FKey = TKey{key.first, key.second, true};
    FWriter = write;
    FFileName = FileName;
    // A garbage collection of another program may have put another file in
    // place while this one waited: the lock counts only on the file that has
    // the name.
    struct stat named {};
    if (::stat(FileName.c_str(), &named) == 0 && named.st_dev == key.first && named.st_ino == key.second) return true;
    Release();
  }
}

bool TDbLock::Upgrade(double WaitSeconds, std::string& Holder) {
  if (FWriter) return true;
  if (!FKey.Held) return false;
  const bool got = Retry(Deadline(WaitSeconds), [&] {
    const std::lock_guard<std::mutex> guard(HeldMutex);
    const auto it = Held.find({FKey.Dev, FKey.Ino});
    if (it == Held.end()) return false;
    THeld& h = it->second;
    if (h.Writers == 0 && (!h.Writable || !TryLock(h.Handle, true, FFileName))) return false;
    --h.Readers;
    ++h.Writers;
    return true;
  });
  if (got) {
    FWriter = true;
    return true;
  }
  const std::lock_guard<std::mutex> guard(HeldMutex);
  const int probe = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
  Holder = probe >= 0 ? LockHolder(probe) : std::string();
  if (probe >= 0) ::close(probe);
  return false;
}

void TDbLock::Extend(const std::string& FileName) {
  const int fd = OpenForLock(FileName, true);
  if (!TryLock(fd, true, FileName)) {
    ::close(fd);
    throw InOutErrorFromErrno("Cannot lock file", FileName, EAGAIN);
  }
  struct stat st {};
  ::fstat(fd, &st);
  const std::lock_guard<std::mutex> guard(HeldMutex);
  Held[{st.st_dev, st.st_ino}] = THeld{fd, true, 0, 1};
  FNext = TKey{st.st_dev, st.st_ino, true};
}

void TDbLock::Keep() noexcept {
  if (!FNext.Held) return;
  if (FKey.Held) Drop(FKey.Dev, FKey.Ino, FWriter, FFileName);
  FKey = FNext;
  FWriter = true;
  FNext = TKey{};
}

void TDbLock::Release() noexcept {
  if (FKey.Held) Drop(FKey.Dev, FKey.Ino, FWriter, FFileName);
  if (FNext.Held) Drop(FNext.Dev, FNext.Ino, true, FFileName);
  FKey = FNext = TKey{};
  FWriter = false;
}

}  // namespace vrk::gdbio
