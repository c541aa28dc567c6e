// Maps the tools open without being told which: the whole earth as Debian's
// xplanet-images package ships it (or generated), and calibrating a picture from its
// corners.
#pragma once

#include <string>

namespace vrk {
class TGeoMap;
}

namespace vrk::cli {

// The default map: a plate carree picture of the whole earth (2048 x 1024).
constexpr const char* DefaultMapFile = "/usr/share/xplanet/images/earth.jpg";

// Calibrates Map's picture with the equirectangular model from the positions of its
// corners: its top-left corner (pixel 0, 0) lies at North, West, its bottom-right
// corner (pixel width, height) at South, East (degrees).
void CalibrateFromCorners(TGeoMap& Map, double North, double West, double South, double East);

// Loads the default map calibrated from its corners (90 N 180 W, 90 S 180 E); where
// the picture is not installed, a generated map of the whole earth (2048 x 1024,
// graticule every 30 degrees) takes its place. Returns what was loaded: the picture's
// file name, or "generated map".
std::string LoadDefaultMap(TGeoMap& Map);

// Adds the capitals of the package's country table to Map as landmarks: a small red
// cross with the capital's name in white.
void AddCapitals(TGeoMap& Map);

}  // namespace vrk::cli
