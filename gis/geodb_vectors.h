// The geographic database in GIS vector files through OGR.
//
// Layers written (and read back by ImportGeoDBItems):
//   towns     points
//   lines     line strings: outlines without the closed flag
//   polygons  polygons: closed outlines and lakes (the ring repeats the first point)
//   objects   no geometry, GeoPackage only: BLOBs (with their meta information and
//             bytes) and undefined items
// Each feature has the fields kind (a name of GDB_ITEMNAMES), name, item_id, entry,
// date, user_int1, user_int2, user_float, user_byte and the bounds lat_low, lat_high,
// long_low, long_high as stored; objects also kwd, caption, file_path, descriptor,
// comment and data. Positions are the database's own floats, so that a GeoPackage
// read back gives them bit for bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geodb/geodb.h"
#include "gis/giserror.h"

namespace vrk {

// Progress in percent, 0..100.
using TGisProgress = std::function<void(int32_t Percent)>;

struct TGeoDBExport {
  int32_t Items = 0;       // items written
  int32_t LeftOut = 0;     // BLOBs and undefined items of a format without a table for them
  int32_t Unreadable = 0;  // outlines whose points the database could not give
};

// Writes the database's entries Entries (all when empty) to FileName, a GeoPackage
// (.gpkg) or a shapefile (.shp: the layers become FileName's base name followed by
// _towns, _lines and _polygons), in one transaction where the format has them. A
// GeoPackage gets a spatial index (R-tree) only when SpatialIndex is set: building
// it takes three times as long as the rest, and GIS tools that copy the data on
// build their own. Raises EVrkGisError for another extension or when OGR fails.
TGeoDBExport ExportGeoDBItems(TGeoDB& Db, const std::string& FileName, const std::vector<int32_t>& Entries = {},
                              const TGisProgress& Progress = nullptr, bool SpatialIndex = false);

struct TGeoDBImport {
  int32_t Items = 0;    // items added
  int32_t Skipped = 0;  // features without geometry or with an empty one
  bool AssumedWgs84 = false;
};

// Adds every feature of the vector file FileName (any format ImportVectors reads) to
// the open database: points become towns, line strings outlines, polygons closed
// outlines (their outer ring, without the repeated last point); the kind comes from a
// kind field, else DefaultKind for outlines. The fields above, where present, give
// the other values; bounds not given come from the positions. Features without
// geometry of the objects layer become BLOBs (or undefined items). The whole file is
// read and checked first: raises EVrkGisError, adding nothing, for a file OGR cannot
// read, an unknown kind, a kind that does not fit the geometry, a name longer than
// 59 bytes or a position off the earth, naming the layer and feature.
TGeoDBImport ImportGeoDBItems(TGeoDB& Db, const std::string& FileName, TgdbItem DefaultKind = gitRoad,
                              const TGisProgress& Progress = nullptr);

}  // namespace vrk
