// vrkgeo export: a calibrated map in the formats GIS tools open.
#include <cstdio>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/map_source.h"
#include "gis/gis.h"

namespace vrk::cli {

namespace {

// Builds the export command's options, checks its arguments, opens the map and hands it to
// ExportGeoRaster, which writes the format that OUT's extension selects. RunExport checks in this
// order: help, then exactly one positional map, then a required --output with an accepted
// extension. Only then does it open the map, either from a calibration file or from a picture
// calibrated by the shared map-source options. Before export it resolves the picture path, and it
// rethrows GIS errors as EFailure.
std::vector<TOptionDef> ExportOptions() {
  std::vector<TOptionDef> o = {
      {"output", 'o', "OUT", "OUT.tif, OUT.jgw, OUT.pgw, OUT.points or OUT.vrt (required)"},
      {"help", 'h', "", "show this help"},
  };
  // The map-source options go after export's own, so the same parser accepts them and the help
  // text lists them last.
  o.insert(o.end(), MapSourceOptions.begin(), MapSourceOptions.end());
  return o;
}

constexpr const char* ExportHelp =
    "usage: vrkgeo export MAP -o OUT.tif|OUT.jgw|OUT.pgw|OUT.points|OUT.vrt\n"
    "\n"
    "Writes the calibrated map MAP (a calibration file, or a picture calibrated by the\n"
    "options below) in a format GIS tools open, as OUT's extension says:\n"
    "  .tif     GeoTIFF: the picture with a geotransform and CRS (models equirect and\n"
    "           utm) or with ground control points on a 14 x 14 grid (other models)\n"
    "  .jgw     world file and .prj beside a JPEG copy of the picture (OUT.jpg);\n"
    "  .pgw     the same with a PNG copy; both for the models equirect and utm only\n"
    "  .points  the calibration points as a control-point file\n"
    "  .vrt     a GDAL VRT over the map's picture with ground control points\n"
    "Every file is written whole or not at all.\n"
    "\n"
    "options:\n";

}  // namespace

int RunExport(const TArgList& Argv) {
  const std::vector<TOptionDef> options = ExportOptions();
  const TArgs args(options, Argv);
  if (args.Has("help")) return PrintHelp(ExportHelp, options);
  if (args.Positional().size() != 1) throw EUsage("expected one map");
  if (!args.Has("output")) throw EUsage("--output is required");
  const std::string out = args.Get("output");
  // The extension is lowercased, so "Map.TIF" yields ".tif" and passes. ".tiff" is accepted too,
  // although the help names only .tif.
  const std::string ext = LowerCaseAscii(ExtractFileExt(out));
  if (ext != ".tif" && ext != ".tiff" && ext != ".jgw" && ext != ".pgw" && ext != ".points" && ext != ".vrt")
    throw EUsage("--output: expected a .tif, .jgw, .pgw, .points or .vrt file: " + Quoted(out));
  const std::string file = args.Positional()[0];
  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  OpenMapSource(map, file, args);
  // A calibration file names its picture relative to its own folder.
  std::string picture = map.GetMapImgName();
  // Only a relative name read from a calibration file is rewritten, and only when the joined path
  // exists; otherwise the name is kept as read. For example, "maps/a.xml" naming "a.jpg" gives
  // ExtractFilePath + "a.jpg".
  if (!picture.empty() && picture[0] != '/' && IsCalibrationFile(file) && FileExists(ExtractFilePath(file) + picture))
    picture = ExtractFilePath(file) + picture;
  try {
    ExportGeoRaster(map, out, picture);
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());
  }
  // This is printed only after ExportGeoRaster has returned without throwing.
  std::printf("wrote        %s\n", out.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
