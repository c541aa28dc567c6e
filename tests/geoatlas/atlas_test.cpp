// The atlas control: its table, the choice of map, switching through the child
// controls' events, outlines, layout and resources, on maps made on the fly
// (atlas_maps.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "geoatlas/atlas_maps.h"
#include "geoatlas/geoatlas.h"
#include "geoatlas/internal/atlas_resources.h"
#include "geomap/calibration_file.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vrk {
namespace {

// Height of the command panel. The geo map starts this far down in the atlas, so a click meant for
// geo-map pixel (x, y) is sent to the atlas at (x, y + PanelH).
constexpr int32_t PanelH = 33;

// GetPixel is reached through a non-const canvas, so the const bitmap is cast; the pixel is only
// read, never written.
TColor PixelAt(const TBitmap& B, int32_t X, int32_t Y) { return const_cast<TBitmap&>(B).GetCanvas()->GetPixel(X, Y); }

// A folder with capitals holding one coarse map and two finer ones.
class AtlasMaps : public ::testing::Test {
 protected:
  // The folder name has a space and capitals, so the tests can check that registered names come
  // back lower-cased and that images are still found beside their files. Coarse covers latitudes
  // 40–46 and longitudes 0–8. FineA covers 42–44 and 1–3, and FineB covers 40.5–41.5 and 5–7, so
  // both lie inside Coarse. FineA has an empty caption.
  void SetUp() override {
    Dir = Tmp.Path() + "Atlas Maps/";
    std::filesystem::create_directory(Dir);
    Coarse = WriteMap(Dir, {"Coarse", "Coarse map", 1000, 40, 0, 46, 8});
    FineA = WriteMap(Dir, {"FineA", "", 300, 42, 1, 44, 3});
    FineB = WriteMap(Dir, {"FineB", "Fine B", 250, 40.5, 5, 41.5, 7});
  }
  // Registered in this order, the maps get numbers 1, 2 and 3. Number 0 means no map, as
  // GetCurrentMap returns before any selection.
  void RegisterAll() {
    ASSERT_TRUE(Atlas.RegisterMap(Coarse));
    ASSERT_TRUE(Atlas.RegisterMap(FineA));
    ASSERT_TRUE(Atlas.RegisterMap(FineB));
  }
  // Press and release at a point of the atlas, as the window system delivers them.
  void ClickAt(int32_t X, int32_t Y, TMouseButton Button = mbLeft) {
    SendMouseDown(Atlas, Button, 0, X, Y);
    SendMouseUp(Atlas, Button, 0, X, Y);
  }
  // Each button is 26 pixels square (see LayoutOfTheChildren), so adding 13 to its left and top
  // edges hits its centre.
  void ClickZoomButton() { ClickAt(32 + 13, 3 + 13); }
  void ClickPointerButton() { ClickAt(3 + 13, 3 + 13); }
  // Opens the map list and picks item K.
  void PickListItem(int32_t K) {
    // The map list sits at left 68, top 5, so (88, 15) lies inside it; this click drops the list
    // down.
    ClickAt(68 + 20, 5 + 10);
    TCustomControl* list = Atlas.GetMapList()->GetListControl();
    // The list control has a parent only while it is shown. The point conversion below needs it to
    // be on screen.
    ASSERT_NE(list->GetParent(), nullptr);
    // Item K's middle is K item heights below the list's top, plus half a height, plus one pixel
    // to stay off the border between items. For example, with an item height of 16 and K = 2, the
    // click lands 16·2 + 8 + 1 = 41 pixels down.
    const TPoint p = list->ClientToTopLevel(TPoint{10, 0});
    const int32_t ih = Atlas.GetMapList()->GetItemHeight();
    ClickAt(p.X, p.Y + K * ih + ih / 2 + 1);
  }

  test::TempDir Tmp;
  std::string Dir, Coarse, FineA, FineB;
  // Created without an owner; LayoutOfTheChildren shows its default bounds (100, 50, 580, 370),
  // that is 480 x 320.
  TGeoAtlas Atlas{nullptr};
};

TEST_F(AtlasMaps, LayoutOfTheChildren) {
  // The 480 x 320 atlas holds a 33-pixel panel aligned to the top. The geo map takes the remaining
  // rows, from 33 to 320.
  EXPECT_EQ(Atlas.GetBoundsRect(), (TRect{100, 50, 580, 370}));
  EXPECT_EQ(Atlas.GetCmdPanel()->GetBoundsRect(), (TRect{0, 0, 480, 33}));
  EXPECT_EQ(Atlas.GetCmdPanel()->GetAlign(), alTop);
  EXPECT_EQ(Atlas.GetPointerButton()->GetBoundsRect(), (TRect{3, 3, 29, 29}));
  EXPECT_EQ(Atlas.GetZoomButton()->GetBoundsRect(), (TRect{32, 3, 58, 29}));
  for (TSpeedButton* b : {Atlas.GetPointerButton(), Atlas.GetZoomButton()}) {
    EXPECT_TRUE(b->GetFlat());
    EXPECT_EQ(b->GetGroupIndex(), 999);
    EXPECT_EQ(b->GetNumGlyphs(), 2);
    EXPECT_EQ(b->GetGlyph()->GetWidth(), 40);
    EXPECT_EQ(b->GetGlyph()->GetHeight(), 20);
  }
  EXPECT_TRUE(Atlas.GetPointerButton()->GetDown());
  EXPECT_FALSE(Atlas.GetZoomButton()->GetDown());
  EXPECT_EQ(Atlas.GetMapList()->GetLeft(), 68);
  EXPECT_EQ(Atlas.GetMapList()->GetTop(), 5);
  EXPECT_EQ(Atlas.GetMapList()->GetWidth(), 300);
  EXPECT_EQ(Atlas.GetGeoMap()->GetBoundsRect(), (TRect{0, 33, 480, 320}));
  EXPECT_EQ(Atlas.GetGeoMap()->GetEmptyMsg(), "TGeoAtlas: Empty");
  EXPECT_EQ(Atlas.GetNumMaps(), 0);
  EXPECT_EQ(Atlas.GetCurrentMap(), 0);
  EXPECT_EQ(Atlas.GetMapOutlineColor(), 0xFF0000u);
  EXPECT_TRUE(Atlas.GetMapOutlineVisible());
  EXPECT_EQ(Atlas.GetMinResDiff(), 10.0);

  // Hiding the panel lets the geo map grow up to top 0. Showing the panel again moves the map back
  // to top 33.
  EXPECT_TRUE(Atlas.GetCPnlVis());
  Atlas.SetCPnlVis(false);
  EXPECT_FALSE(Atlas.GetCPnlVis());
  EXPECT_EQ(Atlas.GetGeoMap()->GetBoundsRect(), (TRect{0, 0, 480, 320}));
  Atlas.SetCPnlVis(true);
  EXPECT_EQ(Atlas.GetGeoMap()->GetBoundsRect(), (TRect{0, 33, 480, 320}));
}

TEST_F(AtlasMaps, RegisterFillsTheTableAndTheList) {
  RegisterAll();
  EXPECT_EQ(Atlas.GetNumMaps(), 3);
  // Map numbers start at 1, so number 2 is FineA, the second one registered.
  const TMapDefinition a = Atlas.GetMapDef(2);
  // The part of the path below the temp folder comes back lower-cased, with "Atlas Maps/FineA.xml"
  // stored as "atlas maps/finea.xml".
  EXPECT_EQ(a.CalFileName, Tmp.Path() + "atlas maps/finea.xml");
  EXPECT_EQ(a.MapCaption, "");
  EXPECT_EQ(a.Resolution, 300);
  EXPECT_EQ(a.Corners[gcoTopLeft], (TLatLong{44, 1}));
  EXPECT_EQ(a.Corners[gcoBottomRight], (TLatLong{42, 3}));
  // With FineA's empty caption, its list item shows the stored file name instead.
  EXPECT_EQ(Atlas.GetMapList()->GetItems(),
            (std::vector<std::string>{"Coarse map", Tmp.Path() + "atlas maps/finea.xml", "Fine B"}));
  // Registering maps leaves no list item selected.
  EXPECT_EQ(Atlas.GetMapList()->GetItemIndex(), -1);

  // Number 0, a number past the table and a negative number each give an empty definition rather
  // than failing.
  for (int32_t i : {0, 201, -1}) {
    const TMapDefinition e = Atlas.GetMapDef(i);
    EXPECT_TRUE(e.CalFileName.empty() && e.MapCaption.empty() && e.Resolution == 0 && e.Corners == TCoords{}) << i;
  }
  // A file that does not exist is refused and the count stays at 3.
  EXPECT_FALSE(Atlas.RegisterMap(Dir + "missing.xml"));
  EXPECT_EQ(Atlas.GetNumMaps(), 3);

  // Removing keeps a stale copy above NumMaps.
  Atlas.UnregisterMap(1);
  EXPECT_EQ(Atlas.GetNumMaps(), 2);
  EXPECT_EQ(Atlas.GetMapDef(1).Resolution, 300);
  EXPECT_EQ(Atlas.GetMapDef(3).MapCaption, "Fine B");
  // Numbers 0 and 3 are outside the 2 maps left, so neither call removes anything.
  Atlas.UnregisterMap(0);
  Atlas.UnregisterMap(3);
  EXPECT_EQ(Atlas.GetNumMaps(), 2);
}

TEST_F(AtlasMaps, SameNameInTwoLetterCasesIsOneEntryOpenedAsLastSpelt) {
  // COARSE.xml differs from Coarse.xml only in letter case. The test expects the second
  // registration to update entry 1 in place (caption, resolution 900) instead of adding a second
  // entry.
  const std::string other = WriteMap(Dir, {"COARSE", "Coarse again", 900, 40, 0, 46, 8});
  ASSERT_TRUE(Atlas.RegisterMap(Coarse));
  ASSERT_TRUE(Atlas.RegisterMap(other));
  EXPECT_EQ(Atlas.GetNumMaps(), 1);
  EXPECT_EQ(Atlas.GetMapDef(1).CalFileName, Tmp.Path() + "atlas maps/coarse.xml");
  EXPECT_EQ(Atlas.GetMapDef(1).MapCaption, "Coarse again");
  // Opening entry 1 loads the data written last, with resolution 900.
  ASSERT_TRUE(Atlas.SelectMap(1));
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 900);
  EXPECT_EQ(Atlas.GetGeoMap()->GetMapWidth(), MapW) << "the image beside the file, found in a folder with capitals";
}

TEST_F(AtlasMaps, FullTableRefusesANewNameButUpdatesAKnownOne) {
  // Fills the table with MaxMaps maps of resolutions 1, 2, … MaxMaps. No images are written
  // because none is opened.
  for (int32_t i = 1; i <= TGeoAtlas::MaxMaps; ++i)
    ASSERT_TRUE(Atlas.RegisterMap(WriteMap(Dir, {"M" + std::to_string(i), "", 1.0 * i, 40, 0, 46, 8}, false)));
  // A new name is refused once the table is full.
  EXPECT_FALSE(Atlas.RegisterMap(Coarse));
  EXPECT_EQ(Atlas.GetNumMaps(), TGeoAtlas::MaxMaps);
  EXPECT_EQ(Atlas.GetMapList()->GetItemCount(), TGeoAtlas::MaxMaps);
  // M7 is rewritten with resolution 77. Its name is already known, so registering it succeeds even
  // in a full table and updates entry 7.
  WriteMap(Dir, {"M7", "seven", 77, 40, 0, 46, 8}, false);
  EXPECT_TRUE(Atlas.RegisterMap(Dir + "M7.xml"));
  EXPECT_EQ(Atlas.GetMapDef(7).Resolution, 77);
}

// The second file is written from a default TCalibData. It still registers, as entry 2, with
// resolution 0 and empty corners.
TEST_F(AtlasMaps, AFileWithoutCornersRegistersZeros) {
  ASSERT_TRUE(Atlas.RegisterMap(Coarse));
  const std::string bare = Dir + "Bare.xml";
  {
    TTextFile f;
    f.Rewrite(bare);
    WriteRawCalDataToOpenXMLFile(f, true, "x", TCalibData{}, cmEquiRect);
    f.Close();
  }
  ASSERT_TRUE(Atlas.RegisterMap(bare));
  EXPECT_EQ(Atlas.GetMapDef(2).Resolution, 0);
  EXPECT_EQ(Atlas.GetMapDef(2).Corners, TCoords{});
}

// Resolutions 100, 50, 45 and 10, all containing (43, 4); 50 twice, the second one
// later; a coarser and a finer one elsewhere.
TEST_F(AtlasMaps, ChoiceOfTheNextFinerAndCoarserMap) {
  // Map numbers follow the order of this table: R100 = 1, R50 = 2, R45 = 3, R10 = 4, R50b = 5,
  // Away = 6, Away2 = 7.
  const struct {
    const char* Base;
    double Res, S, W, N, E;
  } maps[] = {{"R100", 100, 40, 0, 46, 8},  {"R50", 50, 42, 3, 44, 5},   {"R45", 45, 42, 3, 44, 5},
              {"R10", 10, 42.5, 3.5, 43.5, 4.5}, {"R50b", 50, 42, 3, 44, 5}, {"Away", 70, 30, 0, 35, 8},
              {"Away2", 20, 30, 0, 35, 8}};
  for (const auto& m : maps) ASSERT_TRUE(Atlas.RegisterMap(WriteMap(Dir, {m.Base, m.Base, m.Res, m.S, m.W, m.N, m.E})));

  // From 100, the finer maps holding (43, 4) have resolutions 50, 45, 10 and 50 (R50b). The
  // coarsest of them is 50, and of the two with 50 the earlier-registered one wins.
  EXPECT_TRUE(Atlas.ZoomIn(43, 4, 100));
  EXPECT_EQ(Atlas.GetCurrentMap(), 2) << "50, and the first of equal ones";
  // With MinResDiff at 10, a finer map must differ by more than 10 percent. 45 is exactly 50·0.9,
  // so it is skipped and R10 (number 4) is taken.
  EXPECT_TRUE(Atlas.ZoomIn(43, 4, 50));
  EXPECT_EQ(Atlas.GetCurrentMap(), 4) << "45 is only 10 percent finer than 50";
  // From 10, the coarser maps holding the point have resolutions 45, 50, 50 and 100. The nearest
  // of them is 45, which is number 3.
  EXPECT_TRUE(Atlas.ZoomOut(43, 4, 10));
  EXPECT_EQ(Atlas.GetCurrentMap(), 3);
  // From 50, R50 and R50b are no coarser and 45 is finer. Away (70) does not hold the point, so
  // 100 is chosen.
  EXPECT_TRUE(Atlas.ZoomOut(43, 4, 50));
  EXPECT_EQ(Atlas.GetCurrentMap(), 1) << "never one of the same resolution";
  // From 45, 50 is about 11 percent coarser (50 / 45 ≈ 1.11), which clears the 10-percent margin,
  // so R50 is chosen.
  EXPECT_TRUE(Atlas.ZoomOut(43, 4, 45));
  EXPECT_EQ(Atlas.GetCurrentMap(), 2);

  // With the margin at 0, zooming in from 50 takes 45 (number 3) rather than the other map at 50.
  Atlas.SetMinResDiff(0);
  EXPECT_TRUE(Atlas.ZoomIn(43, 4, 50));
  EXPECT_EQ(Atlas.GetCurrentMap(), 3) << "never the current resolution";

  // Nothing qualifies: false, nothing changes.
  for (double res : {10.0, 0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(Atlas.ZoomIn(43, 4, res)) << res;
  // Nothing coarser than 100 holds (43, 4): Away (70) and Away2 (20) cover latitudes 30–35 only.
  EXPECT_FALSE(Atlas.ZoomOut(43, 4, 100));
  EXPECT_FALSE(Atlas.ZoomIn(50, 4, 1000)) << "no map holds the point";
  EXPECT_EQ(Atlas.GetCurrentMap(), 3);
  // (32, 4) lies only in Away and Away2. Both are finer than 100, and the coarser of the two, Away
  // at 70, is number 6.
  EXPECT_TRUE(Atlas.ZoomIn(32, 4, 100));
  EXPECT_EQ(Atlas.GetCurrentMap(), 6);
}

// A press the shown map cannot place (here: no map shown yet) zooms nowhere, even
// where a registered map covers (0, 0) and would take a right click at "0, 0".
TEST_F(AtlasMaps, ZoomModeClickWithoutAPositionKeepsTheMap) {
  RegisterAll();
  // World covers latitudes and longitudes -10 to 10, so it holds (0, 0).
  ASSERT_TRUE(Atlas.RegisterMap(WriteMap(Dir, {"World", "World", 5000, -10, -10, 10, 10})));
  ASSERT_EQ(Atlas.GetCurrentMap(), 0);
  ClickZoomButton();
  ASSERT_TRUE(Atlas.GetZoomButton()->GetDown());
  for (TMouseButton b : {mbRight, mbLeft}) {
    // The click lands inside the geo map area, but no map is loaded to turn it into a position.
    ClickAt(160, PanelH + 240, b);
    EXPECT_EQ(Atlas.GetCurrentMap(), 0) << b;
    EXPECT_EQ(Atlas.GetGeoMap()->GetMapWidth(), 0) << b;
  }
}

TEST_F(AtlasMaps, ZoomingThroughClicksInZoomMode) {
  RegisterAll();
  TGeoMap& map = *Atlas.GetGeoMap();
  // Magnification is set before the map is opened, and TopLeft after, so the pixel sums in the
  // comments below start from a known view.
  map.SetMagnification(4);
  ASSERT_TRUE(Atlas.SelectMap(1));
  map.SetTopLeft(TPoint{0, 0});

  std::vector<std::string> seen;
  // The handlers append to one list, so the test checks the order in which the atlas fires its
  // events as well as their Sender.
  Atlas.OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    EXPECT_EQ(Sender, &Atlas);
    seen.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  Atlas.OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Atlas);
    seen.push_back("click");
  };
  Atlas.OnZoomButClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Atlas);
    seen.push_back("zoom");
  };
  Atlas.OnPointerButClick = [&](TObject*) { seen.push_back("pointer"); };

  // Pointer mode: (43, 2) is coarse pixel (40, 60), control pixel (160, 240).
  ClickAt(160, PanelH + 240);
  EXPECT_EQ(Atlas.GetCurrentMap(), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 160,240", "click"}));

  seen.clear();
  // Clicking the zoom button fires the atlas's OnClick first and then OnZoomButClick. It also
  // switches panning off and shows the zoom cursor over the map.
  ClickZoomButton();
  EXPECT_EQ(seen, (std::vector<std::string>{"click", "zoom"}));
  EXPECT_TRUE(Atlas.GetZoomButton()->GetDown());
  EXPECT_FALSE(Atlas.GetPointerButton()->GetDown());
  EXPECT_FALSE(map.GetAllowPan());
  SendMouseMove(Atlas, 0, 200, 200);
  EXPECT_EQ(Screen().GetCursorShown(), crGeoZoom);

  // Fine A (300) is the coarsest finer map there; (43, 2) is its pixel (80, 60). The
  // view of 480 x 287 at magnification 4 spans 120 x 72 pixels (halves 60, 36):
  // TopLeft (20, 24), inside the 160 x 120 map.
  ClickAt(160, PanelH + 240);
  EXPECT_EQ(Atlas.GetCurrentMap(), 2);
  EXPECT_EQ(map.GetCalibData().Resolution, 300);
  // The list follows the map: index 1 is map number 2.
  EXPECT_EQ(Atlas.GetMapList()->GetItemIndex(), 1);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{20, 24}));
  EXPECT_EQ(map.GetMapWidth(), MapW);

  // A right click zooms out to the coarse map, centred on the clicked position:
  // control (4, 4) is fine pixel (21, 25), (43.5833.., 1.2625) in degrees, coarse pixel
  // (25.25, 48.33) -> (25, 48); halves (60, 36) clamp to (0, 12).
  ClickAt(4, PanelH + 4, mbRight);
  EXPECT_EQ(Atlas.GetCurrentMap(), 1);
  EXPECT_EQ(map.GetCalibData().Resolution, 1000);
  EXPECT_EQ(map.GetTopLeft(), (TPoint{0, 12}));

  seen.clear();
  // The pointer button restores panning and the hand cursor. Its events arrive in the same
  // click-then-button order.
  ClickPointerButton();
  EXPECT_EQ(seen, (std::vector<std::string>{"click", "pointer"}));
  EXPECT_TRUE(map.GetAllowPan());
  SendMouseMove(Atlas, 0, 201, 200);
  EXPECT_EQ(Screen().GetCursorShown(), crHandPoint);
}

TEST_F(AtlasMaps, PickingAListItemOpensItsMap) {
  RegisterAll();
  int32_t changes = 0;
  Atlas.OnCBoxMapsChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Atlas);
    ++changes;
  };
  // Item 2 is the third item, FineB, which is map number 3. OnCBoxMapsChange fires once for each
  // pick.
  PickListItem(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Atlas.GetCurrentMap(), 3);
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 250);
  EXPECT_EQ(Atlas.GetGeoMap()->GetMapWidth(), MapW);
  PickListItem(0);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Atlas.GetCurrentMap(), 1);
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 1000);
}

// Coarse map shown at magnification 2 from (0, 0): Fine A's corners (44, 1), (42, 3)
// are coarse pixels (20, 40), (60, 80), control pixels (40, 80), (120, 160); the coarse
// map's own corners are control pixels (0, 0) and (320, 240).
TEST_F(AtlasMaps, OutlinesOfTheOtherMaps) {
  RegisterAll();
  TGeoMap& map = *Atlas.GetGeoMap();
  // At magnification 2 with TopLeft (0, 0), a coarse pixel maps to twice its coordinates in the
  // internal image.
  map.SetMagnification(2);
  constexpr TColor Green = 0x00FF00;
  Atlas.SetMapOLColor(Green);
  ASSERT_TRUE(Atlas.SelectMap(1));
  map.SetTopLeft(TPoint{0, 0});
  // The outlines are drawn into the internal image that PixelAt reads below.
  map.Repaint();
  const TBitmap& pic = map.GetInternalMapImg();
  // Each check takes the middle of one edge of Fine A's rectangle from (40, 80) to (120, 160).
  EXPECT_EQ(PixelAt(pic, 80, 80), Green) << "top edge of Fine A";
  EXPECT_EQ(PixelAt(pic, 40, 120), Green) << "left edge";
  EXPECT_EQ(PixelAt(pic, 120, 120), Green) << "right edge";
  EXPECT_EQ(PixelAt(pic, 80, 160), Green) << "bottom edge";
  // The pixels just above and below the top edge are not green, so the outline is one pixel wide.
  EXPECT_NE(PixelAt(pic, 80, 81), Green);
  EXPECT_NE(PixelAt(pic, 80, 79), Green);
  // 320 is the coarse map's right edge, and 240 is its bottom edge.
  EXPECT_NE(PixelAt(pic, 320, 100), Green) << "the shown map has no outline";
  EXPECT_NE(PixelAt(pic, 200, 240), Green);

  Atlas.SetMapOLVisible(false);
  // No Repaint call here: changing the visibility alone is expected to redraw the image.
  EXPECT_NE(PixelAt(map.GetInternalMapImg(), 80, 80), Green);
  Atlas.SetMapOLVisible(true);
  EXPECT_EQ(PixelAt(map.GetInternalMapImg(), 80, 80), Green);

  // After registering, no item is selected: every map is outlined.
  ASSERT_TRUE(Atlas.RegisterMap(FineB));
  // FineB is already known, yet registering it again still clears the list selection. The coarse
  // map's own edges then turn green.
  map.Repaint();
  EXPECT_EQ(PixelAt(map.GetInternalMapImg(), 320, 100), Green);
  EXPECT_EQ(PixelAt(map.GetInternalMapImg(), 200, 240), Green);
}

TEST_F(AtlasMaps, CurrentMapFollowsItsMapWhenOthersGo) {
  RegisterAll();
  // Map 3 is FineB.
  ASSERT_TRUE(Atlas.SelectMap(3));
  // Removing an earlier entry moves FineB down to number 2, and the current number follows it.
  Atlas.UnregisterMap(1);
  EXPECT_EQ(Atlas.GetCurrentMap(), 2) << "one less after an earlier map";
  EXPECT_EQ(Atlas.GetMapDef(Atlas.GetCurrentMap()).MapCaption, "Fine B");
  // Removing the current map sets the number to 0, but the geo map keeps showing FineB's data.
  Atlas.UnregisterMap(2);
  EXPECT_EQ(Atlas.GetCurrentMap(), 0) << "the current last map removed";
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 250) << "the display stays";
}

TEST_F(AtlasMaps, RemovingTheSelectedMapShowsTheOneTakingItsPlace) {
  RegisterAll();
  ASSERT_TRUE(Atlas.SelectMap(1));
  // FineA moves into slot 1 and is loaded in place of the removed map (resolution 300). The list
  // shows index 0.
  Atlas.UnregisterMap(1);
  EXPECT_EQ(Atlas.GetCurrentMap(), 1);
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 300);
  EXPECT_EQ(Atlas.GetMapList()->GetItemIndex(), 0);

  // The current map removed while another item is selected: no current map.
  ASSERT_TRUE(Atlas.RegisterMap(Coarse));
  ASSERT_TRUE(Atlas.SelectMap(3));
  Atlas.GetMapList()->SetItemIndex(0);
  Atlas.UnregisterMap(3);
  EXPECT_EQ(Atlas.GetCurrentMap(), 0);
}

TEST_F(AtlasMaps, VanishedFileMakesZoomFail) {
  RegisterAll();
  ASSERT_TRUE(Atlas.SelectMap(1));
  // Only FineA's calibration file is deleted, so zooming in from Coarse at (43, 2) picks FineA and
  // fails to open it.
  std::filesystem::remove(FineA);
  EXPECT_FALSE(Atlas.ZoomIn(43, 2, 1000));
  EXPECT_EQ(Atlas.GetCurrentMap(), 2) << "the number tried, as SelectMap leaves it";
  // The list and the display stay on Coarse, while the current number already reads 2.
  EXPECT_EQ(Atlas.GetMapList()->GetItemIndex(), 0);
  EXPECT_EQ(Atlas.GetGeoMap()->GetCalibData().Resolution, 1000);
  // Number 0 and number 4, which is past the three maps, cannot be selected.
  EXPECT_FALSE(Atlas.SelectMap(0));
  EXPECT_FALSE(Atlas.SelectMap(4));
}

TEST_F(AtlasMaps, ImageRequestLooksBesideTheCalibrationFile) {
  std::string name = "C:\\maps\\FineB.bmp";
  // OnMapImageRequest rewrites the requested image name in place, with a null Sender.
  Atlas.GetGeoMap()->OnMapImageRequest(nullptr, name);
  EXPECT_EQ(name, "C:\\maps\\FineB.bmp") << "no current map: unchanged";
  RegisterAll();
  ASSERT_TRUE(Atlas.SelectMap(2));
  Atlas.GetGeoMap()->OnMapImageRequest(nullptr, name);
  // With map 3 current, the file name is kept and the folder is replaced by the calibration file's
  // folder, Dir.
  EXPECT_EQ(name, Dir + "FineB.bmp");
}

TEST(AtlasResources, GlyphsAndCursors) {
  // Each glyph is 40 x 20: two 20 x 20 halves, matching NumGlyphs 2 on the buttons.
  for (const char* n : {"POINTR", "ZOOMIN"}) {
    TBitmap g;
    LoadAtlasGlyph(n, g);
    EXPECT_EQ(g.GetWidth(), 40);
    EXPECT_EQ(g.GetHeight(), 20);
    EXPECT_EQ(g.GetPixelFormat(), pf24bit);
    // The transparent colour (bottom-left pixel) fills both halves' corners.
    const TColor t = PixelAt(g, 0, 19);
    EXPECT_EQ(PixelAt(g, 20, 19), t);
    EXPECT_EQ(PixelAt(g, 0, 0), t);
  }
  TBitmap g;
  // An unknown resource name raises EInvalidGraphic.
  EXPECT_THROW(LoadAtlasGlyph("OTHER", g), EInvalidGraphic);

  // Constructing an atlas makes both cursors available through Screen().
  TGeoAtlas atlas(nullptr);
  const TCursorImage* zoom = Screen().GetCursors(crGeoZoom);
  const TCursorImage* hand = Screen().GetCursors(crGeoHand);
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(zoom->Width, 32);
  EXPECT_EQ(zoom->Height, 32);
  EXPECT_EQ(zoom->HotSpot, (TPoint{6, 6}));
  EXPECT_EQ(hand->Width, 32);
  EXPECT_EQ(hand->Height, 32);
  EXPECT_EQ(hand->HotSpot, (TPoint{0, 0}));
}

}  // namespace
}  // namespace vrk
