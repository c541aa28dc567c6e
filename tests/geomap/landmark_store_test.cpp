// The landmark list of the map control: adding from the template, storage blocks,
// finding, removing with the host's veto, the order left after removals, the
// highlight position and the repaints each operation makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "geomap/geomap.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// Landmarks at latitude 1, 2, ... N and longitude 0, added through the public call;
// UserTag holds the number, so the order left by removals can be read back.
void AddNumbered(TGeoMap& Map, int32_t N, uint8_t LMClass = 0) {
  // The long overload is called with latitude i, longitude 0, altitude 0, a plus symbol, the given
  // class, an empty Id, date 0, UserTag i, both colours 0, size 3, opaque, and direction and
  // length 0. This is the argument order that the adding test checks field by field.
  for (int32_t i = 1; i <= N; ++i)
    Map.AddLandMark(i, 0.0, 0.0, lmPlus, LMClass, "", 0.0, i, 0, 0, 3, false, 0, 0);
}

// Positions run from 1 to the count. Reading them in order gives the order that removals leave
// behind, where the last landmark fills each gap.
std::vector<int32_t> Tags(const TGeoMap& Map) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= Map.GetNumLandMarks(); ++i) out.push_back(Map.GetLandMarkData(i).UserTag);
  return out;
}

// Records every OnLandMarkAction call as an action and UserTag pair, and answers it with Allow,
// which allows everything until it is replaced.
struct TActionLog {
  std::vector<std::pair<TLandMarkAction, int32_t>> Calls;  // action, UserTag
  std::function<bool(const TLandMark&)> Allow = [](const TLandMark&) { return true; };
  void Attach(TGeoMap& Map) {
    // The handler captures this log and the map, so the log must stay alive for as long as the map
    // can raise the event. Each call arrives with Allowed already true, and Allow's answer
    // replaces it.
    Map.OnLandMarkAction = [this, &Map](TObject* Sender, bool& Allowed, TLandMarkAction Action,
                                        const TLandMark& L) {
      EXPECT_EQ(Sender, &Map);
      EXPECT_TRUE(Allowed);
      Calls.emplace_back(Action, L.UserTag);
      Allowed = Allow(L);
    };
  }
};

TEST(LandMarkStore, AddingTakesArgumentsAndTheRestFromTheTemplate) {
  TTestGeoMap map(nullptr);
  TLandMark t = map.GetLandMarkTemplate();
  // A new map starts from DefaultLandMarkTemplate. Replacing the template alone does not repaint.
  EXPECT_EQ(t, DefaultLandMarkTemplate());
  t.LMClass = 7;
  t.UserTag = 99;
  t.Caption.Text = "template caption";
  t.Caption.Size = 12;
  t.Caption.ColorFg = 0x00AA00;
  t.Id = "TPL";
  t.Date = 5.5;
  map.PaintCount = 0;
  map.SetLandMarkTemplate(t);
  EXPECT_EQ(map.PaintCount, 0);

  // Each shorter overload fills only its own arguments and copies every other field from the
  // template. Each of the five additions repaints once.
  map.AddLandMark(1.5, 2.5, 3.5);
  map.AddLandMark(1, 2, 3, "an identifier of twenty", 100.25);
  map.AddLandMark(1, 2, 3, std::string(100, 'c'), 20, 0x0000FF);
  map.AddLandMark(1, 2, 3, "id4", 7.0, "cap4", 9, 0xFF00FF);
  map.AddLandMark(4, 5, 6, lmArrowTo, 200, "id5", 8.0, -3, 0x111111, 0x222222, 11, true, 45, 33);
  ASSERT_EQ(map.GetNumLandMarks(), 5);
  EXPECT_EQ(map.PaintCount, 5);

  TLandMark want = t;
  want.Latitude = 1.5, want.Longitude = 2.5, want.Altitude = 3.5;
  EXPECT_EQ(map.GetLandMarkData(1), want);

  want = t;
  want.Latitude = 1, want.Longitude = 2, want.Altitude = 3;
  // The 23-character identifier is cut to its first 15 characters.
  want.Id = "an identifier o";
  want.Date = 100.25;
  EXPECT_EQ(map.GetLandMarkData(2), want);
  EXPECT_EQ(map.GetLandMarkData(2).Id.str(), "an identifier o");

  want = t;
  want.Latitude = 1, want.Longitude = 2, want.Altitude = 3;
  // The 100-character caption is cut to 80 characters.
  want.Caption.Text = std::string(80, 'c');
  want.Caption.Size = 20;
  want.Caption.ColorFg = 0x0000FF;
  EXPECT_EQ(map.GetLandMarkData(3), want);

  want.Caption.Text = "cap4";
  want.Caption.Size = 9;
  want.Caption.ColorFg = 0xFF00FF;
  want.Id = "id4";
  want.Date = 7.0;
  EXPECT_EQ(map.GetLandMarkData(4), want);

  // The full overload takes every field from its arguments, starting from a default landmark. Only
  // the caption comes from the template, so the template's class 7, UserTag 99, Id and Date are
  // not used.
  TLandMark full;
  full.Latitude = 4, full.Longitude = 5, full.Altitude = 6;
  full.Element = lmArrowTo;
  full.LMClass = 200;
  full.Id = "id5";
  full.Date = 8.0;
  full.UserTag = -3;
  full.ColorFg = 0x111111;
  full.ColorBg = 0x222222;
  full.Size = 11;
  full.Transparent = true;
  full.Direction = 45;
  full.Length = 33;
  full.Caption = t.Caption;
  EXPECT_EQ(map.GetLandMarkData(5), full);

  // Position 0 and count + 1 read back as a default-constructed landmark rather than failing.
  EXPECT_EQ(map.GetLandMarkData(0), TLandMark{});
  EXPECT_EQ(map.GetLandMarkData(6), TLandMark{});
}

TEST(LandMarkStore, StorageGrowsInBlocksAndShrinksWhenEmptied) {
  TTestGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  // Capacity grows in blocks of 1000. Adding 1000 landmarks still fits, the 1001st raises capacity
  // to 2000, and 2001 landmarks need 3000.
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
  AddNumbered(map, 1000);
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
  AddNumbered(map, 1);
  EXPECT_EQ(map.GetLandMarkCapacity(), 2000);
  AddNumbered(map, 1000);
  EXPECT_EQ(map.GetLandMarkCapacity(), 3000);
  EXPECT_EQ(map.GetNumLandMarks(), 2001);
  // The argument 0 names class 0, which every numbered landmark has, so the list empties and
  // capacity drops back to one block.
  map.RemoveAllLandMarks(0);
  EXPECT_EQ(map.GetNumLandMarks(), 0);
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);

  AddNumbered(map, 1500);
  // Shrinking one landmark at a time down to zero also returns capacity to a single block.
  for (int i = 0; i < 1500; ++i) map.RemoveLastLandMark();
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
  AddNumbered(map, 1500);
  map.RemoveAllLandMarks();
  EXPECT_EQ(map.GetLandMarkCapacity(), 1000);
}

TEST(LandMarkStore, RefusedAdditionChangesNothingAndDoesNotRepaint) {
  TTestGeoMap map(nullptr);
  TActionLog log;
  log.Allow = [](const TLandMark& L) { return L.UserTag != 2; };
  log.Attach(map);
  map.PaintCount = 0;
  // Tag 2 is refused. The host is still asked about all three landmarks, but the list keeps only 1
  // and 3, and only the two accepted additions repaint.
  AddNumbered(map, 3);
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(map.PaintCount, 2);
  ASSERT_EQ(log.Calls.size(), 3u);
  for (const auto& c : log.Calls) EXPECT_EQ(c.first, lmaAdd);
}

TEST(LandMarkStore, RemovalByRectangleClosesGapsFromTheEnd) {
  // Removal walks the list from the front and fills each gap with the last landmark, then checks
  // the moved-in one too. In "1 and 2 of 6", tag 1 goes and tag 6 moves to position 1. Then tag 2
  // goes and tag 5 moves to position 2, leaving 6, 5, 3, 4.
  struct TCase {
    const char* Name;
    int32_t Count;
    TRectDouble Rect;  // longitude from Left to Right, latitude from Top to Bottom
    std::vector<int32_t> Left;
  };
  // Landmarks lie at latitude 1..N, longitude 0.
  const TCase cases[] = {
      {"4 of 5", 5, {-1, 4.5, 1, 3.5}, {1, 2, 3, 5}},
      {"1 and 2 of 6", 6, {-1, 0.5, 1, 2.5}, {6, 5, 3, 4}},
      {"4 and 5 of 5", 5, {1, 3.5, -1, 9}, {1, 2, 3}},       // corners in either order
      {"all", 4, {-1, 0, 1, 5}, {}},
      {"edges excluded", 3, {0, 1, 1, 3}, {1, 2, 3}},        // longitude 0 on the edge
      {"latitude edges", 3, {-1, 1, 1, 3}, {1, 3}},          // only 2 strictly inside
  };
  for (const TCase& c : cases) {
    TTestGeoMap map(nullptr);
    AddNumbered(map, c.Count);
    map.PaintCount = 0;
    // Class -1 removes from every class. Whatever the number removed, the operation repaints
    // exactly once.
    const int32_t removed = map.RemoveLandMark(c.Rect, -1);
    EXPECT_EQ(removed, c.Count - static_cast<int32_t>(c.Left.size())) << c.Name;
    EXPECT_EQ(Tags(map), c.Left) << c.Name;
    EXPECT_EQ(map.PaintCount, 1) << c.Name;
  }

  // Positions 2 and 4 of five: 1, 5, 3 remain.
  TTestGeoMap map(nullptr);
  AddNumbered(map, 5);
  // Only positions 2 and 4 are moved to longitude 10, inside the rectangle. Removing position 2
  // brings tag 5 into it; position 4 is then the last, so nothing moves. Class 300 matches every
  // class.
  map.SetLandMarkData(2, [&] { TLandMark l = map.GetLandMarkData(2); l.Longitude = 10; return l; }());
  map.SetLandMarkData(4, [&] { TLandMark l = map.GetLandMarkData(4); l.Longitude = 10; return l; }());
  EXPECT_EQ(map.RemoveLandMark(TRectDouble{9, 90, 11, -90}, 300), 2);
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{1, 5, 3}));
}

TEST(LandMarkStore, RemovalByRadiusIsStrictAndFollowsTheClass) {
  TTestGeoMap map(nullptr);
  AddNumbered(map, 3, 1);
  AddNumbered(map, 3, 2);  // tags 1..3 again, class 2
  // Latitude 1 and 3 are exactly 1 away from 2: kept.
  EXPECT_EQ(map.RemoveLandMark(2.0, 0.0, 2, 1.0), 1);
  ASSERT_EQ(map.GetNumLandMarks(), 5);
  for (int i = 1; i <= 5; ++i)
    EXPECT_FALSE(map.GetLandMarkData(i).LMClass == 2 && map.GetLandMarkData(i).Latitude == 2.0);
  // Below -1: every class; latitude 2, 3 and 3 lie within.
  EXPECT_EQ(map.RemoveLandMark(3.0, 0.0, -5, 1.0001), 3);
  EXPECT_EQ(map.GetNumLandMarks(), 2);
  // No landmark of class 0 remains, so even a radius of 100 removes nothing.
  EXPECT_EQ(map.RemoveLandMark(2.0, 0.0, 0, 100.0), 0);
  EXPECT_EQ(map.GetNumLandMarks(), 2);
}

TEST(LandMarkStore, VetoIsAskedPerLandmarkWithTheListUnchanged) {
  TTestGeoMap map(nullptr);
  AddNumbered(map, 6);
  TActionLog log;
  log.Attach(map);
  std::vector<int32_t> seenCounts;
  log.Allow = [&](const TLandMark& L) {
    seenCounts.push_back(map.GetNumLandMarks());
    return L.UserTag % 2 == 0;
  };
  map.SetHighLM(3);
  map.PaintCount = 0;
  EXPECT_EQ(map.RemoveLandMark(TRectDouble{-1, 0, 1, 10}, -1), 3);
  // All six landmarks in the rectangle are asked about while the count is still 6, before any is
  // removed. Only the even tags are allowed, so 2, 4 and 6 go, and the gaps fill from the end to
  // give 1, 5, 3.
  EXPECT_EQ(seenCounts, (std::vector<int32_t>(6, 6)));
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{1, 5, 3}));
  // The highlight at position 3 is cleared by the removal.
  EXPECT_EQ(map.GetHighLM(), 0);
  EXPECT_EQ(map.PaintCount, 1);

  // Everything refused: nothing removed, still a repaint.
  log.Allow = [](const TLandMark&) { return false; };
  map.PaintCount = 0;
  EXPECT_EQ(map.RemoveLandMark(TRectDouble{-1, 0, 1, 10}, -1), 0);
  map.RemoveAllLandMarks(0);
  EXPECT_EQ(map.RemoveLandMark(1.0, 0.0, -1), 0);
  EXPECT_EQ(map.RemoveLandMark(2), 0);
  map.RemoveLastLandMark();
  EXPECT_EQ(map.GetNumLandMarks(), 3);
  // Each of the five refused operations still repaints once, and the list stays at 3.
  EXPECT_EQ(map.PaintCount, 5);
  for (const auto& c : log.Calls) EXPECT_EQ(c.first, lmaRemove);

  // Removing everything without the event asks nobody.
  log.Calls.clear();
  // The parameterless RemoveAllLandMarks clears the list without raising OnLandMarkAction.
  map.RemoveAllLandMarks();
  EXPECT_TRUE(log.Calls.empty());
  EXPECT_EQ(map.GetNumLandMarks(), 0);
}

TEST(LandMarkStore, FindingTheNearestLandmark) {
  TTestGeoMap map(nullptr);
  EXPECT_EQ(map.FindLandMark(0, 0, -1), 0);
  map.AddLandMark(1, 1, 0, lmPlus, 3, "", 0, 1, 0, 0, 1, false, 0, 0);
  map.AddLandMark(-1, -1, 0, lmPlus, 4, "", 0, 2, 0, 0, 1, false, 0, 0);
  map.AddLandMark(1, -1, 0, lmPlus, 4, "", 0, 3, 0, 0, 1, false, 0, 0);
  map.AddLandMark(5, 5, 0, lmPlus, 5, "", 0, 4, 0, 0, 1, false, 0, 0);
  map.PaintCount = 0;
  // Points (1, 1), (-1, -1) and (1, -1) are all the same distance from the origin. The earliest
  // position wins.
  EXPECT_EQ(map.FindLandMark(0, 0, -1), 1);   // three at the same distance: the lowest
  EXPECT_EQ(map.FindLandMark(0, 0, 300), 1);  // above 255: every class
  EXPECT_EQ(map.FindLandMark(0, 0, 4), 2);
  // From (0.1, -0.9), the squared distance to (1, -1) is 0.82, and to (-1, -1) it is 1.22.
  EXPECT_EQ(map.FindLandMark(0.1, -0.9, -1), 3);
  EXPECT_EQ(map.FindLandMark(0, 0, 9), 0);
  // Found up to the start distance of 1e10 squared degrees, not beyond it.
  EXPECT_EQ(map.FindLandMark(5, 5 + 90000, 5), 4);
  EXPECT_EQ(map.FindLandMark(5, 5 + 100001, 5), 0);
  map.SetClassVisibility(4, false);
  EXPECT_EQ(map.FindLandMark(0, 0, 4), 2);  // visibility is not consulted
  // The only repaint comes from SetClassVisibility. Finding never repaints.
  EXPECT_EQ(map.PaintCount, 1);
}

TEST(LandMarkStore, RemovingOneLandmark) {
  TTestGeoMap map(nullptr);
  EXPECT_EQ(map.RemoveLandMark(1), 0);
  EXPECT_EQ(map.RemoveLandMark(0.0, 0.0, -1), 0);
  // Removal by position or by nearest point does nothing on an empty list, not even a repaint.
  EXPECT_EQ(map.PaintCount, 0);  // an empty list is left alone
  map.RemoveLastLandMark();
  EXPECT_EQ(map.PaintCount, 1);  // ... except by RemoveLastLandMark

  AddNumbered(map, 5);
  map.PaintCount = 0;
  // Nearest: the position it had; the last landmark moves into it.
  EXPECT_EQ(map.RemoveLandMark(2.2, 0.0, -1), 2);
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{1, 5, 3, 4}));
  EXPECT_EQ(map.RemoveLandMark(2.2, 0.0, 7), 0);  // no landmark of class 7
  for (int32_t bad : {0, -1, 5}) {
    map.SetHighLM(2);
    map.PaintCount = 0;
    // Positions 0, -1 and 5 (the count is now 4) remove nothing, yet they still clear the
    // highlight and repaint.
    EXPECT_EQ(map.RemoveLandMark(bad), 0) << bad;
    EXPECT_EQ(map.GetHighLM(), 0) << bad;
    EXPECT_EQ(map.PaintCount, 1) << bad;
  }
  EXPECT_EQ(map.RemoveLandMark(1), 1);
  // Removing position 1 brings the last landmark, tag 4, into position 1.
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{4, 5, 3}));
  map.RemoveLastLandMark();
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{4, 5}));
  // Removing the last position moves nothing.
  EXPECT_EQ(map.RemoveLandMark(2), 2);
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{4}));
}

TEST(LandMarkStore, RemovingAClass) {
  TTestGeoMap map(nullptr);
  AddNumbered(map, 2, 1);
  AddNumbered(map, 2, 2);
  AddNumbered(map, 1, 1);
  map.PaintCount = 0;
  // The list starts as tags 1, 2 (class 1), 1, 2 (class 2), 1 (class 1). Removing position 1
  // brings in the last class-1 landmark, which is removed again. Class 2's tag 2 then moves in and
  // stays. Next, tag 2 of class 1 goes and class 2's tag 1 fills its place.
  map.RemoveAllLandMarks(1);
  EXPECT_EQ(Tags(map), (std::vector<int32_t>{2, 1}));
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(map.GetLandMarkData(i).LMClass, 2);
  map.RemoveAllLandMarks(9);
  EXPECT_EQ(map.GetNumLandMarks(), 2);
  // Removing class 9 finds nothing but still repaints, giving two repaints in all.
  EXPECT_EQ(map.PaintCount, 2);
}

TEST(LandMarkStore, HandlerThatChangesTheListEndsTheOperation) {
  // Each handler changes the list at its first call and allows everything.
  const std::function<void(TGeoMap&)> changes[] = {
      [](TGeoMap& m) { m.AddLandMark(50, 0, 0); },
      [](TGeoMap& m) { m.RemoveAllLandMarks(); },
      [](TGeoMap& m) { m.RemoveLastLandMark(); },
      [](TGeoMap& m) { m.SetLandMarkData(1, TLandMark{}); },
  };
  const std::function<int32_t(TGeoMap&)> operations[] = {
      [](TGeoMap& m) { m.AddLandMark(60, 0, 0); return 0; },
      [](TGeoMap& m) { return m.RemoveLandMark(TRectDouble{-1, 0, 1, 100}, -1); },
      [](TGeoMap& m) { return m.RemoveLandMark(0.0, 0.0, -1, 100.0); },
      [](TGeoMap& m) { m.RemoveAllLandMarks(0); return 0; },
      [](TGeoMap& m) { return m.RemoveLandMark(3); },
      [](TGeoMap& m) { return m.RemoveLandMark(3.0, 0.0, -1); },
      [](TGeoMap& m) { m.RemoveLastLandMark(); return 0; },
  };
  // Every pairing of a list change with an operation that raises the event is tried.
  for (std::size_t c = 0; c < std::size(changes); ++c)
    for (std::size_t o = 0; o < std::size(operations); ++o) {
      TTestGeoMap map(nullptr);
      AddNumbered(map, 5);
      TTestGeoMap reference(nullptr);
      AddNumbered(reference, 5);
      changes[c](reference);

      bool first = true;
      map.OnLandMarkAction = [&](TObject*, bool& Allowed, TLandMarkAction, const TLandMark&) {
        if (first) {
          first = false;
          // The change happens inside the handler, on its first call only.
          changes[c](map);
        }
        Allowed = true;
      };
      // Once the list has changed under it, the operation stops, returns 0 and does nothing more.
      // The result must equal what the change alone did to an identical reference list.
      EXPECT_EQ(operations[o](map), 0) << c << " " << o;
      ASSERT_EQ(map.GetNumLandMarks(), reference.GetNumLandMarks()) << c << " " << o;
      for (int32_t i = 1; i <= map.GetNumLandMarks(); ++i)
        EXPECT_EQ(map.GetLandMarkData(i), reference.GetLandMarkData(i)) << c << " " << o << " " << i;
    }
}

TEST(LandMarkStore, ReplacingVisibilityAndHighlight) {
  TTestGeoMap map(nullptr);
  AddNumbered(map, 3);
  TActionLog log;
  log.Attach(map);

  TLandMark l = map.GetLandMarkData(2);
  l.Caption.Text = "replaced";
  map.PaintCount = 0;
  // Replacing a valid position repaints once and raises no event. Positions 0 and 4 (the count is
  // 3) are ignored without a repaint.
  map.SetLandMarkData(2, l);
  EXPECT_EQ(map.GetLandMarkData(2), l);
  map.SetLandMarkData(0, l);
  map.SetLandMarkData(4, l);
  EXPECT_EQ(map.PaintCount, 1);
  EXPECT_TRUE(log.Calls.empty());

  map.PaintCount = 0;
  EXPECT_TRUE(map.GetClassVisibility(255));
  map.SetClassVisibility(255, false);
  EXPECT_FALSE(map.GetClassVisibility(255));
  map.SetClassVisibility(255, false);
  // Setting a class's visibility repaints on each call, even when the value does not change.
  EXPECT_EQ(map.PaintCount, 2);

  map.PaintCount = 0;
  map.SetHighLM(3);
  EXPECT_EQ(map.GetHighLM(), 3);
  map.SetHighLM(3);
  EXPECT_EQ(map.PaintCount, 1);
  map.SetHighLM(4);  // above the count
  EXPECT_EQ(map.GetHighLM(), 0);
  map.SetHighLM(2);
  map.SetHighLM(-1);
  EXPECT_EQ(map.GetHighLM(), 0);
  map.SetHighLM(0);
  // Setting the same highlight again does not repaint. Here 3 repaints once; 4 is above the count,
  // becomes 0 and repaints; 2 repaints; -1 becomes 0 and repaints; 0 is unchanged. That gives 4
  // repaints.
  EXPECT_EQ(map.PaintCount, 4);

  map.SetHighLM(1);
  map.AddLandMark(0, 0, 0);
  EXPECT_EQ(map.GetHighLM(), 1);  // adding keeps it
  // The rectangle at longitude 50..51 holds no landmark, yet the removal still clears the
  // highlight.
  map.RemoveLandMark(TRectDouble{50, 50, 51, 51}, -1);
  EXPECT_EQ(map.GetHighLM(), 0);  // any removal clears it

  map.PaintCount = 0;
  map.SetHighLightProperties(0x010203, 0x040506, true);
  EXPECT_EQ(map.PaintCount, 1);
}

}  // namespace
}  // namespace vrk
