// The hold of a program on a database: an advisory lock on the data file (an
// open-file-description lock of the whole file), shared by readers, exclusive
// for a writer, which the system releases when the program ends however it
// ends. No lock file is left behind.
//
// The lock is the program's: the components of one program that open one
// database share a single lock on it, in the strongest mode that any of them
// holds, and do not exclude each other (each component keeps its own copy of
// the entries, so the host must not change a database through two of them).
// Between programs, a writer excludes everyone else. A child made by fork is
// another program: it does not keep its parent's locks.
#pragma once

#include <sys/types.h>

#include <string>

namespace vrk::gdbio {

class TDbLock {
 public:
  enum TMode : uint8_t { lmRead, lmMayWrite, lmWrite };

  TDbLock() = default;
  ~TDbLock() { Release(); }
  TDbLock(const TDbLock&) = delete;
  TDbLock& operator=(const TDbLock&) = delete;

  // Takes the lock on FileName, waiting up to WaitSeconds for other programs
  // to let go: shared for lmRead and lmMayWrite (which can become a writer's
  // later without letting go in between), exclusive for lmWrite. A mode other
  // than lmRead creates a missing file. False when the time ran out; Holder
  // then tells who holds it, as far as the system tells. Errors of opening or
  // locking raise EInOutError.
  bool Acquire(const std::string& FileName, TMode Mode, double WaitSeconds, std::string& Holder);
  // Makes a lmMayWrite hold a writer's, as Acquire waits and fails; the shared
  // lock stays when it fails, so nobody can have changed the files meanwhile.
  bool Upgrade(double WaitSeconds, std::string& Holder);
  bool IsWriter() const { return FWriter; }
  // Locks as well the file FileName, which nobody else knows yet (the new data
  // file of a garbage collection), before it gets the data file's name, so
  // that whoever opens the name at any time meets a lock. Keep() then lets go
  // of the old file once the new one has the name.
  void Extend(const std::string& FileName);
  void Keep() noexcept;
  void Release() noexcept;

 private:
  struct TKey {
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool Held = false;
  };
  TKey FKey, FNext;
  bool FWriter = false;
  std::string FFileName;
};

}  // namespace vrk::gdbio
