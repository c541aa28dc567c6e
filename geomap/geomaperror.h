// The geomap unit's error class.
#pragma once

#include "support/vrkerror.h"

namespace vrk {

// Raised by the map control, its calibration, the landmarks and the map generators.
// Most messages carry the component form (ComponentMessage); the free-standing
// calibration reader raises its texts as they stand.
class EVrkGeoMapError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

}  // namespace vrk
