// vrkgeo db: the geographic database from the shell.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/dbfiles.h"
#include "apps/textcodec.h"
#include "gis/gis.h"

namespace vrk::cli {

namespace {

// RunDb appends this and WaitOption to the option list of every subcommand.
const TOptionDef HelpOption = {"help", 'h', "", "show this help"};
const TOptionDef WaitOption = {"wait", 'w', "SECONDS",
                               "wait up to SECONDS for another program that has the database open (default 0)"};

constexpr const char* DbHelp =
    "usage: vrkgeo db SUBCOMMAND DB [ARGS]\n"
    "\n"
    "DB names the database by its base path (any extension is dropped): the files\n"
    "DB.vrkgds, DB.vrkgdd and DB.vrkgi0 .. DB.vrkgi4.\n"
    "\n"
    "subcommands:\n"
    "  create DB            make a new, empty database\n"
    "  add DB KIND NAME ... add one item (town, border, city, lake, river, road, route, blob)\n"
    "  import DB FILE.csv   add the points and outlines of a CSV file\n"
    "  query DB             list items (--bbox, --kind, --name)\n"
    "  export DB OUT        write items as GeoJSON (RFC 7946)\n"
    "  gc DB                remove data blocks no item uses any more\n"
    "  check DB             verify every record and index; --salvage NEW copies the sound items\n"
    "\n"
    "'vrkgeo db SUBCOMMAND --help' describes a subcommand.\n";

// Case-insensitive match against GDB_ITEMNAMES. The index is cast to TgdbItem, so the names follow
// the enum order.
TgdbItem ParseKind(const std::string& Text) {
  const std::string t = LowerCaseAscii(Text);
  for (std::size_t i = 0; i < GDB_ITEMNAMES.size(); ++i)
    if (t == LowerCaseAscii(GDB_ITEMNAMES[i])) return static_cast<TgdbItem>(i);
  throw EUsage("unknown item kind " + Quoted(Text) + " (border, town, city, lake, river, road, route, blob, undefined)");
}

// Counts every kind up to gitRoute except the town as an outline, so the result depends on the
// enum's order.
bool IsOutlineKind(TgdbItem Kind) { return Kind <= gitRoute && Kind != gitTown; }

// A name longer than TgdbName's fixed capacity, counted in bytes, is refused rather than cut.
TgdbName CheckedName(const std::string& Name) {
  if (Name.size() > TgdbName::capacity())
    throw EUsage("name longer than " + std::to_string(TgdbName::capacity()) + " bytes: " + Quoted(Name));
  return TgdbName(Name);
}

// The order is LAT,LON. The range is checked on the doubles before they are narrowed to float.
TSCoords ParseLatLon(const std::string& Text, const std::string& What) {
  const auto [lat, lon] = ParsePair(Text, What);
  if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
    throw EUsage(What + ": position outside -90..90, -180..180: " + Quoted(Text));
  return TSCoords{static_cast<float>(lat), static_cast<float>(lon)};
}

// Shortest text that reads back as the same single.
std::string FloatText(float V) {
  char tmp[32];
  // to_chars without a format gives the shortest text that reads back as the same value. For
  // example 47.5f is written as "47.5".
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, V);
  return std::string(tmp, r.ptr);
}

// ---- create

int DbCreate(const TArgs& Args, double Wait) {
  // Every file of the database is checked first, directories included, so create never opens over
  // data that already exists.
  if (Args.Positional().size() != 1) throw EUsage("expected one database name");
  const std::string desc = Args.Get("description");
  if (desc.size() > 60) throw EUsage("--description: longer than 60 bytes");
  // A revision of 0 also means none given; it is then not written.
  const int32_t revision = Args.Has("revision") ? ParseInt(Args.Get("revision"), "--revision", INT32_MIN, INT32_MAX) : 0;
  const std::string base = DbBase(Args.Positional()[0]);
  for (const auto& f : DbFiles(base))
    if (FileExists(f) || DirectoryExists(f)) throw EFailure("cannot create the database: " + f + " exists");
  TGeoDB db(nullptr);
  db.SetAccess(gdaExclusive);
  db.SetLockWait(Wait);
  db.SetGDBName(base);
  if (!desc.empty()) db.SetDescription(desc);
  if (revision != 0) db.SetRevision(revision);
  db.SetGDBName("");
  std::printf("created %s\n", base.c_str());
  return ExitOk;
}

// ---- add

int DbAdd(const TArgs& Args, double Wait) {
  // All argument checks come before the database is opened, so a usage error leaves the database
  // untouched.
  const auto& pos = Args.Positional();
  if (pos.size() < 3) throw EUsage("expected DB KIND NAME");
  const TgdbItem kind = ParseKind(pos[1]);
  std::vector<TSCoords> points;
  // Every positional after DB KIND NAME is one LAT,LON point, in order.
  for (std::size_t i = 3; i < pos.size(); ++i) points.push_back(ParseLatLon(pos[i], "point"));
  const int32_t userInt = Args.Has("user-int") ? ParseInt(Args.Get("user-int"), "--user-int", INT32_MIN, INT32_MAX) : 0;
  // The box stays all zero unless --bbox is given, which only blob and undefined items accept.
  TBox box{0, 0, 0, 0};
  if (Args.Has("bbox")) {
    if (kind != gitBLOB && kind != gitUndefined) throw EUsage("--bbox is for blob and undefined items only");
    box = ParseBox(Args.Get("bbox"), "--bbox");
  }
  if (kind == gitTown && points.size() != 1) throw EUsage("a town takes exactly one LAT,LON");
  if (IsOutlineKind(kind) && points.empty()) throw EUsage("an outline needs at least one LAT,LON");
  if ((kind == gitBLOB || kind == gitUndefined) && !points.empty()) throw EUsage("a " + pos[1] + " item takes no points");
  if (kind == gitBLOB && !Args.Has("file")) throw EUsage("a blob needs --file FILE");
  if (kind != gitBLOB && (Args.Has("file") || Args.Has("caption"))) throw EUsage("--file and --caption are for blobs");
  if (Args.Has("closed") && kind != gitBorder && kind != gitCity) throw EUsage("--closed is for borders and cities");
  const std::string name = pos[2];
  // For a blob, NAME "-" takes the --file path instead. itemName serves only the length check of
  // the file-name part, while AddBLOB receives nameSource as it is.
  const std::string nameSource = kind == gitBLOB && name == "-" ? Args.Get("file") : name;
  const TgdbName itemName = CheckedName(kind == gitBLOB ? ExtractFileName(nameSource) : name);
  if (kind == gitBLOB && Args.Get("file").size() > 127) throw EUsage("--file: path longer than 127 bytes cannot be recorded");
  if (Args.Get("caption").size() > 127) throw EUsage("--caption: longer than 127 bytes");

  TGeoDB db(nullptr);
  OpenExistingDb(db, pos[0], gdaExclusive, Wait);
  const TDateTime now = Now();
  // Narrows a degree value to the float the database stores.
  const auto lo = [](double v) { return static_cast<float>(v); };
  int32_t entry = -1;
  if (kind == gitBLOB) {
    const std::string file = Args.Get("file");
    if (!RegularFileExists(file)) throw EFailure("cannot read " + file + ": no such file");
    TMetaInfo meta;
    ClearMetaInfo(meta);
    meta.Caption = Args.Get("caption");
    TProgressBar bar("storing");
    db.OnPercentDone = [&](TObject*, int32_t p) { bar.Show(p); };
    entry = db.AddBLOB(file, nameSource, now, userInt, lo(box.South), lo(box.North), lo(box.West), lo(box.East), 0.0f, 0, 0, meta);
    bar.Done();
  } else {
    TMetaInfo meta;
    ClearMetaInfo(meta);
    const TgdbPolygon outline(points.begin(), points.end());
    // Lakes are always closed; borders and cities only with --closed.
    const bool closed = kind == gitLake || Args.Has("closed");
    // A town's bounds are its one point. Every other kind passes the box values, which are zero
    // unless --bbox was given for an undefined item.
    entry = db.AddData(itemName, outline, closed, kind, 0, now, userInt, kind == gitTown ? points[0].Lat : lo(box.South),
                       kind == gitTown ? points[0].Lat : lo(box.North), kind == gitTown ? points[0].Long : lo(box.West),
                       kind == gitTown ? points[0].Long : lo(box.East), 0.0f, 0, meta, nullptr, 0, false);
  }
  // An entry number below 1 means the database refused the item.
  if (entry < 1) throw EFailure("the database did not take the item");
  std::printf("entry %d, item ID %d\n", entry, db.GetSumdata(entry).ItemID);
  return ExitOk;
}

// ---- import

struct TImportItem {
  TgdbItem Kind;
  std::string Name;
  bool Closed = false;
  std::vector<TSCoords> Points;
  // The CSV line of the item's first row, used to name the item when storing fails.
  int64_t Line = 0;
};

// The text of an error with the causes nested in it.
std::string WithCauses(const std::exception& E) {
  std::string text = E.what();
  try {
    std::rethrow_if_nested(E);
  } catch (const std::exception& cause) {
    text += " (" + WithCauses(cause) + ")";
  } catch (...) {
  }
  return text;
}

// A GIS vector file through OGR: the whole file is checked before anything is added.
int DbImportVector(const TArgs& Args, double Wait) {
  // DbImport has already checked the argument count and that the file exists.
  const std::string file = Args.Positional()[1];
  const TgdbItem kind = Args.Has("kind") ? ParseKind(Args.Get("kind")) : gitRoad;
  if (!IsOutlineKind(kind)) throw EUsage("--kind: must be an outline kind (border, city, lake, river, road, route)");
  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaExclusive, Wait);
  // Lazy writing stays on for the bulk add. SetLazyWrite(false) sits inside the try, so an
  // EVrkGisError from it is also reported as EFailure.
  db.SetLazyWrite(true);
  TProgressBar bar("importing");
  TGeoDBImport r;
  try {
    r = ImportGeoDBItems(db, file, kind, [&](int32_t P) { bar.Show(P); });
    db.SetLazyWrite(false);
  } catch (const EVrkGisError& e) {
    bar.Done();
    throw EFailure(e.what());
  }
  bar.Done();
  // A file without a coordinate reference system is still imported; the assumption is only
  // reported.
  if (r.AssumedWgs84) std::fprintf(stderr, "vrkgeo db import: %s: no coordinate reference system; taken as WGS 84\n", file.c_str());
  std::printf("imported %d items", r.Items);
  if (r.Skipped) std::printf(" (%d features without geometry left out)", r.Skipped);
  std::printf("\n");
  return ExitOk;
}

// A file not ending in .csv goes to the vector importer when its extension or content marks it as
// a vector file. Everything else, and every .csv file, is read as CSV.
int DbImport(const TArgs& Args, double Wait) {
  if (Args.Positional().size() != 2) throw EUsage("expected DB FILE.csv");
  const std::string csv = Args.Positional()[1];
  if (!RegularFileExists(csv)) throw EFailure("cannot read " + csv + ": no such file");
  if (LowerCaseAscii(ExtractFileExt(csv)) != ".csv" && (HasVectorExtension(csv) || IsVectorFile(csv)))
    return DbImportVector(Args, Wait);
  if (Args.Has("kind")) throw EUsage("--kind is for GIS vector files");
  TMemoryStream text;
  text.LoadFromFile(csv);
  // The reader views text's memory, which lives until the end of the function.
  TCsvReader reader(std::string_view(reinterpret_cast<const char*>(text.GetMemory()), static_cast<std::size_t>(text.GetSize())));

  std::vector<TImportItem> items;
  std::map<std::string, int> col;
  std::vector<std::string> fields;
  std::string why, lastKey;
  int64_t errors = 0;
  // Each bad line is counted and reported with the reader's current line, and reading goes on, so
  // one run reports every bad line.
  const auto fail = [&](const std::string& What) {
    ++errors;
    std::fprintf(stderr, "vrkgeo db import: %s:%lld: %s\n", csv.c_str(), static_cast<long long>(reader.Line()), What.c_str());
  };
  // A record that cannot be read comes back with why set and is counted as a bad line.
  while (reader.Next(fields, why)) {
    if (!why.empty()) {
      fail(why);
      continue;
    }
    // The first sound record names the columns, lower-cased. A name given twice, or a missing
    // required column, stops the import at once.
    if (col.empty()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string c = LowerCaseAscii(fields[i]);
        if (col.count(c)) throw EFailure(csv + ":1: column " + Quoted(fields[i]) + " given twice");
        col[c] = static_cast<int>(i);
      }
      for (const char* need : {"kind", "name", "lat", "lon"})
        if (!col.count(need)) throw EFailure(csv + ": the first line must name the columns kind, name, lat, lon");
      continue;
    }
    // Every row must have exactly as many fields as the header, columns that are not used
    // included.
    if (fields.size() != col.size()) {
      fail("expected " + std::to_string(col.size()) + " fields, found " + std::to_string(fields.size()));
      continue;
    }
    // col.at cannot fail for the required columns. The id and closed columns are read only after
    // col.count confirms them.
    const auto get = [&](const char* c) -> const std::string& { return fields[static_cast<std::size_t>(col.at(c))]; };
    try {
      const TgdbItem kind = ParseKind(get("kind"));
      if (kind != gitTown && !IsOutlineKind(kind)) throw EUsage("kind must be a town or an outline kind");
      // Called only to check the length; the name is built again when the item is stored.
      CheckedName(get("name"));
      // Lat and lon are joined so ParsePair checks both. A comma inside a field makes a third part
      // and is refused, for example lat "47,5".
      const TSCoords p = ParseLatLon(get("lat") + "," + get("lon"), "position");
      bool closed = kind == gitLake;
      if (col.count("closed")) {
        const std::string& c = get("closed");
        // An empty field counts as not given. A lake may be marked 1 but is closed anyway.
        if (c != "" && c != "0" && c != "1") throw EUsage("closed must be 0 or 1");
        if (c == "1" && kind != gitBorder && kind != gitCity && kind != gitLake)
          throw EUsage("closed is for borders and cities");
        closed = closed || c == "1";
      }
      // The newline cannot occur in a kind that passed ParseKind, so kind and name cannot run
      // together into the same key for two different pairs.
      const std::string key = col.count("id") ? "id:" + get("id") : get("kind") + "\n" + get("name");
      // A row joins the previous item only when it follows it directly with the same key and kind.
      // For example the rows road A, road A, river B, road A give one road A with 2 points, then a
      // river, then a second road A with 1 point.
      if (kind != gitTown && !items.empty() && key == lastKey && items.back().Kind == kind) {
        items.back().Points.push_back(p);
      } else {
        items.push_back(TImportItem{kind, get("name"), closed, {p}, reader.Line()});
      }
      // Clearing the key after a town makes the next outline row start a new item, even when it
      // shares an id with the town.
      lastKey = kind == gitTown ? std::string() : key;
    } catch (const EUsage& e) {
      fail(e.what());
    }
  }
  // No sound record at all was read.
  if (col.empty()) throw EFailure(csv + ": empty file");
  // With any bad line nothing is stored, because the database has not even been opened yet.
  if (errors) throw EFailure(std::to_string(errors) + " bad line(s) in " + csv + "; nothing was imported");

  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaExclusive, Wait);
  db.SetLazyWrite(true);
  TProgressBar bar("importing");
  const TDateTime now = Now();
  TMetaInfo meta;
  ClearMetaInfo(meta);
  int32_t first = 0, last = 0;
  std::size_t stored = 0;
  try {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TImportItem& it = items[i];
      const TgdbPolygon outline(it.Points.begin(), it.Points.end());
      const TSCoords& p = it.Points[0];
      // A town is stored without points. Every item passes its first point as its bounds.
      last = db.AddData(TgdbName(it.Name), it.Kind == gitTown ? TgdbPolygon() : outline, it.Closed, it.Kind, 0, now, 0,
                        p.Lat, p.Lat, p.Long, p.Long, 0.0f, 0, meta, nullptr, 0, false);
      if (last < 1) throw EFailure("the database did not take the item of line " + std::to_string(it.Line));
      if (!first) first = last;
      ++stored;
      // For example, item 3 of 8 shows 3*100/8 = 37%.
      bar.Show(static_cast<int>((i + 1) * 100 / items.size()));
    }
    // If only this call fails, every item is stored and the message below blames the index files.
    db.SetLazyWrite(false);
  } catch (const std::exception& e) {
    bar.Done();
    // With nothing stored, the original exception goes to RunDb unchanged.
    if (stored == 0) throw;
    // The entries stored are in the database; only their indexes may lag, and
    // the next opening for writing rebuilds them from the entries.
    const std::string done = "stored " + std::to_string(stored) + " of " + std::to_string(items.size()) +
                             " items (entries " + std::to_string(first) + ".." + std::to_string(last) + ")";
    if (stored == items.size())
      throw EFailure(done + ", but the index files could not be written: " + WithCauses(e) +
                     "; they are rebuilt from the entries when the database is next opened for writing");
    throw EFailure(done + "; then " + WithCauses(e) +
                   "; the index files are rebuilt from the entries when the database is next opened for writing");
  }
  bar.Done();
  // A CSV holding only its header line adds nothing.
  if (items.empty()) std::printf("imported 0 items\n");
  else std::printf("imported %zu items (entries %d..%d)\n", items.size(), first, last);
  return ExitOk;
}

// ---- query and export share the selection

struct TSelection {
  std::optional<TBox> Box;
  std::optional<TgdbItem> Kind;
  // ReadSelection stores this lower-cased.
  std::string Name;  // contained in the item's name, letter case ignored
};

// Shared by query and export; ExportOptions adds --spatial-index for export.
const std::vector<TOptionDef> SelectOptions = {
    {"bbox", 'b', "S,W,N,E", "items whose bounding box meets this box (W > E crosses 180)"},
    {"kind", 'k', "KIND", "items of this kind only"},
    {"name", 'n', "TEXT", "items whose name contains TEXT (letter case ignored)"},
};

std::vector<TOptionDef> ExportOptions() {
  std::vector<TOptionDef> o = SelectOptions;
  o.push_back({"spatial-index", 0, "", "GeoPackage: build a spatial index (takes about three times as long)"});
  return o;
}

// The name is lower-cased once here, so Select only has to lower-case each item's name.
TSelection ReadSelection(const TArgs& Args) {
  TSelection s;
  if (Args.Has("bbox")) s.Box = ParseBox(Args.Get("bbox"), "--bbox");
  if (Args.Has("kind")) s.Kind = ParseKind(Args.Get("kind"));
  s.Name = LowerCaseAscii(Args.Get("name"));
  return s;
}

// An item whose low bound exceeds its high bound, or whose bounds are NaN, counts as having no
// bounds and never meets a box.
bool HasBounds(const TgdbData& D) { return D.LatLow <= D.LatHigh && D.LongLow <= D.LongHigh; }

// Entry numbers of the selected items, ascending. With a box the latitude index
// narrows the search to the items whose northern bound is not south of the box.
std::vector<int32_t> Select(const TGeoDB& Db, const TSelection& S) {
  std::vector<int32_t> out;
  const int32_t n = Db.GetNumEntries();
  // Filters in this order: kind, name substring, latitude overlap with the box, then longitude
  // through MeetsLongs.
  const auto take = [&](int32_t e) {
    const TgdbData d = Db.GetSumdata(e);
    if (S.Kind && d.Kind != *S.Kind) return;
    if (!S.Name.empty() && LowerCaseAscii(d.Name.view()).find(S.Name) == std::string::npos)
      return;
    if (S.Box) {
      if (!HasBounds(d) || d.LatLow > S.Box->North || d.LatHigh < S.Box->South) return;
      if (!S.Box->MeetsLongs(d.LongLow, d.LongHigh)) return;
    }
    out.push_back(e);
  };
  // The closest index position may land inside a run of keys at or above South. Stepping back
  // while the previous key is still >= South finds the first such entry, and every later index
  // entry goes through the filter. The results follow the index order, so they are sorted to
  // return ascending entry numbers.
  if (S.Box && n > 0) {
    int32_t pos = Db.GetClosestLatHighIx(S.Box->South);
    while (pos > 1 && Db.GetIxLatHigh(pos - 1).Key >= S.Box->South) --pos;
    for (; pos <= n; ++pos) take(Db.GetIxLatHigh(pos).Entry);
    std::sort(out.begin(), out.end());
  } else {
    for (int32_t e = 1; e <= n; ++e) take(e);
  }
  return out;
}

// Opens read-only, so other readers may use the database at the same time. Columns are entry, item
// ID, kind, name, the four bounds, and a count.
int DbQuery(const TArgs& Args, double Wait) {
  if (Args.Positional().size() != 1) throw EUsage("expected one database name");
  const TSelection sel = ReadSelection(Args);
  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaReadOnly, Wait);
  TOutBuffer out(1);
  for (const int32_t e : Select(db, sel)) {
    const TgdbData d = db.GetSumdata(e);
    out.PutInt(e);
    out.Put('\t');
    out.PutInt(d.ItemID);
    out.Put('\t');
    // A kind beyond gitUndefined, as in a damaged entry, is printed with the name at gitUndefined,
    // which keeps the table index in range.
    out.Put(GDB_ITEMNAMES[std::min<std::size_t>(d.Kind, gitUndefined)]);
    out.Put('\t');
    out.Put(d.Name.view());
    for (const float v : {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh}) {
      out.Put('\t');
      out.Put(FloatText(v));
    }
    out.Put('\t');
    // Outlines and blobs show DataCount; towns and undefined items show 0.
    out.PutInt(IsOutlineKind(d.Kind) || d.Kind == gitBLOB ? d.DataCount : 0);
    out.Put('\n');
  }
  out.Flush();
  return ExitOk;
}

// ---- export

int DbExport(const TArgs& Args, double Wait) {
  // The extension chooses the writer: .gpkg and .shp go through ExportGeoDBItems, and every other
  // name, "-" included, gets GeoJSON.
  if (Args.Positional().size() != 2) throw EUsage("expected DB OUT.geojson");
  const TSelection sel = ReadSelection(Args);
  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaReadOnly, Wait);
  const std::vector<int32_t> entries = Select(db, sel);
  TProgressBar bar("exporting");
  const std::string ext = LowerCaseAscii(ExtractFileExt(Args.Positional()[1]));
  if (Args.Has("spatial-index") && ext != ".gpkg") throw EUsage("--spatial-index is for GeoPackage output");
  if (ext == ".gpkg" || ext == ".shp") {
    // An empty selection would mean every item to the export.
    if (entries.empty()) throw EFailure("no item selected; nothing written");
    TGeoDBExport r;
    try {
      r = ExportGeoDBItems(db, Args.Positional()[1], entries, [&](int32_t P) { bar.Show(P); }, Args.Has("spatial-index"));
    } catch (const EVrkGisError& e) {
      bar.Done();
      throw EFailure(e.what());
    }
    bar.Done();
    std::fprintf(stderr, "exported %d items to %s\n", r.Items, Args.Positional()[1].c_str());
    if (r.LeftOut) std::fprintf(stderr, "%d BLOBs and undefined items left out: the format has no table for them\n", r.LeftOut);
    if (r.Unreadable) std::fprintf(stderr, "%d damaged items left out\n", r.Unreadable);
    // Damaged items left out make the exit status 1, although the file is written.
    return r.Unreadable ? ExitFailure : ExitOk;
  }
  // GeoJsonFeature throwing part way means WriteFileWhole does not replace the target. Every
  // feature is preceded by "\n" or ",\n", so there is no trailing comma and an empty selection
  // gives an empty array.
  WriteFileWhole(Args.Positional()[1], [&](std::FILE* out) {
    std::fputs("{\"type\":\"FeatureCollection\",\"features\":[", out);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::fputs(i ? ",\n" : "\n", out);
      std::fputs(GeoJsonFeature(db, entries[i]).c_str(), out);
      bar.Show(static_cast<int>((i + 1) * 100 / entries.size()));
    }
    std::fputs("\n]}\n", out);
  });
  bar.Done();
  // The summary goes to standard error, so it never mixes into GeoJSON written to standard output.
  if (Args.Positional()[1] != "-")
    std::fprintf(stderr, "exported %zu items to %s\n", entries.size(), Args.Positional()[1].c_str());
  return ExitOk;
}

// ---- gc

int DbGc(const TArgs& Args, double Wait) {
  // The data file's size is read before and after the collection, with the database opened
  // exclusively in between.
  if (Args.Positional().size() != 1) throw EUsage("expected one database name");
  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaExclusive, Wait);
  const std::string data = DbBase(Args.Positional()[0]) + ".vrkgdd";
  const int64_t before = FileSizeOf(data);
  TProgressBar bar("collecting");
  db.OnPercentDone = [&](TObject*, int32_t p) { bar.Show(p); };
  db.GarbageCollection();
  bar.Done();
  std::printf("data file %lld -> %lld bytes\n", static_cast<long long>(before), static_cast<long long>(FileSizeOf(data)));
  return ExitOk;
}

// ---- check

// Copies every item of From (opened for salvage: the damaged entries are left
// out) that is sound to the new database To; returns how many.
int32_t Salvage(TGeoDB& From, const std::string& To, double Wait) {
  // The new database is made as in DbCreate, taking over the description and revision, with lazy
  // writing during the copy.
  TGeoDB to(nullptr);
  to.SetAccess(gdaExclusive);
  to.SetLockWait(Wait);
  to.SetGDBName(To);
  to.SetLazyWrite(true);
  to.SetDescription(From.GetDescription());
  to.SetRevision(From.GetRevision());
  int32_t copied = 0;
  for (int32_t e = 1; e <= From.GetNumEntries(); ++e) {
    const TgdbData d = From.GetSumdata(e);
    TMetaInfo meta;
    ClearMetaInfo(meta);
    TgdbPolygon points;
    if (IsOutlineKind(d.Kind)) {
      // An outline whose points cannot be read, or whose coordinates are out of range, is skipped.
      // The test is written as !(... <= ...), so NaN coordinates are skipped too.
      if (!From.RetrievePolygon(e, points)) continue;
      if (std::any_of(points.begin(), points.end(),
                      [](const TSCoords& p) { return !(std::fabs(p.Lat) <= 90 && std::fabs(p.Long) <= 180); }))
        continue;
    }
    if (d.Kind == gitBLOB) {
      TMemoryStream object;
      if (!From.RetrieveBLOB(e, meta, object)) continue;
      // Every summary field is copied except the item ID, which the new database assigns.
      to.AddBLOB(d.Name.str(), d.Date, d.UserInt1, d.LatLow, d.LatHigh, d.LongLow, d.LongHigh, d.UserFloat, d.UserByte,
                 d.UserInt2, meta, object);
    } else {
      to.AddData(d.Name, points, d.Closed, d.Kind, d.UserByte, d.Date, d.UserInt1, d.LatLow, d.LatHigh, d.LongLow,
                 d.LongHigh, d.UserFloat, d.UserInt2, meta, nullptr, 0, false);
    }
    ++copied;
  }
  to.SetLazyWrite(false);
  return copied;
}

int DbCheck(const TArgs& Args, double Wait) {
  if (Args.Positional().size() != 1) throw EUsage("expected one database name");
  // Get returns an empty string when the option is absent, so Has is what tells "--salvage ''"
  // apart from no --salvage.
  const std::string salvage = Args.Get("salvage");
  if (Args.Has("salvage")) {
    if (salvage.empty()) throw EUsage("--salvage: empty database name");
    // The target's files are checked before the damaged database is opened, so a bad target fails
    // without reading anything.
    for (const auto& f : DbFiles(DbBase(salvage)))
      if (FileExists(f) || DirectoryExists(f)) throw EFailure("cannot salvage into " + DbBase(salvage) + ": " + f + " exists");
  }
  TGeoDB db(nullptr);
  OpenExistingDb(db, Args.Positional()[0], gdaSalvage, Wait);
  const std::vector<std::string> faults = db.FindDamage(true, true, 0);
  for (const std::string& f : faults) std::printf("%s\n", f.c_str());
  if (faults.empty())
    std::printf("%s: no faults in %d items\n", db.GetGDBName().c_str(), db.GetNumEntries());
  else
    std::printf("%s: %zu fault(s)\n", db.GetGDBName().c_str(), faults.size());
  if (Args.Has("salvage")) {
    const int32_t copied = Salvage(db, DbBase(salvage), Wait);
    std::printf("salvaged %d item(s) into %s (new item IDs)\n", copied, DbBase(salvage).c_str());
  }
  // The exit status reports the faults found, even after a successful salvage.
  return faults.empty() ? ExitOk : ExitFailure;
}

// ---- the subcommands

struct TDbCommand {
  const char* Name;
  const char* Help;  // printed before the options
  std::vector<TOptionDef> Options;  // besides --wait and --help
  // Receives the parsed arguments and the --wait value, already checked to lie in 0..86400.
  int (*Run)(const TArgs& Args, double Wait);
};

// Takes A by value and appends B, so each subcommand's own options come before --wait and --help.
std::vector<TOptionDef> With(std::vector<TOptionDef> A, const std::vector<TOptionDef>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// A function-local static, built on first call. RunDb calls it several times and always gets the
// same vector, so begin() and end() from separate calls belong to one range.
const std::vector<TDbCommand>& Commands() {
  static const std::vector<TDbCommand> commands = {
      {"create",
       "usage: vrkgeo db create DB [OPTIONS]\n\nMakes a new, empty database; refuses when any of its files exists.\n",
       {{"description", 'd', "TEXT", "description stored in the header (up to 60 bytes)"},
        {"revision", 'r', "N", "revision number stored in the header"}},
       DbCreate},
      {"add",
       "usage: vrkgeo db add DB KIND NAME [LAT,LON ...] [OPTIONS]\n\n"
       "Adds one item and prints its entry number and item ID.\n"
       "  town: one LAT,LON; border, city, lake, river, road, route: the outline's points\n"
       "  in order; blob: --file FILE (NAME may be - for the file's name); undefined: --bbox.\n",
       {{"closed", 'c', "", "a border or city outline is closed (lakes always are)"},
        {"file", 0, "FILE", "blob: the file to store"},
        {"bbox", 0, "S,W,N,E", "blob, undefined: the bounding box"},
        {"caption", 0, "TEXT", "blob: caption of the meta information"},
        {"user-int", 0, "N", "the item's first user integer"}},
       DbAdd},
      {"import",
       "usage: vrkgeo db import DB FILE.csv|FILE.gpkg|FILE.geojson|FILE.shp|... [--kind KIND]\n\n"
       "A GIS vector file (any format of 'vrkgeo landmarks') gives towns from points and\n"
       "outlines from lines and polygons (closed), of the kind of a kind field, else\n"
       "--kind (default road); a GeoPackage of 'db export' gives back the same items.\n\n"
       "Adds the items of a CSV file (RFC 4180: commas; fields in double quotes may hold\n"
       "commas, line ends and doubled quotes). The first line names the columns: kind,\n"
       "name, lat, lon, and optionally id and closed (0/1, for borders and cities). Each\n"
       "town row is one town; consecutive rows of an outline kind with the same id\n"
       "(without an id column: the same kind and name) are the points of one outline, in\n"
       "order. The whole file is checked first: with any bad line nothing is added. When\n"
       "storing fails part way, the message says which items were stored.\n",
       {{"kind", 'k', "KIND", "vector files: the kind of outlines without a kind field (default road)"}},
       DbImport},
      {"query",
       "usage: vrkgeo db query DB [OPTIONS]\n\n"
       "Lists the selected items, one a line, fields separated by tabs: entry, item ID,\n"
       "kind, name, south, north, west, east (degrees), points (outlines) or bytes (blobs).\n"
       "Reads only: other programs may read the database at the same time.\n",
       SelectOptions,
       DbQuery},
      {"export",
       "usage: vrkgeo db export DB OUT.geojson|OUT.gpkg|OUT.shp [OPTIONS]\n\n"
       "OUT.gpkg writes a GeoPackage: layers towns, lines, polygons and objects (BLOBs\n"
       "with their bytes, undefined items); OUT.shp shapefiles OUT_towns, OUT_lines and\n"
       "OUT_polygons (BLOBs and undefined items left out, counted). Both keep kind, name,\n"
       "ID, entry, date, user values and bounds as fields.\n"
       "Writes the selected items as a GeoJSON FeatureCollection (RFC 7946; - writes to\n"
       "standard output). Towns are Points, closed outlines Polygons, other outlines\n"
       "LineStrings; blobs and undefined items have no geometry. Each feature carries the\n"
       "item ID as its id, its bounding box, and name, kind, entry, date and the user\n"
       "values as properties. Names that are not UTF-8 are read as Windows-1252.\n"
       "An item whose values cannot be valid output (a damaged database) stops the export\n"
       "and nothing is written.\n",
       ExportOptions(),
       DbExport},
      {"gc",
       "usage: vrkgeo db gc DB\n\n"
       "Rewrites the data file with only the blocks that items use (replacing and\n"
       "deleting items leave their old blocks behind) and prints the sizes.\n"
       "An interruption leaves the database as it was before or as it is after.\n",
       {},
       DbGc},
      {"check",
       "usage: vrkgeo db check DB [OPTIONS]\n\n"
       "Verifies the header, every entry (item ID, kind, name, bounds, date, data block),\n"
       "every outline's points and the five index files, and prints one line per fault\n"
       "naming the file and the record. Exit status 0: no fault; 1: faults found.\n"
       "Index faults are repaired by any subcommand that writes (the indexes are rebuilt\n"
       "from the entries); --salvage copies the sound items into a new database.\n",
       {{"salvage", 's', "NEW", "copy every sound item into the new database NEW (new item IDs)"}},
       DbCheck},
  };
  return commands;
}

}  // namespace

int RunDb(const TArgList& Args) {
  std::string names;
  // The comma-separated names go into both usage messages.
  for (const TDbCommand& c : Commands()) names += std::string(names.empty() ? "" : ", ") + c.Name;
  if (Args.empty()) throw EUsage("expected a subcommand: " + names);
  const std::string& sub = Args[0];
  // "--help" counts only as the first argument. After a subcommand it goes to that subcommand's
  // TArgs.
  if (sub == "--help" || sub == "-h") {
    std::printf("%s", DbHelp);
    return ExitOk;
  }
  const auto it = std::find_if(Commands().begin(), Commands().end(), [&](const TDbCommand& c) { return sub == c.Name; });
  if (it == Commands().end()) throw EUsage("unknown subcommand " + Quoted(sub) + " (" + names + ")");
  const TArgList rest(Args.begin() + 1, Args.end());
  try {
    // Options are parsed inside the try, so a usage error from TArgs gets the subcommand's --help
    // hint.
    const std::vector<TOptionDef> options = With(it->Options, {WaitOption, HelpOption});
    const TArgs args(options, rest);
    if (args.Has("help")) return PrintHelp((std::string(it->Help) + "\noptions:\n").c_str(), options);
    const double wait = args.Has("wait") ? ParseDouble(args.Get("wait"), "--wait") : 0;
    // The negated test also refuses any value that is not a number, whatever ParseDouble lets
    // through.
    if (!(wait >= 0 && wait <= 86400)) throw EUsage("--wait: " + Quoted(args.Get("wait")) + " is outside 0..86400");
    return it->Run(args, wait);
  } catch (const EUsage& e) {
    std::fprintf(stderr, "vrkgeo db %s: %s\nTry 'vrkgeo db %s --help'.\n", sub.c_str(), e.what(), sub.c_str());
    return ExitUsage;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrkgeo db %s: %s\n", sub.c_str(), WithCauses(e).c_str());
    return ExitFailure;
  }
}

}  // namespace vrk::cli
