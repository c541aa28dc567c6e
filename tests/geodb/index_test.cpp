// Opening and closing, the indexes with their bisection and sorted insertion,
// lookups, lazy index writing, header accessors, name search and the listing.
// Expected positions are worked by hand through the bisection rule.
#include <algorithm>
#include <fstream>

#include "gdb_test_util.h"
#include "platform/errors.h"

using namespace vrk;
using namespace gdbtest;

namespace {

class Index : public TempDir {};

TEST(SortedInsertion, EqualKeysLandInFrontOfTheKeyTheBisectionMeets) {
  struct Case {
    std::vector<float> keys;  // occupied positions; entries numbered 0.. in order
    float key;
    std::vector<int32_t> order;  // entries after inserting entry 99
  };
  // In the first case key 20 meets position 1 and lands in front of the 20 there, giving 0, 99, 1,
  // 2, 3; with five equal keys the bisection meets position 2, so 99 follows two of them.
  const Case cases[] = {
      {{10, 20, 20, 30}, 20, {0, 99, 1, 2, 3}},       // meets position 1
      {{20, 20, 20, 20, 20}, 20, {0, 1, 99, 2, 3, 4}},  // meets the middle
      {{10, 30}, 20, {0, 99, 1}},
      {{10, 30}, 40, {0, 1, 99}},
      {{10, 30}, 5, {99, 0, 1}},
      {{}, 7, {99}},
  };
  for (const Case& c : cases) {
    TIxLLRecArray ix;
    for (std::size_t i = 0; i < c.keys.size(); ++i) ix.push_back(TIxLLRec{c.keys[i], static_cast<int32_t>(i)});
    // The default record is the free slot: the expected orders are one longer than keys, so
    // SortIxInto fills the array in place rather than growing it.
    ix.emplace_back();
    TGeoDB::SortIxInto(ix, TIxLLRec{c.key, 99});
    std::vector<int32_t> order;
    for (const TIxLLRec& r : ix) order.push_back(r.Entry);
    EXPECT_EQ(order, c.order) << "key " << c.key;
  }

  // The trailing {0, 0} is the free slot again; -7 is below every ID, so it takes the front and
  // the others shift back.
  TIxItemIDRecArray ids = {{-5, 0}, {3, 1}, {0, 0}};
  TGeoDB::SortIxItemIDInto(ids, TIxItemIDRec{-7, 2});
  EXPECT_EQ(ids[0].ItemID, -7);
  EXPECT_EQ(ids[1].ItemID, -5);
  EXPECT_EQ(ids[2].ItemID, 3);
}

TEST_F(Index, EqualKeysThroughAddData) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  for (int i = 0; i < 3; ++i) Town(db, "t", 20, 5);
  // Each new key meets position 0 and lands in front of it.
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(db.GetIxLatLow(p).Entry, 4 - p);
  // Item IDs only grow, so the ID index keeps the order of adding.
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(db.GetIxItemID(p).Entry, p);
}

TEST_F(Index, ClosestPositions) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // An empty index answers position 1.
  EXPECT_EQ(db.GetClosestLatLowIx(5), 1);
  EXPECT_EQ(db.GetClosestItemIDIx(5), 1);
  for (float lat : {30.f, 10.f, 20.f, 20.f}) Town(db, "t", lat, lat);
  // Positions 1 to 4 now hold 10, 20, 20, 30 in all four location indexes, as longitude equals
  // latitude here: 20 gives 2, the first of the equal keys, 25 gives 4, the key above it, and 35
  // gives 5, one past the end.
  const std::pair<double, int32_t> cases[] = {{20, 2}, {25, 4}, {35, 5}, {5, 1}, {10, 1}, {30, 4}};
  for (const auto& [v, pos] : cases) {
    EXPECT_EQ(db.GetClosestLatLowIx(v), pos) << v;
    EXPECT_EQ(db.GetClosestLatHighIx(v), pos) << v;
    EXPECT_EQ(db.GetClosestLongLowIx(v), pos) << v;
    EXPECT_EQ(db.GetClosestLongHighIx(v), pos) << v;
  }
  // IDs 1..4: an equal one, between none, behind all.
  EXPECT_EQ(db.GetClosestItemIDIx(3), 3);
  EXPECT_EQ(db.GetClosestItemIDIx(0), 1);
  EXPECT_EQ(db.GetClosestItemIDIx(9), 5);
}

TEST_F(Index, SingleKeyIsNotRoundedToTheDouble) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, "t", 45.1f, 0);
  // The single nearest to 45.1 is 45.09999847...: below the double 45.1.
  EXPECT_EQ(db.GetClosestLatLowIx(45.1), 2);
  // Widened, the float key equals the stored key exactly, so position 1 is returned.
  EXPECT_EQ(db.GetClosestLatLowIx(static_cast<double>(45.1f)), 1);
}

TEST_F(Index, AccessorsClampAndNameEntriesFromOne) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  EXPECT_EQ(db.GetIxLatLow(1).Entry, 0);  // no entry: a zero record
  EXPECT_EQ(db.GetIxItemID(1).ItemID, 0);
  EXPECT_EQ(db.GetSumdata(1).ItemID, 0);
  Town(db, "a", 3, 30);
  Town(db, "b", 1, 10);
  Town(db, "c", 2, 20);
  // Entries count from 1 in order of adding: b, with the lowest latitude 1, is entry 2; positions
  // outside 1..3 are clamped, so 99 reads position 3, latitude 3, entry 1.
  EXPECT_EQ(db.GetIxLatLow(1).Entry, 2);
  EXPECT_EQ(db.GetIxLatLow(1).Key, 1);
  EXPECT_EQ(db.GetIxLatLow(0).Entry, 2);   // clamped to 1
  EXPECT_EQ(db.GetIxLatLow(99).Entry, 1);  // clamped to 3
  // Longitudes are 30, 10, 20, so position 2 holds 20, which is entry 3.
  EXPECT_EQ(db.GetIxLongHigh(2).Entry, 3);
  EXPECT_EQ(db.GetIxItemID(-4).ItemID, 1);
  // Entry numbers are clamped too: 0 reads entry 1 and 7 reads entry 3.
  EXPECT_EQ(db.GetSumdata(0).Name, "a");
  EXPECT_EQ(db.GetSumdata(7).Name, "c");
}

TEST_F(Index, SearchForItemID) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  // An empty database gives 0, the value for no entry.
  EXPECT_EQ(db.SearchForItemID(1), 0);
  for (const char* n : {"a", "b", "c", "d"}) Town(db, n, 0, 0);
  db.DeleteData(2);  // ID 2 gone, entry 4 (ID 4) moves to 2
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_EQ(db.SearchForItemID(4), 2);
  EXPECT_EQ(db.SearchForItemID(3), 3);
  // IDs above or below every stored one also give 0.
  EXPECT_EQ(db.SearchForItemID(99), 0);
  EXPECT_EQ(db.SearchForItemID(-1), 0);
}

TEST_F(Index, RecalcIndexesRebuildsWhatInsertionBuilt) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  const float lats[] = {5, -3, 12.5f, 0, 7, -80, 33};
  for (int i = 0; i < 7; ++i) Town(db, "t", lats[i], 100 - lats[i]);
  std::vector<Bytes> before;
  // Keeps the five index files as insertion wrote them, then blanks them, so only RecalcIndexes
  // can bring the content back.
  for (int i = 0; i < 5; ++i) before.push_back(ReadBytes(File(".vrkgi" + std::to_string(i))));
  for (int i = 0; i < 5; ++i) WriteBytes(File(".vrkgi" + std::to_string(i)), {});
  db.SetLazyWrite(true);
  db.RecalcIndexes();
  EXPECT_EQ(SizeOf(File(".vrkgi1")), 0);  // deferred
  // Switching lazy writing off flushes the rebuilt indexes, which are then compared with the saved
  // ones.
  db.SetLazyWrite(false);
  // With distinct keys the sorted order is unique.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadBytes(File(".vrkgi" + std::to_string(i))), before[i]) << i;
}

TEST_F(Index, LazyWriteReachesTheDiskOnlyWhenFlushed) {
  enum Flush { SwitchOff, Close, OpenAnother, Destroy };
  for (Flush how : {SwitchOff, Close, OpenAnother, Destroy}) {
    // Each way gets its own base path, so files left by one run do not meet the next.
    const std::string base = Base() + std::to_string(how);
    {
      TGeoDB db(nullptr);
      db.SetLazyWrite(true);
      db.SetGDBName(base);
      EXPECT_TRUE(db.GetLazyWrite());  // kept across opening
      Town(db, "a", 2, 2);
      Town(db, "b", 1, 1);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(SizeOf(base + ".vrkgi" + std::to_string(i)), 0) << how;
      EXPECT_EQ(SizeOf(base + ".vrkgds"), 240);  // entries are never deferred
      switch (how) {
        case SwitchOff: db.SetLazyWrite(false); break;
        case Close:
          db.SetGDBName("");
          // Closing also switches lazy writing off.
          EXPECT_FALSE(db.GetLazyWrite());
          break;
        case OpenAnother: db.SetGDBName(Path("other")); break;
        // Leaving the block destroys db, which must flush as well.
        case Destroy: break;
      }
    }
    // Two records of 8 bytes each: a key and an entry number.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SizeOf(base + ".vrkgi" + std::to_string(i)), 16) << how;
    const Bytes ix1 = ReadBytes(base + ".vrkgi1");
    // The file counts entries from 0: b, entry 2 by the accessors, is stored as 1 with key 1, then
    // a as 0 with key 2.
    EXPECT_EQ(Get<float>(ix1, 0), 1);
    EXPECT_EQ(Get<int32_t>(ix1, 4), 1);
    EXPECT_EQ(Get<float>(ix1, 8), 2);
    EXPECT_EQ(Get<int32_t>(ix1, 12), 0);
  }
}

TEST_F(Index, CloseAndReopen) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, "a", 1, 1);
  db.SetDescription("d");
  db.SetGDBName("");
  EXPECT_EQ(db.GetGDBName(), "");
  EXPECT_EQ(db.GetNumEntries(), 0);
  EXPECT_EQ(db.GetDescription(), "");
  // Closed: header setters and index saving do nothing.
  db.SetDescription("x");
  db.SetRevision(3);
  db.SaveIndex(0);
  // A name ending in .vrkgds opens the same base again.
  db.SetGDBName(Base() + ".vrkgds");
  EXPECT_EQ(db.GetNumEntries(), 1);
  EXPECT_EQ(db.GetDescription(), "d");
  // Revision 0 shows that SetRevision on the closed database stored nothing.
  EXPECT_EQ(db.GetRevision(), 0);
}

TEST_F(Index, HeaderWriteFailureIsAComponentError) {
  TGeoDB db(nullptr);
  db.SetName("Places");
  db.SetGDBName(Base());
  // A folder in place of the header file makes every header write fail to open it.
  std::filesystem::remove(File(".vrkgdd"));
  std::filesystem::create_directory(File(".vrkgdd"));
  try {
    db.SetDescription("x");
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    // The message names the component set by SetName and the method that failed.
    EXPECT_STREQ(e.what(), "Component \"Places\": SetDescription: cannot open database.");
  }
  try {
    db.SetRevision(1);
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    EXPECT_STREQ(e.what(), "Component \"Places\": SetRevision: cannot open database.");
  }
  EXPECT_EQ(db.GetRevision(), 1);  // the value in memory stays changed
  try {
    Town(db, "t", 0, 0);
    FAIL();
  } catch (const EVrkGeoDBError& e) {
    EXPECT_STREQ(e.what(), "Component \"Places\": AddData: cannot open database.");
  }
  // The failed AddTown leaves no entry counted.
  EXPECT_EQ(db.GetNumEntries(), 0);
}

TEST_F(Index, OpeningErrorsPropagateAndKeepThePreviousDatabase) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, "a", 1, 1);
  // A folder under the name of an index file of the new base makes its opening fail.
  std::filesystem::create_directory(Path("blocked.vrkgi1"));
  EXPECT_THROW(db.SetGDBName(Path("blocked")), EInOutError);
  // The failed open leaves the previous database open with its entry.
  EXPECT_EQ(db.GetGDBName(), Base());
  EXPECT_EQ(db.GetNumEntries(), 1);
  EXPECT_THROW(db.SetGDBName(Path("missing/db")), EInOutError);
}

TEST_F(Index, SearchData) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  Town(db, "Vienna", 0, 0);                                     // 1
  River(db, "Vienna", Poly({{1, 1}}));                          // 2
  Town(db, "vienna  ", 0, 0);                                   // 3
  Town(db, "Wiener Neustadt", 0, 0);                            // 4
  Town(db, "Neusiedl", 0, 0);                                   // 5
  struct Case {
    const char* text;
    TgdbItem kind;
    int32_t start;
    uint8_t mode;
    int32_t expected;
  };
  // Mode 0 needs the whole name apart from case and trailing blanks, so Vien finds nothing; mode 1
  // matches a prefix and mode 2 any part, each from entry start on among entries of the given
  // kind, and mode 3 finds nothing. NEU in mode 2 from 1 finds Wiener Neustadt at 4, and from 6,
  // past the last entry, finds nothing; an empty text in mode 1 from 2 skips the river and matches
  // entry 3.
  const Case cases[] = {
      {"VIENNA", gitTown, 1, 0, 1},  {"vienna ", gitTown, 2, 0, 3}, {"Vienna", gitRiver, 0, 0, 2},
      {"Vien", gitTown, 1, 0, 0},    {"Vien", gitTown, 1, 1, 1},    {"wien", gitTown, 1, 1, 4},
      {"NEU", gitTown, 1, 2, 4},     {"neu", gitTown, 5, 2, 5},     {"neu", gitTown, 6, 2, 0},
      {"x", gitTown, 1, 2, 0},       {"", gitTown, 2, 1, 3},        {"Vienna", gitLake, 1, 0, 0},
      {"Vienna", gitTown, 1, 3, 0},
  };
  for (const Case& c : cases) {
    TgdbName n(c.text);
    EXPECT_EQ(db.SearchData(n, c.kind, c.start, c.mode), c.expected) << c.text << " " << int(c.mode);
  }
  TgdbName n("vienna");
  EXPECT_EQ(db.SearchData(n), 1);
  db.DeleteData(1);  // entry 5 moves to 1
  // With the defaults entry 2, the river named Vienna, is found, so the defaults do not limit the
  // search to towns.
  EXPECT_EQ(db.SearchData(n), 2);
  n = "nothing";
  EXPECT_EQ(db.SearchData(n), 0);
}

TEST_F(Index, ExportDataDebugListsHeaderAndEntries) {
  TGeoDB db(nullptr);
  db.SetGDBName(Base());
  db.SetDescription("Alps");
  db.AddTown("Linz", 43831.5, 12, TSCoords{48.25f, 14.5f}, 0.5f, 6, -2);
  River(db, "Enns", Poly({{47, 14}, {48, 14.5f}}));
  db.ExportDataDebug(Path("list.txt"));
  std::ifstream f(Path("list.txt"));
  std::vector<std::string> lines;
  // Cuts each line at a carriage return, so the checks hold whatever line ends the listing uses.
  for (std::string l; std::getline(f, l);) lines.push_back(l.substr(0, l.find('\r')));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Database: " + Base());
  EXPECT_EQ(lines[1], "Counter: 2");
  EXPECT_EQ(lines[3], "Description: Alps");
  EXPECT_EQ(lines[5], "NumEntries: 2");
  // Fields of entry 1 in record order; the date 43831.5 appears both as the number and as date and
  // time, and DataPos -1 shows a town has no data block.
  EXPECT_EQ(lines[7],
            "1;1;Linz;Town;0;-1;0;43831.5000000000;2020-01-01 12:00:00;48.25;48.25;14.5;14.5;12;-2;0.5;6");
  // The river's data block starts at 260, right after the header, and holds its 2 points.
  EXPECT_EQ(lines[8].substr(0, 26), "2;2;Enns;River;0;260;2;450");
}

}  // namespace
