// The tool's plain-text track files.
//
// One position a line, "LAT LON" in decimal degrees (separated by blanks, tabs or a
// comma). A blank line ends the track. A line whose first character (after blanks)
// is neither a digit nor a sign nor a point names the track that follows and ends the
// one before; a line starting with '#' is a comment. Positions outside -90..90,
// -180..180 are errors of their line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vrkgeo.h>

namespace vrk::cli {

// The numbers of a line separated by blanks, tabs or commas. Raises EUsage for a field
// that is no number.
std::vector<double> ParseNumberFields(std::string_view Line);

// Reads a track file line by line; tracks with at least one position are kept.
class TTrackTextReader {
 public:
  // One line, numbered LineNo for the messages. Raises EFailure "Where:LineNo: ...".
  void Line(std::string_view Text, int64_t LineNo, const std::string& Where);
  // The tracks read, in order; the reader is empty afterwards.
  std::vector<TMapTrack> Finish();

 private:
  void EndTrack();

  std::vector<TMapTrack> FTracks;
  TMapTrack FCurrent;
};

// Adds the tracks of File (a track file, or the lines and polygons of a GIS vector
// file the gis unit reads) to the map, each in the next colour of a small palette,
// 2 pixels wide. Raises EFailure naming the file and line.
void AddTracks(TGeoMap& Map, const std::string& File);

}  // namespace vrk::cli
