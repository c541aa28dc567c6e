// What the desktop application writes: pictures of the view or the whole map, a PDF
// through the package's printer, and the GIS formats of the gis library.
#pragma once

#include <string>

#include <vrkgeo.h>

namespace vrk::desk {

// The view as the map control shows it (its last picture), as PNG or BMP by
// FileName's extension. Raises EUsage for another extension; I/O errors propagate.
void ExportView(TGeoMap& Map, const std::string& FileName);
// The whole map at full size with its data layers, as PNG or BMP. Raises EFailure
// without a map.
void ExportWholeMap(TGeoMap& Map, const std::string& FileName);
// The view on one page of a PDF file (A4, landscape for a wide view), through the
// package's printer, which prints nowhere afterwards.
void PrintViewToPdf(TGeoMap& Map, const std::string& FileName);
// The GIS format FileName's extension names: the picture with its georeferencing
// (.tif, .tiff, .jgw, .pgw, .points, .vrt), the tracks with the mouse trace (.gpx
// when Tracks is set), or the landmarks (.gpx, .kml, .geojson, .json, .gpkg, .shp,
// .fgb; .xml as the package's landmark file). Raises EFailure naming the file.
void ExportGis(TGeoMap& Map, const std::string& FileName, bool Tracks);

}  // namespace vrk::desk
