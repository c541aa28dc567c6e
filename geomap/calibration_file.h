// The calibration file: a small XML-like text file holding one or more calibrations,
// each in a "geomap" section with an identifier. The free-standing writer and reader
// of a calibration record; the map control's own readers and writers are methods of
// TGeoMap.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "geomap/calibration_records.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace vrk {

// File names of the calibration models, indexed by TCalibModel.
inline constexpr std::array<std::string_view, 7> CalibModelNames = {
    "parabolicip", "biquadraticpn", "conicconformal", "millercylindrical", "equirect", "utm", "undefined"};

// Capacity message of the readers (the map control's in component form, that of
// ParseCalibData after "ParseCalibData: ").
inline constexpr std::string_view CalDataCapacityMessage =
    "calibration data exceed capacity (25 lines, 10 points per line, 200 points)";

// Writes one calibration section to a text file open for writing, at its position,
// lines ending in CR LF: with WriteHeader first the XML declaration. Id, MapName and
// Caption are written as they are (no character is escaped; a double quote in them
// cuts the value on reading), but for line ends (CR, LF), which become blanks so that
// the section reads back whole. Corners and calibration points have 5 decimals, the
// resolution 3 (its element only when Resolution > 0), calibration line values 15
// significant digits; UTM zone and hemisphere only for a zone of 1..60. Counts
// outside 0..capacity are written clamped. Raises EInOutError when writing fails.
void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& Id, const TCalibData& CalData,
                                  TCalibModel Model);

// Reads the section whose identifier equals Id without regard to letter case (an
// empty Id: the first section) into CalData and Model. On a matching section Model
// becomes cmBiquadraticPn unless the header names a model (an unknown name gives
// cmUndefined), MapName (lower-cased) and Caption come from the header, the lines are
// replaced by the file's (also those under 3 points), and every other member the
// section does not set keeps the caller's value.
// False, changing nothing, when the file does not exist or has no matching section
// (a null Stream too). Damaged sections raise EVrkGeoMapError beginning
// "ParseCalibData: " ("invalid type of graticule line: type=\"...\"", "specified
// number of calibration points and actual number does not match", the capacity
// message above, "calibration section has more than 100 elements") and change
// nothing. A name that is not a regular file raises EInOutError; read errors
// propagate. The stream is read from its position.
bool ParseCalibData(const std::string& FileName, const std::string& Id, TCalibData& CalData, TCalibModel& Model);
bool ParseCalibData(TMemoryStream* Stream, const std::string& Id, TCalibData& CalData, TCalibModel& Model);

}  // namespace vrk
