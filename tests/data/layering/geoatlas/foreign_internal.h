// Reaches into another unit's internals: the layering check must reject it.
#include "geomap/internal/xml_values.h"
