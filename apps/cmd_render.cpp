// vrkgeo render: the map control's picture of a map, written as an image file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/default_map.h"
#include "apps/landmark_files.h"
#include "apps/map_source.h"
#include "apps/picture_file.h"
#include "apps/track_file.h"

namespace vrk::cli {

namespace {

// Render's own options come first, then the shared map-source options, then help last.
std::vector<TOptionDef> RenderOptions() {
  std::vector<TOptionDef> o = {
      {"output", 'o', "FILE", "the picture to write: .png or .bmp (required)"},
      {"size", 's', "WxH", "size of the picture in pixels (default 1200x600)"},
      {"fit", 0, "", "show the whole map (the default without --center and --mag)"},
      {"center", 'c', "LAT,LON", "centre the view on this position (needs a calibrated map)"},
      {"mag", 0, "M", "magnification: picture pixels per map pixel (default: fit)"},
      {"grid", 'g', "auto|DEG|utm[:M]", "graticule (auto: at most 12 lines across the view) or UTM grid (utm model)"},
      {"landmarks", 'l', "FILE", "draw the landmarks of a landmark file or GPX/KML/GeoJSON/GeoPackage file"},
      {"landmarks-id", 0, "ID", "the section of the landmark file (default: the first)"},
      {"capitals", 0, "", "draw the capitals of the package's country table as landmarks"},
      {"trace", 0, "FILE", "draw a trace through the positions of FILE (LAT LON a line; a blank line ends a stroke)"},
      {"true-color", 0, "", "draw with 8 bits a colour channel instead of 5"},
      {"tracks", 0, "FILE", "draw the tracks of FILE (LAT LON a line; a blank line or a name line starts a new track), or the lines of a GPX/KML/GeoJSON/GeoPackage file"},
      {"declutter", 0, "", "leave out landmark captions that would overlap one drawn before"},
      {"grid-labels", 0, "", "label the graticule's lines or the UTM grid's (km) at the picture's edges (needs --grid)"},
      {"scale-bar", 0, "", "draw a scale bar in the bottom-left corner (needs a calibrated map)"},
  };
  o.insert(o.end(), MapSourceOptions.begin(), MapSourceOptions.end());
  o.push_back({"help", 'h', "", "show this help"});
  return o;
}

constexpr const char* RenderHelp =
    "usage: vrkgeo render [MAP] -o OUT.png [OPTIONS]\n"
    "\n"
    "Draws MAP as the map control shows it, at the size asked for, and writes the\n"
    "picture. MAP is a calibration file (naming its picture), or a JPEG or BMP picture,\n"
    "calibrated by --model with --point or by --corners when grids or positions are\n"
    "wanted; the models need at least 3 points (equirect, utm, conic, miller) or 6\n"
    "(biquadratic), and a fit that puts a corner of the picture off the earth is refused.\n"
    "Without MAP the default map is drawn:\n"
    "the whole earth from Debian's xplanet-images (calibrated from its corners), or a\n"
    "generated map of the earth where that is not installed.\n"
    "A graticule spacing that puts more than 10000 parallels or meridians on the map\n"
    "leaves that family out of the picture; standard error says so.\n"
    "Maps of any size the machine's memory holds are taken (half of it, at four\n"
    "bytes a map pixel). --true-color draws the picture with 8 bits a channel\n"
    "instead of the map control's 5, so that gradients of scans do not band.\n"
    "A track file (--tracks) holds one position a line, LAT LON in degrees; a blank\n"
    "line ends a track, a line starting with a letter names the next one, and a line\n"
    "starting with '#' is a comment.\n"
    "\n"
    "options:\n";

// Splits at the first 'x', and each side must be 1..20000. The product is capped too: 20000x20000
// = 4e8 is refused, while 10000x10000 = 1e8 passes.
void ParseSize(const std::string& Text, int32_t& W, int32_t& H) {
  const auto x = Text.find('x');
  if (x == std::string::npos) throw EUsage("--size: expected WIDTHxHEIGHT: " + Quoted(Text));
  W = ParseInt(Text.substr(0, x), "--size", 1, 20000);
  H = ParseInt(Text.substr(x + 1), "--size", 1, 20000);
  if (static_cast<int64_t>(W) * H > 100000000) throw EUsage("--size: more than 100 million pixels");
}

// Case is ignored. "auto" takes its spacing from the map; "utm" and "utm:M" need the utm model.
// Anything else is a spacing in degrees, above 0 and at most 60.
void SetGrid(TGeoMap& Map, const std::string& Text) {
  const std::string g = LowerCaseAscii(Text);
  if (g == "auto") {
    Map.SetGratLineDist(AutoGraticuleSpacing(Map));
    Map.SetShowGrat(sgLines);
  } else if (g == "utm" || g.rfind("utm:", 0) == 0) {
    if (Map.GetCalibModel() != cmUTM) throw EUsage("--grid utm: the map must be calibrated with the utm model");
    // A bare "utm" passes 0; "utm:1000" passes 1000.
    Map.SetUTMGridDist(g == "utm" ? 0 : ParseInt(g.substr(4), "--grid utm:M", 1, 10000000));
    Map.SetShowGrat(sgUTMGrid);
  } else {
    const double d = ParseDouble(g, "--grid");
    // The negated test also rejects NaN.
    if (!(d > 0 && d <= 60)) throw EUsage("--grid: spacing must be above 0 and at most 60 degrees");
    Map.SetGratLineDist(d);
    Map.SetShowGrat(sgLines);
  }
}

// The map control leaves out a family of graticule lines too many to draw; the picture
// is written without it, and the user is told. The count is the control's: lines at
// multiples of the spacing from the map's southern (western) edge to its northern
// (eastern) one.
void ReportOmittedGraticule(const TGeoMap& Map, const std::string& Text) {
  // f is lines per degree. A spacing of 0 makes f infinite and returns early, as does any display
  // other than graticule lines.
  const double f = 1.0 / Map.GetGratLineDist();
  if (Map.GetShowGraticule() != sgLines || !std::isfinite(f) || !(f > 0)) return;
  const TCoords& c = Map.GetCalibData().Corners;
  // The count for a range is ceil(High*f - trunc(Low*f)). For a spacing of 0.001 over latitudes
  // -10..10, f = 1000 and ceil(10000 + 10000) = 20000 parallels.
  const auto count = [&](double Low, double High) { return std::ceil(High * f - std::trunc(Low * f)); };
  // South is the lower of the bottom corners and north the higher of the top corners; west and
  // east come likewise from the left and right corners.
  const double parallels = count(std::min(c[gcoBottomLeft].Lat, c[gcoBottomRight].Lat),
                                 std::max(c[gcoTopLeft].Lat, c[gcoTopRight].Lat));
  const double meridians = count(std::min(c[gcoTopLeft].Long, c[gcoBottomLeft].Long),
                                 std::max(c[gcoTopRight].Long, c[gcoBottomRight].Long));
  constexpr auto max = static_cast<double>(TGeoMap::MaxGraticuleLines);
  // Silent when neither count exceeds the maximum; the negated comparisons also stay silent on
  // NaN.
  if (!(parallels > max) && !(meridians > max)) return;
  const char* which = parallels > max && meridians > max ? "parallels and meridians" : parallels > max ? "parallels" : "meridians";
  std::fprintf(stderr, "vrkgeo render: --grid %s: %s left out: the map would need %.0f parallels and %.0f meridians, more than %lld in a family\n",
               Text.c_str(), which, parallels, meridians, static_cast<long long>(TGeoMap::MaxGraticuleLines));
}

// Records the positions of File as the control's mouse trace, stroke by stroke, the way
// a user draws it: the view is moved so that each point lies under control pixel
// (0, 0), where a move with the button held records exactly that map pixel.
void AddTrace(TGeoMap& Map, const std::string& File) {
  // All lines are parsed and placed before anything is drawn, so a bad line leaves the trace
  // empty.
  if (!RegularFileExists(File)) throw EFailure("cannot read " + File + ": no such file");
  TTextFile f;
  f.Reset(File);
  std::vector<std::vector<TPoint>> strokes(1);
  std::string line;
  int64_t lineNo = 0;
  while (!f.Eof()) {
    f.ReadLn(line);
    ++lineNo;
    // A blank or whitespace-only line closes the current stroke. A run of blank lines opens only
    // one new stroke.
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!strokes.back().empty()) strokes.emplace_back();
      continue;
    }
    const auto where = File + ":" + std::to_string(lineNo) + ": ";
    std::vector<double> v;
    try {
      // Number parse errors gain a "file:line: " prefix and become EFailure.
      v = ParseNumberFields(line);
    } catch (const EUsage& e) {
      throw EFailure(where + e.what());
    }
    if (v.size() != 2) throw EFailure(where + "expected LAT LON");
    int32_t x = 0, y = 0;
    // Positions outside the valid ranges, or ones the calibration cannot place, abort the command;
    // otherwise the map pixel is stored.
    if (v[0] < -90 || v[0] > 90 || v[1] < -180 || v[1] > 180 || !Map.CalcPixelCoords(v[0], v[1], x, y))
      throw EFailure(where + "the map cannot place this position");
    strokes.back().push_back(TPoint{x, y});
  }
  f.Close();
  // One paint batch spans all the trace additions below.
  const TGeoMap::TPaintBatch batch(Map);
  Map.SetMouseTraceColor(0x0000FF);
  Map.SetMouseTraceInvert(false);
  // The last point of each stroke is flagged (i + 1 == size) to end it; an empty stroke adds
  // nothing.
  for (const auto& stroke : strokes)
    for (std::size_t i = 0; i < stroke.size(); ++i) Map.AddTracePoint(stroke[i], i + 1 == stroke.size());
}

}  // namespace

// Validates the arguments before building the map. It sets the control's size, opens the source,
// adds overlays, then fixes the view, then the grid, and paints last.
int RunRender(const TArgList& Argv) {
  const std::vector<TOptionDef> options = RenderOptions();
  const TArgs args(options, Argv);
  if (args.Has("help")) return PrintHelp(RenderHelp, options);
  if (args.Positional().size() > 1) throw EUsage("expected at most one map");
  if (!args.Has("output")) throw EUsage("--output FILE is required");
  const std::string out = args.Get("output");
  CheckPictureName(out);
  int32_t w = 1200, h = 600;
  if (args.Has("size")) ParseSize(args.Get("size"), w, h);
  if (args.Has("fit") && (args.Has("center") || args.Has("mag"))) throw EUsage("--fit excludes --center and --mag");
  double mag = 0;
  if (args.Has("mag")) {
    mag = ParseDouble(args.Get("mag"), "--mag");
    if (!(mag >= TGeoMap::MinMagnification && mag <= TGeoMap::MaxMagnification))
      throw EUsage("--mag: magnification must lie in 1e-4..1e4, the map control's range");
  }
  std::pair<double, double> center{};
  if (args.Has("center")) {
    center = ParsePair(args.Get("center"), "--center");
    if (center.first < -90 || center.first > 90 || center.second < -180 || center.second > 180)
      throw EUsage("--center: position outside -90..90, -180..180");
  }

  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  // The control's bounds equal the picture size, so the surface written at the end is w x h.
  map.SetBounds(0, 0, w, h);
  if (args.Has("true-color")) map.SetTrueColorPicture(true);
  // An empty name opens the default map; the returned text names the source in the final message.
  const std::string what = OpenMapSource(map, args.Positional().empty() ? std::string() : args.Positional()[0], args);
  if (args.Has("landmarks-id") && !args.Has("landmarks")) throw EUsage("--landmarks-id needs --landmarks");
  if (args.Has("landmarks")) LoadAnyLandmarks(map, args.Get("landmarks"), args.Get("landmarks-id"), "vrkgeo render");
  if (args.Has("capitals")) AddCapitals(map);
  if (args.Has("trace")) AddTrace(map, args.Get("trace"));
  if (args.Has("tracks")) AddTracks(map, args.Get("tracks"));
  if (args.Has("declutter")) map.SetDeclutterCaptions(true);

  // The magnification is set before centring, so --center with --mag centres at that scale.
  // Without --center or --mag the whole map is fitted.
  if (args.Has("mag")) map.SetMagnification(mag);
  if (args.Has("center")) {
    int32_t x = 0, y = 0;
    // The position is tested first so that one the calibration cannot place fails with a message.
    if (!map.CalcPixelCoords(center.first, center.second, x, y))
      throw EFailure("--center: the map's calibration cannot place " + args.Get("center"));
    map.BringLocationToCenter(center.first, center.second);
  } else if (!args.Has("mag")) {
    map.ZoomFitPage();
  }
  // The grid is set after the view, since automatic spacing is computed from the map as it now
  // stands.
  if (args.Has("grid")) {
    SetGrid(map, args.Get("grid"));
    ReportOmittedGraticule(map, args.Get("grid"));
  }
  if (args.Has("grid-labels") && !args.Has("grid")) throw EUsage("--grid-labels needs --grid");
  if (args.Has("grid-labels")) map.SetGridLabels(true);
  if (args.Has("scale-bar")) map.SetScaleBar(true);
  // Painting stays suppressed until every setting above is made; it is enabled just before the
  // surface is written.
  map.SetSuppressPaint(false);
  WritePicture(map.GetSurface(), out);
  std::printf("wrote %s (%d x %d) from %s\n", out.c_str(), w, h, what.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
