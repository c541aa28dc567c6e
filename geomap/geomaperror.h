// The geomap unit's error class.
#pragma once

#include <cstdint>
#include <string>

#include "support/vrkerror.h"

namespace vrk {

// Raised by the map control, its calibration, the landmarks and the map generators.
// Most messages carry the component form (ComponentMessage); the free-standing
// calibration reader raises its texts as they stand.
class EVrkGeoMapError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

// A UTM reference point whose zone or hemisphere differs from the map's: the message
// stays the fixed text, the zones travel as members.
class EVrkUTMZoneChanged : public EVrkGeoMapError {
 public:
  EVrkUTMZoneChanged(const std::string& Message, int32_t MapZone, bool MapSouth, int32_t PointZone, bool PointSouth)
      : EVrkGeoMapError(Message), MapZone(MapZone), MapSouth(MapSouth), PointZone(PointZone), PointSouth(PointSouth) {}
  int32_t MapZone;    // the calibration's zone (0 when none was set)
  bool MapSouth;      // the calibration's hemisphere
  int32_t PointZone;  // the zone the point was given in
  bool PointSouth;    // the hemisphere the point was given in
};

}  // namespace vrk
