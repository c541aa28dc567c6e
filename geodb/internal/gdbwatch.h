// Tells, without a system call, whether a file that the database keeps open
// may have lost its name (removed, renamed, or replaced by another) since a
// given moment, so that the check of the name can be skipped while nothing
// happened. The files are watched for changes of their links (inotify), and
// the watch's readiness is delivered into a completion ring shared with the
// process (io_uring), which is read from memory. Where the system offers
// neither, or refuses them, or the process already has its share of watches,
// the watch stays inactive and the files are checked at every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct io_uring_cqe;
struct io_uring_sqe;

namespace vrk::gdbio {

class TNameWatch {
 public:
  TNameWatch() = default;
  ~TNameWatch();
  TNameWatch(const TNameWatch&) = delete;
  TNameWatch& operator=(const TNameWatch&) = delete;

  // Watches the file that FileName names now, which Handle is open on,
  // setting the watch up on first use; false when it cannot be watched (the
  // watch may then be inactive), as on a file system of another machine.
  bool Add(const std::string& FileName, int Handle);
  bool Active() const { return FState == kActive; }

  // A count that changes whenever something may have happened to the names of
  // a watched file; while the watch is inactive it changes at every call.
  uint64_t Moment();

 private:
  bool Start() noexcept;
  bool Arm() noexcept;
  void Stop() noexcept;

  enum : uint8_t { kUnstarted, kActive, kInactive } FState = kUnstarted;
  int FNotify = -1;  // inotify instance
  int FRing = -1;    // io_uring instance
  void* FSqMap = nullptr;
  void* FCqMap = nullptr;
  void* FSqeMap = nullptr;
  std::size_t FSqBytes = 0, FCqBytes = 0, FSqeBytes = 0;
  unsigned* FSqTail = nullptr;
  unsigned* FSqMask = nullptr;
  unsigned* FSqArray = nullptr;
  unsigned* FCqHead = nullptr;
  unsigned* FCqTail = nullptr;
  unsigned* FCqMask = nullptr;
  io_uring_cqe* FCqes = nullptr;
  io_uring_sqe* FSqes = nullptr;
  uint64_t FMoment = 0;
  bool FCounted = false;  // among the watches in use
};

}  // namespace vrk::gdbio
