// A unit's own internal header: the layering check must accept it.
#include "geomap/internal/map_view.h"
