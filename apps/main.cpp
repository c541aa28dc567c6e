// vrkgeo: the package's functions from the shell.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "apps/commands.h"

namespace {

using namespace vrk::cli;

struct TCommand {
  const char* Name;
  int (*Run)(const TArgList&);
  const char* Summary;
};

constexpr TCommand Commands[] = {
    {"convert", RunConvert, "convert positions read from standard input (UTM/UPS, geocentric, datums)"},
    {"db", RunDb, "create, fill, query, export and tidy a geographic database"},
    {"info", RunInfo, "describe a map image or a database"},
    {"render", RunRender, "draw a map with grid, landmarks and trace to a picture file"},
    {"calibrate", RunCalibrate, "fit a calibration to reference points and save the map"},
};

void Usage(std::FILE* Out) {
  std::fprintf(Out, "usage: vrkgeo COMMAND [OPTIONS] [ARGS]\n\ncommands:\n");
  for (const auto& c : Commands) std::fprintf(Out, "  %-9s %s\n", c.Name, c.Summary);
  std::fprintf(Out, "\n'vrkgeo COMMAND --help' describes a command.\n"
                    "Exit status: 0 done, 1 failed (file or input errors), 2 bad arguments.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return ExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout);
    return ExitOk;
  }
  for (const auto& c : Commands) {
    if (name != c.Name) continue;
    const TArgList args(argv + 2, argv + argc);
    const std::string who = std::string("vrkgeo ") + c.Name;
    try {
      return c.Run(args);
    } catch (const EUsage& e) {
      std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), e.what(), who.c_str());
      return ExitUsage;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "%s: out of memory\n", who.c_str());
      return ExitFailure;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
      return ExitFailure;
    }
  }
  std::fprintf(stderr, "vrkgeo: unknown command \"%s\"\n", name.c_str());
  Usage(stderr);
  return ExitUsage;
}
