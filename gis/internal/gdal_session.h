// GDAL as the gis unit uses it: drivers registered once, errors collected instead of
// printed, no sidecar files written, handles closed by their owners.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <memory>
#include <optional>
#include <string>

namespace vrk {

// While one lives, GDAL's errors on this thread are kept (the last one's text) rather
// than printed, and GDAL writes no .aux.xml beside the files it opens.
class TGdalScope {
 public:
  TGdalScope();
  ~TGdalScope();
  TGdalScope(const TGdalScope&) = delete;
  TGdalScope& operator=(const TGdalScope&) = delete;

  // The last error GDAL reported since the scope began, or Fallback.
  std::string Message(const std::string& Fallback) const;
  // How many errors GDAL reported since the scope began.
  int Errors() const { return FErrors; }
  // EVrkGisError "<FileName>: <What>: <GDAL's message>".
  [[noreturn]] void Raise(const std::string& FileName, const std::string& What) const;

 private:
  static void CPL_STDCALL Handler(CPLErr Class, CPLErrorNum Number, const char* Text);
  std::string FLast;
  int FErrors = 0;
  std::optional<std::string> FOldPam;
};

struct TDatasetCloser {
  void operator()(void* Dataset) const { GDALClose(static_cast<GDALDatasetH>(Dataset)); }
};
using TDataset = std::unique_ptr<void, TDatasetCloser>;

// Opens FileName read-only with the drivers of local raster files only (GeoTIFF, PNG,
// JPEG, GIF, BMP, VRT, JPEG 2000, WebP, Erdas Imagine); null, with the reason as GDAL's
// last error, where none opens it. The other drivers (web services, databases) and GDAL's
// virtual file systems and addresses are refused, so that a file's bytes cannot send
// the process onto the network.
TDataset OpenLocalRaster(const std::string& FileName);
// The same for the vector formats the unit reads (GPX, KML, GeoJSON, GeoPackage,
// shapefile, FlatGeobuf).
TDataset OpenLocalVector(const std::string& FileName);
// GPX gives the points of its routes and tracks also as layers of their own: true for
// those layers, which hold no features of their own.
bool IsGpxLinePoints(GDALDatasetH Dataset, const std::string& Layer);

struct TSrsReleaser {
  void operator()(void* Srs) const { OSRRelease(static_cast<OGRSpatialReferenceH>(Srs)); }
};
using TSrs = std::unique_ptr<void, TSrsReleaser>;

// A new spatial reference from a user input ("EPSG:4326", WKT) in traditional GIS axis
// order (longitude or easting first); raises EVrkGisError.
TSrs MakeSrs(const TGdalScope& Gdal, const std::string& Definition);
// The CRS's name for messages ("WGS 84 / UTM zone 32N"), or "unnamed CRS".
std::string SrsName(OGRSpatialReferenceH Srs);
// WGS 84 geographic, longitude first.
TSrs Wgs84Srs(const TGdalScope& Gdal);
std::string SrsWkt(const TGdalScope& Gdal, OGRSpatialReferenceH Srs);

}  // namespace vrk
