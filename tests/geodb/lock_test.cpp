// Sharing a database between programs: a writer excludes every other program,
// readers share, a waiting opening gets the database once the holder lets go,
// a killed holder's lock goes with it, and reading writes nothing. The other
// program is a child made by fork that opens the database itself.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "gdb_test_util.h"

using namespace vrk;
using namespace gdbtest;

namespace {

class Lock : public TempDir {
 protected:
  // Runs Body in a child process; its result is the child's exit status.
  static pid_t Start(const std::function<int()>& Body) {
    const pid_t pid = fork();
    if (pid == 0) {
      int rc = 99;
      try {
        rc = Body();
      } catch (...) {
        rc = 98;
      }
      _exit(rc);
    }
    return pid;
  }
  static int Wait(pid_t Pid) {
    int status = 0;
    waitpid(Pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  static int InChild(const std::function<int()>& Body) { return Wait(Start(Body)); }

  // Opens the database in a new component with Access; 0 when it opened, 1
  // when opening raised an error that names the database and says that another
  // program has it open, 2 for any other error.
  int TryOpen(TGeoDB& Db, TGeoDBAccess Access, double Wait = 0) const {
    Db.SetAccess(Access);
    Db.SetLockWait(Wait);
    try {
      Db.SetGDBName(Base());
      return 0;
    } catch (const EVrkGeoDBError& e) {
      const std::string what = e.what();
      return what.find(Base()) != std::string::npos && what.find("another program has it open") != std::string::npos
                 ? 1
                 : 2;
    }
  }
};

TEST_F(Lock, AWriterExcludesOthersAndAWaitingWriterLosesNothing) {
  TGeoDB db(nullptr);
  ASSERT_EQ(TryOpen(db, gdaExclusive), 0);
  Town(db, "first", 1, 1);
  // Without waiting every other opening fails at once.
  for (TGeoDBAccess a : {gdaExclusive, gdaReadOnly, gdaReadWrite})
    EXPECT_EQ(InChild([&] {
                TGeoDB other(nullptr);
                return TryOpen(other, a);
              }),
              1)
        << int(a);

  // A writer that waits gets the database once this one is closed, and sees
  // everything this one added.
  const pid_t waiter = Start([&] {
    TGeoDB other(nullptr);
    if (TryOpen(other, gdaExclusive, 30) != 0) return 10;
    for (int i = 0; i < 50; ++i) Town(other, "child", 2, 2);
    return other.GetNumEntries() == 100 ? 0 : 11;
  });
  for (int i = 0; i < 49; ++i) Town(db, "parent", 3, 3);
  usleep(100000);
  db.SetGDBName("");
  ASSERT_EQ(Wait(waiter), 0);

  ASSERT_EQ(TryOpen(db, gdaReadOnly), 0);
  ASSERT_EQ(db.GetNumEntries(), 100);
  std::set<int32_t> ids;
  for (int32_t e = 1; e <= 100; ++e) ids.insert(db.GetSumdata(e).ItemID);
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(*ids.rbegin(), 100);
}

TEST_F(Lock, TwoWritersAtOnceStoreEveryItem) {
  { TGeoDB create(nullptr); create.SetGDBName(Base()); }
  const auto writer = [&](const char* Name) {
    return [this, Name] {
      TGeoDB db(nullptr);
      if (TryOpen(db, gdaExclusive, 60) != 0) return 10;
      db.SetLazyWrite(true);
      for (int i = 0; i < 2000; ++i) Town(db, Name, static_cast<float>(i % 90), 0);
      return 0;
    };
  };
  const pid_t a = Start(writer("a")), b = Start(writer("b"));
  ASSERT_EQ(Wait(a), 0);
  ASSERT_EQ(Wait(b), 0);
  TGeoDB db(nullptr);
  ASSERT_EQ(TryOpen(db, gdaReadOnly), 0);
  ASSERT_EQ(db.GetNumEntries(), 4000);
  std::set<int32_t> ids;
  for (int32_t e = 1; e <= 4000; ++e) ids.insert(db.GetSumdata(e).ItemID);
  EXPECT_EQ(ids.size(), 4000u);
}

TEST_F(Lock, AKilledHolderReleasesTheLock) {
  { TGeoDB create(nullptr); create.SetGDBName(Base()); }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = Start([&] {
    TGeoDB db(nullptr);
    if (TryOpen(db, gdaExclusive) != 0) return 10;
    Town(db, "t", 1, 1);
    const char c = 'x';
    if (write(ready[1], &c, 1) != 1) return 11;
    for (;;) pause();
  });
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  TGeoDB db(nullptr);
  EXPECT_EQ(TryOpen(db, gdaExclusive), 1);
  kill(holder, SIGKILL);
  EXPECT_EQ(Wait(holder), 128 + SIGKILL);
  ASSERT_EQ(TryOpen(db, gdaExclusive), 0);
  EXPECT_EQ(db.GetNumEntries(), 1);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(Lock, ReadersShareAndExcludeWriters) {
  {
    TGeoDB create(nullptr);
    create.SetGDBName(Base());
    Town(create, "t", 1, 1);
  }
  TGeoDB db(nullptr);
  ASSERT_EQ(TryOpen(db, gdaReadOnly), 0);
  EXPECT_EQ(InChild([&] {
              TGeoDB other(nullptr);
              return TryOpen(other, gdaReadOnly) == 0 && other.GetNumEntries() == 1 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(InChild([&] {
              TGeoDB other(nullptr);
              return TryOpen(other, gdaExclusive);
            }),
            1);
  // A default opening reads along; its first change fails, naming the database.
  EXPECT_EQ(InChild([&] {
              TGeoDB other(nullptr);
              if (TryOpen(other, gdaReadWrite) != 0) return 10;
              try {
                Town(other, "u", 2, 2);
              } catch (const EVrkGeoDBError& e) {
                return std::string(e.what()).find("another program has it open") != std::string::npos ? 0 : 11;
              }
              return 12;
            }),
            0);
  db.SetGDBName("");
  EXPECT_EQ(InChild([&] {
              TGeoDB other(nullptr);
              if (TryOpen(other, gdaReadWrite) != 0) return 10;
              return Town(other, "u", 2, 2) == 2 ? 0 : 11;
            }),
            0);
}

TEST_F(Lock, ReadingWritesNothing) {
  {
    TGeoDB create(nullptr);
    create.SetGDBName(Base());
    for (int i = 0; i < 5; ++i) Town(create, "t", static_cast<float>(i), 0);
  }
  // Index files that disagree with the entries, and a data file without its
  // header: an opening for writing would repair both.
  Bytes ix = ReadBytes(File(".vrkgi2"));
  ix.resize(8);
  WriteBytes(File(".vrkgi2"), ix);
  std::filesystem::remove(File(".vrkgi4"));
  WriteBytes(File(".vrkgdd"), Bytes(10));
  std::vector<Bytes> before;
  const char* const exts[] = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3"};
  for (const char* e : exts) before.push_back(ReadBytes(File(e)));

  TGeoDB db(nullptr);
  db.SetName("R");
  ASSERT_EQ(TryOpen(db, gdaReadOnly), 0);
  EXPECT_EQ(db.GetNumEntries(), 5);
  EXPECT_EQ(db.GetClosestLatHighIx(2.5), 4);
  EXPECT_THROW(Town(db, "u", 1, 1), EVrkGeoDBError);
  EXPECT_THROW(db.DeleteData(1), EVrkGeoDBError);
  EXPECT_THROW(db.SetDescription("x"), EVrkGeoDBError);
  db.RecalcIndexes();
  db.SetGDBName("");
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ReadBytes(File(exts[i])), before[i]) << exts[i];
  EXPECT_FALSE(std::filesystem::exists(File(".vrkgi4")));
}

}  // namespace
