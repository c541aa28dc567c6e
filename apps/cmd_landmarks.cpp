// vrkgeo landmarks: landmark collections between the package's landmark file and GIS
// vector formats.
#include <cstdio>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/landmark_files.h"

namespace vrk::cli {

namespace {

// --id chooses the section read from IN. --out-id names the section written when OUT is a landmark
// file; without it the name is "landmarks".
const std::vector<TOptionDef> ConvertOptions = {
    {"id", 0, "ID", "the section of an input landmark file (default: the first)"},
    {"out-id", 0, "ID", "the section id of an output landmark file (default: landmarks)"},
    {"help", 'h', "", "show this help"},
};

constexpr const char* LandmarksHelp =
    "usage: vrkgeo landmarks convert IN OUT [OPTIONS]\n"
    "\n"
    "Converts the landmarks of IN to OUT. Either is a landmark file of the package or\n"
    "a GIS vector file, chosen by content when read and by extension when written:\n"
    ".gpx, .kml, .geojson/.json, .gpkg, .shp, .fgb; any other extension writes a\n"
    "landmark file. GeoPackage and GeoJSON keep every member of a landmark; GPX keeps\n"
    "position, altitude, name, symbol, class and date; KML position, altitude, name and\n"
    "class. Lines and polygons of IN are counted on standard error, not converted.\n"
    "\n"
    "options:\n";

}  // namespace

// Loads IN, whatever its format, into an unpainted map and reports the lines and polygons it
// brought in. It then saves the map's landmarks to OUT and prints how many there are.
int RunLandmarks(const TArgList& Args) {
  const TArgs args(ConvertOptions, Args);
  if (args.Has("help")) return PrintHelp(LandmarksHelp, ConvertOptions);
  const auto& pos = args.Positional();
  // The first positional word must be "convert", followed by exactly IN and OUT.
  if (pos.empty() || pos[0] != "convert") throw EUsage("expected the subcommand convert");
  if (pos.size() != 3) throw EUsage("convert: expected IN and OUT");
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  LoadAnyLandmarks(map, pos[1], args.Get("id"), "vrkgeo landmarks");
  // Tracks loaded from IN are only counted here, on standard error.
  if (map.GetTracks().Count() > 0)
    std::fprintf(stderr, "vrkgeo landmarks: %d lines and polygons of %s left out\n", map.GetTracks().Count(),
                 pos[1].c_str());
  SaveAnyLandmarks(map, pos[2], args.Get("out-id", "landmarks"));
  std::printf("%d landmarks written to %s\n", map.GetNumLandMarks(), pos[2].c_str());
  return ExitOk;
}

}  // namespace vrk::cli
