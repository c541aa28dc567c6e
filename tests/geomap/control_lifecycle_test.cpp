// Copying one map control into another, clearing a map, ownership.
#include <gtest/gtest.h>

#include <string>

#include "control_test_support.h"
#include "geomap/geomap.h"
#include "platform/errors.h"

namespace vrk {
namespace {

using test::TTestGeoMap;

// A source map that differs from a new control in everything Assign copies.
void MakeDistinctSource(TTestGeoMap& src) {
  TBitmap bmp;
  test::FillBitmap(bmp, 300, 200, 0x0000FF);
  src.SetMapBitMap(bmp);
  src.SetMagnification(2.0);
  src.SetTopLeft(Point(10, 20));
  src.SetCacheMagLimit(0.5);
  src.SetAntiAlias(false);
  src.SetColorBakGnd(0x102030);
  src.SetColorFrame(0x00FF00);
  src.SetColorGratLine(0x0000FF);
  src.SetColorGratPoints(0xFF0000);
  src.SetFrameStyle(frsRaised);
  src.SetEmptyMsg("no map");
  src.SetRandSampleLimit(5000);
  src.SetShowGrat(sgLines);
  src.SetGratLineDist(2.5);
  src.SetUTMGridDist(1000);
  src.SetConfinePan(false);
  src.SetMouseAction(maZoomBox);
  // Pushes the current view so that the zoom stack also differs from a new control's.
  src.ZoomStateOnStack();
  src.SetCalibModel(cmEquiRect);
  src.AddCalibPoint(47.0, 10.0, 0, 0);
  src.AddCalibPoint(46.0, 10.0, 0, 200);
  src.AddCalibPoint(47.0, 12.0, 300, 0);
  src.SetMapCaption("Alps");
  src.SeedLandMarks(3);
  src.SeedTrace(4);
}

TEST(ControlLifecycle, AssignCopiesMapViewCalibrationAndLandMarksWithoutRepainting) {
  TTestGeoMap src(nullptr);
  MakeDistinctSource(src);
  // The source gets a handler so the test can show that handlers stay behind.
  src.OnZoomPan = [](TObject*) {};

  TTestGeoMap dst(nullptr);
  // SetBounds takes left, top, width and height: (5, 6, 320, 240) reads back as Rect(5, 6, 325,
  // 246).
  dst.SetBounds(5, 6, 320, 240);
  // The destination's own two trace points must survive Assign.
  dst.SeedTrace(2);
  int dstZoomPans = 0;
  dst.OnZoomPan = [&](TObject*) { ++dstZoomPans; };
  dst.PaintCount = 0;

  dst.Assign(&src);

  EXPECT_EQ(dst.PaintCount, 0);
  EXPECT_EQ(dst.GetMapImgName(), "$unknown$");
  EXPECT_EQ(dst.GetMapWidth(), 300);
  EXPECT_EQ(dst.GetMapHeight(), 200);
  EXPECT_EQ(dst.GetMapImage().GetWidth(), 300);
  // The bottom scan line holds its bytes as blue, green, red.
  const uint8_t* px = dst.GetMapImage().GetScanLine(199);
  EXPECT_EQ(px[0], 0x00);  // blue, green, red of the source's red picture
  EXPECT_EQ(px[1], 0x00);
  EXPECT_EQ(px[2], 0xFF);
  EXPECT_EQ(dst.GetMagnification(), 2.0);
  EXPECT_EQ(dst.GetTopLeft(), Point(10, 20));
  EXPECT_EQ(dst.GetCacheMagLimit(), 0.5);
  EXPECT_FALSE(dst.GetAntiAlias());
  EXPECT_EQ(dst.GetColorBackGnd(), 0x102030u);
  EXPECT_EQ(dst.GetColorFrame(), 0x00FF00u);
  EXPECT_EQ(dst.GetColorGraticule(), 0x0000FFu);
  EXPECT_EQ(dst.GetColorCalibPoints(), 0xFF0000u);
  EXPECT_EQ(dst.GetFrameStyle(), frsRaised);
  EXPECT_EQ(dst.GetEmptyMsg(), "no map");
  EXPECT_EQ(dst.GetRandSampleLimit(), 5000);
  EXPECT_EQ(dst.GetShowGraticule(), sgLines);
  EXPECT_EQ(dst.GetGratLineDist(), 2.5);
  EXPECT_EQ(dst.GetUTMGridDist(), 1000);
  EXPECT_FALSE(dst.GetConfinePanToMapImage());
  EXPECT_EQ(dst.GetMouseAction(), maZoomBox);
  // Sixteen zoom stack entries are compared, indices 0 down to -15.
  for (int i = 0; i >= -15; --i) EXPECT_EQ(dst.GetZoomStackEntry(i), src.GetZoomStackEntry(i)) << i;
  EXPECT_EQ(dst.GetCalibModel(), cmEquiRect);
  EXPECT_EQ(dst.GetCalibData(), src.GetCalibData());
  EXPECT_EQ(dst.GetMapCaption(), "Alps");
  bool valid = false;
  // The fitted calibration is copied along with the points: pixel row 100 gives 47 - 100 / 200 =
  // 46.5.
  EXPECT_NEAR(dst.CalcLatitude(0, 100, valid), 46.5, 1e-9);
  EXPECT_TRUE(valid);
  EXPECT_EQ(dst.GetNumLandMarks(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(dst.LandMark(i), src.LandMark(i)) << i;

  // Not copied: the trace, the handlers, the control's own bounds.
  EXPECT_EQ(dst.GetMTraceCount(), 2);
  // Fires the destination's own handler, which only counts.
  dst.DoZoomPanEvent();
  EXPECT_EQ(dstZoomPans, 1);
  EXPECT_EQ(dst.GetBoundsRect(), Rect(5, 6, 325, 246));

  // The copy is independent of its source.
  src.SetMapCaption("Jura");
  // Later changes to the source must not reach the copy.
  src.ClearCalibData();
  EXPECT_EQ(dst.GetMapCaption(), "Alps");
  EXPECT_EQ(dst.GetCalibData().NumCalPoints, 3);
}

TEST(ControlLifecycle, AssignSizesLandMarkStorageInWholeBlocks) {
  // Storage is sized in blocks of 1000: 0 or 1 landmark gives 1000, 1001 gives 2000, and the
  // destination's earlier 2500 landmarks leave no larger capacity behind.
  const struct { int32_t Count, Capacity; } cases[] = {{0, 1000}, {1, 1000}, {1000, 1000}, {1001, 2000}};
  for (const auto& c : cases) {
    TTestGeoMap src(nullptr);
    src.SeedLandMarks(c.Count);
    TTestGeoMap dst(nullptr);
    dst.SeedLandMarks(2500);
    dst.Assign(&src);
    EXPECT_EQ(dst.GetNumLandMarks(), c.Count);
    EXPECT_EQ(dst.GetLandMarkCapacity(), c.Capacity) << c.Count;
    if (c.Count > 0) {
      // SeedLandMarks gives landmark i the latitude i, so the last copied landmark carries the
      // count.
      EXPECT_EQ(dst.LandMark(c.Count).Latitude, c.Count);
    }
  }
}

TEST(ControlLifecycle, AssignFromOtherClassesRaisesAndAssignToCopies) {
  TTestGeoMap map(nullptr);
  TBitmap bmp;
  // A bitmap and a null source are both rejected with EConvertError, in either direction.
  EXPECT_THROW(map.Assign(&bmp), EConvertError);
  EXPECT_THROW(map.AssignTo(&bmp), EConvertError);
  EXPECT_THROW(map.Assign(nullptr), EConvertError);

  TTestGeoMap src(nullptr);
  MakeDistinctSource(src);
  src.AssignTo(&map);
  EXPECT_EQ(map.GetCalibData(), src.GetCalibData());
  EXPECT_EQ(map.GetMapWidth(), 300);

  // Assigning a map to itself must leave its landmarks intact.
  map.Assign(&map);
  EXPECT_EQ(map.GetNumLandMarks(), 3);
}

TEST(ControlLifecycle, ClearForgetsMapAndCalibrationButKeepsLandMarksAndView) {
  TTestGeoMap map(nullptr);
  MakeDistinctSource(map);
  // Saved so the test can show that Clear keeps the zoom stack.
  const TZoomStackEntry lastView = map.GetZoomStackEntry(0);
  map.PaintCount = 0;

  map.Clear();

  EXPECT_EQ(map.PaintCount, 1);
  EXPECT_EQ(map.GetMapImgName(), "");
  EXPECT_EQ(map.GetMapWidth(), 0);
  EXPECT_EQ(map.GetMapHeight(), 0);
  EXPECT_EQ(map.GetCalibModel(), cmUndefined);
  EXPECT_EQ(map.GetCalibData().NumCalPoints, 0);
  EXPECT_EQ(map.GetCalibData().MapName, "");
  EXPECT_EQ(map.GetMapCaption(), "");
  EXPECT_EQ(map.GetUTMZone(), -1);
  EXPECT_EQ(map.GetMTraceCount(), 0);
  bool valid = true;
  // With no calibration, CalcLatitude returns 0 and clears valid.
  EXPECT_EQ(map.CalcLatitude(10, 10, valid), 0.0);
  EXPECT_FALSE(valid);

  EXPECT_EQ(map.GetNumLandMarks(), 3);
  // The map width reads 0, but the stored picture keeps its 300 columns.
  EXPECT_EQ(map.GetMapImage().GetWidth(), 300);
  EXPECT_EQ(map.GetMagnification(), 2.0);
  EXPECT_EQ(map.GetTopLeft(), Point(10, 20));
  EXPECT_EQ(map.GetZoomStackEntry(0), lastView);
}

TEST(ControlLifecycle, OwnerDestroysTheControl) {
  // Counts destructor calls through a pointer to a counter that outlives the object.
  struct TCountedMap : TGeoMap {
    TCountedMap(TComponent* Owner, int* Destroyed) : TGeoMap(Owner), FDestroyed(Destroyed) {}
    ~TCountedMap() override { ++*FDestroyed; }
    int* FDestroyed;
  };
  int destroyed = 0;
  auto* owner = new TComponent(nullptr);
  auto* map = new TCountedMap(owner, &destroyed);
  map->SetName("Map1");
  EXPECT_EQ(owner->FindComponent("Map1"), map);
  // Only the owner is deleted; the count of 1 shows it destroyed its component exactly once.
  delete owner;
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace vrk
