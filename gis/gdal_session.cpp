/*
 * Sets up and tears down GDAL use for one scope of work. TGdalScope registers all drivers once per
 * process, turns off GDAL's auxiliary metadata (PAM) files for the current thread, and pushes an
 * error handler that records failure messages. Both settings are restored on destruction. The open
 * helpers read only, try only a fixed list of drivers, and refuse virtual-file paths and URLs. The
 * spatial reference helpers report failures with the last recorded GDAL message, so they need a
 * live TGdalScope on the calling thread.
 */
#include "gis/internal/gdal_session.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <mutex>
#include <string>

#include "gis/giserror.h"

namespace vrk {

TGdalScope::TGdalScope() {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  // Keeps the thread's earlier value so the destructor can put it back; when it was unset, FOldPam
  // stays empty and the option is unset again.
  if (const char* old = CPLGetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr)) FOldPam = old;
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
  // The handler finds this scope as the handler's user data; handlers form a stack, so scopes on
  // one thread must end in reverse order of creation.
  CPLPushErrorHandlerEx(Handler, this);
}

TGdalScope::~TGdalScope() {
  CPLPopErrorHandler();
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", FOldPam ? FOldPam->c_str() : nullptr);
}

void CPL_STDCALL TGdalScope::Handler(CPLErr Class, CPLErrorNum, const char* Text) {
  // Warnings and debug messages are ignored, so only CE_Failure and CE_Fatal are counted; FLast
  // holds just the most recent text.
  if (Class < CE_Failure || !Text) return;
  auto* self = static_cast<TGdalScope*>(CPLGetErrorHandlerUserData());
  self->FLast = Text;
  ++self->FErrors;
}

std::string TGdalScope::Message(const std::string& Fallback) const { return FLast.empty() ? Fallback : FLast; }

void TGdalScope::Raise(const std::string& FileName, const std::string& What) const {
  // For example, FileName "a.gpkg", What "cannot create" and a last message "disk full" give
  // "a.gpkg: cannot create: disk full".
  throw EVrkGisError(FileName + ": " + What + (FLast.empty() ? std::string() : ": " + FLast));
}

namespace {

TDataset OpenLocal(const std::string& FileName, unsigned Kind, const char* const* Drivers) {
  // Paths starting with /vsi or holding "://" are refused through CPLError, so the scope's handler
  // records the reason and a later Raise appends it.
  if (FileName.rfind("/vsi", 0) == 0 || FileName.find("://") != std::string::npos) {
    CPLError(CE_Failure, CPLE_OpenFailed, "only files on this machine are opened");
    return nullptr;
  }
  // The null-terminated Drivers list limits which drivers GDAL tries, and the verbose flag makes
  // GDAL report why an open failed.
  return TDataset(GDALOpenEx(FileName.c_str(), Kind | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, Drivers, nullptr,
                             nullptr));
}

}  // namespace

TDataset OpenLocalRaster(const std::string& FileName) {
  static const char* const drivers[] = {"GTiff", "PNG", "JPEG", "GIF", "BMP", "VRT", "JP2OpenJPEG", "WEBP", "HFA",
                                        nullptr};
  return OpenLocal(FileName, GDAL_OF_RASTER, drivers);
}

TDataset OpenLocalVector(const std::string& FileName) {
  static const char* const drivers[] = {"GPX", "KML", "GeoJSON", "GPKG", "ESRI Shapefile", "FlatGeobuf", nullptr};
  return OpenLocal(FileName, GDAL_OF_VECTOR, drivers);
}

bool IsGpxLinePoints(GDALDatasetH Dataset, const std::string& Layer) {
  // GPX keeps the vertices of routes and tracks in these point layers beside the line layers, so
  // callers skip them rather than import each vertex as a point.
  return std::string(GDALGetDriverShortName(GDALGetDatasetDriver(Dataset))) == "GPX" &&
         (Layer == "route_points" || Layer == "track_points");
}

TSrs MakeSrs(const TGdalScope& Gdal, const std::string& Text) {
  const std::size_t start = Text.find_first_not_of(" \t\r\n");
  const std::string Definition = start == std::string::npos ? std::string() : Text.substr(start);
  TSrs srs(OSRNewSpatialReference(nullptr));
  // Definitions come from files: they name no other file and no address to fetch.
  const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
  // Only the first 60 characters of the definition appear in the message.
  if (OGRSpatialReference::FromHandle(static_cast<OGRSpatialReferenceH>(srs.get()))
          ->SetFromUserInput(Definition.c_str(), options) != OGRERR_NONE)
    throw EVrkGisError("unknown coordinate reference system " + Definition.substr(0, 60) + ": " +
                       Gdal.Message("not understood"));
  // With traditional order, x is longitude and y latitude, even for EPSG:4326, which declares
  // latitude first.
  OSRSetAxisMappingStrategy(static_cast<OGRSpatialReferenceH>(srs.get()), OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

TSrs Wgs84Srs(const TGdalScope& Gdal) { return MakeSrs(Gdal, "EPSG:4326"); }

std::string SrsName(OGRSpatialReferenceH Srs) {
  const char* name = Srs ? OSRGetName(Srs) : nullptr;
  return name && *name ? name : "unnamed CRS";
}

std::string SrsWkt(const TGdalScope& Gdal, OGRSpatialReferenceH Srs) {
  char* wkt = nullptr;
  // The buffer is freed on the failure path too, because the export may have allocated it before
  // failing.
  if (OSRExportToWkt(Srs, &wkt) != OGRERR_NONE || !wkt) {
    CPLFree(wkt);
    throw EVrkGisError("cannot describe the coordinate reference system " + SrsName(Srs) + ": " +
                       Gdal.Message("no WKT"));
  }
  std::string s(wkt);
  CPLFree(wkt);
  return s;
}

}  // namespace vrk
