// A calibrated map as web map tiles: Web Mercator tiles in the z/x/y scheme, in a
// folder or one MBTiles file, and an offline page that shows them (library
// vrkgeo_publish).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geomap/calibration.h"
#include "platform/graphics.h"
#include "support/vrkerror.h"

namespace vrk {

// Raised for options that cannot be met, a map without a usable calibration, and
// files that cannot be written (with the file's name).
class EVrkPublishError : public EVrkError {
 public:
  using EVrkError::EVrkError;
};

constexpr int32_t TileSize = 256;
// Zoom 24 puts about a centimetre on a tile pixel at the equator.
constexpr int32_t MaxTileZoom = 24;

// A tile of zoom Z: column X from 180 W eastwards, row Y from the north edge of Web
// Mercator (85.0511 N) southwards, both 0 .. 2^Z - 1.
struct TTile {
  int32_t Z = 0, X = 0, Y = 0;
  friend bool operator==(const TTile&, const TTile&) = default;
};

// The tile of zoom Z holding a position in degrees; latitudes beyond Web Mercator's
// reach give its first or last row, longitudes are taken modulo 360.
TTile TileAt(double Lat, double Long, int32_t Z);
// The edges of a tile in degrees.
void TileBounds(const TTile& Tile, double& North, double& West, double& South, double& East);

enum TTileFormat : uint8_t { tfPNG, tfJPEG, tfWebP };
// "png", "jpg", "webp": the file extension and the MBTiles format name.
const char* TileFormatName(TTileFormat Format);

struct TTileOptions {
  // -1: from the map (DefaultTileZooms).
  int32_t MinZoom = -1, MaxZoom = -1;
  TTileFormat Format = tfPNG;
  // JPEG and WebP quality, 1..100.
  int32_t Quality = 85;
  // JPEG has no transparency: outside the map it shows this colour.
  TColor Background = 0xFFFFFF;
  // Worker threads; 0: one a processor.
  int32_t Threads = 0;
  // This run renders the tiles whose number in the order (zoom, column, row) is
  // PartIndex - 1 modulo PartCount.
  int32_t PartIndex = 1, PartCount = 1;
  // Tiles as Directory/Z/X/Y.ext; tiles already there are kept, not rendered again.
  // Empty: no folder.
  std::string Directory;
  // One MBTiles 1.3 file holding the run's tiles, written whole; empty: none.
  std::string MBTilesFile;
  // The MBTiles name and the page's title.
  std::string Name;
};

// The extent of a map and what a run did.
struct TTileSummary {
  int32_t MinZoom = 0, MaxZoom = 0;
  // The map's extent in degrees (the box around its outline).
  double North = 0, West = 0, South = 0, East = 0;
  // The map's outline, corner after corner and along the edges, as latitude and
  // longitude pairs.
  std::vector<std::pair<double, double>> Outline;
  int64_t Written = 0;  // rendered and written
  int64_t Kept = 0;     // found in the folder from an earlier run
  int64_t Empty = 0;    // not written: nothing of the map on them
};

// The zoom range a map needs: the highest zoom is the first whose tile pixel is at
// least as fine as a map pixel at the map's centre, the lowest the last that shows
// the whole map on one tile. Raises EVrkPublishError when the calibration converts
// no pixel of the map.
void DefaultTileZooms(const TMapCalibration& Calibration, int32_t& MinZoom, int32_t& MaxZoom);

// Renders the tiles of the map image MapImage, calibrated by Calibration (whose map
// size is the image's), as Options say. Each tile pixel's centre goes through Web
// Mercator to a position and through the calibration's CalcPixelPos to the map,
// sampled bilinearly where a tile pixel is finer than a map pixel and averaged over
// its area where coarser. Outside the map a tile is transparent (PNG, WebP) or the
// background colour (JPEG); a tile with nothing of the map is not written. The
// workers share only Calibration's conversions and MapImage's pixels, read-only;
// neither may change during the call.
TTileSummary WriteTiles(const TBitmap& MapImage, const TMapCalibration& Calibration, const TTileOptions& Options);

// Writes Directory/index.html, a page that shows the tiles of Tiles from the file
// system without a network, with the map's outline, a scale and the points of
// LandmarksGeoJson (a GeoJSON FeatureCollection, empty for none) as markers whose
// popups show their "caption" property; that text also goes to
// Directory/landmarks.geojson. The page's script library is copied from LeafletDir
// into Directory/leaflet. Raises EVrkPublishError naming a file that cannot be read
// or written.
constexpr const char* DefaultLeafletDir = "/usr/share/javascript/leaflet";
void WriteTilePage(const std::string& Directory, const TTileSummary& Tiles, TTileFormat Format,
                   const std::string& LandmarksGeoJson, const std::string& Title,
                   const std::string& LeafletDir = DefaultLeafletDir);

}  // namespace vrk
