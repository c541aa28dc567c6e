// The database through GeoPackage and shapefiles: a round trip gives the same items
// bit for bit, and ogrinfo reads what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <vrkgeo.h>

#include "common/temp_dir.h"
#include "gis/gis.h"
#include "gis/gis_test_support.h"

namespace vrk {
namespace {

// Gives a new database exclusive access and then its name inside the test's temporary folder.
// Every test here opens its databases this way, so no two databases share files.
void OpenNew(TGeoDB& Db, const std::string& Name) {
  Db.SetAccess(gdaExclusive);
  Db.SetGDBName(Name);
}

// One item of each kind, positions whose floats have no short decimal form, a closed
// and an open outline, a BLOB with zero bytes in it.
void Fill(TGeoDB& Db) {
  // An all-default metadata record, passed below for the undefined item, which carries no BLOB.
  const TMetaInfo none{};
  // A name with double quotes, an ampersand and a non-ASCII letter, a fractional value and a
  // negative last argument, so the round trip has to keep escaping and signs.
  Db.AddTown(TgdbName("Zürich \"HB\" & Co"), 45000.25, 7, TSCoords{47.3769f, 8.5417f}, 0.1f, 3, -9);
  // A town on the corner of the coordinate range, latitude -90 and longitude 180.
  Db.AddTown(TgdbName("Edge"), 0, 0, TSCoords{-90.0f, 180.0f}, 0, 0, 0);
  // The ring's first and last points differ. The two borders below share it and differ only in the
  // Closed flag, so the copy must carry the flag itself rather than read it off the points.
  const TgdbPolygon ring = {{1.1f, 2.2f}, {1.3f, 2.7f}, {1.9f, 2.1f}};
  Db.AddBorder(TgdbName("Closed border"), ring, true, 1, 2, 1.1f, 1.9f, 2.1f, 2.7f, 0.5f, 1, 2);
  Db.AddBorder(TgdbName("Open border"), ring, false, 1, 2, 1.1f, 1.9f, 2.1f, 2.7f, 0.5f, 1, 2);
  // The lake repeats its first point at the end, and 10/3 and 20/7 as floats have no short decimal
  // form, so any text rounding would show in the bitwise checks.
  Db.AddLake(TgdbName("Lake"), {{10.0f / 3, 20.0f / 7}, {3.5f, 3}, {3.25f, 2.75f}, {10.0f / 3, 20.0f / 7}}, 3, 4,
             2.75f, 3.5f, 2.75f, 3.0f, 0, 0, 0);
  // The river's longitudes run from -179.9 to 179.9, the two sides of the antimeridian.
  Db.AddRiver(TgdbName("River"), {{-0.1f, -179.9f}, {0.2f, 179.9f}}, 5, 6, -0.1f, 0.2f, -179.9f, 179.9f, 0, 0, 0);
  TMetaInfo meta{};
  meta.Kwd = "keyword";
  meta.Caption = "A caption";
  meta.Comment = "ümlaut";
  // Zero bytes inside and at the end, so the BLOB's length must come from sizeof (7) and not from
  // a terminator.
  const uint8_t bytes[] = {0, 1, 2, 0, 255, 'x', 0};
  Db.AddBLOB("blob.bin", 7, 8, 1, 2, 3, 4, 0.25f, 9, 10, meta, bytes, sizeof bytes);
  // With this item there are 8 in all: two towns, two borders, a lake, a river, the BLOB and this
  // undefined one with no points and no data.
  Db.AddData(TgdbName("Undefined"), {}, false, gitUndefined, 0, 11, 12, -1, 1, -2, 2, 0, 0, none, nullptr, 0, false);
}

TEST(GeoDBVectors, GeoPackageRoundTripGivesTheSameItems) {
  test::TempDir dir;
  TGeoDB from(nullptr);
  OpenNew(from, dir.File("from"));
  Fill(from);
  const std::string gpkg = dir.File("db.gpkg");
  std::vector<int32_t> percents;
  // The callback gathers every progress value it is given; the last of them must be 100.
  const TGeoDBExport out = ExportGeoDBItems(from, gpkg, {}, [&](int32_t P) { percents.push_back(P); });
  EXPECT_EQ(out.Items, 8);
  EXPECT_EQ(out.LeftOut, 0);
  EXPECT_EQ(percents.back(), 100);

  // The summary must name the four layers with their geometry types and a binary field for the
  // BLOB's bytes.
  const std::string info = CommandOutput("ogrinfo -ro -al -so '" + gpkg + "'");
  for (const char* s : {"Layer name: towns", "Geometry: Point", "Layer name: polygons", "Geometry: Polygon",
                        "Layer name: lines", "Layer name: objects", "data: Binary"})
    EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;

  TGeoDB back(nullptr);
  OpenNew(back, dir.File("back"));
  EXPECT_EQ(ImportGeoDBItems(back, gpkg).Items, 8);
  ASSERT_EQ(back.GetNumEntries(), 8);
  // The items are compared at the same index in both databases, so the import must keep the
  // export's order.
  for (int32_t i = 1; i <= 8; ++i) {
    const int32_t e = i;
    SCOPED_TRACE(e);
    TgdbData a = from.GetSumdata(e), b = back.GetSumdata(i);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Name.str(), b.Name.str());
    EXPECT_EQ(a.Closed, b.Closed);
    EXPECT_EQ(a.DataCount, b.DataCount);
    // The floats are compared with memcmp rather than ==, so even a difference such as -0 against
    // 0 or one bit lost through decimal text fails the test.
    for (auto m : {&TgdbData::LatLow, &TgdbData::LatHigh, &TgdbData::LongLow, &TgdbData::LongHigh, &TgdbData::UserFloat})
      EXPECT_EQ(std::memcmp(&(a.*m), &(b.*m), sizeof(float)), 0);
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.UserInt1, b.UserInt1);
    EXPECT_EQ(a.UserInt2, b.UserInt2);
    EXPECT_EQ(a.UserByte, b.UserByte);
    TgdbPolygon pa, pb;
    // Points are compared only where the source item has them; the copy must then have them too,
    // with the same count and identical bytes.
    if (from.RetrievePolygon(e, pa)) {
      ASSERT_TRUE(back.RetrievePolygon(i, pb));
      ASSERT_EQ(pa.size(), pb.size());
      EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(TSCoords)), 0);
    }
    // A BLOB's bytes are compared by size and then in full, which would catch a cut at one of the
    // zero bytes, and its three metadata texts with them.
    if (a.Kind == gitBLOB) {
      TMetaInfo ma, mb;
      TMemoryStream sa, sb;
      ASSERT_TRUE(from.RetrieveBLOB(e, ma, sa));
      ASSERT_TRUE(back.RetrieveBLOB(i, mb, sb));
      ASSERT_EQ(sa.GetSize(), sb.GetSize());
      EXPECT_EQ(std::memcmp(sa.GetMemory(), sb.GetMemory(), static_cast<std::size_t>(sa.GetSize())), 0);
      EXPECT_EQ(ma.Kwd.str(), mb.Kwd.str());
      EXPECT_EQ(ma.Caption.str(), mb.Caption.str());
      EXPECT_EQ(ma.Comment.str(), mb.Comment.str());
    }
  }
}

TEST(GeoDBVectors, ShapefilesLeaveOutObjectsAndTakeKindsFromTheImport) {
  test::TempDir dir;
  TGeoDB from(nullptr);
  OpenNew(from, dir.File("from"));
  Fill(from);
  // Shapefiles hold 6 of the 8 items; the BLOB and the undefined item are counted in LeftOut (8 -
  // 6 = 2).
  const TGeoDBExport out = ExportGeoDBItems(from, dir.File("db.shp"));
  EXPECT_EQ(out.Items, 6);
  EXPECT_EQ(out.LeftOut, 2);
  // The export writes one shapefile per layer, named after the given file with the layer's name
  // appended.
  const std::string info = CommandOutput("ogrinfo -ro -al -so '" + dir.File("db_polygons.shp") + "'");
  EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;

  // Hand-written lines without kinds take the default kind; a point is a town.
  TGeoDB back(nullptr);
  OpenNew(back, dir.File("back"));
  // gitRiver is the kind given to lines that name none. The file's one feature without geometry is
  // counted in Skipped.
  const TGeoDBImport in = ImportGeoDBItems(back, Data + "vector/places.geojson", gitRiver);
  EXPECT_EQ(in.Items, 4);  // two towns and the two parts of the line
  EXPECT_EQ(in.Skipped, 1);
  // The line stands second in the file; its two parts become items 2 and 3, between the two towns.
  const TgdbItem kinds[] = {gitTown, gitRiver, gitRiver, gitTown};
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(back.GetSumdata(i).Kind, kinds[i - 1]) << i;
  TgdbPolygon second;
  // Item 3, the line's second part, has the points (3,3), (4,4), (5,5). Its LatHigh of 5 shows the
  // bounds are computed from the points.
  ASSERT_TRUE(back.RetrievePolygon(3, second));
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[2].Lat, 5.0f);
  EXPECT_EQ(back.GetSumdata(3).LatHigh, 5.0f);
}

TEST(GeoDBVectors, RefusesBadInputAddingNothing) {
  test::TempDir dir;
  const struct {
    std::string File;
    const char* Says;
  } cases[] = {
      {Data + "vector/damaged.gpx", "cannot read as a vector file"},
      {Data + "vector/off_earth.geojson", "feature 2: a position is no number or lies off the earth"},
      {"/vsimem/x.gpkg", "only files on this machine"},
  };
  // A single database serves every case, so the count checked after each case also shows that no
  // earlier refusal left items behind.
  TGeoDB db(nullptr);
  OpenNew(db, dir.File("db"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    try {
      // In off_earth.geojson the fault lies in feature 2, yet the count stays 0: a feature read
      // before the fault is not kept.
      ImportGeoDBItems(db, c.File);
      ADD_FAILURE() << "no error";
    } catch (const EVrkGisError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_EQ(db.GetNumEntries(), 0);
  }
  // KML is refused by the database export, here on a database that is still empty.
  EXPECT_THROW(ExportGeoDBItems(db, dir.File("db.kml")), EVrkGisError);
}

}  // namespace
}  // namespace vrk
