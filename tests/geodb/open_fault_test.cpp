// Opening that fails keeps the previous database open and usable, whichever
// step fails; names that exist but are not regular files (folders, FIFOs) are
// refused at once wherever the database opens a file it was given.
#include <sys/stat.h>

#include <array>

#include "gdb_test_util.h"
#include "geodb/internal/gdbio.h"
#include "platform/errors.h"

using namespace vrk;
using namespace gdbtest;

namespace {

const std::array<const char*, 7> kExts = {".vrkgds", ".vrkgdd", ".vrkgi0", ".vrkgi1", ".vrkgi2", ".vrkgi3", ".vrkgi4"};

class OpenFault : public TempDir {
 protected:
  void TearDown() override {
    gdbio::OpenStepHook = nullptr;
    TempDir::TearDown();
  }

  std::string First() const { return Path("first"); }
  std::string Second() const { return Path("second"); }

  // The first database: three towns, open in Db.
  void OpenFirst(TGeoDB& Db) {
    Db.SetGDBName(First());
    for (int i = 0; i < 3; ++i) Town(Db, "f" + std::to_string(i), static_cast<float>(i), 0);
  }

  void ExpectFirstStillOpen(TGeoDB& Db, const std::string& What) {
    EXPECT_EQ(Db.GetGDBName(), First()) << What;
    ASSERT_EQ(Db.GetNumEntries(), 3) << What;
    EXPECT_EQ(Db.GetSumdata(2).Name, "f1") << What;
    EXPECT_EQ(Db.GetIxLatLow(3).Entry, 3) << What;
    EXPECT_EQ(Db.SearchForItemID(3), 3) << What;
    // Still usable: adding writes to the first database.
    EXPECT_EQ(Town(Db, "more", 9, 9), 4) << What;
    EXPECT_EQ(SizeOf(First() + ".vrkgds"), 4 * 120) << What;
    Db.DeleteData(4);
  }

  static void MakeFifo(const std::string& Name) { ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0) << Name; }
};

TEST_F(OpenFault, FailureAtEveryStepKeepsThePreviousDatabase) {
  // A second database on which opening runs every step: a stopped delete left
  // its last record twice (so the indexes are rebuilt and written back), and
  // the data file is shorter than its header.
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Second());
    for (int i = 0; i < 4; ++i) Town(db, "s" + std::to_string(i), static_cast<float>(10 + i), 0);
  }
  Bytes e = ReadBytes(Second() + ".vrkgds");
  std::copy(e.begin() + 360, e.end(), e.begin() + 120);
  WriteBytes(Second() + ".vrkgds", e);
  std::filesystem::resize_file(Second() + ".vrkgdd", 2);
  std::vector<Bytes> damaged;
  for (const char* ext : kExts) damaged.push_back(ReadBytes(Second() + ext));

  static std::vector<int> seen;
  static int failAt;
  gdbio::OpenStepHook = [](int step) {
    seen.push_back(step);
    if (step == failAt) throw EInOutError("injected failure");
  };
  constexpr int kSteps = 7;
  for (int step = 1; step <= kSteps; ++step) {
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directory(Dir);
    for (std::size_t i = 0; i < kExts.size(); ++i) WriteBytes(Second() + kExts[i], damaged[i]);
    failAt = 0;
    TGeoDB db(nullptr);
    OpenFirst(db);
    seen.clear();
    failAt = step;
    EXPECT_THROW(db.SetGDBName(Second()), EInOutError) << step;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), step);  // the step was reached
    ExpectFirstStillOpen(db, "step " + std::to_string(step));
  }
  for (std::size_t i = 0; i < kExts.size(); ++i) WriteBytes(Second() + kExts[i], damaged[i]);

  // Without a failure every step runs once in order and the repairs are made.
  seen.clear();
  failAt = 0;
  TGeoDB db(nullptr);
  db.SetGDBName(Second());
  std::vector<int> order(seen.begin(), seen.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(db.GetNumEntries(), 3);
  EXPECT_EQ(SizeOf(Second() + ".vrkgdd"), 260);
  EXPECT_EQ(SizeOf(Second() + ".vrkgi1"), 3 * 8);
}

TEST_F(OpenFault, DatabaseFilesThatAreNotRegularFiles) {
  for (const char* ext : kExts) {
    for (bool fifo : {false, true}) {
      const std::string what = std::string(ext) + (fifo ? " FIFO" : " folder");
      {
        TGeoDB maker(nullptr);
        maker.SetGDBName(Second());
        Town(maker, "s", 1, 1);
      }
      const std::string name = Second() + ext;
      std::filesystem::remove(name);
      if (fifo)
        MakeFifo(name);
      else
        std::filesystem::create_directory(name);
      TGeoDB db(nullptr);
      OpenFirst(db);
      try {
        db.SetGDBName(Second());
        ADD_FAILURE() << what << " was accepted";
      } catch (const EInOutError& err) {
        EXPECT_NE(std::string(err.what()).find(name), std::string::npos) << what << ": " << err.what();
      }
      ExpectFirstStillOpen(db, what);
      db.SetGDBName("");
      std::filesystem::remove_all(Dir);
      std::filesystem::create_directory(Dir);
    }
  }
}

TEST_F(OpenFault, BlobSourcesAndOutputsThatAreNotRegularFiles) {
  TGeoDB db(nullptr);
  OpenFirst(db);
  const uint8_t obj[3] = {1, 2, 3};
  ASSERT_EQ(db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, obj, 3), 4);
  const Bytes entries = ReadBytes(First() + ".vrkgds"), data = ReadBytes(First() + ".vrkgdd");
  std::filesystem::create_directory(Path("folder"));
  MakeFifo(Path("fifo"));
  for (const std::string& odd : {Path("folder"), Path("fifo")}) {
    EXPECT_THROW(db.AddBLOB(odd, 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}), EInOutError) << odd;
    EXPECT_THROW(db.ReplaceBLOB(4, odd, 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}), EInOutError) << odd;
    TMetaInfo meta;
    EXPECT_THROW(db.RetrieveBLOB(4, odd, meta), EInOutError) << odd;
    EXPECT_THROW(db.ExportDataDebug(odd), EInOutError) << odd;
  }
  EXPECT_EQ(db.GetNumEntries(), 4);
  EXPECT_EQ(ReadBytes(First() + ".vrkgds"), entries);
  EXPECT_EQ(ReadBytes(First() + ".vrkgdd"), data);
}

}  // namespace
