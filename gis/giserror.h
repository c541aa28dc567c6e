// The gis unit's error class.
#pragma once

#include "support/vrkerror.h"

namespace vrk {

// Raised by the raster import and export: GDAL's own errors (with GDAL's message and
// the file name), rasters without usable georeferencing, fits over tolerance and
// maps that a format cannot hold.
class EVrkGisError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

}  // namespace vrk
