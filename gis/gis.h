// The gis unit's public interface: georeferenced rasters in and out through GDAL,
// landmarks and tracks in and out through OGR (library vrkgeo_gis).
#pragma once

#include "gis/georaster.h"
#include "gis/giserror.h"
#include "gis/vectors.h"
