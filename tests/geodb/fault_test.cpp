// Damaged and interrupted databases: index files that disagree with the entries,
// torn entry files, truncated data files, missing sources, crashes in the middle
// of an operation, and a garbage collection failed or stopped at every step.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

#include "gdb_test_util.h"
#include "geodb/internal/gdbio.h"
#include "platform/errors.h"

using namespace vrk;
using namespace gdbtest;

namespace {

// Ix(i) is the path of index file i of the database named by Base().
class Fault : public TempDir {
 protected:
  std::string Ix(int i) const { return File(".vrkgi" + std::to_string(i)); }

  // Runs body in a child process that ends with _exit(0), as a killed process
  // would, without destructors; returns the child's exit code.
  static int InChild(const std::function<void()>& body) {
    // The child shares the temporary directory, so the parent sees whatever the child wrote before
    // it stopped.
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        body();
      } catch (...) {
        // An escaping exception gives exit code 3, distinct from success. Test failures inside the
        // child reach the parent only through this code.
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, reports 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
};

// A lighter check than edit_test's: at every position, the lat-low and long-high keys match their
// entries and lat-low is sorted. Every entry is also found again by its item ID.
void ExpectSoundIndexes(TGeoDB& db) {
  const int32_t n = db.GetNumEntries();
  for (int32_t p = 1; p <= n; ++p) {
    const TIxLLRec lo = db.GetIxLatLow(p), hi = db.GetIxLongHigh(p);
    EXPECT_EQ(lo.Key, db.GetSumdata(lo.Entry).LatLow);
    EXPECT_EQ(hi.Key, db.GetSumdata(hi.Entry).LongHigh);
    if (p > 1) {
      EXPECT_LE(db.GetIxLatLow(p - 1).Key, lo.Key);
    }
    EXPECT_EQ(db.SearchForItemID(db.GetSumdata(p).ItemID), p);
  }
}

TEST_F(Fault, DamagedIndexFilesAreRebuiltFromTheEntries) {
  // All coordinates differ, so each index has exactly one sorted order, and a rebuilt file must
  // equal the original byte for byte.
  const float lat[] = {5, -3, 12, 0, 7}, lon[] = {50, 40, -30, 20, 10};
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    for (int i = 0; i < 5; ++i) Town(db, "t" + std::to_string(i), lat[i], lon[i]);
  }
  std::vector<Bytes> good;
  for (int i = 0; i < 5; ++i) good.push_back(ReadBytes(Ix(i)));

  struct Case {
    const char* what;
    int file;
    std::function<void(Bytes&)> damage;
  };
  // Each case damages one index file, working on its 8-byte records, so that it no longer agrees
  // with the entries.
  const Case cases[] = {
      {"a record fewer", 1, [](Bytes& b) { b.erase(b.end() - 8, b.end()); }},
      {"a record more", 0, [](Bytes& b) { b.insert(b.end(), b.begin(), b.begin() + 8); }},
      {"a torn record", 2, [](Bytes& b) { b.insert(b.end(), {0, 0, 0}); }},
      {"an empty file", 3, [](Bytes& b) { b.clear(); }},
      {"entry out of range", 2, [](Bytes& b) { Put<int32_t>(b, 4, 5); }},
      {"negative entry", 4, [](Bytes& b) { Put<int32_t>(b, 12, -1); }},
      {"entry repeated", 3, [](Bytes& b) { Put<int32_t>(b, 12, Get<int32_t>(b, 4)); }},
      {"keys out of order", 4,
       [](Bytes& b) {
         Bytes first(b.begin(), b.begin() + 8);
         std::copy(b.begin() + 8, b.begin() + 16, b.begin());
         std::copy(first.begin(), first.end(), b.begin() + 8);
       }},
      {"key not the entry's bound", 1, [](Bytes& b) { Put<float>(b, 32, Get<float>(b, 32) + 1); }},
      {"item ID not the entry's", 0, [](Bytes& b) { Put<int32_t>(b, 32, 77); }},
  };
  for (const Case& c : cases) {
    // Every case starts from the good copy. The check after each case confirms the other files
    // were written back good.
    Bytes b = good[c.file];
    c.damage(b);
    WriteBytes(Ix(c.file), b);
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    ASSERT_EQ(db.GetNumEntries(), 5) << c.what;
    ExpectSoundIndexes(db);
    // Written back: distinct keys have one sorted order, the one the files had.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadBytes(Ix(i)), good[i]) << c.what << " file " << i;
  }

  // An index file that is missing altogether.
  std::filesystem::remove(Ix(1));
  {
    TGeoDB db(nullptr);
    // Lazy writing is set before the name, so the index rebuilt on opening is kept in memory and
    // not yet written.
    db.SetLazyWrite(true);
    db.SetGDBName(Base());
    ExpectSoundIndexes(db);
    // Position 4 holds 7, one of the two keys one unit from 6. So the in-memory index is already
    // in use.
    EXPECT_EQ(db.GetClosestLatLowIx(6), 4);
    EXPECT_EQ(SizeOf(Ix(1)), 0);  // created empty; the rebuilt index waits for the flush
    // Turning lazy writing off writes the waiting index, which the check after the scope confirms.
    db.SetLazyWrite(false);
  }
  EXPECT_EQ(ReadBytes(Ix(1)), good[1]);
}

// The child never destroys its component, so with lazy writing the index files are never flushed.
TEST_F(Fault, CrashWithLazyWriteLosesNoEntry) {
  ASSERT_EQ(InChild([&] {
              TGeoDB* db = new TGeoDB(nullptr);  // never destroyed: the process dies
              db->SetLazyWrite(true);
              db->SetGDBName(Base());
              for (int i = 0; i < 20; ++i) Town(*db, "t", static_cast<float>(i % 7), static_cast<float>(-i));
            }),
            0);
  // The index file exists but is still empty.
  EXPECT_EQ(SizeOf(Ix(0)), 0);
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // Every entry reached the entry file even though the indexes did not. Opening rebuilds the
  // indexes and writes them: 20 records of 8 bytes give 160.
  ASSERT_EQ(db.GetNumEntries(), 20);
  ExpectSoundIndexes(db);
  EXPECT_EQ(SizeOf(Ix(0)), 160);
  // The ID counter survived the crash, so no ID is issued twice.
  EXPECT_EQ(Town(db, "next", 0, 0), 21);
  EXPECT_EQ(db.GetSumdata(21).ItemID, 21);
}

TEST_F(Fault, TornEntryFile) {
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    for (int i = 0; i < 3; ++i) Town(db, "t" + std::to_string(i), static_cast<float>(i), 0);
  }
  Bytes e = ReadBytes(File(".vrkgds"));
  // Fifty bytes are less than one 120-byte record, so opening ignores them.
  e.resize(e.size() + 50, 0xEE);  // an append cut short
  WriteBytes(File(".vrkgds"), e);
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  ASSERT_EQ(db.GetNumEntries(), 3);
  EXPECT_EQ(db.GetSumdata(3).Name, "t2");
  ExpectSoundIndexes(db);
  ASSERT_EQ(Town(db, "t3", 3, 0), 4);
  // The next record replaces the partial tail: 4 × 120 = 480 bytes.
  EXPECT_EQ(SizeOf(File(".vrkgds")), 480);
  TGeoDB again(nullptr);
  again.SetGDBName(Base());
  ASSERT_EQ(again.GetNumEntries(), 4);
  EXPECT_EQ(again.GetSumdata(4).Name, "t3");
  EXPECT_EQ(again.GetSumdata(4).ItemID, 4);
  ExpectSoundIndexes(again);
}

TEST_F(Fault, DeleteStoppedBeforeTheFileWasCut) {
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    for (int i = 0; i < 4; ++i) Town(db, "t" + std::to_string(i), static_cast<float>(i), 0);
  }
  // Deleting entry 2 had copied the last record over it when the process died.
  Bytes e = ReadBytes(File(".vrkgds"));
  // Record 4 now sits at both offset 120 (record 2) and offset 360, so item 4 appears twice.
  std::copy(e.begin() + 360, e.end(), e.begin() + 120);
  WriteBytes(File(".vrkgds"), e);
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  ASSERT_EQ(db.GetNumEntries(), 3);
  // The trailing duplicate is dropped, leaving the state a finished delete would: entry 2 holds
  // item 4 and item 2 is gone.
  EXPECT_EQ(db.GetSumdata(2).ItemID, 4);
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_EQ(SizeOf(File(".vrkgds")), 360);
  ExpectSoundIndexes(db);
}

TEST_F(Fault, DataFileShorterThanItsHeader) {
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    for (int i = 0; i < 3; ++i) Town(db, "t", 0, 0);
  }
  Bytes d = ReadBytes(File(".vrkgdd"));
  // Two bytes are far fewer than the 260 a valid empty data file holds.
  d.resize(2);
  WriteBytes(File(".vrkgdd"), d);
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // Opening writes the data file back to its 260-byte empty state.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 260);
  EXPECT_EQ(db.GetDBVersion(), 4);
  ASSERT_EQ(Town(db, "t", 0, 0), 4);
  // The counter could not come from the lost header, yet the next ID is 4, one past the highest ID
  // stored in the entries.
  EXPECT_EQ(db.GetSumdata(4).ItemID, 4);  // no ID issued twice
}

TEST_F(Fault, ExhaustedItemIDs) {
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
  }
  Bytes h = ReadBytes(File(".vrkgdd"));
  // The header's first int32 is set to the largest value, leaving no room for another item ID.
  Put<int32_t>(h, 0, 0x7FFFFFFF);
  WriteBytes(File(".vrkgdd"), h);
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  EXPECT_THROW(Town(db, "t", 0, 0), EVrkGeoDBError);
  EXPECT_EQ(db.GetNumEntries(), 0);
  // The refused add leaves the header exactly as it was, and no entry is added.
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), h);
}

TEST_F(Fault, BlocksOutsideTheDataFile) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  TgdbPolygon pts;
  // A hundred points make an 800-byte block, so each river's block stays whole or lost as a unit.
  for (int i = 0; i < 100; ++i) pts.push_back(TSCoords{float(i), float(i)});
  River(db, "r", pts);
  Bytes obj(5000, 3);
  db.AddBLOB("b", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, obj.data(), 5000);
  River(db, "r2", pts);
  const int32_t blobPos = db.GetSumdata(2).DataPos;

  // Cut inside the object: the outline before it still reads whole.
  std::filesystem::resize_file(File(".vrkgdd"), blobPos + 1024 + 100);
  TgdbPolygon p = Poly({{1, 1}});
  // A failed retrieve leaves p as it was.
  EXPECT_FALSE(db.RetrievePolygon(3, p));
  EXPECT_EQ(p.size(), 1u);
  EXPECT_TRUE(db.RetrievePolygon(1, p));
  EXPECT_EQ(p.size(), 100u);
  TMetaInfo m;
  Bytes buf(5000);
  EXPECT_FALSE(db.RetrieveBLOB(2, m, buf.data(), 5000));
  // A failed read to a file creates no output file.
  EXPECT_FALSE(db.RetrieveBLOB(2, Path("out"), m));
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  TMemoryStream s;
  EXPECT_FALSE(db.RetrieveBLOB(2, m, s));
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_FALSE(db.GetMetaInfo(2, m));
  const Bytes before = ReadBytes(File(".vrkgdd"));
  // Collection refuses a database whose blocks run past the end and leaves the data file
  // unchanged.
  EXPECT_THROW(db.GarbageCollection(), EVrkGeoDBError);
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), before);

  // Counts far beyond the file: refused before anything is allocated.
  Bytes e = ReadBytes(File(".vrkgds"));
  // Fields in the records of entries 1 and 2 are set to the largest int32, and one in entry 3's
  // record to -7.
  Put<int32_t>(e, 112, 0x7FFFFFFF);
  Put<int32_t>(e, 120 + 112, 0x7FFFFFFF);
  Put<int32_t>(e, 240 + 76, -7);
  WriteBytes(File(".vrkgds"), e);
  // Naming the database again reloads the edited entry file.
  db.SetGDBName(Base());
  EXPECT_FALSE(db.RetrievePolygon(1, p));
  EXPECT_FALSE(db.RetrievePolygon(3, p));
  EXPECT_FALSE(db.RetrieveBLOB(2, m, s));
  EXPECT_FALSE(db.RetrieveBLOB(1, m, s));
  EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(Fault, MissingSourceFileChangesNothing) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, "t", 0, 0);
  const Bytes data = ReadBytes(File(".vrkgdd")), entries = ReadBytes(File(".vrkgds"));
  // With an open database, a missing source file throws, unlike the -1 returned with none open.
  EXPECT_THROW(db.AddBLOB(Path("missing.bin"), 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}), EInOutError);
  EXPECT_THROW(db.ReplaceBLOB(1, Path("missing.bin"), 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}), EInOutError);
  EXPECT_EQ(db.GetNumEntries(), 1);
  EXPECT_EQ(db.GetSumdata(1).Kind, gitTown);
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), data);
  EXPECT_EQ(ReadBytes(File(".vrkgds")), entries);
  // The failed calls used up no item ID.
  EXPECT_EQ(Town(db, "u", 0, 0), 2);
  EXPECT_EQ(db.GetSumdata(2).ItemID, 2);
}

// ---- garbage collection

class Collect : public Fault {
 protected:
  // Builds a database holding two dead blocks: river "gone"'s, left behind when entry 1 became a
  // lake, and the deleted river's. Deleting entry 4 moves "long" into its slot.
  void SetUp() override {
    Fault::SetUp();
    // This component is destroyed when SetUp returns, so every test reopens the database from its
    // files.
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    River(db, "gone", Poly({{1, 1}, {2, 2}}));  // replaced below: garbage
    Bytes obj(40000);
    // Bytes vary with position, so a shifted or mixed-up copy would change the snapshot.
    for (std::size_t i = 0; i < obj.size(); ++i) obj[i] = static_cast<uint8_t>(i % 251);
    TMetaInfo m;
    m.Kwd = "k";
    db.AddBLOB("blob", 0, 0, 0, 0, 0, 0, 0, 0, 0, m, obj.data(), static_cast<int32_t>(obj.size()));
    Town(db, "town", 4, 4);
    River(db, "deleted", Poly({{9, 9}}));
    TgdbPolygon long_;
    for (int i = 0; i < 3000; ++i) long_.push_back(TSCoords{float(i), -float(i)});
    River(db, "long", long_);
    db.ReplaceLake(1, "lake", Poly({{5, 6}, {7, 8}, {9, 10}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    db.DeleteData(4);
    Expected = Snapshot(db);
    OldSize = SizeOf(File(".vrkgdd"));
    // Only live blocks remain: the 260-byte empty file, the lake's 24 bytes, the object's 1024 +
    // 40000 bytes and the long river's 3000 × 8.
    NewSize = 260 + 24 + (1024 + 40000) + 3000 * 8;
  }

  void TearDown() override {
    // The hook is global, so it is cleared to keep it out of other tests.
    gdbio::GarbageCollectionStepHook = nullptr;
    Fault::TearDown();
  }

  // Every entry's record (with DataPos 0) and data, by item ID.
  static std::map<int32_t, Bytes> Snapshot(TGeoDB& db) {
    std::map<int32_t, Bytes> s;
    for (int32_t n = 1; n <= db.GetNumEntries(); ++n) {
      TgdbData d = db.GetSumdata(n);
      // Collection moves blocks, so DataPos is the one field allowed to change.
      d.DataPos = 0;
      Bytes b(reinterpret_cast<const uint8_t*>(&d), reinterpret_cast<const uint8_t*>(&d + 1));
      TgdbPolygon p;
      if (db.RetrievePolygon(n, p))
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(p.data()),
                 reinterpret_cast<const uint8_t*>(p.data() + p.size()));
      TMetaInfo m;
      TMemoryStream st;
      // Only entries that hold an object succeed here; for the others, only the record and outline
      // bytes count.
      if (db.RetrieveBLOB(n, m, st)) {
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&m), reinterpret_cast<const uint8_t*>(&m + 1));
        b.insert(b.end(), st.GetMemory(), st.GetMemory() + st.GetSize());
      }
      // Keyed by item ID, the comparison does not depend on which slot holds an entry.
      s[d.ItemID] = b;
    }
    return s;
  }

  void ExpectIntactOnDisk() {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    EXPECT_EQ(Snapshot(db), Expected);
    const int64_t size = SizeOf(File(".vrkgdd"));
    // The collection either finished or left the old file, never something in between.
    EXPECT_TRUE(size == OldSize || size == NewSize) << size;
    // No file from an unfinished collection may survive reopening.
    EXPECT_FALSE(std::filesystem::exists(File(".vrkgdd.gc")));
    EXPECT_FALSE(std::filesystem::exists(File(".vrkgds.gc")));
    ExpectSoundIndexes(db);
  }

  std::map<int32_t, Bytes> Expected;
  int64_t OldSize = 0, NewSize = 0;
};

TEST_F(Collect, KeepsReferencedBlocksOnly) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  std::vector<int32_t> progress;
  db.OnPercentDone = [&](TObject*, int32_t p) { progress.push_back(p); };
  db.GarbageCollection();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  db.OnPercentDone = nullptr;
  EXPECT_EQ(SizeOf(File(".vrkgdd")), NewSize);
  EXPECT_EQ(Snapshot(db), Expected);
  // Blocks keep their order: the object, the long river, then the lake.
  EXPECT_EQ(db.GetSumdata(2).DataPos, 260);
  EXPECT_EQ(db.GetSumdata(4).DataPos, 260 + 1024 + 40000);
  EXPECT_EQ(db.GetSumdata(1).DataPos, 260 + 1024 + 40000 + 24000);
  ExpectIntactOnDisk();

  // Nothing left to reclaim: the files stay as they are.
  const Bytes data = ReadBytes(File(".vrkgdd"));
  // With no dead blocks, a second collection leaves the bytes untouched.
  db.GarbageCollection();
  EXPECT_EQ(ReadBytes(File(".vrkgdd")), data);
  db.SetGDBName(Base());
  EXPECT_EQ(Snapshot(db), Expected);
}

TEST_F(Collect, FailureAtEveryStep) {
  for (int step = 1; step <= 7; ++step) {
    // failAt is static, so the hook lambda can read it without a capture.
    static int failAt;
    failAt = step;
    // The hook receives each step's number and throws at the chosen one.
    gdbio::GarbageCollectionStepHook = [](int s) {
      if (s == failAt) throw EInOutError("injected failure");
    };
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    EXPECT_THROW(db.GarbageCollection(), EInOutError) << step;
    gdbio::GarbageCollectionStepHook = nullptr;
    // Before the commit the component goes on as before; after it, it is closed.
    if (db.GetNumEntries() > 0) {
      EXPECT_EQ(Snapshot(db), Expected) << step;
    }
    ExpectIntactOnDisk();
    // A fresh database for the next step.
    std::filesystem::remove_all(Dir);
    SetUp();
  }
}

TEST_F(Collect, ProcessStoppedAtEveryStep) {
  for (int step = 1; step <= 7; ++step) {
    static int stopAt;
    stopAt = step;
    EXPECT_EQ(InChild([&] {
                gdbio::GarbageCollectionStepHook = [](int s) {
                  // Exiting with no destructors and no cleanup stands in for a process killed at
                  // this step.
                  if (s == stopAt) _exit(0);
                };
                TGeoDB* db = new TGeoDB(nullptr);
                db->SetGDBName(Base());
                db->GarbageCollection();
                // Exit code 4 fails the check below if the chosen step never ran.
                _exit(4);  // the stop was not reached
              }),
              0)
        << step;
    // Opening after the stop must finish or undo the collection and remove its leftover files.
    ExpectIntactOnDisk();
    std::filesystem::remove_all(Dir);
    SetUp();
  }
}

TEST_F(Collect, FullDisk) {
  // The file size limit makes the copy fail as a full disk would.
  const int code = InChild([&] {
    // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of killing the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    // A 20000-byte limit is smaller than the 40000-byte object, so copying the live blocks cannot
    // finish.
    struct rlimit lim = {20000, 20000};
    setrlimit(RLIMIT_FSIZE, &lim);
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    try {
      db.GarbageCollection();
      // Exit code 5 shows that collection did not report the failure.
      _exit(5);
    } catch (const EInOutError&) {
    }
    // After the error, the same component must still return every entry unchanged.
    _exit(Snapshot(db) == Expected ? 0 : 6);
  });
  EXPECT_EQ(code, 0);
  // The original data file keeps its old size.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), OldSize);
  ExpectIntactOnDisk();
}

}  // namespace
