// Pieces of the map generators shared by the in-memory and the file form.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <cstdint>
#include <string>

#include "geomap/calibration_records.h"
#include "platform/graphics.h"

namespace vrk {

// The range and size of a generated map after normalisation: Lat1 <= Lat2,
// Long1 <= Long2 (degrees), steps > 0, at least 100 x 100 pixels.
struct TGeneratedMap {
  double Lat1, Long1, Lat2, Long2, LatStep, LongStep;
  int32_t Width, Height;
};

TGeneratedMap NormaliseGeneratedMap(double Lat1, double Long1, double Lat2, double Long2, double LatStep,
                                    double LongStep, int32_t Width, int32_t Height);
// Frame outlines at 30 and 26 pixels, dashed silver parallels and meridians with
// their labels; leaves the canvas with a solid black pen.
void DrawGeneratedGrid(TCanvas& Canvas, const TGeneratedMap& G);
// The calibration of a generated map: its corners and nine points, spanning the
// inner rectangle or, when WholeImage, the whole image.
TCalibData GeneratedCalibration(const TGeneratedMap& G, bool WholeImage, const std::string& MapName);

}  // namespace vrk
