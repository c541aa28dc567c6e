// Landmarks and tracks through OGR: hand-written GPX, KML and GeoJSON files read as
// their authors meant them, exports read back by ogrinfo, and round trips compared
// member by member.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "gis/gis.h"
#include "gis/gis_test_support.h"

namespace vrk {
namespace {

// The vector fixtures' folder, inside the gis fixtures.
const std::string Vec = Data + "vector/";

// The values a landmark read from a file must have. The positions are compared exactly, since they
// are written with few decimals.
struct TExpectedMark {
  std::string Caption;
  double Lat, Long, Alt;
  TLandMarkElement Element;
  uint8_t Class;
};

struct TExpectedTrack {
  std::string Name;
  std::vector<TLatLong> Points;
};

TEST(ImportVectors, HandWrittenFilesGiveTheirPointsAsLandmarksAndTheirLinesAsTracks) {
  // The template is read only to check that members a file does not give, such as Size, come from
  // it.
  const TLandMark tpl = DefaultLandMarkTemplate();  // lmCross, class 0, altitude 0
  const struct {
    const char* File;
    std::vector<TExpectedMark> Marks;
    std::vector<TExpectedTrack> Tracks;
    int Skipped;
  } cases[] = {
      {"gps.gpx",
       {{"Zürich Hbf – Ærø", 47.3769, 8.5417, 408.5, lmTriangle, 7},
        {"\"Quoted\" & 'single'", -16.5, 180, 0, lmCross, 0},  // "Flag, Blue": no shape of ours
        {"Fish & Chips <hut>", -16.25, -180, -12, lmCircle, 0},
        {"", 0.5, 0.25, 0, lmCross, 0}},
       // The route, then the track's two segments with points; the empty one gives none.
       {{"Planned", {{46.0, 7.0}, {46.5, 7.5}}},
        {"Morning ride", {{45.0, 6.0}, {45.1, 6.1}, {45.2, 6.3}}},
        {"Morning ride", {{45.3, 6.4}, {45.4, 6.5}}}},
       0},
      {"places.kml",
       {{"Café \"Zum Löwen\" & Bar", 52.52, 13.405, 34, lmCross, 3}, {"", -45.25, -179.5, 0, lmCross, 3}},
       {{"River path", {{50, 10}, {50.5, 10.5}, {50.25, 11}}}, {"Park", {{2, 1}, {2, 3}, {4, 3}, {2, 1}}}},
       0},
      {"places.geojson",
       {{"Tour \"Eiffel\" & co", 48.8584, 2.2945, 330.5, lmSpade, 12}, {"", -90, -180, 0, lmCross, 0}},
       {{"Ring road", {{1, 1}, {2, 2}}}, {"Ring road", {{3, 3}, {4, 4}, {5, 5}}}},
       1},  // the feature without geometry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    const TVectorImport r = ImportVectors(map, Vec + c.File);
    EXPECT_EQ(r.LandMarks, static_cast<int32_t>(c.Marks.size()));
    EXPECT_EQ(r.Tracks, static_cast<int32_t>(c.Tracks.size()));
    EXPECT_EQ(r.Skipped, c.Skipped);
    // All three files hold WGS 84 positions, so no CRS had to be assumed.
    EXPECT_FALSE(r.AssumedWgs84);
    ASSERT_EQ(map.GetNumLandMarks(), static_cast<int32_t>(c.Marks.size()));
    for (std::size_t i = 0; i < c.Marks.size(); ++i) {
      const TExpectedMark& e = c.Marks[i];
      // Landmarks are numbered from 1, in the order of the file.
      const TLandMark lm = map.GetLandMarkData(static_cast<int32_t>(i + 1));
      EXPECT_EQ(lm.Caption.Text.str(), e.Caption);
      EXPECT_EQ(lm.Latitude, e.Lat);
      EXPECT_EQ(lm.Longitude, e.Long);
      EXPECT_EQ(lm.Altitude, e.Alt);
      EXPECT_EQ(lm.Element, e.Element);
      EXPECT_EQ(lm.LMClass, e.Class);
      EXPECT_EQ(lm.Size, tpl.Size);  // what the file does not say comes from the template
    }
    // Tracks are numbered from 1 as well. A GPX track's segments become tracks of their own that
    // share its name.
    ASSERT_EQ(map.GetTracks().Count(), static_cast<int32_t>(c.Tracks.size()));
    for (std::size_t i = 0; i < c.Tracks.size(); ++i) {
      const TMapTrack& t = map.GetTracks().Get(static_cast<int32_t>(i + 1));
      EXPECT_EQ(t.Name, c.Tracks[i].Name);
      ASSERT_EQ(t.Points.size(), c.Tracks[i].Points.size()) << t.Name;
      for (std::size_t k = 0; k < t.Points.size(); ++k) {
        EXPECT_EQ(t.Points[k].Lat, c.Tracks[i].Points[k].Lat);
        EXPECT_EQ(t.Points[k].Long, c.Tracks[i].Points[k].Long);
      }
    }
  }
}

TEST(ImportVectors, GpxTimeAndSymbolsOtherFieldsFromTheTemplate) {
  TGeoMap map(nullptr);
  TLandMark tpl = DefaultLandMarkTemplate();
  // The foreground colour is set only in the template, not in the file, so it must reach the
  // imported landmark.
  tpl.ColorFg = 0x123456;
  map.SetLandMarkTemplate(tpl);
  ImportVectors(map, Vec + "gps.gpx");
  const TLandMark lm = map.GetLandMarkData(1);
  // The time in the file is compared as date plus time of day, within 1e-9 of a day.
  EXPECT_NEAR(lm.Date, EncodeDate(2024, 5, 1) + EncodeTime(12, 30, 15, 0), 1e-9);
  EXPECT_EQ(lm.ColorFg, 0x123456u);
  EXPECT_EQ(map.GetLandMarkTemplate(), tpl);  // put back after the import
}

TEST(ImportVectors, LinesAreCountedWhenTracksAreNotTaken) {
  TGeoMap map(nullptr);
  // With false the lines are not made into tracks but counted in Lines: the route and the two
  // segments that have points, 3 in all.
  const TVectorImport r = ImportVectors(map, Vec + "gps.gpx", false);
  EXPECT_EQ(r.LandMarks, 4);
  EXPECT_EQ(r.Tracks, 0);
  EXPECT_EQ(r.Lines, 3);
  EXPECT_EQ(map.GetTracks().Count(), 0);
}

TEST(ImportVectors, OtherCrsIsCarriedToWgs84AndAMissingOneIsReported) {
  TGeoMap map(nullptr);
  EXPECT_FALSE(ImportVectors(map, Vec + "utm.geojson").AssumedWgs84);
  // gdaltransform's position of the same UTM point.
  std::istringstream expected(
      CommandOutput("echo 500000 5000000 | gdaltransform -s_srs EPSG:32632 -t_srs EPSG:4326 -output_xy"));
  double lon = 0, lat = 0;
  ASSERT_TRUE(expected >> lon >> lat);
  // The import must agree with GDAL within 1e-9 degrees.
  EXPECT_NEAR(map.GetLandMarkData(1).Longitude, lon, 1e-9);
  EXPECT_NEAR(map.GetLandMarkData(1).Latitude, lat, 1e-9);

  // A shapefile without its .prj has no CRS.
  test::TempDir dir;
  const std::string shp = dir.File("noprj.shp");
  // The shapefile holds only the feature named "fine" from off_earth.geojson; the next line
  // deletes its .prj.
  ASSERT_EQ(std::system(("ogr2ogr -f 'ESRI Shapefile' '" + shp + "' '" + Vec + "off_earth.geojson' -where \"name = 'fine'\" 2>/dev/null").c_str()), 0);
  std::remove(dir.File("noprj.prj").c_str());
  TGeoMap bare(nullptr);
  const TVectorImport r = ImportVectors(bare, shp);
  // Without a CRS, the x and y values 1 and 2 are taken as longitude and latitude, and
  // AssumedWgs84 reports this.
  EXPECT_TRUE(r.AssumedWgs84);
  ASSERT_EQ(bare.GetNumLandMarks(), 1);
  EXPECT_EQ(bare.GetLandMarkData(1).Latitude, 2);
  EXPECT_EQ(bare.GetLandMarkData(1).Longitude, 1);
}

TEST(ImportVectors, RefusesBadFilesAndFarAwayNamesChangingNothing) {
  const struct {
    std::string File;
    const char* Says;
  } cases[] = {
      {Vec + "damaged.gpx", "cannot read as a vector file"},
      {Vec + "missing.gpx", "cannot read as a vector file"},
      {Data + "geo.tif", "cannot read as a vector file"},
      {Vec + "nan.gpx", "layer \"waypoints\", feature 3: a position is no number"},
      {Vec + "off_earth.geojson", "layer \"off_earth\", feature 2: a position is no number or lies off the earth"},
      {"/vsimem/places.geojson", "only files on this machine"},
      {"/vsicurl/http://localhost/places.geojson", "only files on this machine"},
      {"http://localhost/places.geojson", "only files on this machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TGeoMap map(nullptr);
    // One landmark and one track are there before the import. A refusal must leave both as they
    // were, even in nan.gpx, whose first two features come before the faulty third.
    map.AddLandMark(1, 2, 3);
    map.GetTracks().Add(TMapTrack{"old", {{1, 2}}});
    try {
      ImportVectors(map, c.File);
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_EQ(map.GetNumLandMarks(), 1);
    EXPECT_EQ(map.GetTracks().Count(), 1);
  }
}

// Landmarks with every member away from the template's value, and positions whose
// decimal forms need all 17 digits.
void AddOddLandMarks(TGeoMap& Map) {
  for (int i = 0; i < 3; ++i) {
    TLandMark lm;
    // Landmark 0 lies at the range limits -90 and 180. The others, 1/3 + i and -0.1 - 0.2i, need
    // all 17 digits to be written exactly.
    lm.Latitude = (i == 0 ? -90.0 : 1.0 / 3.0 + i);
    lm.Longitude = (i == 0 ? 180.0 : -0.1 - 0.2 * i);
    lm.Altitude = i == 1 ? 0.0 : 1234.5678901234567 * i;
    lm.LMClass = static_cast<uint8_t>(i == 2 ? 255 : i);
    // For i = 1 the tag is the smallest int32; it is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit an int.
    lm.UserTag = i == 1 ? -2147483647 - 1 : 42 + i;
    lm.Element = static_cast<TLandMarkElement>(9 - i);
    lm.Size = 11 + i;
    // Colours near the top of the unsigned 32-bit range check that no sign or width is lost.
    lm.ColorFg = 0xFFFFFFFFu - static_cast<uint32_t>(i);
    lm.ColorBg = 0x00A0B0C0u + static_cast<uint32_t>(i);
    lm.Transparent = i == 1;
    lm.Direction = -45 * i;
    lm.Length = 3 + i;
    // Landmark 0 has an empty caption. The others hold quotes, an ampersand and angle brackets,
    // which need escaping in XML and JSON.
    lm.Caption.Text = i == 0 ? std::string() : "Näme \"" + std::to_string(i) + "\" & <co>";
    lm.Caption.Size = 9 + i;
    lm.Caption.FontName = i == 2 ? "DejaVu Sans" : "Ünïcode";
    lm.Caption.FontStyle = static_cast<TFontStyles>(i + 1);
    lm.Caption.ColorFg = 0x102030u * static_cast<uint32_t>(i);
    lm.Caption.ColorBg = 0xFFFFFFu;
    lm.Caption.Transparent = i != 1;
    lm.Caption.Dx = -3 * i;
    lm.Caption.Dy = 5 + i;
    lm.Caption.Direction = 90 * i;
    lm.Caption.HAlign = static_cast<uint8_t>(i);
    lm.Caption.VAlign = static_cast<uint8_t>(2 - i);
    lm.Id = "ID-" + std::to_string(i) + "-ä";
    lm.Date = i == 0 ? 0.0 : 45000.123456789 + i;
    // A landmark is added and then overwritten at the last index; the count equals the 1-based
    // index of the newest one.
    Map.AddLandMark(0, 0, 0);
    Map.SetLandMarkData(Map.GetNumLandMarks(), lm);
  }
}

TEST(ExportLandMarks, GeoJsonAndGeoPackageKeepEveryMember) {
  TGeoMap map(nullptr);
  AddOddLandMarks(map);
  test::TempDir dir;
  for (const char* name : {"marks.geojson", "marks.gpkg"}) {
    SCOPED_TRACE(name);
    const std::string file = dir.File(name);
    ExportLandMarks(map, file);
    // After a second export over the same file, reading back gives 3 landmarks, not 6.
    ExportLandMarks(map, file);  // an existing file is replaced, not added to
    TGeoMap back(nullptr);
    EXPECT_EQ(ImportVectors(back, file).LandMarks, 3);
    ASSERT_EQ(back.GetNumLandMarks(), 3);
    const bool json = std::string(name) == "marks.geojson";
    for (int32_t i = 1; i <= 3; ++i) {
      const TLandMark a = map.GetLandMarkData(i);
      TLandMark b = back.GetLandMarkData(i);
      if (json) {
        // OGR's JSON text drops the last bit of numbers such as 0.1 + 0.2 (-0.3).
        for (auto m : {&TLandMark::Latitude, &TLandMark::Longitude, &TLandMark::Altitude, &TLandMark::Date}) {
          // The allowed difference is 4e-16 times the value, and at least 4e-16. Copying the value
          // over afterwards lets the EXPECT_EQ below compare every other member exactly.
          // GeoPackage gets no such allowance.
          EXPECT_LE(std::fabs(b.*m - a.*m), 4e-16 * std::max(1.0, std::fabs(a.*m))) << i;
          b.*m = a.*m;
        }
      }
      EXPECT_EQ(b, a) << i;
    }
  }
}

TEST(ExportLandMarks, GpxAndKmlKeepWhatTheyHold) {
  TGeoMap map(nullptr);
  AddOddLandMarks(map);
  test::TempDir dir;
  for (const char* name : {"marks.gpx", "marks.kml"}) {
    SCOPED_TRACE(name);
    const bool gpx = std::string(name) == "marks.gpx";
    const std::string file = dir.File(name);
    ExportLandMarks(map, file);
    TGeoMap back(nullptr);
    ImportVectors(back, file);
    ASSERT_EQ(back.GetNumLandMarks(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
      const TLandMark a = map.GetLandMarkData(i);
      // KML gathers each class into a folder of its own, in the order they come.
      const TLandMark b = back.GetLandMarkData(i);
      EXPECT_EQ(b.Caption.Text.str(), a.Caption.Text.str());
      EXPECT_NEAR(b.Latitude, a.Latitude, 1e-12);
      EXPECT_NEAR(b.Longitude, a.Longitude, 1e-12);
      EXPECT_NEAR(b.Altitude, a.Altitude, 1e-9);
      EXPECT_EQ(b.LMClass, a.LMClass);
      // Only GPX carries the symbol and the time. The time is compared within one second, 1/86400
      // of a day.
      if (gpx) {
        EXPECT_EQ(b.Element, a.Element);
        EXPECT_NEAR(b.Date, a.Date, 1.0 / 86400);
      }
    }
  }
}

TEST(ExportLandMarks, OgrinfoReadsEveryFormat) {
  TGeoMap map(nullptr);
  map.AddLandMark(48.8584, 2.2945, 330.5, "Tour \"Eiffel\" & Zürich", 8, 0);
  // A landmark with an empty caption at longitude -180, which every format must still count as a
  // feature.
  map.AddLandMark(-16.5, -180, 0, "", 8, 0);
  test::TempDir dir;
  const struct {
    const char* Name;
    std::vector<std::string> Says;  // in ogrinfo -al
  } cases[] = {
      {"m.gpx", {"name (String) = Tour \"Eiffel\" & Zürich", "ele (Real) = 330.5", "sym (String) = Cross",
                 "POINT (2.2945 48.8584)", "POINT (-180 -16.5)"}},
      {"m.kml", {"Name (String) = Tour \"Eiffel\" & Zürich", "POINT Z (2.2945 48.8584 330.5)"}},
      {"m.geojson", {"name (String) = Tour \"Eiffel\" & Zürich", "POINT Z (2.2945 48.8584 330.5)", "WGS 84"}},
      {"m.gpkg", {"name (String) = Tour \"Eiffel\" & Zürich", "POINT Z (2.2945 48.8584 330.5)", "symbol (String) = Cross"}},
      {"m.shp", {"name (String) = Tour \"Eiffel\" & Zürich", "POINT Z (2.2945 48.8584 330.5)"}},
      {"m.fgb", {"name (String) = Tour \"Eiffel\" & Zürich", "POINT Z (2.2945 48.8584 330.5)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File(c.Name);
    ExportLandMarks(map, file);
    const std::string info = CommandOutput("ogrinfo -ro -al '" + file + "'");
    ASSERT_FALSE(info.empty());
    // ogrinfo writes points as longitude before latitude. GPX gives the altitude as an ele field
    // instead of a Z coordinate.
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    for (const std::string& s : c.Says) EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;
  }
}

TEST(ExportLandMarks, RefusesFormatsItCannotWriteAndPlacesItCannotWriteTo) {
  TGeoMap map(nullptr);
  map.AddLandMark(1, 2, 3);
  test::TempDir dir;
  const struct {
    std::string File;
    const char* Says;
  } cases[] = {
      {dir.File("m.topojson"), "no vector format OGR writes"},
      {dir.File("m"), "no vector format OGR writes"},
      {dir.File("no/such/folder/m.geojson"), "cannot create"},
      {"/vsimem/m.geojson", "only files on this machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    try {
      ExportLandMarks(map, c.File);
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

TEST(ExportTracksGpx, TracksAndMouseTraceStrokesBecomeGpxTracks) {
  TGeoMap map(nullptr);
  // The raster calibrates the map, so the mouse trace's points can be turned into positions.
  ImportGeoRaster(map, Data + "geo.tif");
  map.GetTracks().Add(TMapTrack{"Walk & talk", {{45.5, 7.25}, {45.75, 7.5}, {46, 7.125}}});
  // Four trace points that, read back, make two strokes of two points each.
  map.AddTracePoint({5, 5}, false);
  map.AddTracePoint({10, 5}, true);
  map.AddTracePoint({20, 20}, false);
  map.AddTracePoint({30, 25}, true);
  test::TempDir dir;
  const std::string file = dir.File("t.gpx");
  ExportTracksGpx(map, file, true);

  const std::string info = CommandOutput("ogrinfo -ro -q '" + file + "' tracks");
  EXPECT_NE(info.find("name (String) = Walk & talk"), std::string::npos) << info;
  // ogrinfo writes longitude before latitude and prints 46 as 46.0.
  EXPECT_NE(info.find("MULTILINESTRING ((7.25 45.5,7.5 45.75,7.125 46.0))"), std::string::npos) << info;
  EXPECT_NE(info.find("name (String) = mouse trace"), std::string::npos) << info;

  TGeoMap back(nullptr);
  EXPECT_EQ(ImportVectors(back, file).Tracks, 3);  // the track and two strokes
  const TMapTrack& stroke2 = back.GetTracks().Get(3);
  EXPECT_EQ(stroke2.Name, "mouse trace");
  ASSERT_EQ(stroke2.Points.size(), 2u);
  // The second stroke's last point must match the map's fourth trace point, Y against latitude and
  // X against longitude.
  const TMTracePoint p = map.GetMTracePoint(4);
  EXPECT_NEAR(stroke2.Points[1].Lat, p.Y, 1e-9);
  EXPECT_NEAR(stroke2.Points[1].Long, p.X, 1e-9);

  // This export writes GPX only, so a .geojson name is refused.
  EXPECT_THROW(ExportTracksGpx(map, dir.File("t.geojson"), false), EVrkGisError);
}

}  // namespace
}  // namespace vrk
