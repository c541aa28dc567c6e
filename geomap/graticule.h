// Choosing the graticule's spacing for a view.
#pragma once

#include "geomap/geomapcontrol.h"

namespace vrk {

// A spacing in degrees for GratLineDist that puts at most twelve lines across the
// wider of the spans of latitude and longitude the control's view shows (sampled on a
// 5 x 5 grid of its pixels): a value of 0.001, 0.002, 0.005, ... 5, 10, 15 or 30, the
// smallest that fits; 30 for the whole earth, 1 for a few degrees. Pixels without a
// position are left out; with none at all the result is 0.001.
double AutoGraticuleSpacing(const TGeoMap& Map);

}  // namespace vrk
