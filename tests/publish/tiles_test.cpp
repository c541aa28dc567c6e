// Tile addressing and the default zoom range. The expected tiles were worked out with
// the Web Mercator formulas in Python's math module, not with this code.
#include <gtest/gtest.h>

#include <vrkgeo.h>

#include "publish/tiles.h"

namespace vrk {
namespace {

TEST(TileAddressing, KnownPlacesFallInTheirTiles) {
  struct TCase {
    double Lat, Long;
    TTile Expected;
  };
  const TCase cases[] = {
      {48.2082, 16.3738, {10, 558, 355}},    // Vienna
      {-33.8688, 151.2093, {8, 235, 153}},   // Sydney
      {40.7128, -74.0060, {12, 1205, 1540}}, // New York, 0.017 of a tile below a row's edge
      {64.1466, -21.9426, {5, 14, 8}},       // Reykjavik
      {12.0, 34.0, {0, 0, 0}},               // zoom 0 is one tile
      {0.0, 0.0, {1, 1, 1}},                 // the equator and the prime meridian start tiles
      {-0.0001, -0.0001, {1, 0, 1}},
      {85.0, 179.99, {3, 7, 0}},
      {89.9, 10.0, {3, 4, 0}},               // beyond Web Mercator's reach: its first row
      {-89.9, 10.0, {3, 4, 7}},
      {10.0, 180.0, {2, 0, 1}},              // 180 E is 180 W
      {10.0, 350.0, {2, 1, 1}},              // longitudes modulo 360: 350 E is 10 W
  };
  for (const TCase& c : cases) {
    const TTile t = TileAt(c.Lat, c.Long, c.Expected.Z);
    EXPECT_EQ(t.X, c.Expected.X) << c.Lat << " " << c.Long << " z" << c.Expected.Z;
    EXPECT_EQ(t.Y, c.Expected.Y) << c.Lat << " " << c.Long << " z" << c.Expected.Z;
  }
}

TEST(TileAddressing, BoundsOfTiles) {
  struct TCase {
    TTile Tile;
    double North, West, South, East;
  };
  const TCase cases[] = {
      {{0, 0, 0}, 85.0511287798066, -180, -85.0511287798066, 180},
      {{1, 1, 0}, 85.0511287798066, 0, 0, 180},
      {{3, 5, 3}, 40.97989806962013, 45, 0, 90},
  };
  for (const TCase& c : cases) {
    double n, w, s, e;
    TileBounds(c.Tile, n, w, s, e);
    EXPECT_NEAR(n, c.North, 1e-9);
    EXPECT_NEAR(w, c.West, 1e-9);
    EXPECT_NEAR(s, c.South, 1e-9);
    EXPECT_NEAR(e, c.East, 1e-9);
  }
}

// An equirectangular map of Width x Height pixels from North/West to South/East.
TMapCalibration EquiRect(int32_t Width, int32_t Height, double North, double West, double South, double East) {
  TMapCalibration c;
  c.SetMapSize(Width, Height);
  c.SetCalibModel(cmEquiRect);
  c.AddCalibPoint(North, West, 0, 0);
  c.AddCalibPoint(North, East, Width, 0);
  c.AddCalibPoint(South, West, 0, Height);
  c.AddCalibPoint(South, East, Width, Height);
  return c;
}

TEST(TileZooms, DefaultRangeFromTheMapsResolution) {
  struct TCase {
    const char* What;
    TMapCalibration Cal;
    int32_t Min, Max;
  };
  const TCase cases[] = {
      // 4096 pixels around the equator: zoom 4 is 16 tiles of 256 across the world.
      {"world 4096 x 2048", EquiRect(4096, 2048, 90, -180, -90, 180), 0, 4},
      // 0.001 degree pixels at the equator: 2^z >= 360 / 256 / 0.001 = 1406 from z 11;
      // one degree fits a tile (1.41 degrees wide) at z 8, tiles 135 and 127.
      {"one degree at the equator", EquiRect(1000, 1000, 1, 10, 0, 11), 8, 11},
      // A map pixel of a tile pixel at zoom 2 (to a millionth) makes zoom 2 fine enough.
      {"world 1024 x 512", EquiRect(1024, 512, 90, -180, -90, 180), 0, 2},
  };
  for (const TCase& c : cases) {
    int32_t lo = -1, hi = -1;
    DefaultTileZooms(c.Cal, lo, hi);
    EXPECT_EQ(lo, c.Min) << c.What;
    EXPECT_EQ(hi, c.Max) << c.What;
  }
}

TEST(TileZooms, MapWithoutCalibrationIsRefused) {
  TMapCalibration c;
  c.SetMapSize(100, 100);
  int32_t lo = 0, hi = 0;
  EXPECT_THROW(DefaultTileZooms(c, lo, hi), EVrkPublishError);
}

}  // namespace
}  // namespace vrk
