// vrkgeo render: the map control's picture of a map, written as an image file.
#include <cmath>
#include <cstdio>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/map_source.h"
#include "apps/picture_file.h"

namespace vrk::cli {

namespace {

std::vector<TOptionSpec> RenderOptions() {
  std::vector<TOptionSpec> o = {
      {"output", 'o', "FILE", "the picture to write: .png or .bmp (required)"},
      {"size", 's', "WxH", "size of the picture in pixels (default 1200x600)"},
      {"fit", 0, "", "show the whole map (the default without --center and --mag)"},
      {"center", 'c', "LAT,LON", "centre the view on this position (needs a calibrated map)"},
      {"mag", 0, "M", "magnification: picture pixels per map pixel (default: fit)"},
      {"grid", 'g', "auto|DEG|utm[:M]", "graticule with automatic or DEG-degree spacing, or UTM grid (utm model)"},
  };
  o.insert(o.end(), MapSourceOptions.begin(), MapSourceOptions.end());
  o.push_back({"help", 'h', "", "show this help"});
  return o;
}

constexpr const char* RenderHelp =
    "usage: vrkgeo render [MAP] -o OUT.png [OPTIONS]\n"
    "\n"
    "Draws MAP as the map control shows it, at the size asked for, and writes the\n"
    "picture. MAP is a JPEG or BMP picture, calibrated by --model with --point or by\n"
    "--corners when grids or positions are wanted. Without MAP the default map is drawn:\n"
    "the whole earth from Debian's xplanet-images (calibrated from its corners), or a\n"
    "generated map of the earth where that is not installed.\n"
    "\n"
    "options:\n";

void ParseSize(const std::string& Text, int32_t& W, int32_t& H) {
  const auto x = Text.find('x');
  if (x == std::string::npos) throw EUsage("--size: expected WIDTHxHEIGHT: \"" + Text + "\"");
  W = ParseInt(Text.substr(0, x), "--size", 1, 20000);
  H = ParseInt(Text.substr(x + 1), "--size", 1, 20000);
  if (static_cast<int64_t>(W) * H > 100000000) throw EUsage("--size: more than 100 million pixels");
}

void SetGrid(TGeoMap& Map, const std::string& Text) {
  const std::string g = Lower(Text);
  if (g == "auto") {
    Map.SetGratLineDist(0);
    Map.SetShowGrat(sgLines);
  } else if (g == "utm" || g.rfind("utm:", 0) == 0) {
    if (Map.GetCalibModel() != cmUTM) throw EUsage("--grid utm: the map must be calibrated with the utm model");
    Map.SetUTMGridDist(g == "utm" ? 0 : ParseInt(g.substr(4), "--grid utm:M", 1, 10000000));
    Map.SetShowGrat(sgUTMGrid);
  } else {
    const double d = ParseDouble(g, "--grid");
    if (!(d > 0 && d <= 60)) throw EUsage("--grid: spacing must be above 0 and at most 60 degrees");
    Map.SetGratLineDist(d);
    Map.SetShowGrat(sgLines);
  }
}

}  // namespace

int RunRender(const TArgList& Argv) {
  const std::vector<TOptionSpec> specs = RenderOptions();
  const TArgs args(specs, Argv);
  if (args.Has("help")) {
    std::printf("%s%s", RenderHelp, OptionHelp(specs).c_str());
    return ExitOk;
  }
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
    if (!(mag >= 1.0 / 1024 && mag <= 1024)) throw EUsage("--mag: magnification must lie in 1/1024..1024");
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
  map.SetBounds(0, 0, w, h);
  const std::string what = OpenMapSource(map, args.Positional().empty() ? std::string() : args.Positional()[0], args);
  if (args.Has("grid")) SetGrid(map, args.Get("grid"));

  if (args.Has("mag")) map.SetMagnification(mag);
  if (args.Has("center")) {
    int32_t x = 0, y = 0;
    if (!map.CalcPixelCoords(center.first, center.second, x, y))
      throw EFailure("--center: the map's calibration cannot place " + args.Get("center"));
    map.BringLocationToCenter(center.first, center.second);
  } else if (!args.Has("mag")) {
    map.ZoomFitPage();
  }
  map.SetSuppressPaint(false);
  WritePicture(map.GetSurface(), out);
  std::printf("wrote %s (%d x %d) from %s\n", out.c_str(), w, h, what.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
