// The line converter of vrkgeo convert: one input line in, one output line or the
// reason it cannot be converted out. No process state, so that tests and the fuzz
// target call it directly.
#pragma once

#include <string>
#include <string_view>

#include <vrkgeo.h>

namespace vrk::cli {

enum class TForm { Geo, Utm, Ups, Xyz, Mgrs };

struct TConvertSetup {
  TForm In = TForm::Geo;
  TForm Out = TForm::Utm;
  TGeoEllipsoid InEll = gelWGS84;
  TGeoEllipsoid OutEll = gelWGS84;
  int FromDatum = 0;  // 0: no datum transformation
  int ToDatum = 0;
  TDegreeFormat Format = dfDegrees;
  int Precision = 0;  // 0..9; for MGRS output the digits a coordinate, 0..MGRSMaxPrecision
};

// Heights above this many metres, and geocentric positions farther from the centre,
// are refused: no map or datum is meant for them, and their metres could not be
// written to the precision asked for.
constexpr double MaxHeight = 1e9;
// A UTM position is converted only where the inverse series and the forward series
// agree to this many metres; farther from the central meridian the series diverge.
constexpr double GridTolerance = 1e-3;

// Converts Line (without its line end). On success appends the converted position and
// a line end to Out and returns true; otherwise leaves Out as it was, sets Error to
// the reason and returns false. Blank lines are the caller's to skip.
bool ConvertLine(std::string_view Line, const TConvertSetup& Setup, std::string& Out, std::string& Error);

// Reads Line as a WGS 84 position in whichever input form it is written (geo, UTM or
// UPS, MGRS, geocentric; the first that reads it). True with Lat and Long in degrees
// (longitude in -180..180), else false with Error naming why each form refused it.
bool ReadAnyPosition(std::string_view Line, double& Lat, double& Long, std::string& Error);

}  // namespace vrk::cli
