// The georeferencing of an open raster, as the import and its fuzz target see it.
#pragma once

#include <string>

#include "gis/internal/gdal_session.h"

namespace vrk {

// Opens FileName read-only as a raster; raises EVrkGisError with GDAL's message.
TDataset OpenRaster(const TGdalScope& Gdal, const std::string& FileName);

// The ground control points of a .points file (Text, named FileName in messages) laid
// over Raster: a virtual copy of it that carries them. Raises EVrkGisError for a file
// of fewer than 3 enabled points or an unknown CRS.
TDataset WithPointsFile(const TGdalScope& Gdal, GDALDatasetH Raster, const std::string& Text,
                        const std::string& FileName);

}  // namespace vrk
