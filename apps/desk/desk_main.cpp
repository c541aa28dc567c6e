// vrkgeo-desk: the desktop map application.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "apps/desk/main_window.h"

namespace {

using namespace vrk;
using namespace vrk::cli;

// The long option, its short letter (0 for none), the argument's name and its help text, which
// PrintHelp lists after DeskHelp.
const std::vector<TOptionDef> DeskOptions = {
    {"screenshot", 0, "FILE", "paint the window once the map is shown, save it as FILE (PNG) and exit"},
    {"size", 's', "WxH", "window size in pixels (default: the last one, else 1200x800)"},
    {"help", 'h', "", "show this help"},
};

constexpr const char* DeskHelp =
    "usage: vrkgeo-desk [OPTIONS] [FILE...]\n"
    "\n"
    "The desktop map application. Opens each FILE (a calibration file, a JPEG or BMP\n"
    "picture, a georeferenced raster, landmarks or tracks); without a map the default map.\n"
    "\n"
    "options:\n";

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("vrkgeo");
  QCoreApplication::setApplicationName("vrkgeo-desk");
  std::vector<std::string> argList;
  // mid(1) drops the program's name; QApplication has already taken out the arguments it handles
  // itself.
  for (const QString& a : QCoreApplication::arguments().mid(1)) argList.push_back(a.toStdString());
  try {
    const TArgs args(DeskOptions, argList);
    if (args.Has("help")) return PrintHelp(DeskHelp, DeskOptions);
    vrk::desk::TDeskWindow window;
    if (args.Has("size")) {
      const std::string s = args.Get("size");
      const auto x = s.find('x');
      if (x == std::string::npos) throw EUsage("--size: expected WIDTHxHEIGHT: " + Quoted(s));
      // Width and height are each checked to lie in 64–16384, for example "1600x900".
      window.resize(ParseInt(s.substr(0, x), "--size", 64, 16384), ParseInt(s.substr(x + 1), "--size", 64, 16384));
    }
    // A file that cannot be opened stops the program only with --screenshot; otherwise its message
    // goes to the status bar and the next file is tried.
    for (const std::string& f : args.Positional())
      if (!window.OpenFile(QString::fromStdString(f)) && args.Has("screenshot"))
        throw EFailure(window.LastMessage().toStdString());
    // With no map opened from the arguments, the default map is loaded.
    if (window.Map().GetMapWidth() == 0) window.OpenDefaultMap();
    window.show();
    if (args.Has("screenshot")) {
      const QString file = QString::fromStdString(args.Get("screenshot"));
      int status = ExitOk;
      // The zero-delay timer runs once the event loop has started, after the window is shown.
      // Status is captured by reference and read after exec returns, and closing the only window
      // ends the loop.
      QTimer::singleShot(0, &window, [&] {
        if (!window.grab().save(file, "PNG")) {
          std::fprintf(stderr, "vrkgeo-desk: cannot write %s\n", file.toLocal8Bit().constData());
          status = ExitFailure;
        }
        window.close();
      });
      app.exec();
      return status;
    }
    return app.exec();
  } catch (const EUsage& e) {
    std::fprintf(stderr, "vrkgeo-desk: %s\nTry 'vrkgeo-desk --help'.\n", e.what());
    return ExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vrkgeo-desk: %s\n", e.what());
    return ExitFailure;
  }
}
