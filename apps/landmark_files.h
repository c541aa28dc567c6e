// Landmark files of every kind the tool reads and writes: the package's landmark
// file and the GIS vector formats of the gis unit.
#pragma once

#include <string>

#include <vrkgeo.h>

namespace vrk::cli {

// Adds the landmarks of File to Map: a GIS vector file (GPX, KML, GeoJSON, GeoPackage,
// shapefile, FlatGeobuf; by extension or content) through OGR, its lines and polygons going to the track
// layer, or else section Id of a landmark file (replacing the list). Notes (a layer
// without CRS) go to standard error after Who. Raises EFailure naming the file.
void LoadAnyLandmarks(TGeoMap& Map, const std::string& File, const std::string& Id, const std::string& Who);

// Writes Map's landmarks in the GIS format File's extension names, or else as a
// landmark file with section Id. Raises EFailure naming the file.
void SaveAnyLandmarks(TGeoMap& Map, const std::string& File, const std::string& Id);

}  // namespace vrk::cli
