// vrkgeo convert: positions from standard input, one a line, converted to standard
// output between geographic, UTM/UPS and geocentric coordinates, optionally from one
// datum to another.
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <vrkgeo.h>

#include "apps/cli.h"
#include "apps/commands.h"

namespace vrk::cli {

namespace {

enum class TForm { Geo, Utm, Ups, Xyz };

const std::vector<TOptionDef> ConvertOptions = {
    {"in", 'i', "FORM", "input form: geo (default), utm (UTM or UPS), xyz (geocentric)"},
    {"out", 'o', "FORM", "output form: utm (default; UPS beyond the UTM area), ups, geo, xyz"},
    {"ellipsoid", 'e', "NAME", "ellipsoid of input and output, e.g. gelWGS84 (the default) or Clrk66"},
    {"from", 0, "DATUM", "datum of the input: number 1..271, NAME or NAME:REGION (default WGS 84)"},
    {"to", 0, "DATUM", "datum of the output (default WGS 84)"},
    {"format", 'f', "FMT", "degrees written as dec (default, signed), dm or dms (with N/S/E/W)"},
    {"precision", 'p', "N", "0..9 (default 0): metres with N decimals, degrees to 1e-(N+5)"},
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
    "Blank lines are skipped. A line that cannot be read or converted is reported on\n"
    "standard error with its number and the run goes on; the exit status is then 1.\n"
    "With --from/--to the position is carried between the datums (seven-parameter\n"
    "transformation through WGS 84) on their ellipsoids; heights are ellipsoidal.\n"
    "\n"
    "options:\n";

TForm ParseForm(const std::string& Text, bool Output) {
  const std::string t = LowerCaseAscii(Text);
  if (t == "geo") return TForm::Geo;
  if (t == "utm") return TForm::Utm;
  if (t == "xyz") return TForm::Xyz;
  if (t == "ups" && Output) return TForm::Ups;
  throw EUsage(std::string(Output ? "--out" : "--in") + ": unknown form \"" + Text + "\"" +
               (Output ? " (geo, utm, ups, xyz)" : " (geo, utm, xyz)"));
}

TGeoEllipsoid ParseEllipsoid(const std::string& Text) {
  const std::string t = LowerCaseAscii(Text);
  for (std::size_t i = 0; i < GeoEllipsoidCount; ++i) {
    const std::string id = LowerCaseAscii(GeoEllipsoidId[i]);
    if (t == id || t == id.substr(3)) return static_cast<TGeoEllipsoid>(i);
  }
  throw EUsage("--ellipsoid: unknown ellipsoid \"" + Text + "\" (see --list-ellipsoids)");
}

// Datum names are compared without letter case and without the blanks, commas and
// points some of them carry at their end.
std::string DatumKey(std::string_view Text) {
  std::string s = LowerCaseAscii(Text);
  while (!s.empty() && (s.back() == ' ' || s.back() == ',' || s.back() == '.')) s.pop_back();
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

int ParseDatum(const std::string& Option, const std::string& Text) {
  if (!Text.empty() && std::isdigit(static_cast<unsigned char>(Text[0])))
    return ParseInt(Text, "--" + Option, 1, GeoDatumCount);
  const auto colon = Text.find(':');
  const std::string name = DatumKey(Text.substr(0, colon));
  const std::string region = colon == std::string::npos ? std::string() : DatumKey(Text.substr(colon + 1));
  std::vector<int> hits;
  for (int i = 1; i <= GeoDatumCount; ++i) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(i)];
    if (DatumKey(d.Name.view()) != name) continue;
    if (colon != std::string::npos && DatumKey(d.Region.view()) != region) continue;
    hits.push_back(i);
  }
  if (hits.size() == 1) return hits[0];
  if (hits.empty()) throw EUsage("--" + Option + ": no datum \"" + Text + "\" (see --list-datums)");
  std::string list;
  for (int i : hits) {
    const TGeoDatum& d = GeoDatumData[static_cast<std::size_t>(i)];
    list += "\n  " + std::to_string(i) + "  " + d.Name.str() + ":" + d.Region.str();
  }
  throw EUsage("--" + Option + ": \"" + Text + "\" names several datums; give the number or NAME:REGION:" + list);
}

// Fields of a line: split at blanks, tabs and commas.
constexpr std::size_t MaxFields = 5;
std::size_t SplitFields(std::string_view Line, std::array<std::string_view, MaxFields + 1>& Fields) {
  std::size_t n = 0, i = 0;
  const auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < Line.size()) {
    while (i < Line.size() && sep(Line[i])) ++i;
    if (i == Line.size()) break;
    const std::size_t start = i;
    while (i < Line.size() && !sep(Line[i])) ++i;
    if (n <= MaxFields) Fields[n] = Line.substr(start, i - start);
    ++n;
  }
  return n;
}

// A line that cannot be converted; the text says why.
struct TLineError {
  std::string Text;
};

double ParseNumber(std::string_view Text, const char* What) {
  double v = 0;
  const char* first = Text.data();
  const char* last = first + Text.size();
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  if (first == last || r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
    throw TLineError{std::string(What) + " is not a number: \"" + std::string(Text) + "\""};
  return v;
}

// An angle in decimal degrees or degrees, minutes and seconds, with a sign or a
// hemisphere letter. Axis: 'N' for latitudes (N/S), 'E' for longitudes (E/W), 0 when
// either may come; it receives the axis the letter named (0 without letter).
double ParseAngle(std::string_view Text, char& Axis) {
  const std::string shown(Text);
  const auto bad = [&](const char* why) { return TLineError{std::string(why) + ": \"" + shown + "\""}; };
  double sign = 1;
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) {
    sign = Text[0] == '-' ? -1 : 1;
    Text.remove_prefix(1);
  }
  char letter = 0;
  if (!Text.empty()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(Text.back())));
    if (c == 'N' || c == 'S' || c == 'E' || c == 'W') {
      letter = c;
      Text.remove_suffix(1);
    }
  }
  if (letter && Text.size() + 1 < shown.size()) throw bad("a sign and a hemisphere letter together");
  std::array<double, 3> parts{};
  int nparts = 0;
  bool fractionSeen = false;
  static constexpr std::string_view Marks[3] = {"\xC2\xB0", "'", "\""};
  while (!Text.empty()) {
    if (nparts == 3 || fractionSeen) throw bad("unreadable angle");
    double v = 0;
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || !std::isfinite(v) || v < 0) throw bad("unreadable angle");
    const std::string_view number(Text.data(), static_cast<std::size_t>(r.ptr - Text.data()));
    fractionSeen = number.find('.') != std::string_view::npos;
    Text.remove_prefix(number.size());
    parts[static_cast<std::size_t>(nparts)] = v;
    // The mark behind the number says which field it is; a bare number is degrees
    // only as the whole angle, else the field after the one before.
    int field = nparts;
    for (int m = 0; m < 3; ++m)
      if (Text.substr(0, Marks[m].size()) == Marks[m]) {
        field = m;
        Text.remove_prefix(Marks[m].size());
        break;
      }
    if (field != nparts) throw bad("unreadable angle");
    if (nparts > 0 && v >= 60) throw bad("minutes and seconds must be below 60");
    ++nparts;
  }
  if (nparts == 0) throw bad("missing angle");
  if (letter) {
    if (Axis != 0 && ((Axis == 'N') != (letter == 'N' || letter == 'S'))) throw bad("hemisphere letter of the other axis");
    Axis = (letter == 'N' || letter == 'S') ? 'N' : 'E';
    if (letter == 'S' || letter == 'W') sign = -1;
  } else {
    Axis = 0;
  }
  return sign * (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
}

struct TPosition {
  double Lat = 0, Long = 0, Height = 0;
  bool HasHeight = false;
};

struct TConvertSetup {
  TForm In = TForm::Geo;
  TForm Out = TForm::Utm;
  TGeoEllipsoid InEll = gelWGS84;
  TGeoEllipsoid OutEll = gelWGS84;
  int FromDatum = 0;  // 0: no datum transformation
  int ToDatum = 0;
  TDegreeFormat Format = dfDegrees;
  int Precision = 0;
};

TPosition ReadGeo(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N) {
  if (N != 2 && N != 3) throw TLineError{"expected LAT LON [HEIGHT]"};
  char axis1 = 0, axis2 = 0;
  double a = ParseAngle(F[0], axis1);
  double b = ParseAngle(F[1], axis2);
  if (axis1 != 0 && axis1 == axis2) throw TLineError{"both angles name the same axis"};
  if (axis1 == 'E' || axis2 == 'N') std::swap(a, b);
  TPosition p;
  p.Lat = a;
  p.Long = b;
  if (p.Lat < -90 || p.Lat > 90) throw TLineError{"latitude outside -90..90"};
  if (p.Long < -180 || p.Long > 180) throw TLineError{"longitude outside -180..180"};
  if (N == 3) {
    p.Height = ParseNumber(F[2], "height");
    p.HasHeight = true;
  }
  return p;
}

TPosition ReadGrid(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N, TGeoEllipsoid Ell) {
  if (N != 3) throw TLineError{"expected ZONEh EASTING NORTHING (h: n or s) or h X Y for UPS"};
  std::string_view zone = F[0];
  const char h = zone.empty() ? 0 : LowerAscii(zone.back());
  if (h != 'n' && h != 's') throw TLineError{"the zone must end in n or s: \"" + std::string(zone) + "\""};
  zone.remove_suffix(1);
  const double x = ParseNumber(F[1], "easting");
  const double y = ParseNumber(F[2], "northing");
  TPosition p;
  if (zone.empty()) {
    UPSToLatLong(x, y, h == 's', Ell, p.Lat, p.Long);
  } else {
    int z = 0;
    const auto r = std::from_chars(zone.data(), zone.data() + zone.size(), z);
    if (r.ec != std::errc() || r.ptr != zone.data() + zone.size() || z < 1 || z > 60)
      throw TLineError{"UTM zone must be 1..60: \"" + std::string(F[0]) + "\""};
    UTMToLatLong(x, y, z, h == 's', Ell, p.Lat, p.Long);
  }
  if (!std::isfinite(p.Lat) || !std::isfinite(p.Long) || p.Lat < -90 || p.Lat > 90)
    throw TLineError{"coordinates outside the grid"};
  return p;
}

TPosition ReadXyz(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N, TGeoEllipsoid Ell) {
  if (N != 3) throw TLineError{"expected X Y Z"};
  const double x = ParseNumber(F[0], "X"), y = ParseNumber(F[1], "Y"), z = ParseNumber(F[2], "Z");
  TPosition p;
  CartesianToGeo(x, y, z, Ell, p.Lat, p.Long, p.Height);
  p.HasHeight = true;
  return p;
}

void PutAngle(TOutBuffer& Out, double Angle, bool IsLat, const TConvertSetup& S) {
  if (S.Format == dfDegrees) {
    Out.PutFixed(Angle, S.Precision + 5);
    return;
  }
  const int decimals = S.Format == dfDegMin ? S.Precision + 3 : S.Precision + 1;
  const std::string text = DegreeToStr(Angle, S.Format, decimals);
  Out.Put(text);
  // A value that rounds to zero carries no hemisphere of its own: N or E.
  const bool zero = text.find_first_not_of("0.\xC2\xB0'\"") == std::string::npos;
  Out.Put(IsLat ? (Angle < 0 && !zero ? 'S' : 'N') : (Angle < 0 && !zero ? 'W' : 'E'));
}

void PutUps(TOutBuffer& Out, const TPosition& P, const TConvertSetup& S) {
  double x = 0, y = 0;
  LatLongToUPS(P.Lat, P.Long, S.OutEll, x, y);
  Out.Put(P.Lat >= 0 ? "n " : "s ");
  Out.PutFixed(x, S.Precision);
  Out.Put(' ');
  Out.PutFixed(y, S.Precision);
}

void WritePosition(TOutBuffer& Out, const TPosition& P, const TConvertSetup& S) {
  switch (S.Out) {
    case TForm::Geo:
      PutAngle(Out, P.Lat, true, S);
      Out.Put(' ');
      PutAngle(Out, P.Long, false, S);
      if (P.HasHeight) {
        Out.Put(' ');
        Out.PutFixed(P.Height, S.Precision);
      }
      break;
    case TForm::Utm: {
      // 180 E is the same meridian as 180 W, which lies in zone 1.
      const double lon = P.Long >= 180 ? P.Long - 360 : P.Long;
      int zone = 0;
      double e = 0, n = 0;
      LatLongToUTM(P.Lat, lon, S.OutEll, zone, e, n);
      if (zone == 0) {
        PutUps(Out, P, S);
        break;
      }
      Out.PutInt(zone);
      Out.Put(P.Lat < 0 ? "s " : "n ");
      Out.PutFixed(e, S.Precision);
      Out.Put(' ');
      Out.PutFixed(n, S.Precision);
      break;
    }
    case TForm::Ups:
      PutUps(Out, P, S);
      break;
    case TForm::Xyz: {
      double x = 0, y = 0, z = 0;
      GeoToCartesian(P.Lat, P.Long, P.Height, S.OutEll, x, y, z);
      Out.PutFixed(x, S.Precision);
      Out.Put(' ');
      Out.PutFixed(y, S.Precision);
      Out.Put(' ');
      Out.PutFixed(z, S.Precision);
      break;
    }
  }
  Out.Put('\n');
}

TPosition ConvertLine(std::string_view Line, const TConvertSetup& S) {
  std::array<std::string_view, MaxFields + 1> fields;
  const std::size_t n = SplitFields(Line, fields);
  if (n > MaxFields) throw TLineError{"too many fields"};
  TPosition p;
  switch (S.In) {
    case TForm::Geo: p = ReadGeo(fields, n); break;
    case TForm::Utm: p = ReadGrid(fields, n, S.InEll); break;
    default: p = ReadXyz(fields, n, S.InEll); break;
  }
  if (S.FromDatum != 0) {
    TPosition q = p;
    const int status = HelmertTransform(S.FromDatum, p.Lat, p.Long, p.Height, S.ToDatum, q.Lat, q.Long, q.Height);
    if (status != 0) throw TLineError{"datum transformation failed (status " + std::to_string(status) + ")"};
    p = q;
  }
  return p;
}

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
    throw EUsage("unexpected argument \"" + args.Positional()[0] + "\" (positions are read from standard input)");

  TConvertSetup s;
  s.In = ParseForm(args.Get("in", "geo"), false);
  s.Out = ParseForm(args.Get("out", "utm"), true);
  if (args.Has("ellipsoid") && (args.Has("from") || args.Has("to")))
    throw EUsage("--ellipsoid and --from/--to exclude each other: a datum brings its ellipsoid");
  if (args.Has("ellipsoid")) s.InEll = s.OutEll = ParseEllipsoid(args.Get("ellipsoid"));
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
  else throw EUsage("--format: unknown format \"" + args.Get("format") + "\" (dec, dm, dms)");
  s.Precision = ParseInt(args.Get("precision", "0"), "--precision", 0, 9);

  TLineReader in(0);
  TOutBuffer out(1);
  std::string_view line;
  int64_t failed = 0;
  while (in.Next(line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    try {
      WritePosition(out, ConvertLine(line, s), s);
    } catch (const TLineError& e) {
      // Keep the order of output and messages when both go to one place.
      out.Flush();
      ++failed;
      std::fprintf(stderr, "vrkgeo convert: line %lld: %s\n", static_cast<long long>(in.LineNumber()), e.Text.c_str());
    }
  }
  out.Flush();
  return failed ? ExitFailure : ExitOk;
}

}  // namespace vrk::cli
