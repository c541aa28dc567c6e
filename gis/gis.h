// The gis unit's public interface: georeferenced rasters in and out through GDAL,
// landmarks, tracks and the database in and out
// through OGR (library vrkgeo_gis).
#pragma once

#include "gis/geodb_vectors.h"
#include "gis/georaster.h"
#include "gis/giserror.h"
#include "gis/vectors.h"
