// The line converter of vrkgeo convert.
#include "apps/convert_lines.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "apps/cli.h"

namespace vrk::cli {

namespace {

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
    throw TLineError{std::string(What) + " is not a number: " + Quoted(Text)};
  return v;
}

// An angle in decimal degrees or degrees, minutes and seconds, with a sign or a
// hemisphere letter. Axis: 'N' for latitudes (N/S), 'E' for longitudes (E/W), 0 when
// either may come; it receives the axis the letter named (0 without letter).
double ParseAngle(std::string_view Text, char& Axis) {
  const std::string_view shown = Text;
  const auto bad = [&](const char* why) { return TLineError{std::string(why) + ": " + Quoted(shown)}; };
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
  // The UTM coordinates the position was read as (zone 0: none), for an MGRS reference
  // made from them rather than from a latitude and longitude a rounding error away.
  int Zone = 0;
  bool South = false;
  double Easting = 0, Northing = 0;
};

// Heights below -b^2/a (the radius of curvature of the meridian at the equator, the
// smallest: about 6,335 km on WGS 84) reach the region about the centre where a
// position has more than one geodetic latitude.
double MinHeight(TGeoEllipsoid Ell) {
  const TEllipsoidAxes& e = GeoEllipsoidData[Ell];
  return -e.b * e.b / e.a;
}

// Written so that NaN fails as well.
void CheckHeight(double Height, TGeoEllipsoid Ell) {
  if (!(Height > MinHeight(Ell) && Height <= MaxHeight))
    throw TLineError{"height outside " + std::to_string(static_cast<long long>(MinHeight(Ell))) +
                     "..1000000000 m"};
}

TPosition ReadGeo(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N, TGeoEllipsoid Ell) {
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
    CheckHeight(p.Height, Ell);
    p.HasHeight = true;
  }
  return p;
}

// UTM: the inverse series is trusted where the forward series takes its result back to
// the grid position (both are truncated series in the distance from the central
// meridian; near the poles they part within a few dozen kilometres of it).
void InverseUtm(double Easting, double Northing, int Zone, bool South, TGeoEllipsoid Ell, TPosition& P) {
  UTMToLatLong(Easting, Northing, Zone, South, Ell, P.Lat, P.Long);
  if (!std::isfinite(P.Lat) || !std::isfinite(P.Long) || P.Lat < -90 || P.Lat > 90)
    throw TLineError{"coordinates outside the grid"};
  constexpr double Rad = std::numbers::pi / 180.0;
  constexpr double Scale = 0.9996, FalseEasting = 500000.0, FalseNorthingSouth = 10000000.0;
  double x = 0, y = 0;
  LatLongToTM(P.Lat * Rad, P.Long * Rad, UTMCentralMeridian(Zone), Ell, x, y);
  const double east = Scale * x + FalseEasting;
  const double north = Scale * y + (South ? FalseNorthingSouth : 0.0);
  if (!(std::hypot(east - Easting, north - Northing) <= GridTolerance))
    throw TLineError{"position too far from the zone's central meridian for the projection"};
  if (P.Long > 180) P.Long -= 360;
  if (P.Long <= -180) P.Long += 360;
}

// UPS: a position on the pole's own hemisphere (the stereographic plane beyond the
// equator's image runs towards the other pole).
void InverseUps(double X, double Y, bool South, TGeoEllipsoid Ell, TPosition& P) {
  UPSToLatLong(X, Y, South, Ell, P.Lat, P.Long);
  if (!std::isfinite(P.Long) || !(South ? P.Lat >= -90 && P.Lat <= 0 : P.Lat >= 0 && P.Lat <= 90))
    throw TLineError{"coordinates outside the polar grid's hemisphere"};
}

TPosition ReadGrid(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N, TGeoEllipsoid Ell) {
  if (N != 3) throw TLineError{"expected ZONEh EASTING NORTHING (h: n or s) or h X Y for UPS"};
  std::string_view zone = F[0];
  const char h = zone.empty() ? 0 : LowerAscii(zone.back());
  if (h != 'n' && h != 's') throw TLineError{"the zone must end in n or s: " + Quoted(zone)};
  zone.remove_suffix(1);
  const double x = ParseNumber(F[1], "easting");
  const double y = ParseNumber(F[2], "northing");
  TPosition p;
  if (zone.empty()) {
    InverseUps(x, y, h == 's', Ell, p);
  } else {
    int z = 0;
    const auto r = std::from_chars(zone.data(), zone.data() + zone.size(), z);
    if (r.ec != std::errc() || r.ptr != zone.data() + zone.size() || z < 1 || z > 60)
      throw TLineError{"UTM zone must be 1..60: " + Quoted(F[0])};
    InverseUtm(x, y, z, h == 's', Ell, p);
    p.Zone = z;
    p.South = h == 's';
    p.Easting = x;
    p.Northing = y;
  }
  return p;
}

// The whole line is the reference, so that its parts may stand apart.
TPosition ReadMgrs(std::string_view Line, TGeoEllipsoid Ell) {
  const auto first = Line.find_first_not_of(" \t");
  const auto last = Line.find_last_not_of(" \t");
  TPosition p;
  try {
    MGRSToLatLong(Line.substr(first, last + 1 - first), Ell, p.Lat, p.Long);
  } catch (const EVrkGeoBasicsError& e) {
    throw TLineError{e.what()};
  }
  return p;
}

TPosition ReadXyz(const std::array<std::string_view, MaxFields + 1>& F, std::size_t N, TGeoEllipsoid Ell) {
  if (N != 3) throw TLineError{"expected X Y Z"};
  const double x = ParseNumber(F[0], "X"), y = ParseNumber(F[1], "Y"), z = ParseNumber(F[2], "Z");
  if (!(std::hypot(x, y, z) <= GeoEllipsoidData[Ell].a + MaxHeight))
    throw TLineError{"position farther than 1000000000 m above the ellipsoid"};
  TPosition p;
  CartesianToGeo(x, y, z, Ell, p.Lat, p.Long, p.Height);
  CheckHeight(p.Height, Ell);
  p.HasHeight = true;
  return p;
}

void PutFixed(std::string& Out, double Value, int Decimals) {
  if (!AppendFixed(Out, Value, Decimals)) throw TLineError{"a result too large to write"};
}

void PutAngle(std::string& Out, double Angle, bool IsLat, const TConvertSetup& S) {
  if (S.Format == dfDegrees) {
    PutFixed(Out, Angle, S.Precision + 5);
    return;
  }
  const int decimals = S.Format == dfDegMin ? S.Precision + 3 : S.Precision + 1;
  const std::string text = DegreeToStr(Angle, S.Format, decimals);
  Out += text;
  // A value that rounds to zero carries no hemisphere of its own: N or E.
  const bool zero = text.find_first_not_of("0.\xC2\xB0'\"") == std::string::npos;
  Out += IsLat ? (Angle < 0 && !zero ? 'S' : 'N') : (Angle < 0 && !zero ? 'W' : 'E');
}

void PutUps(std::string& Out, const TPosition& P, const TConvertSetup& S) {
  double x = 0, y = 0;
  LatLongToUPS(P.Lat, P.Long, S.OutEll, x, y);
  Out += P.Lat >= 0 ? "n " : "s ";
  PutFixed(Out, x, S.Precision);
  Out += ' ';
  PutFixed(Out, y, S.Precision);
}

void WritePosition(std::string& Out, const TPosition& P, const TConvertSetup& S) {
  switch (S.Out) {
    case TForm::Geo:
      PutAngle(Out, P.Lat, true, S);
      Out += ' ';
      PutAngle(Out, P.Long, false, S);
      if (P.HasHeight) {
        Out += ' ';
        PutFixed(Out, P.Height, S.Precision);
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
      Out += std::to_string(zone);
      Out += P.Lat < 0 ? "s " : "n ";
      PutFixed(Out, e, S.Precision);
      Out += ' ';
      PutFixed(Out, n, S.Precision);
      break;
    }
    case TForm::Ups:
      PutUps(Out, P, S);
      break;
    case TForm::Mgrs:
      Out += P.Zone != 0 ? UTMToMGRS(P.Zone, P.South, P.Easting, P.Northing, S.OutEll, S.Precision)
                         : LatLongToMGRS(P.Lat, P.Long, S.OutEll, S.Precision);
      break;
    case TForm::Xyz: {
      double x = 0, y = 0, z = 0;
      GeoToCartesian(P.Lat, P.Long, P.Height, S.OutEll, x, y, z);
      PutFixed(Out, x, S.Precision);
      Out += ' ';
      PutFixed(Out, y, S.Precision);
      Out += ' ';
      PutFixed(Out, z, S.Precision);
      break;
    }
  }
  Out += '\n';
}

TPosition ReadLine(std::string_view Line, const TConvertSetup& S) {
  std::array<std::string_view, MaxFields + 1> fields;
  const std::size_t n = SplitFields(Line, fields);
  if (n > MaxFields) throw TLineError{"too many fields"};
  TPosition p;
  switch (S.In) {
    case TForm::Geo: p = ReadGeo(fields, n, S.InEll); break;
    case TForm::Utm: p = ReadGrid(fields, n, S.InEll); break;
    case TForm::Mgrs: p = ReadMgrs(Line, S.InEll); break;
    default: p = ReadXyz(fields, n, S.InEll); break;
  }
  if (S.FromDatum != 0) {
    TPosition q;
    q.HasHeight = p.HasHeight;
    const int status = HelmertTransform(S.FromDatum, p.Lat, p.Long, p.Height, S.ToDatum, q.Lat, q.Long, q.Height);
    if (status != 0) throw TLineError{"datum transformation failed (status " + std::to_string(status) + ")"};
    if (!std::isfinite(q.Lat) || !std::isfinite(q.Long)) throw TLineError{"datum transformation failed"};
    CheckHeight(q.Height, S.OutEll);
    p = q;
  }
  return p;
}

}  // namespace

bool ConvertLine(std::string_view Line, const TConvertSetup& Setup, std::string& Out, std::string& Error) {
  const std::size_t size = Out.size();
  try {
    WritePosition(Out, ReadLine(Line, Setup), Setup);
    return true;
  } catch (const TLineError& e) {
    Out.resize(size);
    Error = e.Text;
    return false;
  }
}

bool ReadAnyPosition(std::string_view Line, double& Lat, double& Long, std::string& Error) {
  static constexpr std::pair<TForm, const char*> Forms[] = {
      {TForm::Geo, "degrees"}, {TForm::Utm, "UTM"}, {TForm::Mgrs, "MGRS"}, {TForm::Xyz, "geocentric"}};
  if (Line.find_first_not_of(" \t") == std::string_view::npos) {
    Error = "no position given";
    return false;
  }
  std::string why;
  for (const auto& [form, name] : Forms) {
    TConvertSetup setup;
    setup.In = form;
    try {
      const TPosition p = ReadLine(Line, setup);
      Lat = p.Lat;
      Long = p.Long >= 180 ? p.Long - 360 : p.Long;
      return true;
    } catch (const TLineError& e) {
      why += std::string(why.empty() ? "" : "; ") + name + ": " + e.Text;
    }
  }
  Error = Quoted(Line) + " is no position (" + why + ")";
  return false;
}

}  // namespace vrk::cli
