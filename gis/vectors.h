// Landmarks and tracks in and out of GIS vector files through OGR.
//
// Formats, chosen by the file's extension when writing and by OGR when reading:
//   .gpx GPX, .kml KML, .geojson/.json GeoJSON, .gpkg GeoPackage, .shp shapefile,
//   .fgb FlatGeobuf.
//
// How a landmark maps onto a point feature (fields in GeoJSON properties and
// GeoPackage, shapefile and FlatGeobuf columns):
//
//   TLandMark member      field              GPX            KML
//   Latitude, Longitude   the point (WGS 84) the waypoint   the placemark
//   Altitude              the point's Z      <ele>          altitude
//   Caption.Text          name               <name>         <name>
//   Element               symbol (a name of  <sym>          -
//                         LMTypeNames)
//   LMClass               class              <type>         folder "class_N"
//   Date                  Date (days since   <time>         -
//                         1899-12-30)        (to the second)
//   Id, UserTag, Size, ColorFg, ColorBg, Transparent, Direction, Length:
//                         fields of the same names           -
//   Caption.Size, .FontName, .FontStyle, .ColorFg, .ColorBg, .Transparent, .Dx, .Dy,
//   .Direction, .HAlign, .VAlign:
//                         CaptionSize, CaptionFontName, ...  -
//
// GeoPackage keeps every member exactly, GeoJSON too but for the last bit of a few
// numbers that OGR's JSON text shortens (0.1 + 0.2 comes back as 0.3). GPX keeps position, altitude,
// caption text, symbol, class and the date to the second; KML position, altitude,
// caption text and class. A member a file does not give comes from the map's landmark
// template; a symbol name that is none of LMTypeNames (letter case ignored) too.
// Shapefiles cut field names to ten characters, so some members do not come back.
#pragma once

#include <cstdint>
#include <string>

#include "geomap/geomapcontrol.h"
#include "gis/giserror.h"

namespace vrk {

// What an import took from a file.
struct TVectorImport {
  int32_t LandMarks = 0;  // point features added as landmarks
  int32_t Tracks = 0;     // polylines added to the track layer
  int32_t Lines = 0;      // line and polygon features not taken (TakeTracks false)
  int32_t Skipped = 0;    // features without geometry or with an empty one
  // True when a layer had no coordinate reference system and was taken as WGS 84.
  bool AssumedWgs84 = false;
};

// Reads every layer of the vector file FileName: points become landmarks appended
// to Map's list (asking OnLandMarkAction for each), line strings and polygons become
// tracks (one polyline per line or ring, per GPX track segment; the feature's name
// kept) when TakeTracks is set, else they are counted in Lines. Positions in another
// CRS are carried to WGS 84 through OGR. GPX track and route points are taken as
// parts of their tracks and routes, not as landmarks. Only files on this machine in
// the formats above are opened: GDAL's virtual file systems and addresses are
// refused. Raises EVrkGisError, changing nothing, for a file OGR cannot read, and for
// a feature with coordinates that are no numbers or outside the earth (naming the
// layer and feature number).
TVectorImport ImportVectors(TGeoMap& Map, const std::string& FileName, bool TakeTracks = true);

// Writes Map's landmarks as point features of the format FileName's extension names
// (see the table above), replacing an existing file. Raises EVrkGisError for an
// extension of no format OGR writes here, and with OGR's message when writing fails.
void ExportLandMarks(const TGeoMap& Map, const std::string& FileName);

// Writes Map's tracks (and the mouse trace, stroke by stroke, as a track named
// "mouse trace", when WithMouseTrace is set; trace points the calibration cannot
// place break the stroke) as a GPX file: one track a polyline, its name kept.
// Raises EVrkGisError as ExportLandMarks does.
void ExportTracksGpx(const TGeoMap& Map, const std::string& FileName, bool WithMouseTrace);

// Whether FileName's extension names a format ExportLandMarks writes (letter case
// ignored).
bool HasVectorExtension(const std::string& FileName);

// Whether OGR opens FileName as a vector file of the formats above. Raises nothing.
bool IsVectorFile(const std::string& FileName);

// A few lines about a vector file: its format and each layer's name, geometry type,
// feature count and CRS. Raises EVrkGisError as ImportVectors does.
std::string DescribeVectorFile(const std::string& FileName);

}  // namespace vrk
