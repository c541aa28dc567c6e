// The track layer's cache: every track's positions as map-image pixels, converted
// through the calibration once per change of tracks or calibration, and thinned to
// the points a magnification can tell apart, so that a pan only moves pixels.
// Internal to the map control; not part of the unit's public interface.
#pragma once

#include <cstdint>
#include <vector>

#include "geomap/calibration_records.h"
#include "platform/types.h"

namespace vrk {

struct TTrackCache {
  // One track's pixels. A point with X == BreakX stands for a position without a
  // pixel, which breaks the line.
  struct TPixels {
    std::vector<TPoint> Points;
    // Box of the points of each run of ChunkSize points together with the point before
    // the run, so that a run outside the view is skipped with the segment leading into it.
    std::vector<TRect> ChunkBoxes;
    // Box of every point; Empty when the track has no pixel at all.
    TRect Box;
    bool Empty = true;
  };
  static constexpr int32_t BreakX = INT32_MIN;
  static constexpr std::size_t ChunkSize = 64;

  // What the pixels were made from: the tracks' change count, the calibration record
  // and model, and the map's size.
  bool Valid = false;
  uint64_t Changes = 0;
  TCalibData Calib;
  TCalibModel Model = cmUndefined;
  int32_t MapWidth = 0;
  int32_t MapHeight = 0;
  std::vector<TPixels> Converted;

  // Converted thinned at magnification Mag (0: not made), on cells of (pen width) / Mag
  // map pixels: for a pen one pixel wide, of consecutive points in one cell only the
  // first is kept; a wider pen joins the cells' centres, each join once.
  double Mag = 0.0;
  std::vector<TPixels> Thinned;
};

}  // namespace vrk
