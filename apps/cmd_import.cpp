// vrkgeo import: a georeferenced raster (GeoTIFF, a picture with a world file or
// control points) becomes a calibrated map: the picture and its calibration file.
#include <cstdio>
#include <filesystem>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/map_source.h"
#include "apps/picture_file.h"
#include "gis/gis.h"

namespace vrk::cli {

namespace {

// Builds the import command's options, validates every argument before the raster is read, then
// lets ImportGeoRaster load the raster into a TGeoMap. ImportGeoRaster returns a TGeoRasterFit
// that records the chosen model, whether it is exact and its residuals. RunImport prints that fit
// and then saves the map. A JPEG is saved through TGeoMap::SaveMap and a BMP through SaveBmpMap.
// Both outputs are named from BASE, and SameFile keeps the picture from overwriting the input
// raster.
std::vector<TOptionDef> ImportOptions() {
  return {
      {"output", 'o', "BASE", "write BASE.jpg (or BASE.bmp) and BASE.xml (required)"},
      {"tolerance", 't', "PX", "largest residual of a fitted calibration in pixels (default 0.5)"},
      {"format", 'f', "FORMAT", "picture format: jpeg (default) or bmp"},
      {"id", 0, "ID", "identifier of the calibration section (default: BASE's file name)"},
      {"help", 'h', "", "show this help"},
  };
}

constexpr const char* ImportHelp =
    "usage: vrkgeo import RASTER -o BASE [--tolerance PX] [--format jpeg|bmp]\n"
    "\n"
    "Reads a georeferenced raster through GDAL (a GeoTIFF, a picture with a world file\n"
    "and .prj, a raster with ground control points, a picture with a .points file\n"
    "beside it) and saves it as a calibrated map: the picture as BASE.jpg or BASE.bmp\n"
    "and its calibration as BASE.xml. A north-up raster in geographic coordinates is\n"
    "calibrated equirectangularly, one in UTM on WGS 84 in its zone, both exactly;\n"
    "any other georeferencing is sampled on a grid of pixels and the calibration model\n"
    "that follows it best is taken, unless it is off by more than the tolerance\n"
    "somewhere. Prints the model and its residuals. Nothing is written beside the\n"
    "raster.\n"
    "\n"
    "options:\n";

// This uses the non-throwing overload. On any error, for example an output path that does not
// exist yet, it sets e and returns false, so a fresh output never counts as the same file.
bool SameFile(const std::string& A, const std::string& B) {
  std::error_code e;
  return std::filesystem::equivalent(A, B, e);
}

// The picture as BMP beside a calibration file that names it, both whole or neither.
void SaveBmpMap(const TGeoMap& Map, const std::string& Base, const std::string& Id) {
  TCalibData cal = Map.GetCalibData();
  // MapName holds only the BMP's file name, so the XML names the picture lying beside it: BASE
  // "out/city" gives "city.bmp".
  cal.MapName = ExtractFileName(Base) + ".bmp";
  TScratchTextFile xml(Base + ".xml");
  WriteRawCalDataToOpenXMLFile(xml.Open(), true, Id, cal, Map.GetCalibModel());
  WritePicture(Map.GetMapImage(), Base + ".bmp");
  // Commit runs last, so if WritePicture throws, the XML is left uncommitted.
  xml.Commit();
}

}  // namespace

int RunImport(const TArgList& Argv) {
  const std::vector<TOptionDef> options = ImportOptions();
  const TArgs args(options, Argv);
  if (args.Has("help")) return PrintHelp(ImportHelp, options);
  if (args.Positional().size() != 1) throw EUsage("expected one raster");
  if (!args.Has("output")) throw EUsage("--output is required");
  const std::string raster = args.Positional()[0];
  const std::string base = args.Get("output");
  // An empty value, or one ending in '/', names no file. The extensions are appended directly to
  // BASE.
  if (base.empty() || base.back() == '/') throw EUsage("--output: expected a file name without extension");
  const double tolerance =
      args.Has("tolerance") ? ParseDouble(args.Get("tolerance"), "--tolerance") : DefaultGeoRasterTolerance;
  // Written as !(tolerance > 0) so that NaN is rejected along with zero and negative values,
  // because NaN compares false.
  if (!(tolerance > 0)) throw EUsage("--tolerance: expected a positive number of pixels");
  const std::string format = LowerCaseAscii(args.Get("format", "jpeg"));
  // "jpg" is accepted as an alias for jpeg; every accepted value except "bmp" produces a .jpg
  // picture.
  if (format != "jpeg" && format != "jpg" && format != "bmp") throw EUsage("--format: expected jpeg or bmp");
  const std::string picture = base + (format == "bmp" ? ".bmp" : ".jpg");
  // This is checked before reading, so "-o scan" with the raster "scan.jpg" is refused instead of
  // overwriting the input.
  if (SameFile(picture, raster)) throw EUsage(picture + " would be the raster itself; choose another --output");
  // The default section id is BASE's file name, so "out/city" gives "city".
  const std::string id = args.Has("id") ? args.Get("id") : ExtractFileName(base);

  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  map.SetMaxMapPixels(MapPixelLimitForMemory());
  TGeoRasterFit fit;
  try {
    // ImportGeoRaster fills the map's picture and calibration and returns the fit. If no model
    // stays within the tolerance, it reports this by throwing.
    fit = ImportGeoRaster(map, raster, tolerance);
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());
  }
  std::printf("raster       %s (%d x %d)\ncrs          %s\nmodel        %s (%s)\n", raster.c_str(),
              map.GetMapWidth(), map.GetMapHeight(), fit.CRSName.c_str(),
              std::string(CalibModelNames[fit.Model]).c_str(),
              fit.Exact ? "exact, from the geotransform" : "fitted to a grid of reference points");
  std::printf("residuals    %.4f px largest, %.4f px rms at %d points\n", fit.MaxResidual, fit.RmsResidual,
              fit.NumRefPoints);
  try {
    if (format == "bmp")
      SaveBmpMap(map, base, id);
    else
      map.SaveMap(base, id);
  } catch (const std::exception& e) {
    throw EFailure("cannot save " + picture + " and " + base + ".xml: " + e.what());
  }
  std::printf("wrote        %s and %s.xml (section \"%s\")\n", picture.c_str(), base.c_str(), id.c_str());
  return ExitOk;
}

}  // namespace vrk::cli
