// The whole public interface of the package.
#pragma once

#include "platform/platform.h"
#include "support/support.h"
#include "geobasics/geobasics.h"
#include "geodb/geodb.h"
#include "geomap/geomap.h"
#include "geoatlas/geoatlas.h"
