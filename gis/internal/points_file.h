// Control-point files of GIS georeferencers: "mapX,mapY,pixelX,pixelY,enable" lines,
// after an optional "#CRS: <WKT>" line and a header line; pixelY counts downwards
// from 0 (rows negated).
#pragma once

#include <string>
#include <vector>

namespace vrk {

struct TPointsRow {
  double MapX = 0, MapY = 0;  // in the file's CRS (longitude, latitude without one)
  double Pixel = 0, Line = 0;  // map-image pixel, rows counted downwards
};

struct TPointsFile {
  std::string Crs;  // the #CRS line's text; empty when the file has none
  std::vector<TPointsRow> Rows;  // the enabled rows
};

// Parses the text of a .points file; raises EVrkGisError naming FileName and the line
// for a row that is not five or more numbers.
TPointsFile ParsePointsFile(const std::string& Text, const std::string& FileName);
std::string FormatPointsFile(const TPointsFile& File);

}  // namespace vrk
