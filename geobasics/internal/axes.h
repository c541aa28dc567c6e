// Checked access to the catalogue axes for the unit's own sources.
#pragma once

#include "geobasics/ellipsoids.h"

namespace vrk::geobasics_internal {

// The enumeration's byte can hold values outside the catalogue; those must not index it.
inline const TEllipsoidAxes& Axes(TGeoEllipsoid Ellipsoid) {
  if (Ellipsoid >= GeoEllipsoidCount) [[unlikely]]
    throw EVrkGeoBasicsError("invalid ellipsoid");
  return GeoEllipsoidData[Ellipsoid];
}

}  // namespace vrk::geobasics_internal
