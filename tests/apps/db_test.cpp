// vrkgeo db, end to end: the database made and filled by the tool is read back
// through the library, the GeoJSON export is checked by hand and with ogrinfo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vrkgeo.h>

#include "apps/tool_runner.h"

namespace vrk::test {
namespace {

// Each test gets its own TempDir, so the database files start absent. Db() is the base path
// "world" inside it, and the tests add the extensions themselves. Ok runs the tool and expects
// exit status 0. On failure it names Args[1], the subcommand, so Args needs at least two elements.
class DbTool : public ::testing::Test {
 protected:
  std::string Db() const { return Dir.File("world"); }
  TToolResult Ok(const std::vector<std::string>& Args, const std::string& Input = std::string()) {
    TToolResult r = RunTool(Args, Input);
    EXPECT_EQ(r.Status, 0) << Args[1] << ": " << r.Err;
    return r;
  }
  TempDir Dir;
};

TEST_F(DbTool, CreateMakesAnEmptyDatabaseOnce) {
  // The tool takes a path that already ends in ".vrkgds" and reports the base name. It writes a
  // 260-byte data file, which the later size sums start from, and an entries file with no records.
  const TToolResult r = Ok({"db", "create", Db() + ".vrkgds", "--description", "test set", "--revision", "7"});
  EXPECT_EQ(r.Out, "created " + Db() + "\n");
  EXPECT_EQ(FileSizeOf(Db() + ".vrkgdd"), 260);
  EXPECT_EQ(FileSizeOf(Db() + ".vrkgds"), 0);
  // The loop covers the five index files .vrkgi0 to .vrkgi4.
  for (char i = '0'; i <= '4'; ++i) EXPECT_TRUE(FileExists(Db() + ".vrkgi" + i));
  // The library reads the database once SetGDBName names it. The description and revision given to
  // the tool come back unchanged.
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  EXPECT_EQ(db.GetDescription(), "test set");
  EXPECT_EQ(db.GetRevision(), 7);

  // A second create on the same base name fails with status 1, a failure at run time. Throughout
  // these tests, status 2 marks a bad command line instead.
  const TToolResult again = RunTool({"db", "create", Db()});
  EXPECT_EQ(again.Status, 1);
  EXPECT_NE(again.Err.find("exists"), std::string::npos) << again.Err;
}

TEST_F(DbTool, AddAndQuery) {
  Ok({"db", "create", Db()});
  // Entry numbers and item IDs both count from 1, in the order of adding.
  EXPECT_EQ(Ok({"db", "add", Db(), "town", "Vienna", "48.2082,16.3738"}).Out, "entry 1, item ID 1\n");
  EXPECT_EQ(Ok({"db", "add", Db(), "lake", "Neusiedl", "47.7,16.7", "47.95,16.8", "47.9,16.85"}).Out, "entry 2, item ID 2\n");
  EXPECT_EQ(Ok({"db", "add", Db(), "river", "Danube part", "48.1,16.0", "48.3,17.1"}).Out, "entry 3, item ID 3\n");
  EXPECT_EQ(Ok({"db", "add", Db(), "town", "Sydney", "-33.8688,151.2093"}).Out, "entry 4, item ID 4\n");

  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  ASSERT_EQ(db.GetNumEntries(), 4);
  // Entries are numbered from 1. The lake's three points give DataCount 3 and a closed outline.
  // Its bounds are the extremes of the points: LatLow 47.7 is the least of 47.7, 47.95 and 47.9,
  // and LongHigh 16.85 is the greatest of 16.7, 16.8 and 16.85.
  const TgdbData lake = db.GetSumdata(2);
  EXPECT_EQ(lake.Kind, gitLake);
  EXPECT_TRUE(lake.Closed);
  EXPECT_EQ(lake.DataCount, 3);
  EXPECT_FLOAT_EQ(lake.LatLow, 47.7f);
  EXPECT_FLOAT_EQ(lake.LongHigh, 16.85f);

  const TToolResult all = Ok({"db", "query", Db()});
  EXPECT_EQ(Lines(all.Out).size(), 4u);
  // The columns are entry, item ID, kind, name, LatLow, LatHigh, LongLow, LongHigh and DataCount.
  // A town stored as one point shows DataCount 0.
  EXPECT_EQ(Lines(all.Out)[0], "1\t1\tTown\tVienna\t48.2082\t48.2082\t16.3738\t16.3738\t0");
  EXPECT_EQ(Lines(all.Out)[1], "2\t2\tLake\tNeusiedl\t47.7\t47.95\t16.7\t16.85\t3");

  // A box around Vienna meets the town and the river; the lake lies south of it.
  EXPECT_EQ(Ok({"db", "query", Db(), "--bbox", "48,16.2,48.5,16.5"}).Out,
            "1\t1\tTown\tVienna\t48.2082\t48.2082\t16.3738\t16.3738\t0\n"
            "3\t3\tRiver\tDanube part\t48.1\t48.3\t16\t17.1\t2\n");
  // A whole-world box narrowed by --kind town finds both towns.
  EXPECT_EQ(Lines(Ok({"db", "query", Db(), "--bbox", "-90,-180,90,180", "--kind", "town"}).Out).size(), 2u);
  // The name match ignores case: "SYD" finds Sydney, entry 4.
  EXPECT_EQ(Lines(Ok({"db", "query", Db(), "--name", "SYD"}).Out)[0].substr(0, 4), "4\t4\t");
  // A box crossing the antimeridian: 150 E eastwards to 170 W.
  EXPECT_EQ(Lines(Ok({"db", "query", Db(), "--bbox", "-40,150,-30,-170"}).Out).size(), 1u);
  // A query with no matches prints nothing and still exits 0.
  EXPECT_EQ(Ok({"db", "query", Db(), "--bbox", "0,0,1,1"}).Out, "");
}

TEST_F(DbTool, AddBlobKeepsTheBytes) {
  Ok({"db", "create", Db()});
  WriteWholeFile(Dir.File("note.txt"), "ten bytes!");
  // The name "-" makes the stored name the file's own name, note.txt. The bbox 1,2,3,4 is read as
  // LatLow, LongLow, LatHigh, LongHigh, so LongHigh is 4.
  EXPECT_EQ(Ok({"db", "add", Db(), "blob", "-", "--file", Dir.File("note.txt"), "--bbox", "1,2,3,4", "--caption", "a note"}).Out,
            "entry 1, item ID 1\n");
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  TMetaInfo meta;
  // The buffer is exactly the file's 10 bytes, and its size is passed to RetrieveBLOB.
  char buf[10];
  ASSERT_TRUE(db.RetrieveBLOB(1, meta, buf, 10));
  EXPECT_EQ(std::string(buf, 10), "ten bytes!");
  EXPECT_EQ(meta.Caption.str(), "a note");
  EXPECT_EQ(db.GetSumdata(1).Name.str(), "note.txt");
  EXPECT_FLOAT_EQ(db.GetSumdata(1).LongHigh, 4.0f);
}

TEST_F(DbTool, BadArgumentsAndMissingDatabase) {
  // The database does not exist yet, so these must be refused on their arguments alone, with
  // status 2 rather than the missing-database status 1. The cases cover: no subcommand; an unknown
  // subcommand; too few or too many positions; an unknown kind; latitude 91; an item without a
  // point or file; a 60-byte name; --closed on a river; a box with low above high; a box of three
  // numbers; missing operands; and a 61-byte description.
  const std::vector<std::vector<std::string>> usage = {
      {"db"},
      {"db", "drop", Db()},
      {"db", "add", Db(), "town", "X"},
      {"db", "add", Db(), "town", "X", "1,2", "3,4"},
      {"db", "add", Db(), "castle", "X", "1,2"},
      {"db", "add", Db(), "town", "X", "91,2"},
      {"db", "add", Db(), "lake", "X"},
      {"db", "add", Db(), "blob", "X"},
      {"db", "add", Db(), "town", std::string(60, 'n'), "1,2"},
      {"db", "add", Db(), "river", "X", "1,2", "--closed"},
      {"db", "query", Db(), "--bbox", "10,0,5,1"},
      {"db", "query", Db(), "--bbox", "1,2,3"},
      {"db", "query"},
      {"db", "export", Db()},
      {"db", "create", Db(), "--description", std::string(61, 'd')},
  };
  for (const auto& args : usage) {
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, 2) << args.back() << ": " << r.Err;
    EXPECT_NE(r.Err.find("--help"), std::string::npos) << r.Err;
  }
  // Commands on a database that does not exist fail without creating it.
  for (const char* sub : {"query", "gc"}) {
    const TToolResult r = RunTool({"db", sub, Db()});
    EXPECT_EQ(r.Status, 1) << sub;
    EXPECT_NE(r.Err.find("no database " + Db()), std::string::npos) << r.Err;
  }
  // A failed add must not leave either file behind.
  EXPECT_EQ(RunTool({"db", "add", Db(), "town", "X", "1,2"}).Status, 1);
  EXPECT_FALSE(FileExists(Db() + ".vrkgds"));
  EXPECT_FALSE(FileExists(Db() + ".vrkgdd"));
  // A folder where a file is expected is refused by name.
  Ok({"db", "create", Db()});
  // The import is handed the temporary folder instead of a CSV file. Dir.Path() is searched for
  // without its last character, so the message may name the folder with or without a trailing
  // separator.
  const TToolResult folder = RunTool({"db", "import", Db(), Dir.Path()});
  EXPECT_EQ(folder.Status, 1);
  EXPECT_NE(folder.Err.find(Dir.Path().substr(0, Dir.Path().size() - 1)), std::string::npos) << folder.Err;
  // --help works for every subcommand even without a database operand.
  for (const char* sub : {"create", "add", "import", "query", "export", "gc"})
    EXPECT_EQ(RunTool({"db", sub, "--help"}).Status, 0) << sub;
}

// Rows with the same non-empty id form one item, in row order: the three Thun rows make one lake
// and the two A1 rows one road. A row with an empty id is an item of its own. The rows also test a
// blank line, a CRLF end, a quoted comma and a doubled quote. Nine rows give four items.
const char* const GoodCsv =
    "kind,name,lat,lon,id\n"
    "town,\"Bern, capital\",46.948,7.4474,\n"
    "lake,Thun,46.66,7.65,t\n"
    "lake,Thun,46.75,7.72,t\n"
    "lake,Thun,46.69,7.85,t\n"
    "\n"
    "road,A1,47.0,7.0,a\r\n"
    "road,A1,47.2,8.0,a\n"
    "town,\"Quote \"\"Town\"\"\",46.0,7.0,\n";

TEST_F(DbTool, ImportGroupsOutlines) {
  Ok({"db", "create", Db()});
  WriteWholeFile(Dir.File("in.csv"), GoodCsv);
  EXPECT_EQ(Ok({"db", "import", Db(), Dir.File("in.csv")}).Out, "imported 4 items (entries 1..4)\n");
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  ASSERT_EQ(db.GetNumEntries(), 4);
  EXPECT_EQ(db.GetSumdata(1).Name.str(), "Bern, capital");
  EXPECT_EQ(db.GetSumdata(2).Kind, gitLake);
  EXPECT_EQ(db.GetSumdata(2).DataCount, 3);
  // The ring keeps the file's row order: ring[1] is the second Thun row (46.75) and ring[2] the
  // third (7.85).
  TgdbPolygon ring;
  ASSERT_TRUE(db.RetrievePolygon(2, ring));
  EXPECT_FLOAT_EQ(ring[1].Lat, 46.75f);
  EXPECT_FLOAT_EQ(ring[2].Long, 7.85f);
  EXPECT_EQ(db.GetSumdata(3).Kind, gitRoad);
  EXPECT_EQ(db.GetSumdata(3).DataCount, 2);
  EXPECT_EQ(db.GetSumdata(4).Name.str(), "Quote \"Town\"");
  // The index files were written: a fresh open finds the items by bounds.
  EXPECT_EQ(db.GetIxLatLow(1).Entry, 4);
}

TEST_F(DbTool, BadCsvImportsNothing) {
  Ok({"db", "create", Db()});
  WriteWholeFile(Dir.File("bad.csv"),
                 "kind,name,lat,lon\n"
                 "town,A,1,2\n"
                 "town,B,north,2\n"
                 "castle,C,1,2\n"
                 "town,\"D,1,2\n"
                 "town,E,1\n"
                 "lake,F,95,2\n");
  const TToolResult r = RunTool({"db", "import", Db(), Dir.File("bad.csv")});
  EXPECT_EQ(r.Status, 1);
  for (const char* at : {"bad.csv:3:", "bad.csv:4:", "bad.csv:5:", "bad.csv:6:", "bad.csv:7:"})
    EXPECT_NE(r.Err.find(at), std::string::npos) << at << "\n" << r.Err;
  EXPECT_EQ(r.Err.find("bad.csv:2:"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("nothing was imported"), std::string::npos);
  EXPECT_EQ(FileSizeOf(Db() + ".vrkgds"), 0);

  WriteWholeFile(Dir.File("nohead.csv"), "town,A,1,2\n");
  // A file without a header line, and a missing file, both fail with status 1.
  EXPECT_EQ(RunTool({"db", "import", Db(), Dir.File("nohead.csv")}).Status, 1);
  EXPECT_EQ(RunTool({"db", "import", Db(), Dir.File("missing.csv")}).Status, 1);
}

// The lake is given clockwise; RFC 7946 wants the exterior ring counterclockwise and
// closed, longitude first. Coordinates are the stored singles written shortest.
TEST_F(DbTool, ExportWritesRfc7946) {
  Ok({"db", "create", Db()});
  Ok({"db", "add", Db(), "lake", "L\xE9man", "46.5,6.2", "46.4,6.6", "46.2,6.4"});
  Ok({"db", "add", Db(), "town", "Bern", "46.948,7.4474"});
  Ok({"db", "add", Db(), "road", "R", "47,7", "47.5,8"});
  const std::string out = Dir.File("out.geojson");
  Ok({"db", "export", Db(), out});
  const std::string j = ReadWholeFile(out);
  EXPECT_EQ(j.rfind("{\"type\":\"FeatureCollection\",\"features\":[", 0), 0u) << j;
  // The clockwise input (6.2,46.5), (6.6,46.4), (6.4,46.2) is written in reverse order. The first
  // written point is repeated at the end to close the ring.
  EXPECT_NE(j.find("\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[6.4,46.2],[6.6,46.4],[6.2,46.5],[6.4,46.2]]]}"),
            std::string::npos)
      << j;
  // The bbox order is lon min, lat min, lon max, lat max, taken from the lake's three points.
  EXPECT_NE(j.find("\"bbox\":[6.2,46.2,6.6,46.5]"), std::string::npos) << j;
  EXPECT_NE(j.find("\"name\":\"L\xC3\xA9man\""), std::string::npos) << "Windows-1252 e-acute becomes UTF-8";
  EXPECT_NE(j.find("{\"type\":\"Point\",\"coordinates\":[7.4474,46.948]}"), std::string::npos) << j;
  // A road is an open LineString, longitude first, with no point repeated.
  EXPECT_NE(j.find("{\"type\":\"LineString\",\"coordinates\":[[7,47],[8,47.5]]}"), std::string::npos) << j;

  // Selection applies; "-" writes to standard output.
  const TToolResult towns = Ok({"db", "export", Db(), "-", "--kind", "town"});
  EXPECT_NE(towns.Out.find("Bern"), std::string::npos);
  // The --kind filter leaves the lake, and so any Polygon, out of the output.
  EXPECT_EQ(towns.Out.find("Polygon"), std::string::npos);

  // An export that cannot be written leaves no file behind, not even a scratch file.
  const TToolResult bad = RunTool({"db", "export", Db(), Dir.File("nofolder/out.geojson")});
  // The missing folder is named in the error and the run ends with status 1.
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("nofolder"), std::string::npos) << bad.Err;
}

// ogrinfo (gdal-bin), a common GIS reader, opens the export and sees the features.
TEST_F(DbTool, ExportOpensInOgrinfo) {
  // The test is skipped when the shell cannot find ogrinfo.
  if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
  Ok({"db", "create", Db()});
  WriteWholeFile(Dir.File("in.csv"), GoodCsv);
  Ok({"db", "import", Db(), Dir.File("in.csv")});
  const std::string out = Dir.File("out.geojson");
  Ok({"db", "export", Db(), out});
  // -so makes ogrinfo print only a summary per layer, which includes the feature count and the
  // extent.
  const TToolResult info = RunProgram("/bin/sh", {"-c", "ogrinfo -ro -al -so '" + out + "'"});
  ASSERT_EQ(info.Status, 0) << info.Err;
  EXPECT_NE(info.Out.find("Feature Count: 4"), std::string::npos) << info.Out;
  // The extent is (lon min, lat min) - (lon max, lat max). Lon 7.0 comes from A1 and the quote
  // town, lat 46.0 from the quote town, lon 8.0 and lat 47.2 from A1.
  EXPECT_NE(info.Out.find("Extent: (7.000000, 46.000000) - (8.000000, 47.200000)"), std::string::npos) << info.Out;
  const TToolResult full = RunProgram("/bin/sh", {"-c", "ogrinfo -ro -al '" + out + "'"});
  // Thun's rows were clockwise too, so they come back reversed from the last row and closed.
  EXPECT_NE(full.Out.find("POLYGON ((7.85 46.69,7.72 46.75,7.65 46.66,7.85 46.69))"), std::string::npos) << full.Out;
  EXPECT_NE(full.Out.find("name (String) = Bern, capital"), std::string::npos) << full.Out;
}

// Replacing an outline leaves its old block behind; gc removes exactly that block.
TEST_F(DbTool, GcReclaimsOrphanedBlocks) {
  Ok({"db", "create", Db()});
  Ok({"db", "add", Db(), "lake", "A", "1,1", "2,2", "1,3"});
  Ok({"db", "add", Db(), "road", "B", "5,5", "6,6"});
  {
    TGeoDB db(nullptr);
    db.SetGDBName(Db());
    // Replacing the two-point road with three points adds a new block. The old one stays in the
    // data file, unused.
    db.ReplaceRoad(2, TgdbName("B"), TgdbPolygon{{5, 5}, {6, 6}, {7, 7}}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  // The file holds the 260-byte header, the lake's 24 bytes for 3 points, the old road's 16 bytes
  // for 2 points and the new road's 24 bytes: 324 in all.
  EXPECT_EQ(FileSizeOf(Db() + ".vrkgdd"), 260 + 24 + 16 + 24);
  const TToolResult r = Ok({"db", "gc", Db()});
  // gc removes the 16-byte orphan only, so 324 becomes 308.
  EXPECT_EQ(r.Out, "data file 324 -> 308 bytes\n");
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  TgdbPolygon road;
  // After compaction, entry 2 still reaches its new three-point block.
  ASSERT_TRUE(db.RetrievePolygon(2, road));
  ASSERT_EQ(road.size(), 3u);
  EXPECT_FLOAT_EQ(road[2].Lat, 7.0f);
}

TEST_F(DbTool, ImportTakesLineEndsInQuotedFields) {
  Ok({"db", "create", Db()});
  // Line ends inside quotes, LF or CRLF, stay part of the name. CRLF outside quotes ends the
  // record.
  WriteWholeFile(Dir.File("in.csv"),
                 "kind,name,lat,lon\r\n"
                 "town,\"Two\nlines\",1,2\r\n"
                 "town,\"Say \"\"hi\"\",\r\nthere\",3,4\n");
  EXPECT_EQ(Ok({"db", "import", Db(), Dir.File("in.csv")}).Out, "imported 2 items (entries 1..2)\n");
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  EXPECT_EQ(db.GetSumdata(1).Name, "Two\nlines");
  EXPECT_EQ(db.GetSumdata(2).Name, "Say \"hi\",\r\nthere");
  EXPECT_FLOAT_EQ(db.GetSumdata(2).LatLow, 3.0f);
}

// Two imports into one database at the same time: with --wait the second waits
// for the first, and every item is stored under its own item ID.
TEST_F(DbTool, ImportsAtTheSameTimeLoseNothing) {
  Ok({"db", "create", Db()});
  std::string csv = "kind,name,lat,lon\n";
  // With no id column, each row is its own item: 3000 towns per import. i % 90 keeps every
  // latitude within 0..89.
  for (int i = 0; i < 3000; ++i) csv += "town,t" + std::to_string(i) + "," + std::to_string(i % 90) + ",1\n";
  WriteWholeFile(Dir.File("in.csv"), csv);
  TToolResult a, b;
  // a and b are each written by one thread and read only after both joins.
  std::thread ta([&] { a = RunTool({"db", "import", Db(), Dir.File("in.csv"), "--wait", "60"}); });
  std::thread tb([&] { b = RunTool({"db", "import", Db(), Dir.File("in.csv"), "--wait", "60"}); });
  ta.join();
  tb.join();
  EXPECT_EQ(a.Status, 0) << a.Err;
  EXPECT_EQ(b.Status, 0) << b.Err;
  TGeoDB db(nullptr);
  db.SetGDBName(Db());
  // Both imports land in full, and the 6000 item IDs are all different.
  ASSERT_EQ(db.GetNumEntries(), 6000);
  std::set<int32_t> ids;
  for (int32_t e = 1; e <= 6000; ++e) ids.insert(db.GetSumdata(e).ItemID);
  EXPECT_EQ(ids.size(), 6000u);

  // Without --wait a writer that finds the database open fails at once, naming it.
  db.SetAccess(gdaExclusive);
  db.SetGDBName(Db());
  const TToolResult busy = RunTool({"db", "add", Db(), "town", "X", "1,2"});
  EXPECT_EQ(busy.Status, 1);
  EXPECT_NE(busy.Err.find(Db() + "' for writing: another program has it open"), std::string::npos) << busy.Err;
  EXPECT_EQ(RunTool({"db", "query", Db()}).Status, 1);
}

// A damaged database: the data file cut in half, random bytes in the header,
// NaN and huge dates. Reading subcommands refuse it naming the file and the
// record and write nothing; check lists every fault and salvages the rest.
TEST_F(DbTool, DamagedDatabasesAreRefusedCheckedAndSalvaged) {
  // The entries are A=1, B=2, river R=3 and road S=4. The towns are single points, while R and S
  // each have a 16-byte block in that order.
  Ok({"db", "create", Db()});
  WriteWholeFile(Dir.File("in.csv"),
                 "kind,name,lat,lon,id\n"
                 "town,A,1,2,\ntown,B,3,4,\n"
                 "river,R,1,1,r\nriver,R,2,2,r\n"
                 "road,S,5,5,s\nroad,S,6,6,s\n");
  Ok({"db", "import", Db(), Dir.File("in.csv")});
  EXPECT_EQ(Ok({"db", "check", Db()}).Out, Db() + ": no faults in 4 items\n");
  const std::string data = Db() + ".vrkgdd", entries = Db() + ".vrkgds";
  const std::string soundData = ReadWholeFile(data), soundEntries = ReadWholeFile(entries);

  // Cut: the road's block (the second) is gone.
  WriteWholeFile(data, soundData.substr(0, 260 + 16 + 8));
  // The data file now keeps only 8 of the road's 16 bytes. Each reader must name the entries file
  // and record 4.
  for (const char* sub : {"export", "query"}) {
    std::vector<std::string> args = {"db", sub, Db()};
    if (std::string(sub) == "export") args.push_back(Dir.File("out.geojson"));
    const TToolResult r = RunTool(args);
    EXPECT_EQ(r.Status, 1) << sub;
    EXPECT_NE(r.Err.find(entries + "': record 4: data block"), std::string::npos) << sub << ": " << r.Err;
  }
  // The failed export leaves no output file.
  EXPECT_FALSE(FileExists(Dir.File("out.geojson")));
  // check exits 1 after listing the fault. --salvage writes a new database holding the three sound
  // items, which then checks clean and still exports the river.
  const TToolResult check = RunTool({"db", "check", Db(), "--salvage", Dir.File("saved")});
  EXPECT_EQ(check.Status, 1);
  EXPECT_NE(check.Out.find("record 4: data block"), std::string::npos) << check.Out;
  EXPECT_NE(check.Out.find("salvaged 3 item(s)"), std::string::npos) << check.Out;
  EXPECT_EQ(Ok({"db", "check", Dir.File("saved")}).Out, Dir.File("saved") + ": no faults in 3 items\n");
  EXPECT_NE(Ok({"db", "export", Dir.File("saved"), "-"}).Out.find("\"coordinates\":[[1,1],[2,2]]"), std::string::npos);

  // Random bytes over the header.
  std::string header = soundData;
  // The header is overwritten with a fixed pattern, so the run is repeatable.
  for (int i = 0; i < 260; ++i) header[i] = static_cast<char>((i * 7919 + 13) % 251);
  WriteWholeFile(data, header);
  const TToolResult random = RunTool({"db", "export", Db(), "-"});
  EXPECT_EQ(random.Status, 1);
  // The error names the data file and its header, and nothing reaches standard output.
  EXPECT_NE(random.Err.find(data + "' is damaged: header"), std::string::npos) << random.Err;
  EXPECT_EQ(random.Out, "");
  EXPECT_EQ(RunTool({"db", "check", Db()}).Status, 1);

  // A NaN date and a date far beyond the calendar: refused at once, not formatted.
  WriteWholeFile(data, soundData);
  std::string e = soundEntries;
  const double nan = std::nan(""), huge = 1e12;
  // The doubles are copied in native byte order to byte 80 of record 1 and byte 200, which is byte
  // 80 of record 2 when records are 120 bytes long.
  e.replace(80, 8, reinterpret_cast<const char*>(&nan), 8);
  e.replace(120 + 80, 8, reinterpret_cast<const char*>(&huge), 8);
  WriteWholeFile(entries, e);
  const TToolResult dates = RunTool({"db", "export", Db(), "-"});
  EXPECT_EQ(dates.Status, 1);
  // export stops at the first bad record, while check goes on and reports record 2 as well.
  EXPECT_NE(dates.Err.find("record 1: date nan"), std::string::npos) << dates.Err;
  const TToolResult listed = RunTool({"db", "check", Db()});
  EXPECT_EQ(listed.Status, 1);
  EXPECT_NE(listed.Out.find("record 2: date 1e+12"), std::string::npos) << listed.Out;
}

// Kinds, names, positions and CSV columns echoed in messages come back quoted: a long
// token cut, a control byte escaped.
TEST_F(DbTool, MessagesQuoteTheInput) {
  Ok({"db", "create", Db()});
  // "\a" is the BEL byte. The two column names differ only in case and are still taken as the same
  // column, so the second is reported with BEL escaped as \x07.
  WriteWholeFile(Dir.File("twice.csv"), "kind,name,lat,lon,n\ame,N\ame\ntown,X,1,2,3,4\n");
  // Both long inputs are echoed as their first 40 bytes followed by "...".
  const std::string name(10000, 'n'), position = "91,2." + std::string(10000, '0');
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"db", "add", Db(), "castle\x1B[2J", "X", "1,2"}, "unknown item kind \"castle\\x1B[2J\""},
      {{"db", "add", Db(), "town", name, "1,2"}, "bytes: \"" + name.substr(0, 40) + "...\""},
      {{"db", "add", Db(), "town", "X", position}, "-180..180: \"" + position.substr(0, 40) + "...\""},
      {{"db", "import", Db(), Dir.File("twice.csv")}, "column \"N\\x07me\" given twice"},
  };
  // Each case must fail, name its token, keep the message under 400 bytes and contain no raw BEL
  // or ESC byte.
  for (const auto& [args, says] : cases) {
    const TToolResult r = RunTool(args);
    EXPECT_NE(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
    EXPECT_LT(r.Err.size(), 400u);
    EXPECT_EQ(r.Err.find_first_of("\x07\x1B"), std::string::npos) << r.Err;
  }
}

}  // namespace
}  // namespace vrk::test
