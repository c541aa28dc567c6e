#include "geodb/internal/gdbwatch.h"

#include <linux/io_uring.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "geodb/internal/gdbio.h"

namespace vrk::gdbio {

bool UseNameWatch = true;

namespace {

// Changes of the links of a file: removed or replaced (its link count drops),
// renamed, gone. Writes do not raise them.
constexpr uint32_t kNameEvents = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;

// Watches in use in the process. Each holds an inotify instance, of which the
// system grants a user few (128 by default, for all of the user's programs):
// past this many, databases check their names with a system call instead.
constexpr int kMostWatches = 16;
std::atomic<int> WatchesInUse{0};

template <typename T>
T* At(void* Base, uint32_t Offset) {
  return reinterpret_cast<T*>(static_cast<char*>(Base) + Offset);
}

}  // namespace

TNameWatch::~TNameWatch() { Stop(); }

bool TNameWatch::Start() noexcept {
  FState = kInactive;
  if (!UseNameWatch) return false;
  if (WatchesInUse.fetch_add(1) >= kMostWatches) {
    --WatchesInUse;
    return false;
  }
  FCounted = true;
  FNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FNotify < 0) return false;
  io_uring_params p{};
  const long ring = ::syscall(__NR_io_uring_setup, 2, &p);
  if (ring < 0) {
    Stop();
    return false;
  }
  FRing = static_cast<int>(ring);
  FSqBytes = p.sq_off.array + p.sq_entries * sizeof(unsigned);
  FCqBytes = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
  const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
  if (single) FSqBytes = FCqBytes = std::max(FSqBytes, FCqBytes);
  const auto map = [&](std::size_t Bytes, off_t Offset) {
    void* m = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, FRing, Offset);
    return m == MAP_FAILED ? nullptr : m;
  };
  FSqMap = map(FSqBytes, static_cast<off_t>(IORING_OFF_SQ_RING));
  FCqMap = single ? FSqMap : map(FCqBytes, static_cast<off_t>(IORING_OFF_CQ_RING));
  FSqeBytes = p.sq_entries * sizeof(io_uring_sqe);
  FSqeMap = map(FSqeBytes, static_cast<off_t>(IORING_OFF_SQES));
  if (!FSqMap || !FCqMap || !FSqeMap) {
    Stop();
    return false;
  }
  FSqTail = At<unsigned>(FSqMap, p.sq_off.tail);
  FSqMask = At<unsigned>(FSqMap, p.sq_off.ring_mask);
  FSqArray = At<unsigned>(FSqMap, p.sq_off.array);
  FCqHead = At<unsigned>(FCqMap, p.cq_off.head);
  FCqTail = At<unsigned>(FCqMap, p.cq_off.tail);
  FCqMask = At<unsigned>(FCqMap, p.cq_off.ring_mask);
  FCqes = At<io_uring_cqe>(FCqMap, p.cq_off.cqes);
  FSqes = static_cast<io_uring_sqe*>(FSqeMap);
  FState = kActive;
  if (!Arm()) {
    Stop();
    return false;
  }
  return true;
}

// Asks for one completion when the inotify instance has events to read. One
// at a time: the ring never overflows, which could end a request that asked
// for more without a word.
bool TNameWatch::Arm() noexcept {
  const unsigned tail = *FSqTail;
  const unsigned slot = tail & *FSqMask;
  io_uring_sqe& e = FSqes[slot];
  std::memset(&e, 0, sizeof e);
  e.opcode = IORING_OP_POLL_ADD;
  e.fd = FNotify;
  e.poll32_events = POLLIN;
  FSqArray[slot] = slot;
  __atomic_store_n(FSqTail, tail + 1, __ATOMIC_RELEASE);
  long n;
  do {
    n = ::syscall(__NR_io_uring_enter, FRing, 1, 0, 0, nullptr, 0);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

void TNameWatch::Stop() noexcept {
  if (FSqeMap) ::munmap(FSqeMap, FSqeBytes);
  if (FCqMap && FCqMap != FSqMap) ::munmap(FCqMap, FCqBytes);
  if (FSqMap) ::munmap(FSqMap, FSqBytes);
  FSqeMap = FCqMap = FSqMap = nullptr;
  if (FRing >= 0) ::close(FRing);
  if (FNotify >= 0) ::close(FNotify);
  FRing = FNotify = -1;
  if (FCounted) --WatchesInUse;
  FCounted = false;
  FState = kInactive;
}

bool TNameWatch::Add(const std::string& FileName, int Handle) {
  // Only a file system of this machine tells of every change to its names: on
  // a network file system another machine's changes go unseen.
  struct statfs fs {};
  if (::fstatfs(Handle, &fs) != 0) return false;
  switch (static_cast<uint32_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      break;
    default:
      return false;
  }
  if (FState == kUnstarted) Start();
  if (FState != kActive) return false;
  return ::inotify_add_watch(FNotify, FileName.c_str(), kNameEvents) >= 0;
}

uint64_t TNameWatch::Moment() {
  if (FState != kActive) return ++FMoment;
  const unsigned tail = __atomic_load_n(FCqTail, __ATOMIC_ACQUIRE);
  unsigned head = *FCqHead;
  if (head == tail) return FMoment;
  // Something happened. The completion ends the request, which is made anew
  // (also when it was cancelled, as when the thread that made it ended); an
  // error means that the system cannot deliver the readiness this way.
  bool ended = false, failed = false;
  for (; head != tail; ++head) {
    const io_uring_cqe& c = FCqes[head & *FCqMask];
    if (!(c.flags & IORING_CQE_F_MORE)) ended = true;
    if (c.res < 0 && c.res != -ECANCELED) failed = true;
  }
  __atomic_store_n(FCqHead, head, __ATOMIC_RELEASE);
  // The events themselves are not needed: whatever happened, the caller looks
  // at the files anew. Events after this reading find the request made anew
  // below ready at once.
  alignas(inotify_event) char buf[4096];
  while (::read(FNotify, buf, sizeof buf) > 0) {
  }
  ++FMoment;
  if (failed || (ended && !Arm())) Stop();
  return FMoment;
}

}  // namespace vrk::gdbio
