// Rendering one tile from a map image through its calibration.
#pragma once

#include <cstdint>
#include <vector>

#include "geomap/calibration.h"
#include "publish/tiles.h"

namespace vrk {

// The map's pixels (blue, green, red, BytesPerPixel 3 or 4) and its calibration, both
// read-only while tiles are rendered, shared by every worker.
struct TTileSource {
  const uint8_t* Pixels = nullptr;
  int64_t Stride = 0;
  int32_t BytesPerPixel = 3;
  int32_t Width = 0, Height = 0;
  const TMapCalibration* Calibration = nullptr;
};

// Fills RGBA (TileSize x TileSize x 4 bytes, rows top down, alpha not premultiplied)
// with the tile; false when no pixel of it shows the map.
bool RenderTile(const TTileSource& Source, const TTile& Tile, uint8_t* RGBA);

// Web Mercator: longitude and latitude (degrees) of a position in pixels of the whole
// world at zoom Z (0 .. TileSize * 2^Z from the west and the north edge).
double WorldPixelToLong(double X, int32_t Z);
double WorldPixelToLat(double Y, int32_t Z);
// The inverse, as fractions of the world's width and height (0..1).
double LongToWorldFraction(double Long);
double LatToWorldFraction(double Lat);

}  // namespace vrk
