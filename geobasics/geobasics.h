// The geobasics unit's public interface.
#pragma once

#include "geobasics/datums.h"
#include "geobasics/ellipsoids.h"
#include "geobasics/geodesic.h"
#include "geobasics/geoerror.h"
#include "geobasics/mgrs.h"
#include "geobasics/projections.h"
