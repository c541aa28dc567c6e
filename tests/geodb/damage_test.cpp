// Damaged files: what no writer leaves makes opening fail with an error naming
// the file and the first bad record; damage that leaves the other entries
// usable is listed by FindDamage, and the damaged entries never reach a reader.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "gdb_test_util.h"

using namespace vrk;
using namespace gdbtest;

namespace {

class Damage : public TempDir {
 protected:
  // Four towns, then four rivers of three points: entries 1..8.
  void MakeDatabase() {
    TGeoDB db(nullptr);
    db.SetGDBName(Base());
    for (int i = 0; i < 4; ++i) Town(db, "t" + std::to_string(i), static_cast<float>(i), 10);
    for (int i = 0; i < 4; ++i) River(db, "r" + std::to_string(i), Poly({{1, 1}, {2, 2}, {3, float(i)}}));
  }

  // The text of the error that opening raises, empty when it opens.
  std::string OpenError() const {
    TGeoDB db(nullptr);
    db.SetAccess(gdaReadOnly);
    try {
      db.SetGDBName(Base());
    } catch (const EVrkGeoDBError& e) {
      return e.what();
    }
    return {};
  }

  static Bytes Random(std::size_t N, unsigned Seed) {
    std::mt19937 rng(Seed);
    Bytes b(N);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  }
};

TEST_F(Damage, WhatNoWriterLeavesFailsTheOpeningNamingFileAndRecord) {
  MakeDatabase();
  const Bytes header = ReadBytes(File(".vrkgdd")), entries = ReadBytes(File(".vrkgds"));
  struct Case {
    const char* what;
    const char* ext;
    std::size_t at;
    Bytes with;
    const char* expected;
  };
  const Case cases[] = {
      {"random header", ".vrkgdd", 0, Random(260, 1), "header: format version"},
      {"negative counter", ".vrkgdd", 0, {0xFF, 0xFF, 0xFF, 0xFF}, "header: item counter -1"},
      {"item ID 0", ".vrkgds", 120 * 2, {0, 0, 0, 0}, "record 3: item ID 0"},
      {"unknown kind", ".vrkgds", 120 * 5 + 108, {42}, "record 6: kind 42"},
      {"overlong name", ".vrkgds", 120 * 7 + 4, {200}, "record 8: name length 200"},
  };
  for (const Case& c : cases) {
    Bytes b = std::string(c.ext) == ".vrkgdd" ? header : entries;
    std::copy(c.with.begin(), c.with.end(), b.begin() + static_cast<std::ptrdiff_t>(c.at));
    WriteBytes(File(c.ext), b);
    const std::string err = OpenError();
    EXPECT_NE(err.find(File(c.ext)), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.what << ": " << err;
    WriteBytes(File(".vrkgdd"), header);
    WriteBytes(File(".vrkgds"), entries);
  }
  EXPECT_EQ(OpenError(), "");
}

TEST_F(Damage, ADataFileCutInHalfIsFoundAndItsOutlinesAreRefused) {
  MakeDatabase();
  // The blocks: 260 + 4 * 24 bytes; the cut leaves the first river's block whole.
  std::filesystem::resize_file(File(".vrkgdd"), 260 + 24 + 12);
  TGeoDB db(nullptr);
  db.SetAccess(gdaReadOnly);
  db.SetGDBName(Base());
  const std::vector<std::string> faults = db.FindDamage(false, false, 0);
  ASSERT_EQ(faults.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(faults[i].find(File(".vrkgds")), std::string::npos) << faults[i];
    EXPECT_NE(faults[i].find("record " + std::to_string(6 + i) + ": data block"), std::string::npos) << faults[i];
  }
  TgdbPolygon p;
  EXPECT_TRUE(db.RetrievePolygon(5, p));
  EXPECT_FALSE(db.RetrievePolygon(6, p));
  EXPECT_EQ(db.FindDamage(false, false, 1).size(), 1u);

  // A salvaging opening leaves the three out.
  TGeoDB salvage(nullptr);
  salvage.SetAccess(gdaSalvage);
  salvage.SetGDBName(Base());
  EXPECT_EQ(salvage.GetNumEntries(), 5);
  EXPECT_EQ(salvage.FindDamage(true, true, 0).size(), 3u);
}

TEST_F(Damage, ValuesThatCannotBeFormattedAreFound) {
  MakeDatabase();
  Bytes e = ReadBytes(File(".vrkgds"));
  Put<double>(e, 120 * 0 + 80, std::numeric_limits<double>::quiet_NaN());  // date
  Put<double>(e, 120 * 1 + 80, 1e12);
  Put<float>(e, 120 * 2 + 92, 1e27f);                                         // LatLow
  Put<float>(e, 120 * 3 + 104, std::numeric_limits<float>::infinity());       // LongHigh
  WriteBytes(File(".vrkgds"), e);
  Bytes d = ReadBytes(File(".vrkgdd"));
  Put<float>(d, 260 + 24 * 1 + 8, std::numeric_limits<float>::quiet_NaN());  // point 2 of river 2
  Put<int32_t>(d, 0, 7);                                                     // counter below an ID
  WriteBytes(File(".vrkgdd"), d);

  TGeoDB db(nullptr);
  db.SetAccess(gdaReadOnly);
  db.SetGDBName(Base());
  const std::vector<std::string> fast = db.FindDamage(false, false, 0), full = db.FindDamage(true, false, 0);
  const char* const expected[] = {"record 1: date nan",  "record 2: date 1e+12",
                                  "record 3: LatLow",    "record 4: LongHigh inf",
                                  "record 8: item ID 8 is above the header's counter 7"};
  std::string all;
  for (const std::string& f : full) all += f + "\n";
  for (const char* x : expected) EXPECT_NE(all.find(x), std::string::npos) << x << "\n" << all;
  EXPECT_NE(all.find("record 6: point 2"), std::string::npos) << all;
  EXPECT_EQ(full.size(), fast.size() + 1) << all;
}

}  // namespace
