// The gis unit's public interface: georeferenced rasters in and out through GDAL
// (library vrkgeo_gis).
#pragma once

#include "gis/georaster.h"
#include "gis/giserror.h"
