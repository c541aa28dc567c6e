// vrkgeo-view: a map in a window.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "apps/default_map.h"
#include "apps/viewer.h"

namespace {

using namespace vrk;
using namespace vrk::cli;

// Each entry gives the long name, the short letter (0 for none), the argument label and the help
// text; an empty label marks a flag.
const std::vector<TOptionDef> ViewOptions = {
    {"size", 's', "WxH", "window size in pixels (default 1200x800)"},
    {"landmarks", 'l', "FILE", "show the landmarks of a landmark file (its first section)"},
    {"capitals", 0, "", "show the capitals of the package's country table"},
    {"help", 'h', "", "show this help"},
};

constexpr const char* ViewHelp =
    "usage: vrkgeo-view [OPTIONS] [MAP]\n"
    "\n"
    "Shows MAP (a calibration file, or a JPEG or BMP picture) in a window; without MAP\n"
    "the default map\n"
    "(the whole earth from Debian's xplanet-images, calibrated from its corners, or a\n"
    "generated map of the earth where that is not installed).\n"
    "\n"
    "mouse: dragging pans, or zooms to a box, or zooms (keys p, z, d choose); the\n"
    "       wheel zooms about the pointer.\n"
    "keys:  f or Home  whole map          + -        zoom in, out\n"
    "       b or Backspace, n  back and forward in the zoom history\n"
    "       g  graticule, UTM grid, none  arrows     pan by a quarter window\n"
    "       l  landmarks on and off       p z d      drag pans, zooms to a box, zooms\n"
    "       c  copy the view to the clipboard (PNG or BMP for other programs)\n"
    "       q or Escape  quit\n"
    "The status line shows the position under the pointer in degrees and UTM.\n"
    "Maps of any size the machine's memory holds are shown (half of it, at four\n"
    "bytes a map pixel).\n"
    "\n"
    "options:\n";

}  // namespace

// Usage errors print a hint and return ExitUsage, and every other std::exception returns
// ExitFailure. --help returns before the map count or --size is checked.
int main(int argc, char** argv) {
  try {
    const TArgs args(ViewOptions, std::vector<std::string>(argv + 1, argv + argc));
    if (args.Has("help")) return PrintHelp(ViewHelp, ViewOptions);
    if (args.Positional().size() > 1) throw EUsage("expected at most one map");
    int32_t w = 1200, h = 800;
    if (args.Has("size")) {
      const std::string s = args.Get("size");
      const auto x = s.find('x');
      if (x == std::string::npos) throw EUsage("--size: expected WIDTHxHEIGHT: \"" + s + "\"");
      // The text is split at the first 'x', so "1200x800" gives 1200 and 800. Each side must lie
      // in 64..16384.
      w = ParseInt(s.substr(0, x), "--size", 64, 16384);
      h = ParseInt(s.substr(x + 1), "--size", 64, 16384);
    }
    // Qt sees the program's name only: every option is the viewer's (QT_QPA_PLATFORM
    // and the like still choose Qt's platform).
    int qtArgc = 1;
    // QApplication keeps a reference to its argc, so qtArgc must outlive app; with a count of 1 Qt
    // sees only argv[0].
    QApplication app(qtArgc, argv);
    {
      // The viewer lives in its own block so that it is destroyed before Application's backend is
      // cleared below.
      TViewer viewer(w, h);
      if (!args.Positional().empty()) viewer.OpenMap(args.Positional()[0]);
      else viewer.OpenDefaultMap();
      if (args.Has("landmarks")) {
        const std::string file = args.Get("landmarks");
        // The file must exist and LoadLandMarks must succeed; the empty section name loads the
        // first section, as the help says.
        if (!RegularFileExists(file) || !viewer.Map().LoadLandMarks(file, std::string()))
          throw EFailure(file + ": no landmark file");
      }
      if (args.Has("capitals")) AddCapitals(viewer.Map());
      viewer.Run();
    }
    Application().SetBackend(nullptr);
    return ExitOk;
  } catch (const EUsage& e) {
    std::fprintf(stderr, "vrkgeo-view: %s\nTry 'vrkgeo-view --help'.\n", e.what());
    return ExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrkgeo-view: %s\n", e.what());
    return ExitFailure;
  }
}
