// vrkgeo db: the geographic database from the shell.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/dbfiles.h"
#include "apps/textcodec.h"

namespace vrk::cli {

namespace {

const TOptionDef HelpOption = {"help", 'h', "", "show this help"};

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
    "\n"
    "'vrkgeo db SUBCOMMAND --help' describes a subcommand.\n";

TgdbItem ParseKind(const std::string& Text) {
  const std::string t = LowerCaseAscii(Text);
  for (std::size_t i = 0; i < GDB_ITEMNAMES.size(); ++i)
    if (t == LowerCaseAscii(GDB_ITEMNAMES[i])) return static_cast<TgdbItem>(i);
  throw EUsage("unknown item kind \"" + Text + "\" (border, town, city, lake, river, road, route, blob, undefined)");
}

bool IsOutlineKind(TgdbItem Kind) { return Kind <= gitRoute && Kind != gitTown; }

TgdbName CheckedName(const std::string& Name) {
  if (Name.size() > TgdbName::capacity())
    throw EUsage("name longer than " + std::to_string(TgdbName::capacity()) + " bytes: \"" + Name + "\"");
  return TgdbName(Name);
}

TSCoords ParseLatLon(const std::string& Text, const std::string& What) {
  const auto [lat, lon] = ParsePair(Text, What);
  if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
    throw EUsage(What + ": position outside -90..90, -180..180: \"" + Text + "\"");
  return TSCoords{static_cast<float>(lat), static_cast<float>(lon)};
}

// Shortest text that reads back as the same single.
std::string FloatText(float V) {
  char tmp[32];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, V);
  return std::string(tmp, r.ptr);
}

std::string DateText(TDateTime Date) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(Date, y, mo, d, h, mi, s, ms);
  char tmp[40];
  std::snprintf(tmp, sizeof tmp, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return tmp;
}

// ---- create

int DbCreate(const TArgList& Argv) {
  const std::vector<TOptionDef> options = {
      {"description", 'd', "TEXT", "description stored in the header (up to 60 bytes)"},
      {"revision", 'r', "N", "revision number stored in the header"}, HelpOption};
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db create DB [OPTIONS]\n\nMakes a new, empty database; refuses when any of its files exists.\n\noptions:\n",
        options);
  if (args.Positional().size() != 1) throw EUsage("expected one database name");
  const std::string desc = args.Get("description");
  if (desc.size() > 60) throw EUsage("--description: longer than 60 bytes");
  const int32_t revision = args.Has("revision") ? ParseInt(args.Get("revision"), "--revision", INT32_MIN, INT32_MAX) : 0;
  const std::string base = DbBase(args.Positional()[0]);
  for (const auto& f : DbFiles(base))
    if (FileExists(f) || DirectoryExists(f)) throw EFailure("cannot create the database: " + f + " exists");
  TGeoDB db(nullptr);
  db.SetGDBName(base);
  if (!desc.empty()) db.SetDescription(desc);
  if (revision != 0) db.SetRevision(revision);
  db.SetGDBName("");
  std::printf("created %s\n", base.c_str());
  return ExitOk;
}

// ---- add

int DbAdd(const TArgList& Argv) {
  const std::vector<TOptionDef> options = {
      {"closed", 'c', "", "a border or city outline is closed (lakes always are)"},
      {"file", 0, "FILE", "blob: the file to store"},
      {"bbox", 0, "S,W,N,E", "blob, undefined: the bounding box"},
      {"caption", 0, "TEXT", "blob: caption of the meta information"},
      {"user-int", 0, "N", "the item's first user integer"},
      HelpOption};
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db add DB KIND NAME [LAT,LON ...] [OPTIONS]\n\n"
        "Adds one item and prints its entry number and item ID.\n"
        "  town: one LAT,LON; border, city, lake, river, road, route: the outline's points\n"
        "  in order; blob: --file FILE (NAME may be - for the file's name); undefined: --bbox.\n\n"
        "options:\n",
        options);
  const auto& pos = args.Positional();
  if (pos.size() < 3) throw EUsage("expected DB KIND NAME");
  const TgdbItem kind = ParseKind(pos[1]);
  std::vector<TSCoords> points;
  for (std::size_t i = 3; i < pos.size(); ++i) points.push_back(ParseLatLon(pos[i], "point"));
  const int32_t userInt = args.Has("user-int") ? ParseInt(args.Get("user-int"), "--user-int", INT32_MIN, INT32_MAX) : 0;
  TBox box{0, 0, 0, 0};
  if (args.Has("bbox")) {
    if (kind != gitBLOB && kind != gitUndefined) throw EUsage("--bbox is for blob and undefined items only");
    box = ParseBox(args.Get("bbox"), "--bbox");
  }
  if (kind == gitTown && points.size() != 1) throw EUsage("a town takes exactly one LAT,LON");
  if (IsOutlineKind(kind) && points.empty()) throw EUsage("an outline needs at least one LAT,LON");
  if ((kind == gitBLOB || kind == gitUndefined) && !points.empty()) throw EUsage("a " + pos[1] + " item takes no points");
  if (kind == gitBLOB && !args.Has("file")) throw EUsage("a blob needs --file FILE");
  if (kind != gitBLOB && (args.Has("file") || args.Has("caption"))) throw EUsage("--file and --caption are for blobs");
  if (args.Has("closed") && kind != gitBorder && kind != gitCity) throw EUsage("--closed is for borders and cities");
  const std::string name = pos[2];
  const std::string nameSource = kind == gitBLOB && name == "-" ? args.Get("file") : name;
  const TgdbName itemName = CheckedName(kind == gitBLOB ? ExtractFileName(nameSource) : name);
  if (kind == gitBLOB && args.Get("file").size() > 127) throw EUsage("--file: path longer than 127 bytes cannot be recorded");
  if (args.Get("caption").size() > 127) throw EUsage("--caption: longer than 127 bytes");

  TGeoDB db(nullptr);
  OpenExistingDb(db, pos[0]);
  const TDateTime now = Now();
  const auto lo = [](double v) { return static_cast<float>(v); };
  int32_t entry = -1;
  if (kind == gitBLOB) {
    const std::string file = args.Get("file");
    if (!RegularFileExists(file)) throw EFailure("cannot read " + file + ": no such file");
    TMetaInfo meta;
    ClearMetaInfo(meta);
    meta.Caption = args.Get("caption");
    TProgressBar bar("storing");
    db.OnPercentDone = [&](TObject*, int32_t p) { bar.Show(p); };
    entry = db.AddBLOB(file, nameSource, now, userInt, lo(box.South), lo(box.North), lo(box.West), lo(box.East), 0.0f, 0, 0, meta);
    bar.Done();
  } else {
    TMetaInfo meta;
    ClearMetaInfo(meta);
    const TgdbPolygon outline(points.begin(), points.end());
    const bool closed = kind == gitLake || args.Has("closed");
    entry = db.AddData(itemName, outline, closed, kind, 0, now, userInt, kind == gitTown ? points[0].Lat : lo(box.South),
                       kind == gitTown ? points[0].Lat : lo(box.North), kind == gitTown ? points[0].Long : lo(box.West),
                       kind == gitTown ? points[0].Long : lo(box.East), 0.0f, 0, meta, nullptr, 0, false);
  }
  if (entry < 1) throw EFailure("the database did not take the item");
  std::printf("entry %d, item ID %d\n", entry, db.GetSumdata(entry).ItemID);
  return ExitOk;
}

// ---- import

// One field list per CSV line: comma-separated, fields in double quotes may hold
// commas and doubled quotes. Returns false with Why set for a malformed line.
bool SplitCsv(std::string_view Line, std::vector<std::string>& Fields, std::string& Why) {
  Fields.clear();
  std::size_t i = 0;
  for (;;) {
    std::string f;
    if (i < Line.size() && Line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= Line.size()) {
          Why = "unterminated quoted field";
          return false;
        }
        if (Line[i] == '"') {
          if (i + 1 < Line.size() && Line[i + 1] == '"') {
            f.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        f.push_back(Line[i++]);
      }
      if (i < Line.size() && Line[i] != ',') {
        Why = "text after a quoted field";
        return false;
      }
    } else {
      const auto comma = Line.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? Line.size() : comma;
      f.assign(Line.substr(i, end - i));
      i = end;
    }
    // Blanks around a field are not part of it.
    const auto a = f.find_first_not_of(" \t");
    f = a == std::string::npos ? std::string() : f.substr(a, f.find_last_not_of(" \t") - a + 1);
    Fields.push_back(std::move(f));
    if (i >= Line.size()) return true;
    ++i;  // the comma
  }
}

struct TImportItem {
  TgdbItem Kind;
  std::string Name;
  bool Closed = false;
  std::vector<TSCoords> Points;
  int64_t Line = 0;
};

int DbImport(const TArgList& Argv) {
  const std::vector<TOptionDef> options = {HelpOption};
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db import DB FILE.csv\n\n"
        "Adds the items of a CSV file (RFC 4180: commas, fields in double quotes may hold\n"
        "commas and doubled quotes). The first line names the columns: kind, name, lat,\n"
        "lon, and optionally id and closed (0/1, for borders and cities). Each town row is\n"
        "one town; consecutive rows of an outline kind with the same id (without an id\n"
        "column: the same kind and name) are the points of one outline, in order.\n"
        "The whole file is checked first: with any bad line nothing is added.\n"
        "\noptions:\n",
        options);
  if (args.Positional().size() != 2) throw EUsage("expected DB FILE.csv");
  const std::string csv = args.Positional()[1];
  if (!RegularFileExists(csv)) throw EFailure("cannot read " + csv + ": no such file");
  TTextFile f;
  f.Reset(csv);

  std::vector<TImportItem> items;
  std::map<std::string, int> col;
  std::vector<std::string> fields;
  std::string line, why, lastKey;
  int64_t lineNo = 0, errors = 0;
  const auto fail = [&](const std::string& text) {
    ++errors;
    std::fprintf(stderr, "vrkgeo db import: %s:%lld: %s\n", csv.c_str(), static_cast<long long>(lineNo), text.c_str());
  };
  while (!f.Eof()) {
    f.ReadLn(line);
    ++lineNo;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (!SplitCsv(line, fields, why)) {
      fail(why);
      continue;
    }
    if (col.empty()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string c = LowerCaseAscii(fields[i]);
        if (col.count(c)) throw EFailure(csv + ":1: column \"" + fields[i] + "\" given twice");
        col[c] = static_cast<int>(i);
      }
      for (const char* need : {"kind", "name", "lat", "lon"})
        if (!col.count(need)) throw EFailure(csv + ": the first line must name the columns kind, name, lat, lon");
      continue;
    }
    if (fields.size() != col.size()) {
      fail("expected " + std::to_string(col.size()) + " fields, found " + std::to_string(fields.size()));
      continue;
    }
    const auto get = [&](const char* c) -> const std::string& { return fields[static_cast<std::size_t>(col.at(c))]; };
    try {
      const TgdbItem kind = ParseKind(get("kind"));
      if (kind != gitTown && !IsOutlineKind(kind)) throw EUsage("kind must be a town or an outline kind");
      CheckedName(get("name"));
      const TSCoords p = ParseLatLon(get("lat") + "," + get("lon"), "position");
      bool closed = kind == gitLake;
      if (col.count("closed")) {
        const std::string& c = get("closed");
        if (c != "" && c != "0" && c != "1") throw EUsage("closed must be 0 or 1");
        if (c == "1" && kind != gitBorder && kind != gitCity && kind != gitLake)
          throw EUsage("closed is for borders and cities");
        closed = closed || c == "1";
      }
      const std::string key = col.count("id") ? "id:" + get("id") : get("kind") + "\n" + get("name");
      if (kind != gitTown && !items.empty() && key == lastKey && items.back().Kind == kind) {
        items.back().Points.push_back(p);
      } else {
        items.push_back(TImportItem{kind, get("name"), closed, {p}, lineNo});
      }
      lastKey = kind == gitTown ? std::string() : key;
    } catch (const EUsage& e) {
      fail(e.what());
    }
  }
  f.Close();
  if (col.empty()) throw EFailure(csv + ": empty file");
  if (errors) throw EFailure(std::to_string(errors) + " bad line(s) in " + csv + "; nothing was imported");

  TGeoDB db(nullptr);
  OpenExistingDb(db, args.Positional()[0]);
  db.SetLazyWrite(true);
  TProgressBar bar("importing");
  const TDateTime now = Now();
  TMetaInfo meta;
  ClearMetaInfo(meta);
  int32_t first = 0, last = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TImportItem& it = items[i];
    const TgdbPolygon outline(it.Points.begin(), it.Points.end());
    const TSCoords& p = it.Points[0];
    last = db.AddData(TgdbName(it.Name), it.Kind == gitTown ? TgdbPolygon() : outline, it.Closed, it.Kind, 0, now, 0,
                      p.Lat, p.Lat, p.Long, p.Long, 0.0f, 0, meta, nullptr, 0, false);
    if (last < 1) throw EFailure("the database did not take the item of line " + std::to_string(it.Line));
    if (!first) first = last;
    bar.Show(static_cast<int>((i + 1) * 100 / items.size()));
  }
  db.SetLazyWrite(false);
  bar.Done();
  if (items.empty()) std::printf("imported 0 items\n");
  else std::printf("imported %zu items (entries %d..%d)\n", items.size(), first, last);
  return ExitOk;
}

// ---- query and export share the selection

struct TSelection {
  std::optional<TBox> Box;
  std::optional<TgdbItem> Kind;
  std::string Name;  // contained in the item's name, letter case ignored
};

const std::vector<TOptionDef> SelectOptions = {
    {"bbox", 'b', "S,W,N,E", "items whose bounding box meets this box (W > E crosses 180)"},
    {"kind", 'k', "KIND", "items of this kind only"},
    {"name", 'n', "TEXT", "items whose name contains TEXT (letter case ignored)"},
};

TSelection ReadSelection(const TArgs& Args) {
  TSelection s;
  if (Args.Has("bbox")) s.Box = ParseBox(Args.Get("bbox"), "--bbox");
  if (Args.Has("kind")) s.Kind = ParseKind(Args.Get("kind"));
  s.Name = LowerCaseAscii(Args.Get("name"));
  return s;
}

bool HasBounds(const TgdbData& D) { return D.LatLow <= D.LatHigh && D.LongLow <= D.LongHigh; }

// Entry numbers of the selected items, ascending. With a box the latitude index
// narrows the search to the items whose northern bound is not south of the box.
std::vector<int32_t> Select(const TGeoDB& Db, const TSelection& S) {
  std::vector<int32_t> out;
  const int32_t n = Db.GetNumEntries();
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

int DbQuery(const TArgList& Argv) {
  std::vector<TOptionDef> options = SelectOptions;
  options.push_back(HelpOption);
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db query DB [OPTIONS]\n\n"
        "Lists the selected items, one a line, fields separated by tabs: entry, item ID,\n"
        "kind, name, south, north, west, east (degrees), points (outlines) or bytes (blobs).\n"
        "\noptions:\n",
        options);
  if (args.Positional().size() != 1) throw EUsage("expected one database name");
  const TSelection sel = ReadSelection(args);
  TGeoDB db(nullptr);
  OpenExistingDb(db, args.Positional()[0]);
  TOutBuffer out(1);
  for (const int32_t e : Select(db, sel)) {
    const TgdbData d = db.GetSumdata(e);
    out.PutInt(e);
    out.Put('\t');
    out.PutInt(d.ItemID);
    out.Put('\t');
    out.Put(d.Kind < GDB_ITEMNAMES.size() ? GDB_ITEMNAMES[d.Kind] : std::string_view("?"));
    out.Put('\t');
    out.Put(d.Name.view());
    for (const float v : {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh}) {
      out.Put('\t');
      out.Put(FloatText(v));
    }
    out.Put('\t');
    out.PutInt(IsOutlineKind(d.Kind) || d.Kind == gitBLOB ? d.DataCount : 0);
    out.Put('\n');
  }
  out.Flush();
  return ExitOk;
}

// ---- export

void PutPosition(std::string& J, const TSCoords& P) {
  J += '[';
  J += FloatText(P.Long);
  J += ',';
  J += FloatText(P.Lat);
  J += ']';
}

// Twice the signed area of a ring in the longitude-latitude plane; positive when
// counterclockwise.
double RingArea(const TgdbPolygon& R) {
  double a = 0;
  for (std::size_t i = 0, j = R.size() - 1; i < R.size(); j = i++)
    a += static_cast<double>(R[j].Long) * R[i].Lat - static_cast<double>(R[i].Long) * R[j].Lat;
  return a;
}

bool SamePoint(const TSCoords& A, const TSCoords& B) { return A.Lat == B.Lat && A.Long == B.Long; }

// The geometry of one item (RFC 7946): a town is a Point; a closed outline of at
// least three points a Polygon whose ring is closed and counterclockwise (the
// right-hand rule); other outlines LineStrings (a single point: Point); items
// without points (blobs, undefined kinds, empty outlines) have no geometry.
std::string Geometry(const TgdbData& D, TgdbPolygon Points) {
  std::string g;
  if (D.Kind == gitTown) {
    g = "{\"type\":\"Point\",\"coordinates\":";
    PutPosition(g, ExtractLocation(D));
    return g + "}";
  }
  if (Points.size() > 1 && D.Closed && SamePoint(Points.front(), Points.back())) Points.pop_back();
  if (Points.empty()) return "null";
  if (Points.size() == 1) {
    g = "{\"type\":\"Point\",\"coordinates\":";
    PutPosition(g, Points[0]);
    return g + "}";
  }
  const bool polygon = D.Closed && Points.size() >= 3 && RingArea(Points) != 0;
  if (polygon) {
    if (RingArea(Points) < 0) std::reverse(Points.begin(), Points.end());
    Points.push_back(Points.front());
  }
  g = polygon ? "{\"type\":\"Polygon\",\"coordinates\":[[" : "{\"type\":\"LineString\",\"coordinates\":[";
  for (std::size_t i = 0; i < Points.size(); ++i) {
    if (i) g += ',';
    PutPosition(g, Points[i]);
  }
  return g + (polygon ? "]]}" : "]}");
}

int DbExport(const TArgList& Argv) {
  std::vector<TOptionDef> options = SelectOptions;
  options.push_back(HelpOption);
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db export DB OUT.geojson [OPTIONS]\n\n"
        "Writes the selected items as a GeoJSON FeatureCollection (RFC 7946; - writes to\n"
        "standard output). Towns are Points, closed outlines Polygons, other outlines\n"
        "LineStrings; blobs and undefined items have no geometry. Each feature carries the\n"
        "item ID as its id, its bounding box, and name, kind, entry, date and the user\n"
        "values as properties. Names that are not UTF-8 are read as Windows-1252.\n"
        "\noptions:\n",
        options);
  if (args.Positional().size() != 2) throw EUsage("expected DB OUT.geojson");
  const TSelection sel = ReadSelection(args);
  TGeoDB db(nullptr);
  OpenExistingDb(db, args.Positional()[0]);
  const std::vector<int32_t> entries = Select(db, sel);
  TProgressBar bar("exporting");
  WriteFileWhole(args.Positional()[1], [&](std::FILE* out) {
    std::fputs("{\"type\":\"FeatureCollection\",\"features\":[", out);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int32_t e = entries[i];
      const TgdbData d = db.GetSumdata(e);
      TgdbPolygon points;
      if (IsOutlineKind(d.Kind) && !db.RetrievePolygon(e, points))
        throw EFailure("the outline of entry " + std::to_string(e) + " cannot be read: the data file is damaged");
      std::string f = i ? ",\n" : "\n";
      f += "{\"type\":\"Feature\",\"id\":" + std::to_string(d.ItemID);
      if (HasBounds(d) && d.Kind != gitUndefined && (d.Kind != gitBLOB || d.LatLow != d.LatHigh || d.LongLow != d.LongHigh))
        f += ",\"bbox\":[" + FloatText(d.LongLow) + "," + FloatText(d.LatLow) + "," + FloatText(d.LongHigh) + "," +
             FloatText(d.LatHigh) + "]";
      f += ",\"geometry\":" + Geometry(d, std::move(points));
      f += ",\"properties\":{\"name\":" + JsonString(d.Name.str());
      f += ",\"kind\":" + JsonString(d.Kind < GDB_ITEMNAMES.size() ? std::string(GDB_ITEMNAMES[d.Kind]) : "?");
      f += ",\"entry\":" + std::to_string(e) + ",\"date\":\"" + DateText(d.Date) + "\"";
      if (IsOutlineKind(d.Kind)) f += std::string(",\"closed\":") + (d.Closed ? "true" : "false");
      if (d.Kind == gitBLOB) f += ",\"bytes\":" + std::to_string(d.DataCount);
      f += ",\"userInt1\":" + std::to_string(d.UserInt1) + ",\"userInt2\":" + std::to_string(d.UserInt2) +
           ",\"userByte\":" + std::to_string(d.UserByte) + ",\"userFloat\":" +
           (std::isfinite(d.UserFloat) ? FloatText(d.UserFloat) : std::string("null")) + "}}";
      std::fputs(f.c_str(), out);
      bar.Show(static_cast<int>((i + 1) * 100 / entries.size()));
    }
    std::fputs("\n]}\n", out);
  });
  bar.Done();
  if (args.Positional()[1] != "-")
    std::fprintf(stderr, "exported %zu items to %s\n", entries.size(), args.Positional()[1].c_str());
  return ExitOk;
}

// ---- gc

int DbGc(const TArgList& Argv) {
  const std::vector<TOptionDef> options = {HelpOption};
  const TArgs args(options, Argv);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo db gc DB\n\n"
        "Rewrites the data file with only the blocks that items use (replacing and\n"
        "deleting items leave their old blocks behind) and prints the sizes.\n"
        "An interruption leaves the database as it was before or as it is after.\n"
        "\noptions:\n",
        options);
  if (args.Positional().size() != 1) throw EUsage("expected one database name");
  TGeoDB db(nullptr);
  OpenExistingDb(db, args.Positional()[0]);
  const std::string data = DbBase(args.Positional()[0]) + ".vrkgdd";
  const int64_t before = FileSizeOf(data);
  TProgressBar bar("collecting");
  db.OnPercentDone = [&](TObject*, int32_t p) { bar.Show(p); };
  db.GarbageCollection();
  bar.Done();
  std::printf("data file %lld -> %lld bytes\n", static_cast<long long>(before), static_cast<long long>(FileSizeOf(data)));
  return ExitOk;
}

}  // namespace

int RunDb(const TArgList& Args) {
  if (Args.empty()) throw EUsage("expected a subcommand: create, add, import, query, export, gc");
  const std::string& sub = Args[0];
  if (sub == "--help" || sub == "-h") {
    std::printf("%s", DbHelp);
    return ExitOk;
  }
  static const std::map<std::string, int (*)(const TArgList&)> subs = {
      {"create", DbCreate}, {"add", DbAdd}, {"import", DbImport}, {"query", DbQuery}, {"export", DbExport}, {"gc", DbGc}};
  const auto it = subs.find(sub);
  if (it == subs.end()) throw EUsage("unknown subcommand \"" + sub + "\" (create, add, import, query, export, gc)");
  const TArgList rest(Args.begin() + 1, Args.end());
  try {
    return it->second(rest);
  } catch (const EUsage& e) {
    std::fprintf(stderr, "vrkgeo db %s: %s\nTry 'vrkgeo db %s --help'.\n", sub.c_str(), e.what(), sub.c_str());
    return ExitUsage;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrkgeo db %s: %s\n", sub.c_str(), e.what());
    return ExitFailure;
  }
}

}  // namespace vrk::cli
