// Records, enumerations and event types of the map control TGeoMap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace vrk {

// What the graticule layer draws.
enum TShowGrat : uint8_t { sgNone, sgPoints, sgLines, sgPointsAndLines, sgUTMGrid, sgPointsAndUTMGrid };

// Units of the scale bar: metres and kilometres, nautical miles (1852 m), statute
// miles (1609.344 m).
enum TScaleBarUnits : uint8_t { suMetric, suNautical, suStatute };

// One view of the zoom history; all three numbers zero means an empty slot.
struct TZoomStackEntry {
  TPoint TopLeft;
  double Magnification = 0.0;
  friend bool operator==(const TZoomStackEntry&, const TZoomStackEntry&) = default;
};

// Bits of TMTracePoint::Flags.
constexpr int16_t mtfStrokeEnd = 1;  // the stroke ends at this point
constexpr int16_t mtfInverted = 2;   // the segment ending here is drawn inverted

// One point of the mouse trace: map-image pixels when stored. Flags -1 in a result
// means no valid point.
struct TMTracePoint {
  double X = 0.0, Y = 0.0;
  int16_t Flags = 0;
  TColor Color = 0;
  friend bool operator==(const TMTracePoint&, const TMTracePoint&) = default;
};

// Fired while the picture is built; Canvas is that of the off-screen picture.
using TRenderEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
// Host drawing on a generated map: the control, the image's canvas, the range in
// degrees (Lat1 <= Lat2, Long1 <= Long2) and the image size in pixels.
class TGeoMap;
using TMapDrawProc = void (*)(TGeoMap* Sender, TCanvas* Canvas, double Lat1, double Long1, double Lat2, double Long2,
                              int32_t Width, int32_t Height);
// Fired before a map image is read; the handler may replace the file name.
using TMapImgRequestEvent = std::function<void(TObject* Sender, std::string& FileName)>;

}  // namespace vrk
