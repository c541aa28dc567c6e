// The geodesy unit's error class.
#pragma once

#include "support/vrkerror.h"

namespace vrk {

// Raised with a bare message text ("invalid eccentricity"), without a component prefix.
class EVrkGeoBasicsError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

}  // namespace vrk
