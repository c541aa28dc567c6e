// vrkgeo convert: positions from standard input, one a line, converted to standard
// output between geographic, UTM/UPS and geocentric coordinates, optionally from one
// datum to another.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"
#include "apps/convert_lines.h"

namespace vrk::cli {

namespace {

// No option here is repeatable, so TArgs refuses any option given twice. The precision range
// depends on --out and is checked in RunConvert.
const std::vector<TOptionDef> ConvertOptions = {
    {"in", 'i', "FORM", "input form: geo (default), utm (UTM or UPS), xyz (geocentric), mgrs"},
    {"out", 'o', "FORM", "output form: utm (default; UPS beyond the UTM area), ups, geo, xyz, mgrs"},
    {"ellipsoid", 'e', "NAME", "ellipsoid of input and output, e.g. gelWGS84 (the default) or Clrk66"},
    {"from", 0, "DATUM", "datum of the input: number 1..271, NAME or NAME:REGION (default WGS 84)"},
    {"to", 0, "DATUM", "datum of the output (default WGS 84)"},
    {"format", 'f', "FMT", "degrees written as dec (default, signed), dm or dms (with N/S/E/W)"},
    {"precision", 'p', "N", "0..9 (default 0): metres with N decimals, degrees to 1e-(N+5); MGRS: 0..10 digits (default 5: 1 m)"},
    {"list-datums", 0, "", "list the datum table and exit"},
    {"list-ellipsoids", 0, "", "list the ellipsoids and exit"},
    {"help", 'h', "", "show this help"},
};

constexpr const char* ConvertHelp =
    "usage: vrkgeo convert [OPTIONS] < INPUT > OUTPUT\n"
    "\n"
    "Reads one position a line and writes it converted. Input forms:\n"
    "  geo  LAT LON [HEIGHT]   degrees as 47.5, -8.25, 47.5N, 47°30'N, 47°30'45\"N, 8°15.5'E;\n"
    "                          a comma may separate the fields; an E/W value first is swapped\n"
    "  utm  ZONEh EASTING NORTHING   e.g. 32n 500000 5300000 (h: n or s);\n"
    "       h X Y                    UPS, e.g. n 2000000 2000000\n"
    "  xyz  X Y Z              earth-centred metres\n"
    "  mgrs REFERENCE          MGRS, e.g. 32TMT4351561002 or 32T MT 43515 61002; read as\n"
    "                          the centre of its square\n"
    "Valid ranges: heights from -b^2/a of the ellipsoid (-6335439 m on WGS 84; nearer\n"
    "the centre a position has several geodetic latitudes) to 1000000000 m, and\n"
    "geocentric positions within that; UTM positions where the projection's inverse\n"
    "and forward series agree to a millimetre (at least 6.4 degrees of longitude\n"
    "either side of the central meridian, wider than any zone: 716 km at the equator,\n"
    "140 km at 80 degrees); UPS positions on the pole's own hemisphere.\n"
    "Blank lines are skipped. A line that cannot be read or converted is reported on\n"
    "standard error with its number and the run goes on; the exit status is then 1.\n"
    "With --from/--to the position is carried between the datums (seven-parameter\n"
    "transformation through WGS 84) on their ellipsoids; heights are ellipsoidal.\n"
    "\n"
    "options:\n";

// Case is ignored. "ups" is accepted only as an output form, since UPS input is read under "utm"
// with a lone hemisphere letter in place of the zone. The error lists the forms valid for the
// option at hand.
TForm ParseForm(const std::string& Text, bool Output) {
  const std::string t = LowerCaseAscii(Text);
  if (t == "geo") return TForm::Geo;
  if (t == "utm") return TForm::Utm;
  if (t == "xyz") return TForm::Xyz;
  if (t == "mgrs") return TForm::Mgrs;
  if (t == "ups" && Output) return TForm::Ups;
  throw EUsage(std::string(Output ? "--out" : "--in") + ": unknown form " + Quoted(Text) +
               (Output ? " (geo, utm, ups, xyz, mgrs)" : " (geo, utm, xyz, mgrs)"));
}

// Matches a table id in full or without its first three characters, case ignored, so "gelWGS84"
// and "wgs84" select the same entry. The table index is cast to TGeoEllipsoid, so the enum follows
// the table's order.
TGeoEllipsoid ParseEllipsoid(const std::string& Text) {
  const std::string t = LowerCaseAscii(Text);
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
    const std::string id = LowerCaseAscii(GeoEllipsoidId[i]);
    if (t == id || t == id.substr(3)) return static_cast<TGeoEllipsoid>(i);
  }
  throw EUsage("--ellipsoid: unknown ellipsoid " + Quoted(Text) + " (see --list-ellipsoids)");
}

// Datum names are compared without letter case and without the blanks, commas and
// points some of them carry at their end.
std::string DatumKey(std::string_view Text) {
  // Trailing blanks, commas and points are stripped first, then leading blanks. For example "
  // European 1950, " becomes "european 1950".
  std::string s = LowerCaseAscii(Text);
  while (!s.empty() && (s.back() == ' ' || s.back() == ',' || s.back() == '.')) s.pop_back();
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// A leading digit selects a datum by number, checked against 1..GeoDatumCount. Otherwise NAME or
// NAME:REGION is compared with every table row through DatumKey on both sides. Without a colon the
// region is ignored, so a name several regions share is ambiguous. The error then lists each
// candidate as its number and NAME:REGION.
int ParseDatum(const std::string& Option, const std::string& Text) {
  if (!Text.empty() && std::isdigit(static_cast<unsigned char>(Text[0])))
    return ParseInt(Text, "--" + Option, 1, GeoDatumCount);
  // Without a colon, substr(0, npos) takes the whole text as the name.
  const auto colon = Text.find(':');
  const std::string name = DatumKey(Text.substr(0, colon));
  const std::string region = colon == std::string::npos ? std::string() : DatumKey(Text.substr(colon + 1));
  std::vector<int> hits;
  // Datum numbers run from 1 to GeoDatumCount and index GeoDatumData directly.
  for (int i = 1; i <= GeoDatumCount; ++i) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(i)];
    if (DatumKey(d.Name.view()) != name) continue;
    if (colon != std::string::npos && DatumKey(d.Region.view()) != region) continue;
    hits.push_back(i);
  }
  if (hits.size() == 1) return hits[0];
  if (hits.empty()) throw EUsage("--" + Option + ": no datum " + Quoted(Text) + " (see --list-datums)");
  std::string list;
  for (int i : hits) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(i)];
    list += "\n  " + std::to_string(i) + "  " + d.Name.str() + ":" + d.Region.str();
  }
  throw EUsage("--" + Option + ": " + Quoted(Text) + " names several datums; give the number or NAME:REGION:" + list);
}

// Each line holds the number, name, region and ellipsoid id, separated by tabs, the same number
// and NAME:REGION that ParseDatum accepts.
void ListDatums() {
  TOutBuffer out(1);
  for (int i = 1; i <= GeoDatumCount; ++i) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(i)];
    out.PutInt(i);
    out.Put('\t');
    out.Put(d.Name.view());
    out.Put('\t');
    out.Put(d.Region.view());
    out.Put('\t');
    out.Put(GeoEllipsoidId[d.Ellipsoid]);
    out.Put('\n');
  }
  out.Flush();
}

// Each line holds an ellipsoid id, which ParseEllipsoid accepts, and its name.
void ListEllipsoids() {
  TOutBuffer out(1);
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
    out.Put(GeoEllipsoidId[i]);
    out.Put('\t');
    out.Put(GeoEllipsoidName[i]);
    out.Put('\n');
  }
  out.Flush();
}

}  // namespace

// --help, --list-datums and --list-ellipsoids are checked in that order, and the first one given
// ends the run. All other options are settled before any input is read, so a usage error never
// leaves partial output.
int RunConvert(const TArgList& Args) {
  const TArgs args(ConvertOptions, Args);
  if (args.Has("help")) return PrintHelp(ConvertHelp, ConvertOptions);
  if (args.Has("list-datums")) {
    ListDatums();
    return ExitOk;
  }
  if (args.Has("list-ellipsoids")) {
    ListEllipsoids();
    return ExitOk;
  }
  if (!args.Positional().empty())
    throw EUsage("unexpected argument " + Quoted(args.Positional()[0]) + " (positions are read from standard input)");

  TConvertSetup s;
  s.In = ParseForm(args.Get("in", "geo"), false);
  s.Out = ParseForm(args.Get("out", "utm"), true);
  // Both an ellipsoid and a datum would set the ellipsoid, so they cannot be combined.
  if (args.Has("ellipsoid") && (args.Has("from") || args.Has("to")))
    throw EUsage("--ellipsoid and --from/--to exclude each other: a datum brings its ellipsoid");
  if (args.Has("ellipsoid")) s.InEll = s.OutEll = ParseEllipsoid(args.Get("ellipsoid"));
  // When only one of --from and --to is given, the other side is WGS 84. Both ellipsoids then come
  // from their datums' table rows.
  if (args.Has("from") || args.Has("to")) {
    s.FromDatum = args.Has("from") ? ParseDatum("from", args.Get("from")) : GeoDatumWGS84;
    s.ToDatum = args.Has("to") ? ParseDatum("to", args.Get("to")) : GeoDatumWGS84;
    s.InEll = GeoDatumData[static_cast<std::size_t>(s.FromDatum)].Ellipsoid;
    s.OutEll = GeoDatumData[static_cast<std::size_t>(s.ToDatum)].Ellipsoid;
  }
  const std::string fmt = LowerCaseAscii(args.Get("format", "dec"));
  if (fmt == "dec") s.Format = dfDegrees;
  else if (fmt == "dm") s.Format = dfDegMin;
  else if (fmt == "dms") s.Format = dfDegMinSec;
  else throw EUsage("--format: unknown format " + Quoted(args.Get("format")) + " (dec, dm, dms)");
  // MGRS output takes 0..MGRSMaxPrecision digits with a default of 5. Every other form takes 0..9
  // with a default of 0.
  if (s.Out == TForm::Mgrs)
    s.Precision = ParseInt(args.Get("precision", "5"), "--precision", 0, MGRSMaxPrecision);
  else
    s.Precision = ParseInt(args.Get("precision", "0"), "--precision", 0, 9);

  // Descriptors 0 and 1 are standard input and output.
  TLineReader in(0);
  TOutBuffer out(1);
  std::string_view line;
  std::string converted, error;
  int64_t failed = 0;
  while (in.Next(line)) {
    // Lines of only blanks and tabs are skipped, but they still count toward the line numbers that
    // are reported.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    converted.clear();
    // converted is cleared for every line. On failure, error holds the reason for this line.
    if (ConvertLine(line, s, converted, error)) {
      out.Put(converted);
      continue;
    }
    // Keep the order of output and messages when both go to one place.
    out.Flush();
    ++failed;
    // LineNumber counts every line read, blank ones included, so the number matches the input's
    // own lines.
    std::fprintf(stderr, "vrkgeo convert: line %lld: %s\n", static_cast<long long>(in.LineNumber()), error.c_str());
  }
  out.Flush();
  // Any failed line makes the exit status 1, even though every other line was converted.
  return failed ? ExitFailure : ExitOk;
}

}  // namespace vrk::cli
