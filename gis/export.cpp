// The export of calibrated maps to the formats GIS tools open: GeoTIFF, a picture
// with a world file, a control-point file, a GDAL VRT with ground control points.
#include <cpl_conv.h>
#include <cpl_string.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "geobasics/ellipsoids.h"
#include "geobasics/projections.h"
#include "geomap/calibration_records.h"
#include "gis/georaster.h"
#include "gis/internal/gdal_session.h"
#include "gis/internal/points_file.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/png.h"
#include "platform/streams.h"
#include "support/basepack.h"

namespace vrk {

namespace {

// Ground control points on a 14 x 14 grid, as the import samples.
constexpr int32_t GridSize = 14;

// The model's affine georeferencing: a geotransform (pixel corner to CRS) and its CRS.
struct TAffine {
  // GDAL's order: Gt[0] and Gt[3] are the top-left corner, Gt[1] and Gt[4] the change per column,
  // Gt[2] and Gt[5] the change per row.
  std::array<double, 6> Gt{};
  TSrs Srs;
};

bool IsAffine(TCalibModel Model) { return Model == cmEquiRect || Model == cmUTM; }

// Position of a pixel in the model's CRS: longitude and latitude, or under cmUTM
// easting and northing in its zone.
bool ModelXY(const TGeoMap& Map, int32_t X, int32_t Y, double& MX, double& MY) {
  double lat = 0, lon = 0;
  if (!Map.CalcLatLong(X, Y, lat, lon)) return false;
  // Geographic models give x as longitude and y as latitude, the traditional GIS axis order.
  if (Map.GetCalibModel() != cmUTM) {
    MX = lon, MY = lat;
    return true;
  }
  const TCalibData& c = Map.GetCalibData();
  LatLongToUTMInZone(lat, lon, c.UTMZone, c.UTMSouth, c.Ellipsoid, MX, MY);
  // A non-finite easting or northing counts as having no position.
  return std::isfinite(MX) && std::isfinite(MY);
}

TSrs ModelSrs(const TGdalScope& Gdal, const TGeoMap& Map) {
  const TCalibData& c = Map.GetCalibData();
  if (Map.GetCalibModel() != cmUTM) return Wgs84Srs(Gdal);
  // WGS84 zones use the EPSG UTM codes 32600 + zone in the north and 32700 + zone in the south;
  // zone 33 south gives 32733.
  if (c.Ellipsoid == gelWGS84) return MakeSrs(Gdal, "EPSG:" + std::to_string((c.UTMSouth ? 32700 : 32600) + c.UTMZone));
  // UTM on another ellipsoid of the catalogue: the CRS is built from its axes.
  TSrs srs(OSRNewSpatialReference(nullptr));
  auto* h = static_cast<OGRSpatialReferenceH>(srs.get());
  const TEllipsoidAxes& e = GeoEllipsoidData[c.Ellipsoid];
  const std::string name(GeoEllipsoidName[c.Ellipsoid]);
  OSRSetProjCS(h, ("UTM zone " + std::to_string(c.UTMZone) + (c.UTMSouth ? "S" : "N") + " on " + name).c_str());
  // The inverse flattening is a / (a - b). For WGS84 axes (6378137 and about 6356752.3) that is
  // about 298.257. A sphere, where a equals b, passes 0.
  OSRSetGeogCS(h, name.c_str(), name.c_str(), name.c_str(), e.a, e.a == e.b ? 0.0 : e.a / (e.a - e.b), nullptr, 0,
               nullptr, 0);
  OSRSetUTM(h, c.UTMZone, !c.UTMSouth);
  // Easting comes first, so it lines up with the geotransform's x.
  OSRSetAxisMappingStrategy(h, OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

TAffine Affine(const TGdalScope& Gdal, const TGeoMap& Map, const std::string& FileName) {
  const int32_t w = Map.GetMapWidth(), h = Map.GetMapHeight();
  double x0, y0, xw, yw, xh, yh;
  // The corners (0,0), (w,0) and (0,h) are pixel corners, so the transform spans the whole
  // picture. Any corner without a position aborts the export.
  if (!ModelXY(Map, 0, 0, x0, y0) || !ModelXY(Map, w, 0, xw, yw) || !ModelXY(Map, 0, h, xh, yh))
    throw EVrkGisError(FileName + ": the map's corners have no position");
  TAffine a;
  // With w = 1000, longitude 10 at the left and 11 at the right, Gt[1] = 0.001. Gt[2] and Gt[4]
  // are nonzero only when the map is rotated or sheared.
  a.Gt = {x0, (xw - x0) / w, (xh - x0) / h, y0, (yw - y0) / w, (yh - y0) / h};
  a.Srs = ModelSrs(Gdal, Map);
  return a;
}

std::vector<GDAL_GCP> Gcps(const TGeoMap& Map, const std::string& FileName) {
  const int32_t w = Map.GetMapWidth(), h = Map.GetMapHeight();
  std::vector<GDAL_GCP> gcps(GridSize * GridSize);
  // GDALInitGCPs fills in the Id and Info strings, so every path out must call GDALDeinitGCPs:
  // here on failure, and in Georeference after use.
  GDALInitGCPs(static_cast<int>(gcps.size()), gcps.data());
  std::size_t k = 0;
  for (int32_t j = 0; j < GridSize; ++j)
    for (int32_t i = 0; i < GridSize; ++i, ++k) {
      // Grid lines fall at w·i/13, rounded, and include both edges; w = 1300 gives x = 0, 100, …,
      // 1300.
      const auto x = static_cast<int32_t>(std::lround(static_cast<double>(w) * i / (GridSize - 1)));
      const auto y = static_cast<int32_t>(std::lround(static_cast<double>(h) * j / (GridSize - 1)));
      double lat = 0, lon = 0;
      if (!Map.CalcLatLong(x, y, lat, lon)) {
        GDALDeinitGCPs(static_cast<int>(gcps.size()), gcps.data());
        throw EVrkGisError(FileName + ": pixel " + std::to_string(x) + ", " + std::to_string(y) +
                           " of the map has no position");
      }
      // Control points are always longitude and latitude, whatever the model; Georeference tags
      // them as WGS84.
      gcps[k].dfGCPPixel = x, gcps[k].dfGCPLine = y, gcps[k].dfGCPX = lon, gcps[k].dfGCPY = lat;
    }
  return gcps;
}

// The map's picture as three bands, red, green and blue, in memory.
TDataset PictureDataset(const TGdalScope& Gdal, const TGeoMap& Map) {
  TBitmap rgb;
  // The conversion acts on a copy, so the map's own image is untouched. Every scan line becomes
  // 3-byte pixels.
  rgb.Assign(&Map.GetMapImage());
  rgb.SetPixelFormat(pf24bit);
  const int32_t w = rgb.GetWidth(), h = rgb.GetHeight();
  TDataset mem(GDALCreate(GDALGetDriverByName("MEM"), "", w, h, 3, GDT_Byte, nullptr));
  if (!mem) throw EVrkGisError("cannot hold the map's picture: " + Gdal.Message("no memory driver"));
  // The pixel spacing is 3, a single line is written so the line spacing is 0, and the band
  // spacing is 1. The bytes B, G, R therefore land in bands 3, 2, 1.
  int bands[3] = {3, 2, 1};  // the bitmap's rows are blue, green, red
  for (int32_t y = 0; y < h; ++y)
    if (GDALDatasetRasterIO(mem.get(), GF_Write, 0, y, w, 1, rgb.GetScanLine(y), w, 1, GDT_Byte, 3, bands, 3, 0, 1) !=
        CE_None)
      throw EVrkGisError("cannot hold the map's picture: " + Gdal.Message("write failed"));
  return mem;
}

void Georeference(const TGdalScope& Gdal, GDALDatasetH Ds, const TGeoMap& Map, const std::string& FileName,
                  bool AllowAffine) {
  // A GeoTIFF gets a geotransform when the model allows one. A VRT passes false and always gets
  // control points.
  if (AllowAffine && IsAffine(Map.GetCalibModel())) {
    TAffine a = Affine(Gdal, Map, FileName);
    if (GDALSetGeoTransform(Ds, a.Gt.data()) != CE_None ||
        GDALSetSpatialRef(Ds, static_cast<OGRSpatialReferenceH>(a.Srs.get())) != CE_None)
      Gdal.Raise(FileName, "cannot set the georeferencing");
    return;
  }
  std::vector<GDAL_GCP> gcps = Gcps(Map, FileName);
  const TSrs wgs84 = Wgs84Srs(Gdal);
  const CPLErr e = GDALSetGCPs2(Ds, static_cast<int>(gcps.size()), gcps.data(),
                                static_cast<OGRSpatialReferenceH>(wgs84.get()));
  GDALDeinitGCPs(static_cast<int>(gcps.size()), gcps.data());
  if (e != CE_None) Gdal.Raise(FileName, "cannot set the control points");
}

void CloseChecked(const TGdalScope& Gdal, TDataset& Ds, const std::string& FileName) {
  // GDALClose reports write failures only through the error handler, so the count of errors before
  // and after is compared. The pointer is released first so that TDataset does not close it a
  // second time.
  const int before = Gdal.Errors();
  GDALClose(static_cast<GDALDatasetH>(Ds.release()));
  if (Gdal.Errors() != before) Gdal.Raise(FileName, "cannot write the file");
}

void WriteGeoTiff(const TGdalScope& Gdal, const TGeoMap& Map, const std::string& FileName) {
  TDataset mem = PictureDataset(Gdal, Map);
  Georeference(Gdal, mem.get(), Map, FileName, true);
  SaveFileSafely(FileName, [&](const std::string& Scratch) {
    // The copy carries the memory dataset's georeferencing into a DEFLATE-compressed, tiled file.
    const char* const options[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
    TDataset out(GDALCreateCopy(GDALGetDriverByName("GTiff"), Scratch.c_str(), mem.get(), FALSE,
                                const_cast<char**>(options), nullptr, nullptr));
    if (!out) Gdal.Raise(FileName, "cannot write the GeoTIFF");
    CloseChecked(Gdal, out, FileName);
  });
}

void SaveText(const std::string& FileName, const std::string& Text) {
  SaveFileSafely(FileName, [&](const std::string& Scratch) {
    TMemoryStream s;
    s.Write(Text.data(), static_cast<int64_t>(Text.size()));
    s.SaveToFile(Scratch);
  });
}

void WriteWorldFile(const TGdalScope& Gdal, const TGeoMap& Map, const std::string& FileName, bool Png) {
  // A world file holds six numbers of a single affine transform, so models without one are refused
  // before anything is written.
  if (!IsAffine(Map.GetCalibModel()))
    throw EVrkGisError(FileName + ": a world file holds only an affine georeferencing (models equirect and utm); "
                                  "this map's model is not one: export it as GeoTIFF (.tif) instead");
  const TAffine a = Affine(Gdal, Map, FileName);
  // A world file names the centre of the top-left pixel.
  char text[256];
  // World-file order is A, D, B, E, C, F. C and F move the corner by half a column and half a row;
  // Gt[0] = 10 and Gt[1] = 0.001 with no rotation give C = 10.0005.
  std::snprintf(text, sizeof text, "%.15g\n%.15g\n%.15g\n%.15g\n%.15g\n%.15g\n", a.Gt[1], a.Gt[4], a.Gt[2], a.Gt[5],
                a.Gt[0] + 0.5 * a.Gt[1] + 0.5 * a.Gt[2], a.Gt[3] + 0.5 * a.Gt[4] + 0.5 * a.Gt[5]);
  char* wkt = nullptr;
  // The .prj takes the ESRI flavour of WKT. wkt is freed on both the error path and the success
  // path.
  const char* const esri[] = {"FORMAT=WKT1_ESRI", nullptr};
  if (OSRExportToWktEx(static_cast<OGRSpatialReferenceH>(a.Srs.get()), &wkt, esri) != OGRERR_NONE || !wkt) {
    CPLFree(wkt);
    Gdal.Raise(FileName, "cannot describe the coordinate reference system");
  }
  const std::string prj(wkt);
  CPLFree(wkt);
  // The picture shares the world file's base name: .pgw pairs with .png and .jgw with .jpg. The
  // picture is saved first, then the .prj, and the world file last.
  const std::string picture = ChangeFileExt(FileName, Png ? ".png" : ".jpg");
  SaveFileSafely(picture, [&](const std::string& Scratch) {
    if (Png) {
      SaveBitmapToPNG(Map.GetMapImage(), Scratch);
    } else {
      TJPEGImage jpeg;
      jpeg.Assign(&Map.GetMapImage());
      jpeg.SaveToFile(Scratch);
    }
  });
  SaveText(ChangeFileExt(FileName, ".prj"), prj + "\n");
  SaveText(FileName, text);
}

void WritePoints(const TGdalScope& Gdal, const TGeoMap& Map, const std::string& FileName) {
  const TCalibData& c = Map.GetCalibData();
  // The loop is capped at MaxCalPoints, and CalPoints is read from index 1.
  if (Map.GetCalibModel() == cmParabolicIp || c.NumCalPoints < 1)
    throw EVrkGisError(FileName + ": the map has no calibration points");
  TPointsFile f;
  const TSrs srs = ModelSrs(Gdal, Map);
  f.Crs = SrsWkt(Gdal, static_cast<OGRSpatialReferenceH>(srs.get()));
  for (int32_t i = 1; i <= std::min(c.NumCalPoints, MaxCalPoints); ++i) {
    const TCalPoint& p = c.CalPoints[i];
    // Points hold latitude and longitude, or under cmUTM northing and easting.
    f.Rows.push_back({p.Long, p.Lat, static_cast<double>(p.X), static_cast<double>(p.Y)});
  }
  SaveText(FileName, FormatPointsFile(f));
}

void WriteVrt(const TGdalScope& Gdal, const TGeoMap& Map, const std::string& FileName, const std::string& Picture) {
  // A non-empty Picture overrides the map's image name.
  const std::string picture = Picture.empty() ? Map.GetMapImgName() : Picture;
  if (picture.empty() || !RegularFileExists(picture))
    throw EVrkGisError(FileName + ": a VRT lies over the map's picture file, and this map has none on disk");
  std::error_code failed;
  // An absolute path keeps the VRT's reference to its source independent of the current directory.
  const std::string source = std::filesystem::absolute(picture, failed).string();
  if (failed) throw EVrkGisError(picture + ": " + failed.message());
  TDataset src = OpenLocalRaster(source);
  if (!src) Gdal.Raise(picture, "cannot open the map's picture");
  SaveFileSafely(FileName, [&](const std::string& Scratch) {
    TDataset vrt(GDALCreateCopy(GDALGetDriverByName("VRT"), Scratch.c_str(), src.get(), FALSE, nullptr, nullptr,
                                nullptr));
    if (!vrt) Gdal.Raise(FileName, "cannot write the VRT");
    // Control points are used even for affine models.
    Georeference(Gdal, vrt.get(), Map, FileName, false);
    CloseChecked(Gdal, vrt, FileName);
  });
}

}  // namespace

void ExportGeoRaster(const TGeoMap& Map, const std::string& FileName, const std::string& PictureFile) {
  // A zero-width map or an undefined model is refused before GDAL is set up.
  if (Map.GetMapWidth() == 0 || Map.GetCalibModel() == cmUndefined)
    throw EVrkGisError(FileName + ": the map has no picture or no calibration to export");
  const std::string ext = LowerCaseAscii(ExtractFileExt(FileName));
  // A single GDAL scope serves the whole export. The writer is picked by the extension in lower
  // case, so ".TIF" also writes a GeoTIFF.
  TGdalScope gdal;
  if (ext == ".tif" || ext == ".tiff")
    WriteGeoTiff(gdal, Map, FileName);
  else if (ext == ".jgw" || ext == ".pgw")
    WriteWorldFile(gdal, Map, FileName, ext == ".pgw");
  else if (ext == ".points")
    WritePoints(gdal, Map, FileName);
  else if (ext == ".vrt")
    WriteVrt(gdal, Map, FileName, PictureFile);
  else
    throw EVrkGisError(FileName + ": no export format has this extension (.tif, .jgw, .pgw, .points, .vrt)");
}

}  // namespace vrk
