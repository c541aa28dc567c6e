// vrkgeo tiles: a calibrated map as web map tiles, an MBTiles file and an offline page.
#include <cstdio>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/landmark_files.h"
#include "apps/map_source.h"
#include "apps/textcodec.h"
#include "publish/tiles.h"

namespace vrk::cli {

namespace {

// The tile options come first, then the shared map-source options; help is among the tile options
// here.
std::vector<TOptionDef> TilesOptions() {
  std::vector<TOptionDef> o = {
      {"output", 'o', "DIR", "write the tiles as DIR/Z/X/Y.EXT with DIR/index.html"},
      {"mbtiles", 0, "FILE", "write the tiles into one MBTiles file"},
      {"zoom", 'z', "Z1-Z2", "zoom levels (or one, Z); default: from the map's resolution"},
      {"format", 'f', "FMT", "png (default), jpeg or webp"},
      {"quality", 0, "Q", "JPEG and WebP quality, 1..100 (default 85)"},
      {"threads", 'j', "N", "worker threads (default: one a processor)"},
      {"part", 0, "I/N", "render only the I-th of N shares of the tiles"},
      {"landmarks", 'l', "FILE", "show the landmarks of a landmark or GIS vector file on the page"},
      {"landmarks-id", 0, "ID", "the section of the landmark file (default: the first)"},
      {"help", 'h', "", "show this help"},
  };
  o.insert(o.end(), MapSourceOptions.begin(), MapSourceOptions.end());
  return o;
}

constexpr const char* TilesHelp =
    "usage: vrkgeo tiles MAP -o DIR [--mbtiles FILE] [--zoom Z1-Z2] [--format png|jpeg|webp]\n"
    "                         [--threads N] [--part I/N] [--landmarks FILE]\n"
    "\n"
    "Renders the calibrated map MAP as Web Mercator tiles in the z/x/y scheme web maps\n"
    "read, through the map's own calibration: DIR/Z/X/Y.png (or .jpg, .webp) and\n"
    "DIR/index.html, a page that shows them from the file system (Leaflet is copied\n"
    "beside it), with the landmarks of --landmarks as markers (also as\n"
    "DIR/landmarks.geojson). --mbtiles writes the tiles into one MBTiles file as well,\n"
    "or alone without --output. Outside the map tiles are transparent (JPEG: white);\n"
    "tiles with nothing of the map are not written. The highest zoom by default is the\n"
    "first whose tile pixel is at least as fine as a map pixel at the map's centre, the\n"
    "lowest the last that shows the whole map on one tile. Tiles already in DIR are\n"
    "kept, so a run cut short goes on where it stopped; --part I/N renders a fixed\n"
    "I-th share of the tiles, so that N processes or machines split the work.\n"
    "\n"
    "options:\n";

// Accepts "Z" or "Z1-Z2", each 0..MaxTileZoom. "3-7" gives 3 and 7; "5" gives 5 and 5, because
// substr(0, npos) takes the whole text.
void ParseZoom(const std::string& Text, TTileOptions& O) {
  const auto dash = Text.find('-');
  const std::string what = "--zoom " + Quoted(Text);
  O.MinZoom = ParseInt(Text.substr(0, dash), what, 0, MaxTileZoom);
  O.MaxZoom = dash == std::string::npos ? O.MinZoom : ParseInt(Text.substr(dash + 1), what, 0, MaxTileZoom);
  if (O.MinZoom > O.MaxZoom) throw EUsage(what + ": the first zoom exceeds the second");
}

// N is parsed first so that it can bound I: "2/4" gives share 2 of 4, and "5/4" is refused.
void ParsePart(const std::string& Text, TTileOptions& O) {
  const auto slash = Text.find('/');
  const std::string what = "--part " + Quoted(Text);
  if (slash == std::string::npos) throw EUsage(what + ": expected I/N");
  O.PartCount = ParseInt(Text.substr(slash + 1), what, 1, 1000000);
  O.PartIndex = ParseInt(Text.substr(0, slash), what, 1, O.PartCount);
}

// Case is ignored, and "jpg" is accepted as JPEG.
TTileFormat ParseFormat(const std::string& Text) {
  const std::string f = LowerCaseAscii(Text);
  if (f == "png") return tfPNG;
  if (f == "jpeg" || f == "jpg") return tfJPEG;
  if (f == "webp") return tfWebP;
  throw EUsage("--format: expected png, jpeg or webp: " + Quoted(Text));
}

// The map's landmarks as a GeoJSON FeatureCollection of points with their captions.
std::string LandmarksGeoJson(const TGeoMap& Map) {
  // Longitude is written before latitude, as GeoJSON orders coordinates, with 7 decimals. A comma
  // precedes every feature but the first, so a map without landmarks gives an empty features
  // array.
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (int32_t i = 1; i <= Map.GetNumLandMarks(); ++i) {
    const TLandMark lm = Map.GetLandMarkData(i);
    if (i > 1) s += ",";
    s += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
    AppendFixed(s, lm.Longitude, 7);
    s += ",";
    AppendFixed(s, lm.Latitude, 7);
    s += "]},\"properties\":{\"caption\":" + JsonString(lm.Caption.Text.str()) + "}}";
  }
  return s + "]}";
}

}  // namespace

int RunTiles(const TArgList& Argv) {
  const std::vector<TOptionDef> options = TilesOptions();
  const TArgs args(options, Argv);
  if (args.Has("help")) return PrintHelp(TilesHelp, options);
  if (args.Positional().size() != 1) throw EUsage("expected one map");
  // At least one output is needed. The empty-string tests below treat an absent --output or
  // --mbtiles as not wanted.
  if (!args.Has("output") && !args.Has("mbtiles")) throw EUsage("--output or --mbtiles is required");
  TTileOptions o;
  o.Directory = args.Get("output");
  o.MBTilesFile = args.Get("mbtiles");
  if (args.Has("zoom")) ParseZoom(args.Get("zoom"), o);
  if (args.Has("format")) o.Format = ParseFormat(args.Get("format"));
  if (args.Has("quality")) o.Quality = ParseInt(args.Get("quality"), "--quality", 1, 100);
  if (args.Has("threads")) o.Threads = ParseInt(args.Get("threads"), "--threads", 1, 1024);
  if (args.Has("part")) ParsePart(args.Get("part"), o);

  const std::string file = args.Positional()[0];
  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  OpenMapSource(map, file, args);
  if (args.Has("landmarks")) LoadAnyLandmarks(map, args.Get("landmarks"), args.Get("landmarks-id"), "vrkgeo tiles");
  // The tile set takes the calibration's picture name, or else the map file's name without its
  // extension: "maps/alps.cal" gives "alps".
  o.Name = map.GetCalibData().MapName;
  if (o.Name.empty()) o.Name = ChangeFileExt(ExtractFileName(file), "");

  // The workers convert through a calibration of their own; the control stays here.
  TMapCalibration cal;
  // The map size is set before the calibration is taken over.
  cal.SetMapSize(map.GetMapWidth(), map.GetMapHeight());
  cal.TakeCalibration(map.GetCalibData(), map.GetCalibModel());
  TTileSummary sum;
  try {
    // Tiles come from the map's image; the page is written only with a directory, after the tiles,
    // from their summary. Publishing errors become EFailure.
    sum = WriteTiles(map.GetMapImage(), cal, o);
    if (!o.Directory.empty()) WriteTilePage(o.Directory, sum, o.Format, LandmarksGeoJson(map), o.Name);
  } catch (const EVrkPublishError& e) {
    throw EFailure(e.what());
  }
  std::printf("zoom         %d-%d\n", sum.MinZoom, sum.MaxZoom);
  std::printf("tiles        %lld written, %lld kept, %lld empty\n", static_cast<long long>(sum.Written),
              static_cast<long long>(sum.Kept), static_cast<long long>(sum.Empty));
  if (!o.Directory.empty()) std::printf("wrote        %s/index.html\n", o.Directory.c_str());
  if (!o.MBTilesFile.empty()) std::printf("wrote        %s\n", o.MBTilesFile.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
