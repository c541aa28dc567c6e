// vrkgeo info: what a map image or a database holds.
#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <memory>
#include <string>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "gis/gis.h"
#include "apps/dbfiles.h"
#include "apps/map_source.h"

namespace vrk::cli {

namespace {

// Options of the info command. --id picks a section of a calibration or landmark file; RunInfo
// refuses it for files starting with byte 0xFF or 'B', and it makes the raster and vector branches
// be skipped.
const std::vector<TOptionDef> InfoOptions = {{"id", 0, "ID", "the section of a calibration or landmark file (default: the first)"},
                                              {"help", 'h', "", "show this help"}};

// Matches by extension only, ignoring case: .vrkgds, .vrkgdd, and .vrkgi followed by a digit 0 to
// 4. For example "World.VRKGI3" lowers to ".vrkgi3", which has size 7, the prefix ".vrkgi" and a
// last character '3', so it matches; ".vrkgi5" does not.
bool IsDbFileName(const std::string& Name) {
  const std::string ext = LowerCaseAscii(ExtractFileExt(Name));
  return ext == ".vrkgds" || ext == ".vrkgdd" || (ext.size() == 7 && ext.compare(0, 6, ".vrkgi") == 0 && ext[6] >= '0' && ext[6] <= '4');
}

// Opens the database and walks entries 1..n once, counting items by kind, summing the bytes their
// data should occupy and widening a bounding box. It then prints the header, the non-zero counts
// per kind, the extent and the unused bytes of the data file.
void DbInfo(const std::string& Name) {
  TGeoDB db(nullptr);
  OpenExistingDb(db, Name);
  const int32_t n = db.GetNumEntries();
  // One counter per item name. A kind at or beyond the table's size is left uncounted rather than
  // indexing past the array.
  std::array<int64_t, GDB_ITEMNAMES.size()> counts{};
  int64_t used = 0, withBounds = 0;
  // The box starts inverted (south 90, north -90, west 180, east -180), so the first entry with
  // bounds sets all four sides; withBounds records whether any entry did.
  double south = 90, north = -90, west = 180, east = -180;
  for (int32_t e = 1; e <= n; ++e) {
    const TgdbData d = db.GetSumdata(e);
    if (d.Kind < counts.size()) ++counts[d.Kind];
    // Only entries with a data position (DataPos >= 0) add to the used bytes.
    if (d.DataPos >= 0) {
      // A BLOB takes a TMetaInfo header plus DataCount bytes. Every other kind except towns and
      // undefined items takes one TSCoords per point, so 10 points take 10 * sizeof(TSCoords).
      if (d.Kind == gitBLOB) used += static_cast<int64_t>(sizeof(TMetaInfo)) + d.DataCount;
      else if (d.Kind != gitTown && d.Kind != gitUndefined) used += static_cast<int64_t>(sizeof(TSCoords)) * d.DataCount;
    }
    // Entries with inverted bounds, undefined entries and BLOBs stay out of the extent.
    if (d.LatLow <= d.LatHigh && d.LongLow <= d.LongHigh && d.Kind != gitUndefined && d.Kind != gitBLOB) {
      ++withBounds;
      south = std::min<double>(south, d.LatLow);
      north = std::max<double>(north, d.LatHigh);
      west = std::min<double>(west, d.LongLow);
      east = std::max<double>(east, d.LongHigh);
    }
  }
  // The size is read from the .vrkgdd file built on the base name, whichever of the database's
  // files Name gave.
  const int64_t dataSize = FileSizeOf(DbBase(Name) + ".vrkgdd");
  std::printf("database     %s\n", db.GetGDBName().c_str());
  std::printf("description  %s\n", db.GetDescription().c_str());
  std::printf("revision     %d\nversion      %d\nitems        %d\n", db.GetRevision(), db.GetDBVersion(), n);
  for (std::size_t k = 0; k < counts.size(); ++k)
    if (counts[k]) std::printf("  %-10s %lld\n", std::string(GDB_ITEMNAMES[k]).c_str(), static_cast<long long>(counts[k]));
  if (withBounds)
    std::printf("extent       %s .. %s, %s .. %s\n", GeoLatitude(south, dfDegrees, 4).c_str(), GeoLatitude(north, dfDegrees, 4).c_str(),
                GeoLongitude(west, dfDegrees, 4).c_str(), GeoLongitude(east, dfDegrees, 4).c_str());
  // Unused bytes are the file size minus its header minus the used bytes; a negative result is
  // printed as 0.
  const int64_t unused = dataSize - static_cast<int64_t>(sizeof(TgdbHeader)) - used;
  std::printf("data file    %lld bytes, %lld unused ('vrkgeo db gc' reclaims them)\n", static_cast<long long>(dataSize),
              static_cast<long long>(unused > 0 ? unused : 0));
}

// Loads the whole image, through the JPEG or bitmap class chosen by Jpeg, only to learn its size.
// A load error is rethrown as EFailure naming the file.
void ImageInfo(const std::string& Name, bool Jpeg) {
  int32_t w = 0, h = 0;
  try {
    std::unique_ptr<TGraphic> img;
    if (Jpeg) img = std::make_unique<TJPEGImage>();
    else img = std::make_unique<TBitmap>();
    img->LoadFromFile(Name);
    w = img->GetWidth();
    h = img->GetHeight();
  } catch (const std::exception& e) {
    throw EFailure(Name + ": " + e.what());
  }
  // The 64-bit product keeps large sizes exact: 50000 x 50000 gives 2.5e9, which would overflow
  // int32.
  const int64_t pixels = static_cast<int64_t>(w) * h;
  std::printf("image        %s\nformat       %s\nsize         %d x %d (%lld pixels)\n", Name.c_str(), Jpeg ? "JPEG" : "BMP", w, h,
              static_cast<long long>(pixels));
  // The same memory-derived limit that GeoRasterInfo sets on its map.
  const int64_t limit = MapPixelLimitForMemory();
  if (pixels > limit)
    std::printf("map          too large for a map (more than %lld pixels)\n", static_cast<long long>(limit));
  else
    std::printf("map          fits (at most %lld pixels)\n", static_cast<long long>(limit));
}

// Imports the raster into an unpainted map capped at the memory's pixel limit. It prints the size,
// CRS, model and residuals of the import's fit, then the four corners of the calibration that
// results.
void GeoRasterInfo(const std::string& Name) {
  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  map.SetMaxMapPixels(MapPixelLimitForMemory());
  TGeoRasterFit fit;
  try {
    // GIS library errors become EFailure with their message.
    fit = ImportGeoRaster(map, Name);
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());
  }
  std::printf("raster       %s\nsize         %d x %d\ncrs          %s\nmodel        %s (%s)\n", Name.c_str(),
              map.GetMapWidth(), map.GetMapHeight(), fit.CRSName.c_str(), std::string(CalibModelNames[fit.Model]).c_str(),
              fit.Exact ? "exact" : "fitted");
  std::printf("residuals    %.4f px largest, %.4f px rms\n", fit.MaxResidual, fit.RmsResidual);
  // The names follow the index order 0..3 of cal.Corners.
  static constexpr const char* CornerNames[] = {"top left", "bottom left", "bottom right", "top right"};
  const TCalibData& cal = map.GetCalibData();
  for (std::size_t c = 0; c < 4; ++c)
    std::printf("%-12s %s %s\n", CornerNames[c], GeoLatitude(cal.Corners[c].Lat, dfDegMinSec, 0).c_str(),
                GeoLongitude(cal.Corners[c].Long, dfDegMinSec, 0).c_str());
}

// Parses section Id (empty means the first section) without loading the picture, then prints the
// model, the picture, the corners, the resolution, the reference point and line counts and the
// ellipsoid.
void CalibrationInfo(const std::string& Name, const std::string& Id) {
  TCalibData cal{};
  TCalibModel model = cmUndefined;
  bool found = false;
  try {
    found = ParseCalibData(Name, Id, cal, model);
  } catch (const std::exception& e) {
    throw EFailure(Name + ": " + e.what());
  }
  // A file that parses but has no matching section is a failure; the message names Id only when
  // one was given.
  if (!found) throw EFailure(Name + ": no calibration section" + (Id.empty() ? std::string() : " " + Quoted(Id)));
  // Models above cmUndefined print cmUndefined's name. The picture is looked for beside the
  // calibration file, then by its name as written; "(not found)" appears only when both lookups
  // fail.
  std::printf("calibration  %s\nmodel        %s\npicture      %s%s\ncaption      %s\n", Name.c_str(),
              std::string(CalibModelNames[model <= cmUndefined ? model : cmUndefined]).c_str(), cal.MapName.c_str(),
              FileExists(ExtractFilePath(Name) + cal.MapName) || FileExists(cal.MapName) ? "" : " (not found)",
              cal.Caption.c_str());
  static constexpr const char* CornerNames[] = {"top left", "bottom left", "bottom right", "top right"};
  for (std::size_t c = 0; c < 4; ++c)
    std::printf("%-12s %s %s\n", CornerNames[c], GeoLatitude(cal.Corners[c].Lat, dfDegMinSec, 0).c_str(),
                GeoLongitude(cal.Corners[c].Long, dfDegMinSec, 0).c_str());
  std::printf("resolution   %.3f m per pixel\npoints       %d\nlines        %d\n", cal.Resolution, cal.NumCalPoints, cal.NumCalLines);
  // The zone line is printed only for the utm model, with 's' for southern and 'n' for northern.
  if (model == cmUTM) std::printf("UTM zone     %d%c\n", cal.UTMZone, cal.UTMSouth ? 's' : 'n');
  // Ellipsoid indices not below GeoEllipsoidCount print entry 0.
  std::printf("ellipsoid    %s\n", std::string(GeoEllipsoidId[cal.Ellipsoid < GeoEllipsoidCount ? cal.Ellipsoid : 0]).c_str());
}

// Loads the landmark section into an unpainted map, then counts the landmarks per class and takes
// their bounding box.
void LandmarkInfo(const std::string& Name, const std::string& Id) {
  TGeoMap map(nullptr);
  map.SetName("Map");
  map.SetSuppressPaint(true);
  bool found = false;
  try {
    found = map.LoadLandMarks(Name, Id);
  } catch (const std::exception& e) {
    throw EFailure(Name + ": " + e.what());
  }
  if (!found) throw EFailure(Name + ": no landmark section" + (Id.empty() ? std::string() : " " + Quoted(Id)));
  const int32_t n = map.GetNumLandMarks();
  // A std::map, so the classes print in ascending order.
  std::map<int, int64_t> classes;
  // The box starts inverted and is printed only when n > 0, so an empty file shows no extent.
  double south = 90, north = -90, west = 180, east = -180;
  for (int32_t i = 1; i <= n; ++i) {
    const TLandMark lm = map.GetLandMarkData(i);
    ++classes[lm.LMClass];
    south = std::min(south, lm.Latitude);
    north = std::max(north, lm.Latitude);
    west = std::min(west, lm.Longitude);
    east = std::max(east, lm.Longitude);
  }
  std::printf("landmarks    %s\ncount        %d\n", Name.c_str(), n);
  for (const auto& [cls, count] : classes) std::printf("  class %-4d %lld\n", cls, static_cast<long long>(count));
  if (n > 0)
    std::printf("extent       %s .. %s, %s .. %s\n", GeoLatitude(south, dfDegrees, 4).c_str(), GeoLatitude(north, dfDegrees, 4).c_str(),
                GeoLongitude(west, dfDegrees, 4).c_str(), GeoLongitude(east, dfDegrees, 4).c_str());
}

// Which of the XML-like files the first 64 KiB name: "calibration", "landmarks" or "".
std::string XmlKind(const std::string& Name) {
  // An unreadable file yields "", so the caller goes on to its remaining tests.
  std::FILE* f = std::fopen(Name.c_str(), "rb");
  if (!f) return std::string();
  // Reads at most 64 KiB; head is shrunk to the bytes actually read.
  std::string head(65536, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  const std::string low = LowerCaseAscii(head);
  // Tags are found ignoring case, and whichever comes first wins. With "<gmlandmarks " at offset
  // 10 and "<geomap " at 200 the result is "landmarks". The trailing space is part of each
  // pattern.
  const auto cal = low.find("<geomap "), lm = low.find("<gmlandmarks ");
  if (cal != std::string::npos && (lm == std::string::npos || cal < lm)) return "calibration";
  if (lm != std::string::npos) return "landmarks";
  return std::string();
}

// Prints the library's text description of the file; GIS errors become EFailure.
void VectorInfo(const std::string& Name) {
  try {
    std::fputs(DescribeVectorFile(Name).c_str(), stdout);
  } catch (const EVrkGisError& e) {
    throw EFailure(e.what());
  }
}

}  // namespace

// Handles exactly one name. It tries a database first, then sniffs the file's first bytes and
// content.
int RunInfo(const TArgList& Args) {
  const TArgs args(InfoOptions, Args);
  if (args.Has("help"))
    return PrintHelp(
        "usage: vrkgeo info FILE\n\n"
        "Describes a map image (JPEG or BMP: size, whether it fits a map), a calibration\n"
        "file (model, picture, corners, resolution, reference data), a landmark file\n"
        "(count, classes, extent), a GIS vector file (GPX, KML, GeoJSON, GeoPackage,\n"
        "shapefile, FlatGeobuf: format and layers) or a database (named by its base path or any of its\n"
        "files: header, items by kind, extent, unused bytes of the data file).\n\noptions:\n",
        InfoOptions);
  if (args.Positional().size() != 1) throw EUsage("expected one file name");
  const std::string name = args.Positional()[0];
  // The database branch is taken by extension, or when Name is not a file but DbExists finds a
  // database under it, so a bare base path works.
  if (IsDbFileName(name) || (!FileExists(name) && DbExists(name))) {
    DbInfo(name);
    return ExitOk;
  }
  if (!RegularFileExists(name)) throw EFailure("cannot read " + name + ": no such file");
  // Reads up to 4 bytes. Fewer than 2 is refused because the tests below read head[0] and head[1].
  unsigned char head[4] = {};
  {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) throw EFailure("cannot read " + name);
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < 2) throw EFailure(name + ": not a map image or database (too short)");
  }
  // The order matters. The raster test comes before the JPEG signature, so a JPEG that GDAL places
  // is shown as a map. Files starting with '<' skip it and reach XmlKind. --id excludes the raster
  // and vector branches.
  if (args.Has("id") && (head[0] == 0xFF || head[0] == 'B')) throw EUsage("--id is for calibration and landmark files");
  // A raster GDAL places (also a JPEG with a world file) is described as a map.
  if (head[0] != '<' && !args.Has("id") && IsGeoRaster(name)) GeoRasterInfo(name);
  else if (head[0] == 0xFF && head[1] == 0xD8) ImageInfo(name, true);
  else if (head[0] == 'B' && head[1] == 'M') ImageInfo(name, false);
  else if (const std::string kind = XmlKind(name); kind == "calibration") CalibrationInfo(name, args.Get("id"));
  else if (kind == "landmarks") LandmarkInfo(name, args.Get("id"));
  else if (!args.Has("id") && IsVectorFile(name)) VectorInfo(name);
  else throw EFailure(name + ": not a map image (JPEG, BMP), calibration file, landmark file, vector file or database");
  return ExitOk;
}

}  // namespace vrk::cli
