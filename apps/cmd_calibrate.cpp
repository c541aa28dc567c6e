// vrkgeo calibrate: fits a model to reference points of a picture, reports how well
// it fits and saves the map with its calibration file.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/map_source.h"

namespace vrk::cli {

namespace {

// Only --point is repeatable; any other option given twice is refused by TArgs. BASE names both
// output files, BASE.jpg and BASE.xml.
std::vector<TOptionDef> CalibrateOptions() {
  return {
      {"model", 'm', "NAME", "the model: equirect, biquadratic, conic, miller or utm (required)"},
      {"point", 'p', "X,Y,LAT,LON", "a reference point: pixel and its position in degrees (repeat)", true},
      {"zone", 0, "ZONEh", "UTM zone of the utm model, e.g. 32n (default: the first point's)"},
      {"output", 'o', "BASE", "write BASE.jpg and BASE.xml (default: the picture's name without extension)"},
      {"id", 0, "ID", "identifier of the calibration section (default: BASE's file name)"},
      {"caption", 0, "TEXT", "caption of the map stored in the calibration"},
      {"dry-run", 'n', "", "fit and report only; write nothing"},
      {"help", 'h', "", "show this help"},
  };
}

constexpr const char* CalibrateHelp =
    "usage: vrkgeo calibrate IMAGE --model NAME --point X,Y,LAT,LON ... [OPTIONS]\n"
    "\n"
    "Fits the model to the reference points of IMAGE (JPEG or BMP), prints the fit's\n"
    "quality figures as the map control reports them, each point's residual in\n"
    "pixels, the corners and the resolution, and saves the map: the picture as\n"
    "BASE.jpg with its calibration beside it as BASE.xml, which names it. The\n"
    "calibration file is written whole or not at all. The picture itself is never\n"
    "written over.\n"
    "The models need at least these many points: equirect, utm, conic and miller 3,\n"
    "biquadratic 6. A fit that puts a corner of the picture off the earth is refused.\n"
    "\n"
    "options:\n";

// Resolves links and relative parts through realpath and frees its buffer. An empty result means
// the path does not resolve, for example when BASE.jpg does not exist yet.
std::string RealPath(const std::string& Name) {
  char* p = ::realpath(Name.c_str(), nullptr);
  if (!p) return std::string();
  std::string s(p);
  std::free(p);
  return s;
}

}  // namespace

// Arguments are checked before the picture is loaded, and the target is compared with the picture
// before fitting. Nothing is written until the whole report has been printed, and never with
// --dry-run.
int RunCalibrate(const TArgList& Argv) {
  const std::vector<TOptionDef> options = CalibrateOptions();
  const TArgs args(options, Argv);
  if (args.Has("help")) return PrintHelp(CalibrateHelp, options);
  if (args.Positional().size() != 1) throw EUsage("expected one picture");
  if (!args.Has("model")) throw EUsage("--model is required");
  const TCalibModel model = ParseModel(args.Get("model"));
  const std::vector<TRefPoint> points = ParsePoints(args);
  const std::string image = args.Positional()[0];
  // Without --output, BASE is the picture's path with its extension removed. For example
  // maps/alps.bmp gives maps/alps.jpg and maps/alps.xml.
  const std::string base = args.Has("output") ? args.Get("output") : ChangeFileExt(image, "");
  // A BASE ending in '/' names a folder, not a file, so it is refused.
  if (base.empty() || base.back() == '/') throw EUsage("--output: expected a file name without extension");
  const std::string id = args.Has("id") ? args.Get("id") : ExtractFileName(base);
  const bool write = !args.Has("dry-run");

  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  LoadPicture(map, image);
  // Comparing resolved paths catches a different spelling of the picture or a link to it. The
  // empty check keeps a BASE.jpg that does not yet exist from ever matching. The check runs only
  // when writing, since a dry run touches no file.
  if (write && !RealPath(base + ".jpg").empty() && RealPath(base + ".jpg") == RealPath(image))
    throw EUsage("BASE.jpg would be the picture itself (" + base + ".jpg); choose another --output");
  CalibrateFromPoints(map, model, points, args);
  if (args.Has("caption")) map.SetMapCaption(args.Get("caption"));

  double qx = 0, qy = 0;
  map.CalibQuality(qx, qy);
  map.CalcExtentsAndResolution();
  const TCalibData& cal = map.GetCalibData();
  std::printf("picture      %s (%d x %d)\nmodel        %s\n", image.c_str(), map.GetMapWidth(), map.GetMapHeight(),
              args.Get("model").c_str());
  std::printf("quality      %.3f px in x, %.3f px in y (the control's figures)\n", qx, qy);
  std::printf("residuals    point  x y  ->  dx dy (pixels)\n");
  double sum = 0;
  // Points without a residual are listed but add nothing to the sum. The rms still divides by the
  // count of all points.
  for (std::size_t i = 0; i < points.size(); ++i) {
    double dx = 0, dy = 0;
    if (PointResidual(map, points[i], dx, dy)) {
      std::printf("  %3zu  %d %d  ->  %+.3f %+.3f\n", i + 1, points[i].X, points[i].Y, dx, dy);
      sum += dx * dx + dy * dy;
    } else {
      std::printf("  %3zu  %d %d  ->  (no position there)\n", i + 1, points[i].X, points[i].Y);
    }
  }
  // For example, residuals (3,4) and (0,0) over two points give a sum of 25 and an rms of
  // sqrt(12.5) = 3.536 px.
  std::printf("rms          %.3f px\n", std::sqrt(sum / static_cast<double>(points.size())));
  // The labels are paired with cal.Corners by index, 0 to 3.
  static constexpr const char* CornerNames[] = {"top left", "bottom left", "bottom right", "top right"};
  for (int c = 0; c < 4; ++c)
    std::printf("%-12s %s %s\n", CornerNames[c], GeoLatitude(cal.Corners[static_cast<std::size_t>(c)].Lat, dfDegMinSec, 0).c_str(),
                GeoLongitude(cal.Corners[static_cast<std::size_t>(c)].Long, dfDegMinSec, 0).c_str());
  std::printf("resolution   %.3f m per pixel\n", cal.Resolution);
  if (!write) return ExitOk;
  // A failure to save is reported naming both target files, followed by the library's message.
  try {
    map.SaveMap(base, id);
  } catch (const std::exception& e) {
    throw EFailure("cannot save " + base + ".jpg and " + base + ".xml: " + e.what());
  }
  std::printf("wrote        %s.jpg and %s.xml (section \"%s\")\n", base.c_str(), base.c_str(), id.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
