// Georeferenced rasters in and calibrated maps out, through GDAL.
#pragma once

#include <cstdint>
#include <string>

#include "geomap/calibration_records.h"
#include "geomap/geomapcontrol.h"
#include "gis/giserror.h"

namespace vrk {

// Largest residual, in pixels, that an imported calibration may have unless the
// caller allows another.
inline constexpr double DefaultGeoRasterTolerance = 0.5;

// How an imported raster was calibrated.
struct TGeoRasterFit {
  TCalibModel Model = cmUndefined;
  // True when the model holds the georeferencing exactly (a north-up geotransform in
  // geographic coordinates or UTM; see ImportGeoRaster), false when it was fitted to
  // reference points.
  bool Exact = false;
  // The raster's coordinate reference system, as GDAL names it.
  std::string CRSName;
  // Reference points (pixel -> WGS 84 through GDAL) the residuals were measured at.
  int32_t NumRefPoints = 0;
  // Largest and root mean square distance, in pixels, between a reference point's
  // pixel and the pixel the calibration gives for its position.
  double MaxResidual = 0.0;
  double RmsResidual = 0.0;
};

// Whether GDAL opens FileName as a raster with georeferencing: a geotransform, ground
// control points, or a .points file beside it. Raises nothing.
bool IsGeoRaster(const std::string& FileName);

// Opens the georeferenced raster FileName and makes it Map's picture (RGB; palettes
// and grey expanded; 8-bit bands only) and calibration. A north-up geotransform in
// geographic coordinates gives cmEquiRect, in UTM cmUTM on the catalogue's ellipsoid
// of the CRS, both from the corners, where the positions they give are WGS 84's within
// Tolerance (UTM on GRS 80, as ETRS89's, is; on a datum such as ED50, whose positions
// lie about 100 m from WGS 84's, it is not, and the map is fitted in WGS 84 instead).
// The map's positions are always WGS 84 latitude and longitude. Any other
// georeferencing (rotation, other projections such as UPS, ground control points, a
// .points file beside the picture) is sampled through GDAL on a grid of
// 14 x 14 pixels, each point model is fitted to it, and the one with the smallest
// largest residual is taken. Raises EVrkGisError, changing nothing, when GDAL cannot
// read the file, the raster has no georeferencing or no coordinate reference system,
// it has more pixels than Map.GetMaxMapPixels() (checked before any pixel is read), or
// the largest residual exceeds Tolerance pixels. Writes nothing beside the file.
TGeoRasterFit ImportGeoRaster(TGeoMap& Map, const std::string& FileName,
                              double Tolerance = DefaultGeoRasterTolerance);

// Writes Map's picture and calibration in the format FileName's extension names, whole
// or not at all:
//   .tif, .tiff  GeoTIFF: a geotransform and CRS for cmEquiRect (EPSG:4326) and cmUTM
//                (its zone on WGS 84), otherwise 14 x 14 ground control points in
//                EPSG:4326 from the calibration;
//   .jgw, .pgw   a world file with a .prj, beside a JPEG or PNG copy of the picture of
//                the same base name (cmEquiRect and cmUTM only);
//   .points      the calibration points as a .points file (mapX,mapY,pixelX,pixelY,
//                enable; pixelY negated, as GIS georeferencers write it);
//   .vrt         a GDAL VRT over the map's picture file (PictureFile, by default
//                GetMapImgName()) with the ground control points.
// Raises EVrkGisError for a map without picture or calibration, an extension of no
// format, or a model the format cannot hold; I/O errors propagate.
void ExportGeoRaster(const TGeoMap& Map, const std::string& FileName, const std::string& PictureFile = std::string());

}  // namespace vrk
