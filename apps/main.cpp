// vrkgeo: the package's functions from the shell.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "apps/cli.h"
#include "apps/commands.h"

namespace {

using namespace vrk::cli;

// One subcommand: the name matched against argv[1], its entry point given the remaining arguments,
// and the summary Usage prints.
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
    {"import", RunImport, "save a georeferenced raster (GeoTIFF, world file, control points) as a calibrated map"},
    {"export", RunExport, "write a calibrated map as GeoTIFF, world file, control points or VRT"},
    {"landmarks", RunLandmarks, "convert landmarks between landmark files and GPX, KML, GeoJSON, GeoPackage"},
    {"tiles", RunTiles, "write a calibrated map as web map tiles, an MBTiles file and an offline page"},
};

void Usage(std::FILE* Out) {
  std::fprintf(Out, "usage: vrkgeo COMMAND [OPTIONS] [ARGS]\n\ncommands:\n");
  // %-9s pads names to nine columns, the length of "landmarks", so the summaries line up.
  for (const auto& c : Commands) std::fprintf(Out, "  %-9s %s\n", c.Name, c.Summary);
  std::fprintf(Out, "\n'vrkgeo COMMAND --help' describes a command.\n"
                    "Exit status: 0 done, 1 failed (file or input errors), 2 bad arguments.\n");
}

// Turns a command's exceptions into exit statuses: EUsage gives ExitUsage with a hint to ask for
// help, anything else ExitFailure. bad_alloc is caught before std::exception, which it derives
// from, to print a fixed message.
int Run(const TCommand& C, const std::string& who, const TArgList& Args) {
  try {
    return C.Run(Args);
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

// Every command's results go through standard output: one that could not be written
// there (a full disk, a closed pipe) fails the command, whatever it returned. A closed
// standard output (EBADF) took nothing, so it failed nothing either unless written to.
int CheckedOutput(const char* Who, int Status) {
  // Cleared so that a nonzero errno afterwards comes from this flush.
  errno = 0;
  bool ok = std::fflush(stdout) == 0;
  int err = errno;
  // ferror also catches failures of earlier writes, which a successful flush would not report.
  ok = !std::ferror(stdout) && ok;
  // fclose flushes again and closes; EBADF only means standard output was already closed, which is
  // not counted as a failure.
  if (std::fclose(stdout) != 0 && errno != EBADF) {
    ok = false;
    // The first error seen is the one reported.
    if (err == 0) err = errno;
  }
  if (ok) return Status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", Who, err ? std::strerror(err) : "write error");
  // A command that already failed keeps its own status; only success turns into ExitFailure.
  return Status == ExitOk ? ExitFailure : Status;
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
    // Help text goes to standard output, so its writing is checked too.
    return CheckedOutput("vrkgeo", ExitOk);
  }
  for (const auto& c : Commands) {
    if (name != c.Name) continue;
    const std::string who = std::string("vrkgeo ") + c.Name;
    // argv + 2 skips the program and command names; who, such as "vrkgeo render", prefixes every
    // message.
    return CheckedOutput(who.c_str(), Run(c, who, TArgList(argv + 2, argv + argc)));
  }
  std::fprintf(stderr, "vrkgeo: unknown command %s\n", Quoted(name).c_str());
  Usage(stderr);
  return ExitUsage;
}
