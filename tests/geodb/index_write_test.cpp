// Index files are written from the blocks in which the records lie, several
// pieces to a call: a write that the system cuts short reports the failure,
// and the next save writes the whole file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "gdb_test_util.h"
#include "platform/errors.h"

namespace {

using namespace vrk;
using namespace gdbtest;

class IndexWrite : public TempDir {
 protected:
  // 3,000 towns at random places: index files of 24,000 bytes in several blocks.
  static void AddTowns(TGeoDB& db) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> lat(-90, 90), lon(-180, 180);
    for (int i = 0; i < 3000; ++i) db.AddTown("t", 45000, i, TSCoords{lat(rng), lon(rng)}, 0, 0, 0);
  }
};

TEST_F(IndexWrite, ASaveCutShortFailsAndTheNextOneCompletes) {
  const std::string ref = Path("ref");
  {
    TGeoDB db(nullptr);
    db.SetLazyWrite(true);
    db.SetGDBName(ref);
    AddTowns(db);
    db.SetLazyWrite(false);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      signal(SIGXFSZ, SIG_IGN);
      TGeoDB db(nullptr);
      db.SetLazyWrite(true);
      db.SetGDBName(Base());
      AddTowns(db);
      // The limit lets the first index file take 10,000 of its bytes.
      rlimit lim{};
      getrlimit(RLIMIT_FSIZE, &lim);
      const rlim_t old = lim.rlim_cur;
      lim.rlim_cur = 10000;
      setrlimit(RLIMIT_FSIZE, &lim);
      try {
        db.SaveIndex(0);
        code = 1;
      } catch (const EInOutError&) {
      }
      if (SizeOf(File(".vrkgi0")) != 10000) code = 2;
      lim.rlim_cur = old;
      setrlimit(RLIMIT_FSIZE, &lim);
      db.SetLazyWrite(false);
    } catch (...) {
      code = 3;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < 5; ++i) {
    const std::string ext = ".vrkgi" + std::to_string(i);
    EXPECT_EQ(ReadBytes(File(ext)), ReadBytes(ref + ext)) << ext;
  }
}

}  // namespace
