// The geomap unit's public interface.
#pragma once

#include "geomap/calibration.h"
#include "geomap/calibration_file.h"
#include "geomap/calibration_records.h"
#include "geomap/geomapcontrol.h"
#include "geomap/geomapcontrol_types.h"
#include "geomap/geomaperror.h"
#include "geomap/graticule.h"
#include "geomap/landmark_records.h"
#include "geomap/landmark_symbols.h"
#include "geomap/symbol_repository.h"
#include "geomap/tracks.h"
