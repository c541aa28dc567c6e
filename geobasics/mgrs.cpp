#include "geobasics/mgrs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geobasics/internal/axes.h"
#include "geobasics/internal/checks.h"
#include "geobasics/projections.h"

namespace vrk {

using geobasics_internal::Axes;
using geobasics_internal::CheckFinite;
using geobasics_internal::CheckLatitude;

namespace {

constexpr double Square = 100000.0;
constexpr double UTMCycle = 2000000.0;  // the 20 row letters repeat every 2000 km
constexpr double UTMMinLat = -80.0;
constexpr double UTMMaxLat = 84.0;  // exclusive: 84 N itself is in the polar grid
// Longer text is no reference and is not echoed in a message.
constexpr std::size_t MaxShownLength = 40;

// Letters without I and O: the UTM columns (three sets of eight by zone) and the
// polar rows.
constexpr std::string_view Letters24 = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view RowLetters = "ABCDEFGHJKLMNPQRSTUV";
constexpr std::string_view BandLetters = "CDEFGHJKLMNPQRSTUVWX";

// The polar grids: column letters of the western and eastern halves and row letters,
// each starting at the 100 km index given (false origin 2000 km).
struct TPolarBand {
  char Band;
  std::string_view Columns;
  int FirstColumn;
  std::string_view Rows;
  int FirstRow;
};
constexpr TPolarBand PolarBands[] = {
    {'A', "JKLPQRSTUXYZ", 8, "ABCDEFGHJKLMNPQRSTUVWXYZ", 8},
    {'B', "ABCFGHJKLPQR", 20, "ABCDEFGHJKLMNPQRSTUVWXYZ", 8},
    {'Y', "RSTUXYZ", 13, "ABCDEFGHJKLMNP", 13},
    {'Z', "ABCFGHJ", 20, "ABCDEFGHJKLMNP", 13},
};

bool OldLettering(TGeoEllipsoid Ellipsoid) {
  switch (Ellipsoid) {
    case gelClrk66:
    case gelClrk80:
    case gelClrk80RGS:
    case gelBess41:
    case gelBess41Jap:
    case gelBess41Nam: return true;
    default: return false;
  }
}

// Row letter offset of a UTM zone: the current scheme starts odd zones at A and even
// zones at F at the equator, the older one ten letters later.
int RowOffset(int Zone, TGeoEllipsoid Ellipsoid) {
  return (Zone % 2 == 0 ? 5 : 0) + (OldLettering(Ellipsoid) ? 10 : 0);
}

// Digits of a coordinate within its 100 km square, truncated to Precision digits.
void AppendDigits(std::string& Out, int64_t Units, int Precision) {
  // Units are tens of micrometres within the square: 10 digits.
  for (int i = 0; i < Precision; ++i) {
    int64_t div = 1;
    for (int k = i + 1; k < MGRSMaxPrecision; ++k) div *= 10;
    Out += static_cast<char>('0' + (Units / div) % 10);
  }
}

// A grid coordinate split into its 100 km index and tens of micrometres within.
void SplitCoordinate(double Value, int64_t& Index, int64_t& Units) {
  const auto total = static_cast<int64_t>(std::floor(Value * 1e5));
  constexpr int64_t PerSquare = 10000000000;
  Index = total / PerSquare;
  Units = total % PerSquare;
  if (Units < 0) {
    Units += PerSquare;
    --Index;
  }
}

std::string TwoDigits(int Zone) {
  std::string s;
  s += static_cast<char>('0' + Zone / 10);
  s += static_cast<char>('0' + Zone % 10);
  return s;
}

// ---- reading references

class TReferenceError {
 public:
  explicit TReferenceError(std::string_view Text) : FText(Text) {}
  [[noreturn]] void Raise(const std::string& What) const {
    throw EVrkGeoBasicsError("MGRS reference \"" + std::string(FText) + "\": " + What);
  }

 private:
  std::string_view FText;
};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
char Upper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// A reference taken apart; Zone 0 for the polar grids.
struct TParsed {
  int Zone = 0;
  char Band = 0;
  char Column = 0, Row = 0;
  int Precision = 0;
  int64_t East = 0, North = 0;  // the digits as numbers
};

TParsed Parse(std::string_view Text) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (!IsDigit(c) && !IsLetter(c) && c != ' ')
      throw EVrkGeoBasicsError("MGRS reference holds a byte other than a letter, digit or blank (\\x" +
                               std::string(1, "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4]) +
                               std::string(1, "0123456789ABCDEF"[static_cast<unsigned char>(c) & 15]) +
                               " at byte " + std::to_string(i + 1) + ")");
  }
  if (Text.size() > MaxShownLength)
    throw EVrkGeoBasicsError("MGRS reference longer than " + std::to_string(MaxShownLength) + " characters");
  const TReferenceError err(Text);
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < Text.size() && Text[i] == ' ') ++i;
  };
  skipBlanks();
  if (i == Text.size()) throw EVrkGeoBasicsError("empty MGRS reference");
  TParsed p;
  const std::size_t zoneStart = i;
  while (i < Text.size() && IsDigit(Text[i])) ++i;
  const std::size_t zoneDigits = i - zoneStart;
  // More than two digits are refused below, before they could overflow the number.
  for (std::size_t k = zoneStart; k < i && k < zoneStart + 3; ++k) p.Zone = p.Zone * 10 + (Text[k] - '0');
  if (zoneDigits > 2 || (zoneDigits > 0 && (p.Zone < 1 || p.Zone > 60)))
    err.Raise("zone " + std::string(Text.substr(zoneStart, zoneDigits)) + " outside 1..60");
  if (i == Text.size() || !IsLetter(Text[i])) err.Raise("missing latitude band letter");
  p.Band = Upper(Text[i++]);
  if (zoneDigits == 0) {
    if (p.Band != 'A' && p.Band != 'B' && p.Band != 'Y' && p.Band != 'Z')
      err.Raise(std::string("polar band letter '") + p.Band + "' is none of A, B, Y, Z");
  } else if (BandLetters.find(p.Band) == std::string_view::npos) {
    err.Raise(std::string("latitude band letter '") + p.Band + "' is none of C..X (without I and O)");
  }
  skipBlanks();
  if (i + 1 >= Text.size() || !IsLetter(Text[i]) || !IsLetter(Text[i + 1]))
    err.Raise("missing the two letters of the 100 km square");
  p.Column = Upper(Text[i]);
  p.Row = Upper(Text[i + 1]);
  i += 2;
  skipBlanks();
  // The digits: one run, or two runs of equal length separated by blanks.
  std::string_view runs[2];
  int nruns = 0;
  while (i < Text.size()) {
    const std::size_t start = i;
    while (i < Text.size() && IsDigit(Text[i])) ++i;
    if (i == start) err.Raise("letters after the digits");
    if (nruns == 2) err.Raise("more than two groups of digits");
    runs[nruns++] = Text.substr(start, i - start);
    skipBlanks();
  }
  std::string_view east, north;
  if (nruns == 1) {
    if (runs[0].size() % 2 != 0) err.Raise("odd number of digits");
    east = runs[0].substr(0, runs[0].size() / 2);
    north = runs[0].substr(runs[0].size() / 2);
  } else if (nruns == 2) {
    if (runs[0].size() != runs[1].size()) err.Raise("easting and northing of unequal length");
    east = runs[0];
    north = runs[1];
  }
  if (east.size() > MGRSMaxPrecision)
    err.Raise("more than " + std::to_string(MGRSMaxPrecision) + " digits a coordinate");
  p.Precision = static_cast<int>(east.size());
  for (const char c : east) p.East = p.East * 10 + (c - '0');
  for (const char c : north) p.North = p.North * 10 + (c - '0');
  return p;
}

// Longitudes of a zone within a latitude band, with the Norway and Svalbard exceptions;
// false where the zone has no part in the band.
bool ZoneLongitudes(int Zone, char Band, double& West, double& East) {
  const double cm = -183.0 + 6.0 * Zone;
  West = cm - 3.0;
  East = cm + 3.0;
  if (Band == 'V' && Zone == 31) East = 3.0;
  if (Band == 'V' && Zone == 32) West = 3.0;
  if (Band == 'X') {
    if (Zone == 32 || Zone == 34 || Zone == 36) return false;
    if (Zone == 31) East = 9.0;
    if (Zone == 33) West = 9.0, East = 21.0;
    if (Zone == 35) West = 21.0, East = 33.0;
    if (Zone == 37) West = 33.0;
  }
  return true;
}

// Latitudes reached by a 100 km square with its south-west corner at (E0, N0); only
// points where the projection's series hold (the forward series takes them back to a
// millimetre) count, which keeps every point of the zone. False when none holds.
bool SquareLatitudes(double E0, double N0, int Zone, bool South, TGeoEllipsoid Ellipsoid, double& Low,
                     double& High) {
  const double nearest = std::clamp(500000.0, E0, E0 + Square);
  const double eastings[] = {E0, nearest, E0 + Square};
  Low = 90.0;
  High = -90.0;
  bool any = false;
  for (const double n : {N0, N0 + Square})
    for (const double e : eastings) {
      double lat, lon, e2, n2;
      UTMToLatLong(e, n, Zone, South, Ellipsoid, lat, lon);
      LatLongToUTMInZone(lat, lon, Zone, South, Ellipsoid, e2, n2);
      if (!(std::hypot(e2 - e, n2 - n) <= 1e-3)) continue;
      Low = std::min(Low, lat);
      High = std::max(High, lat);
      any = true;
    }
  return any;
}

void UTMReverse(const TParsed& P, TGeoEllipsoid Ellipsoid, const TReferenceError& Err, double& Easting,
                double& Northing, bool& South) {
  double west, east;
  if (!ZoneLongitudes(P.Zone, P.Band, west, east))
    Err.Raise("zone " + std::to_string(P.Zone) + " has no band X");
  const std::size_t set = static_cast<std::size_t>((P.Zone - 1) % 3);
  const std::size_t col = Letters24.find(P.Column);
  if (col == std::string_view::npos || col / 8 != set)
    Err.Raise(std::string("column letter '") + P.Column + "' is not used in zone " + std::to_string(P.Zone));
  const std::size_t rowLetter = RowLetters.find(P.Row);
  if (rowLetter == std::string_view::npos)
    Err.Raise(std::string("row letter '") + P.Row + "' is none of A..V (without I and O)");
  const int row = (static_cast<int>(rowLetter) - RowOffset(P.Zone, Ellipsoid) + 40) % 20;
  const int band = static_cast<int>(BandLetters.find(P.Band));
  const double bandSouth = -80.0 + 8.0 * band;
  const double bandNorth = band == 19 ? UTMMaxLat : bandSouth + 8.0;
  South = P.Band < 'N';

  // The cycle of row letters that puts the square into the band.
  const double e0 = static_cast<double>(col % 8 + 1) * Square;
  const double centreEasting = std::clamp(500000.0, e0, e0 + Square);
  double n0 = 0.0, best = 1e9;
  for (int cycle = 0; cycle < 5; ++cycle) {
    const double n = row * Square + cycle * UTMCycle;
    double lat, lon;
    UTMToLatLong(centreEasting, n + Square / 2, P.Zone, South, Ellipsoid, lat, lon);
    const double off = lat < bandSouth ? bandSouth - lat : lat > bandNorth ? lat - bandNorth : 0.0;
    if (off < best) {
      best = off;
      n0 = n;
    }
  }
  double low, high;
  // A small allowance for the series' rounding at the band's edges.
  constexpr double Allowance = 1e-9;
  if (!SquareLatitudes(e0, n0, P.Zone, South, Ellipsoid, low, high) || high < bandSouth - Allowance ||
      low > bandNorth + Allowance)
    Err.Raise(std::string("square ") + P.Column + P.Row + " lies outside band " + P.Band);
  Easting = e0;
  Northing = n0;
}

void PolarReverse(const TParsed& P, const TReferenceError& Err, double& X, double& Y) {
  const TPolarBand* b = nullptr;
  for (const TPolarBand& pb : PolarBands)
    if (pb.Band == P.Band) b = &pb;
  const std::size_t col = b->Columns.find(P.Column);
  if (col == std::string_view::npos)
    Err.Raise(std::string("column letter '") + P.Column + "' is not used in band " + P.Band);
  const std::size_t row = b->Rows.find(P.Row);
  if (row == std::string_view::npos)
    Err.Raise(std::string("row letter '") + P.Row + "' is not used in band " + P.Band);
  X = static_cast<double>(static_cast<int>(col) + b->FirstColumn) * Square;
  Y = static_cast<double>(static_cast<int>(row) + b->FirstRow) * Square;
}

void CheckPrecision(int Precision) {
  if (Precision < 0 || Precision > MGRSMaxPrecision)
    throw EVrkGeoBasicsError("MGRS precision " + std::to_string(Precision) + " outside 0.." +
                             std::to_string(MGRSMaxPrecision));
}

// The reference of UTM coordinates in a grid zone; the easting within 100..900 km.
std::string GridReference(int Zone, char Band, double Easting, double Northing, TGeoEllipsoid Ellipsoid,
                          int Precision) {
  int64_t col, eastUnits, row, northUnits;
  SplitCoordinate(Easting, col, eastUnits);
  SplitCoordinate(Northing, row, northUnits);
  std::string out = TwoDigits(Zone);
  out += Band;
  out += Letters24[static_cast<std::size_t>((Zone - 1) % 3 * 8 + (col - 1))];
  out += RowLetters[static_cast<std::size_t>((row + RowOffset(Zone, Ellipsoid)) % 20)];
  AppendDigits(out, eastUnits, Precision);
  AppendDigits(out, northUnits, Precision);
  return out;
}

}  // namespace

std::string UTMToMGRS(int Zone, bool South, double Easting, double Northing, TGeoEllipsoid Ellipsoid,
                      int Precision) {
  CheckFinite("easting", Easting);
  CheckFinite("northing", Northing);
  CheckPrecision(Precision);
  double lat, lon;
  UTMToLatLong(Easting, Northing, Zone, South, Ellipsoid, lat, lon);
  int zone = 0;
  char band = ' ';
  if (std::isfinite(lat) && std::isfinite(lon)) {
    lon = std::remainder(lon, 360.0);
    if (lon >= 180.0) lon -= 360.0;
    if (lat >= UTMMinLat && lat < UTMMaxLat) GeoToUTMZone(lat, lon, zone, band);
  }
  if (zone == Zone && South == (lat < 0.0) && Easting >= Square && Easting < 9.0 * Square)
    return GridReference(Zone, band, Easting, Northing, Ellipsoid, Precision);
  return LatLongToMGRS(lat, lon, Ellipsoid, Precision);
}

std::string LatLongToMGRS(double Lat, double Long, TGeoEllipsoid Ellipsoid, int Precision) {
  CheckLatitude("latitude", Lat);
  CheckFinite("longitude", Long);
  Axes(Ellipsoid);
  CheckPrecision(Precision);
  Long = std::fmod(Long, 360.0);
  if (Long >= 180.0) Long -= 360.0;
  if (Long < -180.0) Long += 360.0;

  std::string out;
  int64_t col, eastUnits, row, northUnits;
  if (Lat >= UTMMinLat && Lat < UTMMaxLat) {
    int zone;
    char band;
    GeoToUTMZone(Lat, Long, zone, band);
    double e, n;
    LatLongToUTMInZone(Lat, Long, zone, Lat < 0.0, Ellipsoid, e, n);
    return GridReference(zone, band, e, n, Ellipsoid, Precision);
  } else {
    double x, y;
    LatLongToUPS(Lat, Long, Ellipsoid, x, y);
    SplitCoordinate(x, col, eastUnits);
    SplitCoordinate(y, row, northUnits);
    const bool eastern = col >= 20;
    const TPolarBand& b = PolarBands[(Lat < 0.0 ? 0 : 2) + (eastern ? 1 : 0)];
    out += b.Band;
    out += b.Columns[static_cast<std::size_t>(col - b.FirstColumn)];
    out += b.Rows[static_cast<std::size_t>(row - b.FirstRow)];
  }
  AppendDigits(out, eastUnits, Precision);
  AppendDigits(out, northUnits, Precision);
  return out;
}

void MGRSToLatLong(std::string_view Reference, TGeoEllipsoid Ellipsoid, double& Lat, double& Long,
                   bool SouthWestCorner) {
  Axes(Ellipsoid);
  const TParsed p = Parse(Reference);
  const TReferenceError err(Reference);
  // Size of the square the digits name, and the offset of the point returned in it.
  double scale = 1.0;
  for (int i = 0; i < p.Precision; ++i) scale *= 10.0;
  const double size = Square / scale;
  const double offset = SouthWestCorner ? 0.0 : size / 2.0;
  const double de = static_cast<double>(p.East) * size + offset;
  const double dn = static_cast<double>(p.North) * size + offset;
  if (p.Zone != 0) {
    double e0, n0;
    bool south;
    UTMReverse(p, Ellipsoid, err, e0, n0, south);
    UTMToLatLong(e0 + de, n0 + dn, p.Zone, south, Ellipsoid, Lat, Long);
  } else {
    double x0, y0;
    PolarReverse(p, err, x0, y0);
    UPSToLatLong(x0 + de, y0 + dn, p.Band == 'A' || p.Band == 'B', Ellipsoid, Lat, Long);
  }
  if (Long >= 180.0) Long -= 360.0;
  if (Long < -180.0) Long += 360.0;
}

}  // namespace vrk
