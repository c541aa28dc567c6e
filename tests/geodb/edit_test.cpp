// Adding, replacing, deleting and updating items; progress reports; the indexes
// after a long random sequence of changes.
#include <algorithm>
#include <random>

#include "gdb_test_util.h"
#include "platform/errors.h"

using namespace vrk;
using namespace gdbtest;

namespace {

// Each test gets a database opened under Base() in its own temporary directory. It also records
// every percentage the database reports, in order, and checks that each report names db as its
// sender.
class Edit : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    // Naming the database opens it and creates its files when they are absent, so the tests can
    // read and size those files at once.
    db.SetGDBName(Base());
    db.OnPercentDone = [this](TObject* sender, int32_t p) {
      EXPECT_EQ(sender, &db);
      progress.push_back(p);
    };
  }

  TGeoDB db{nullptr};
  std::vector<int32_t> progress;
};

// Every index holds each entry once, sorted by a key equal to the entry's value;
// the same holds for what the index files hold after reopening.
void ExpectIndexesMatchEntries(TGeoDB& g) {
  const int32_t n = g.GetNumEntries();
  using Bound = TIxLLRec (TGeoDB::*)(int32_t) const;
  // The four bound indexes are reached through member pointers, so one loop checks them all. The
  // same i selects the matching field in value below.
  const Bound bounds[] = {&TGeoDB::GetIxLatLow, &TGeoDB::GetIxLatHigh, &TGeoDB::GetIxLongLow,
                          &TGeoDB::GetIxLongHigh};
  const auto value = [](const TgdbData& d, int i) {
    return i == 0 ? d.LatLow : i == 1 ? d.LatHigh : i == 2 ? d.LongLow : d.LongHigh;
  };
  for (int i = 0; i < 4; ++i) {
    // seen[e] counts the index positions that point at entry e. Slot 0 is unused, so entry numbers
    // index the vector directly.
    std::vector<int> seen(n + 1);
    for (int32_t p = 1; p <= n; ++p) {
      const TIxLLRec r = (g.*bounds[i])(p);
      // An ASSERT here returns from this helper. A bad entry number therefore stops the checks
      // before it is used as an index into seen or GetSumdata.
      ASSERT_TRUE(r.Entry >= 1 && r.Entry <= n);
      ++seen[r.Entry];
      EXPECT_EQ(r.Key, value(g.GetSumdata(r.Entry), i));
      if (p > 1) {
        // Non-decreasing rather than strictly increasing, since different entries may share a
        // bound.
        EXPECT_LE((g.*bounds[i])(p - 1).Key, r.Key);
      }
    }
    // There are n positions, so n entries seen exactly once means none is missing or doubled. For
    // n = 3, seen {_, 2, 0, 1} gives a count of 1, not 3.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), n);
  }
  for (int32_t p = 1; p <= n; ++p) {
    const TIxItemIDRec r = g.GetIxItemID(p);
    EXPECT_EQ(g.GetSumdata(r.Entry).ItemID, r.ItemID);
    EXPECT_EQ(g.SearchForItemID(r.ItemID), r.Entry);
    if (p > 1) {
      // Item IDs are unique, so this index must be strictly increasing.
      EXPECT_LT(g.GetIxItemID(p - 1).ItemID, r.ItemID);
    }
  }
}

// With no name set there is no open database. Adds return -1, reads return 0 or false, and the
// other calls change nothing. A missing source file also yields -1 instead of the EInOutError an
// open database throws.
TEST(EditClosed, NothingHappensWithoutADatabase) {
  TGeoDB db(nullptr);
  EXPECT_EQ(Town(db, "t", 1, 1), -1);
  EXPECT_EQ(River(db, "r", Poly({{1, 1}})), -1);
  const uint8_t b[2] = {1, 2};
  EXPECT_EQ(db.AddBLOB("x", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, b, 2), -1);
  EXPECT_EQ(db.AddBLOB("/nonexistent/file", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}), -1);
  db.ReplaceTown(1, "t", 0, 0, TSCoords{}, 0, 0, 0);
  db.DeleteData(1);
  db.GarbageCollection();
  db.RecalcIndexes();
  EXPECT_EQ(db.GetNumEntries(), 0);
  TgdbPolygon p;
  EXPECT_FALSE(db.RetrievePolygon(1, p));
}

// Entry numbers are positions and come back after a delete. Item IDs come from a counter that
// survives deletion and reopening.
TEST_F(Edit, ItemIDsAreNeverReused) {
  EXPECT_EQ(Town(db, "a", 1, 1), 1);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 1);
  db.DeleteData(1);
  EXPECT_EQ(db.GetNumEntries(), 0);
  EXPECT_EQ(Town(db, "b", 1, 1), 1);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 2);
  // Reopening reloads the counter from disk, so the next ID is 3, not 1.
  db.SetGDBName(Base());
  EXPECT_EQ(Town(db, "c", 1, 1), 2);
  EXPECT_EQ(db.GetSumdata(2).ItemID, 3);
}

TEST_F(Edit, OutlineWithoutPoints) {
  Town(db, "t", 0, 0);
  River(db, "r", Poly({{1, 2}}));
  // The data file's end before the add. An outline with no points writes nothing, so its block
  // position is exactly this end.
  const int64_t size = SizeOf(File(".vrkgdd"));
  ASSERT_EQ(db.AddRoad("empty", TgdbPolygon{}, 1, 2, 0, 0, 0, 0, 0, 0, 0), 3);
  const TgdbData d = db.GetSumdata(3);
  EXPECT_EQ(d.DataCount, 0);
  EXPECT_EQ(d.DataPos, size);
  // With no points the bounds stay inverted, each low above its high, so the entry's box is empty.
  EXPECT_EQ(d.LatLow, 90);
  EXPECT_EQ(d.LatHigh, -90);
  EXPECT_EQ(d.LongLow, 180);
  EXPECT_EQ(d.LongHigh, -180);
  // p starts non-empty to show that a successful retrieve replaces its contents.
  TgdbPolygon p = Poly({{5, 5}});
  EXPECT_TRUE(db.RetrievePolygon(3, p));
  EXPECT_TRUE(p.empty());
}

TEST_F(Edit, KindsAndClosedFlags) {
  const TgdbPolygon p = Poly({{1, 1}, {2, 2}});
  struct Case {
    int32_t entry;
    TgdbItem kind;
    bool closed;
  };
  // A braced list is evaluated in order, so these are entries 1 to 8. Borders and cities take the
  // closed flag from the caller, lakes are always closed, and the other kinds never are.
  const Case cases[] = {
      {db.AddBorder("b", p, true, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitBorder, true},
      {db.AddBorder("b", p, false, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitBorder, false},
      {db.AddCity("c", p, true, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitCity, true},
      {db.AddLake("l", p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitLake, true},
      {db.AddRiver("r", p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRiver, false},
      {db.AddRoad("o", p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoad, false},
      {db.AddRoute("u", p, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoute, false},
      {db.AddTown("t", 0, 0, TSCoords{1, 1}, 0, 0, 0), gitTown, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.GetSumdata(c.entry).Kind, c.kind) << c.entry;
    EXPECT_EQ(db.GetSumdata(c.entry).Closed, c.closed) << c.entry;
  }
  // Entry 5 is the river. Its two points give DataCount 2.
  const TgdbData d = db.GetSumdata(5);
  EXPECT_EQ(d.UserInt1, 0);
  EXPECT_EQ(d.DataCount, 2);
  // The caller's values reach the entry unchanged.
  const int32_t n = db.AddRiver("v", p, 40000.25, -9, 0, 0, 0, 0, 6.5f, 250, 77);
  const TgdbData r = db.GetSumdata(n);
  // 40000.25 and 6.5 are exact in binary, so exact comparison is valid.
  EXPECT_EQ(r.Date, 40000.25);
  EXPECT_EQ(r.UserInt1, -9);
  EXPECT_EQ(r.UserFloat, 6.5f);
  EXPECT_EQ(r.UserByte, 250);
  EXPECT_EQ(r.UserInt2, 77);
}

TEST_F(Edit, DeleteAMiddleAndTheLastEntry) {
  // Five rivers of one point each, river i at (i, -i).
  for (int i = 1; i <= 5; ++i) River(db, "r" + std::to_string(i), Poly({{float(i), float(-i)}}));
  const int64_t dataSize = SizeOf(File(".vrkgdd"));
  const TgdbData fifth = db.GetSumdata(5);
  progress.clear();
  // Deleting moves the last entry, item 5, into slot 2 instead of shifting entries. The entry file
  // loses one 120-byte record, and the data file keeps the deleted block.
  db.DeleteData(2);
  EXPECT_EQ(db.GetNumEntries(), 4);
  EXPECT_EQ(db.GetSumdata(2).Name, fifth.Name);
  EXPECT_EQ(db.GetSumdata(2).ItemID, 5);
  EXPECT_EQ(db.SearchForItemID(5), 2);
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_TRUE(progress.empty());  // deleting reports no progress
  EXPECT_EQ(SizeOf(File(".vrkgds")), 4 * 120);
  EXPECT_EQ(SizeOf(File(".vrkgdd")), dataSize);
  ExpectIndexesMatchEntries(db);
  TgdbPolygon p;
  ASSERT_TRUE(db.RetrievePolygon(2, p));
  // The moved entry still reads its own block: river 5's point has latitude 5.
  EXPECT_EQ(p[0].Lat, 5);

  // Deleting the last entry needs no move.
  db.DeleteData(4);
  EXPECT_EQ(db.GetNumEntries(), 3);
  EXPECT_EQ(db.SearchForItemID(4), 0);
  EXPECT_EQ(SizeOf(File(".vrkgds")), 3 * 120);
  ExpectIndexesMatchEntries(db);

  // Entry 0 and entry 4 are both out of range with three entries, so the file must stay byte for
  // byte the same.
  const Bytes before = ReadBytes(File(".vrkgds"));
  db.DeleteData(0);
  db.DeleteData(4);
  EXPECT_EQ(db.GetNumEntries(), 3);
  EXPECT_EQ(ReadBytes(File(".vrkgds")), before);

  // A second component reading the files sees the moved record and consistent indexes.
  TGeoDB reopened(nullptr);
  reopened.SetGDBName(Base());
  EXPECT_EQ(reopened.GetNumEntries(), 3);
  EXPECT_EQ(reopened.GetSumdata(2).ItemID, 5);
  ExpectIndexesMatchEntries(reopened);
}

TEST_F(Edit, ReplaceKeepsTheItemIDAndMayChangeTheKind) {
  River(db, "r", Poly({{1, 1}, {2, 2}}));
  Town(db, "t", 3, 3);
  const int64_t size = SizeOf(File(".vrkgdd"));
  // Towns keep no block, so DataPos becomes -1 and the bounds collapse to the point (7, 8). The
  // river's old block is left in the data file.
  db.ReplaceTown(1, "now a town", 5, 6, TSCoords{7, 8}, 1, 2, 3);
  TgdbData d = db.GetSumdata(1);
  EXPECT_EQ(d.ItemID, 1);
  EXPECT_EQ(d.Kind, gitTown);
  EXPECT_EQ(d.DataPos, -1);
  EXPECT_EQ(d.LatLow, 7);
  EXPECT_EQ(d.LongHigh, 8);
  EXPECT_EQ(SizeOf(File(".vrkgdd")), size);  // the old block stays
  EXPECT_EQ(db.SearchForItemID(1), 1);

  // The lake's three points are appended at the old end, at 8 bytes each, giving 24. Its bounds
  // run from latitude -5 to -1 and longitude -6 to -2.
  db.ReplaceLake(2, "now a lake", Poly({{-1, -2}, {-3, -4}, {-5, -6}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  d = db.GetSumdata(2);
  EXPECT_EQ(d.ItemID, 2);
  EXPECT_EQ(d.Kind, gitLake);
  EXPECT_TRUE(d.Closed);
  EXPECT_EQ(d.DataPos, size);
  EXPECT_EQ(d.DataCount, 3);
  EXPECT_EQ(d.LatLow, -5);
  EXPECT_EQ(d.LongHigh, -2);
  EXPECT_EQ(SizeOf(File(".vrkgdd")), size + 24);
  ExpectIndexesMatchEntries(db);

  progress.clear();
  // Entry 3 does not exist and 0 is out of range. Neither call reports progress or changes entry
  // 1.
  db.ReplaceTown(3, "x", 0, 0, TSCoords{}, 0, 0, 0);  // no such entry
  db.ReplaceTown(0, "x", 0, 0, TSCoords{}, 0, 0, 0);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(db.GetSumdata(1).Name, "now a town");
}

TEST_F(Edit, UpdateBasicDataKeepsTheLinkToTheBlock) {
  River(db, "r", Poly({{1, 1}, {2, 2}}));
  TgdbData d = db.GetSumdata(1);
  TgdbData changed = d;
  changed.ItemID = 99;
  changed.DataPos = 5;
  changed.DataCount = 1000;
  changed.Kind = gitBLOB;
  changed.Name = "renamed";
  changed.UserInt1 = 42;
  changed.LatLow = -10;
  // UpdateBasicData keeps the stored ItemID, DataPos, DataCount and Kind, and takes the other
  // fields from changed, including the bounds.
  db.UpdateBasicData(1, changed);
  const TgdbData u = db.GetSumdata(1);
  EXPECT_EQ(u.ItemID, d.ItemID);
  EXPECT_EQ(u.DataPos, d.DataPos);
  EXPECT_EQ(u.DataCount, d.DataCount);
  EXPECT_EQ(u.Kind, gitRiver);
  EXPECT_EQ(u.Name, "renamed");
  // The name field is padded with spaces: the 52 bytes after the seven letters of "renamed" are
  // blanks.
  EXPECT_EQ(std::string(u.Name.Data + 7, 52), std::string(52, ' '));
  EXPECT_EQ(u.UserInt1, 42);
  EXPECT_EQ(db.GetIxLatLow(1).Key, -10);
  TgdbPolygon p;
  EXPECT_TRUE(db.RetrievePolygon(1, p));
  EXPECT_EQ(p.size(), 2u);
  // Both the name and the moved index key reach the files.
  TGeoDB reopened(nullptr);
  reopened.SetGDBName(Base());
  EXPECT_EQ(reopened.GetSumdata(1).Name, "renamed");
  EXPECT_EQ(reopened.GetIxLatLow(1).Key, -10);
}

TEST_F(Edit, ProgressOfAddingAndReplacing) {
  // Points j = 0..7 report nearest(12.5 j), halves to even.
  River(db, "r", Poly({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
  // The first 0 is the start report and the final 100 the end report. The eight in between are one
  // per point.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 0, 12, 25, 38, 50, 62, 75, 88, 100}));
  progress.clear();
  Town(db, "t", 0, 0);
  // A town has no points, so only the start and end reports remain.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 100}));

  // From memory: a report per full 16384-byte buffer (16384 / 20000 -> 82).
  std::vector<uint8_t> obj(20000, 7);
  progress.clear();
  db.AddBLOB("m", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, obj.data(), 20000);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 82, 100}));

  // From a file: a report per chunk read, the last one capped at the size.
  WriteBytes(Path("src.bin"), Bytes(20000, 9));
  progress.clear();
  db.AddBLOB(Path("src.bin"), 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{});
  // The second chunk holds the remaining 3616 bytes; its report is capped at 100, and then the end
  // report follows.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 82, 100, 100}));

  progress.clear();
  db.ReplaceRoad(1, "r", Poly({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Replacing reports like adding: start, one per point (0 and 50), then the end.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 0, 50, 100}));
}

TEST_F(Edit, InvalidObjectDataIsRefused) {
  // The component name appears in the error message.
  db.SetName("G");
  try {
    db.AddBLOB("m", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, nullptr, 5);
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    EXPECT_STREQ(e.what(), "Component \"G\": AddData: invalid object data.");
  }
  const uint8_t b = 1;
  // A negative size is refused even with a valid pointer.
  EXPECT_THROW(db.AddBLOB("m", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, &b, -1), EVrkGeoDBError);
  EXPECT_EQ(db.GetNumEntries(), 0);
  // Refused calls write nothing: the data file still holds only its 260-byte empty state.
  EXPECT_EQ(SizeOf(File(".vrkgdd")), 260);
  // A null pointer with size 0 is accepted as an empty object. Its ID of 1 shows the refused calls
  // used up no ID.
  EXPECT_EQ(db.AddBLOB("empty", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, nullptr, 0), 1);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 1);
}

TEST_F(Edit, RandomChangesKeepIndexesAndFilesInStep) {
  // A fixed seed makes the sequence of changes the same on every run.
  std::mt19937 rng(12345);
  // Values 0 to 4 add (a town for odd values, else a river), 5 and 6 replace with a town, 7 and 8
  // delete, and 9 updates. An empty database always adds.
  std::uniform_int_distribution<int> op(0, 9);
  // Few distinct values, so that equal keys are common.
  std::uniform_int_distribution<int> coord(-3, 3);
  // With lazy writing off, the index files are written as changes happen, so the files read after
  // the loop reflect the last change.
  db.SetLazyWrite(false);
  for (int i = 0; i < 150; ++i) {
    const int o = op(rng);
    const int32_t n = db.GetNumEntries();
    const float a = static_cast<float>(coord(rng)), b = static_cast<float>(coord(rng));
    if (o < 5 || n == 0) {
      if (o % 2)
        Town(db, "t", a, b);
      else
        River(db, "r", Poly({{a, b}, {b, a}}));
    } else if (o < 7) {
      // rng() % n gives 0 to n-1, so the target is always an existing entry.
      db.ReplaceTown(1 + static_cast<int32_t>(rng() % n), "x", 0, 0, TSCoords{b, a}, 0, 0, 0);
    } else if (o < 9) {
      db.DeleteData(1 + static_cast<int32_t>(rng() % n));
    } else {
      TgdbData d = db.GetSumdata(1 + static_cast<int32_t>(rng() % n));
      d.LongLow = a;
      // The entry is found again by item ID, which gives the same entry since nothing changed in
      // between.
      db.UpdateBasicData(db.SearchForItemID(d.ItemID), d);
    }
    // Every tenth step checks the in-memory indexes; the files are checked once at the end.
    if (i % 10 == 0) ExpectIndexesMatchEntries(db);
  }
  ExpectIndexesMatchEntries(db);
  std::vector<Bytes> files;
  for (int i = 0; i < 5; ++i) files.push_back(ReadBytes(File(".vrkgi" + std::to_string(i))));
  TGeoDB reopened(nullptr);
  reopened.SetGDBName(Base());
  ASSERT_EQ(reopened.GetNumEntries(), db.GetNumEntries());
  for (int32_t p = 1; p <= db.GetNumEntries(); ++p) {
    // Matching entry numbers position by position also pins the order among equal keys.
    EXPECT_EQ(reopened.GetIxLatHigh(p).Entry, db.GetIxLatHigh(p).Entry);
    EXPECT_EQ(reopened.GetIxItemID(p).Entry, db.GetIxItemID(p).Entry);
  }
  // The files agreed with the entries: opening did not rewrite them.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadBytes(File(".vrkgi" + std::to_string(i))), files[i]);
}

}  // namespace
