// The view a drawing pass draws through: which canvas, which area, which part of
// the map at which scale. Painting fills one from the control; bitmap and page
// output fill their own, so every layer draws the same way into any target.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/types.h"
#include "support/pixelround.h"

namespace vrk {

struct TMapView {
  // Where the pass draws.
  TCanvas* Canvas = nullptr;
  // Size of the drawn area in its own pixels (the control's size when painting).
  int32_t Width = 0;
  int32_t Height = 0;
  // Drawn pixels per map-image pixel.
  double Magnification = 1.0;
  // Map-image pixel shown at the drawn area's top-left corner.
  TPoint TopLeft;
  // Drawn-area pixel that lies at the canvas's origin: a canvas holding a tile of
  // the area has the tile's top-left corner here; (0, 0) when the canvas holds the
  // whole area. Canvas pixel = area pixel - Offset.
  TPoint Offset;
  // An output's view (a bitmap or a page): drawn from the map image itself at the
  // exact scale, never from the control's scaled-map cache.
  bool Output = false;

  // Map-image pixel to drawn-area pixel: rnd((P - TopLeft) * Magnification),
  // computed in double and saturated to 32 bits.
  TPoint MapImageToControl(const TPoint& P) const {
    return {RoundToPixel((static_cast<double>(P.X) - TopLeft.X) * Magnification),
            RoundToPixel((static_cast<double>(P.Y) - TopLeft.Y) * Magnification)};
  }
  // Drawn-area pixel to map-image pixel: rnd(P / Magnification) + TopLeft, the sum
  // taken in double and only then saturated.
  TPoint ControlToMapImage(const TPoint& P) const {
    return {RoundToPixel(std::nearbyint(P.X / Magnification) + TopLeft.X),
            RoundToPixel(std::nearbyint(P.Y / Magnification) + TopLeft.Y)};
  }
  // Canvas pixel to map-image pixel.
  TPoint CanvasToMapImage(const TPoint& P) const {
    return {RoundToPixel(std::nearbyint((static_cast<double>(P.X) + Offset.X) / Magnification) + TopLeft.X),
            RoundToPixel(std::nearbyint((static_cast<double>(P.Y) + Offset.Y) / Magnification) + TopLeft.Y)};
  }
  // Map-image pixel to canvas pixel.
  TPoint MapImageToCanvas(const TPoint& P) const {
    const TPoint a = MapImageToControl(P);
    return {RoundToPixel(static_cast<double>(a.X) - Offset.X), RoundToPixel(static_cast<double>(a.Y) - Offset.Y)};
  }
};

}  // namespace vrk
