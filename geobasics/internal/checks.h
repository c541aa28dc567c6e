// Argument checks shared by the unit's sources, raising EVrkGeoBasicsError with a
// message that names the offending value and the legal range.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

#include "geobasics/geoerror.h"

namespace vrk::geobasics_internal {

// The shortest text that reads back as Value ("nan" and "inf" included).
inline std::string ValueText(double Value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// Raises "<What> <value> outside -90..90" for a latitude outside the range or NaN.
inline void CheckLatitude(const char* What, double Lat) {
  if (!(Lat >= -90.0 && Lat <= 90.0))
    throw EVrkGeoBasicsError(std::string(What) + " " + ValueText(Lat) + " outside -90..90");
}

// Raises "<What> <value> is not a finite number" for an infinity or NaN.
inline void CheckFinite(const char* What, double Value) {
  if (!std::isfinite(Value))
    throw EVrkGeoBasicsError(std::string(What) + " " + ValueText(Value) + " is not a finite number");
}

}  // namespace vrk::geobasics_internal
