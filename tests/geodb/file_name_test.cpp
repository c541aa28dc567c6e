// A data file that loses its name while the database is open: the next change
// goes to the file that has the name then, however the name changed hands and
// whoever changed it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "gdb_test_util.h"

namespace {

using namespace vrk;
using namespace gdbtest;

class FileName : public TempDir {
 protected:
  static void Town(TGeoDB& db, float lat) { db.AddTown("t", 45000, 0, TSCoords{lat, 0}, 0, 0, 0); }
  int32_t CounterInFile() const { return Get<int32_t>(ReadBytes(File(".vrkgdd")), 0); }

  // Puts a copy of the data file in its place under the same name, done by How.
  void ReplaceDataFile(const std::function<void(const std::function<void()>&)>& How) const {
    const std::string copy = Path("copy");
    std::filesystem::copy_file(File(".vrkgdd"), copy);
    How([&] { std::rename(copy.c_str(), File(".vrkgdd").c_str()); });
  }
};

TEST_F(FileName, ChangesGoToTheFileThatHasTheName) {
  const std::function<void(const std::function<void()>&)> hows[] = {
      [](const std::function<void()>& f) { f(); },
      [](const std::function<void()>& f) { std::thread(f).join(); },
      [](const std::function<void()>& f) {
        const pid_t pid = fork();
        if (pid == 0) {
          f();
          _exit(0);
        }
        waitpid(pid, nullptr, 0);
      },
  };
  const char* const names[] = {"this thread", "another thread", "another process"};
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, 1);
  for (int i = 0; i < 3; ++i) {
    ReplaceDataFile(hows[i]);
    Town(db, 2);
    EXPECT_EQ(CounterInFile(), i + 2) << names[i];
    // Nothing changed since: the next change goes to the same file.
    db.SetRevision(i + 10);
    EXPECT_EQ(Get<int32_t>(ReadBytes(File(".vrkgdd")), 72), i + 10) << names[i];
  }
  db.SetGDBName("");
  db.SetGDBName(Base());
  EXPECT_EQ(db.GetNumEntries(), 4);
  EXPECT_EQ(db.GetRevision(), 12);
  Town(db, 3);
  EXPECT_EQ(db.GetSumdata(5).ItemID, 5);
}

TEST_F(FileName, ADataFileThatBecameAFolderFailsTheChange) {
  TGeoDB db(nullptr);
  db.SetName("Places");
  db.SetGDBName(Base());
  Town(db, 1);
  std::filesystem::remove(File(".vrkgdd"));
  std::filesystem::create_directory(File(".vrkgdd"));
  EXPECT_THROW(Town(db, 2), EVrkGeoDBError);
  EXPECT_EQ(db.GetNumEntries(), 1);
  // A data file back in place takes the changes again.
  std::filesystem::remove(File(".vrkgdd"));
  WriteBytes(File(".vrkgdd"), Bytes(260));
  Town(db, 2);
  EXPECT_EQ(db.GetNumEntries(), 2);
  EXPECT_EQ(CounterInFile(), db.GetSumdata(2).ItemID);
}

}  // namespace
