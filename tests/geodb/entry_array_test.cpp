// The entry array keeps its records through growth from small pages to huge
// ones and from huge ones to more, through copies, moves and shrinking.
#include <utility>

#include "gdb_test_util.h"
#include "geodb/internal/gdbio.h"

namespace {

using namespace vrk;

TgdbData Rec(int32_t i) {
  TgdbData d;
  d.ItemID = i;
  d.UserInt1 = ~i;
  d.LatLow = static_cast<float>(i);
  return d;
}

bool Holds(const gdbio::TEntryArray& a, std::size_t n) {
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<int32_t>(i);
    if (a[i].ItemID != k || a[i].UserInt1 != ~k || a[i].LatLow != static_cast<float>(k)) return false;
  }
  return true;
}

TEST(EntryArray, KeepsItsRecordsThroughGrowthCopiesAndMoves) {
  // 40,000 records: 4.8 MB, past the first huge pages.
  constexpr std::size_t kCount = 40000;
  gdbio::TEntryArray a;
  EXPECT_TRUE(a.empty());
  for (std::size_t i = 0; i < kCount; ++i) {
    a.push_back(Rec(static_cast<int32_t>(i)));
    // Checked where the memory changed kind or place last.
    if (i == 2000 || i == 2300 || i == 17000 || i == 18000) {
      ASSERT_TRUE(Holds(a, i + 1)) << i;
    }
  }
  ASSERT_TRUE(Holds(a, kCount));
  EXPECT_EQ(a.back().ItemID, static_cast<int32_t>(kCount - 1));

  gdbio::TEntryArray copy = a;
  a.pop_back();
  a[0].ItemID = 99;
  EXPECT_TRUE(Holds(copy, kCount));
  gdbio::TEntryArray small(3);
  small = copy;
  EXPECT_TRUE(Holds(small, kCount));
  small.resize(10);
  EXPECT_TRUE(Holds(small, 10));

  gdbio::TEntryArray moved = std::move(copy);
  EXPECT_TRUE(Holds(moved, kCount));
  EXPECT_TRUE(copy.empty());  // a moved-from array is empty
  copy = std::move(moved);
  EXPECT_TRUE(Holds(copy, kCount));
  copy.push_back(Rec(static_cast<int32_t>(kCount)));
  EXPECT_TRUE(Holds(copy, kCount + 1));
}

}  // namespace
