// The database as the tool sees it: base path, file names, opening an existing
// database without creating one by accident, the CSV reader of `db import` and
// the GeoJSON features of `db export`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vrkgeo.h>

namespace vrk::cli {

// The base path of a database name: the name without the extension of its last part.
std::string DbBase(const std::string& Name);
// The seven files of the database with that base path.
std::vector<std::string> DbFiles(const std::string& Base);
// Whether Name names an existing database (its entry and data files exist).
bool DbExists(const std::string& Name);
// Opens the existing database Name in Db with Access, waiting up to
// WaitSeconds for another program that has it open; raises EFailure when it
// does not exist (opening would create it) or when it holds damage that would
// reach the output (the first fault; `vrkgeo db check` lists them all). The
// library's errors pass through.
void OpenExistingDb(TGeoDB& Db, const std::string& Name, TGeoDBAccess Access = gdaReadOnly, double WaitSeconds = 0);

// Records of a CSV text (RFC 4180): fields separated by commas, records by line
// ends (LF or CRLF); a field in double quotes may hold commas, line ends and
// doubled quotes. Blanks around a field are not part of it; blank records are
// skipped.
class TCsvReader {
 public:
  explicit TCsvReader(std::string_view Text) : FText(Text) {}
  // The next record; false at the end of the text. A malformed record gives
  // true with Why set (Fields then undefined); reading goes on behind the line
  // where the fault lies, and behind the record's first line for a quoted
  // field that the text never closes.
  bool Next(std::vector<std::string>& Fields, std::string& Why);
  // The line (from 1) on which the last record began.
  int64_t Line() const { return FRecordLine; }

 private:
  void SkipLine();

  std::string_view FText;
  std::size_t FPos = 0;
  int64_t FLine = 1, FRecordLine = 0;
};

// One GeoJSON Feature (RFC 7946) for entry Entry of Db, without separators.
// Raises EFailure naming the database's entry file and the entry when a value
// would not make valid output: bounds or points that are not numbers or lie
// outside -90..90 and -180..180, a date outside the years 1..9999, an outline
// that cannot be read.
std::string GeoJsonFeature(TGeoDB& Db, int32_t Entry);

}  // namespace vrk::cli
