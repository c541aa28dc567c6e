/*
 * Turns a database name into its base path and file names, checks that a database exists before
 * opening it, reads CSV records for import and renders one entry as a GeoJSON Feature for export.
 * OpenExistingDb sets access, lock wait and name on the TGeoDB and then, unless salvaging, asks
 * FindDamage for the first fault. TCsvReader keeps a position and two line counters over a
 * string_view it does not own, so the text must outlive the reader; Next advances them record by
 * record, and Line reports where the last record began. GeoJsonFeature checks the entry's date,
 * bounds and outline points before building any text, and Geometry then normalises the outline
 * into a GeoJSON geometry.
 */
#include "apps/dbfiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "apps/cli.h"
#include "apps/textcodec.h"

namespace vrk::cli {

std::string DbBase(const std::string& Name) { return ChangeFileExt(Name, ""); }

std::vector<std::string> DbFiles(const std::string& Base) {
  std::vector<std::string> f = {Base + ".vrkgds", Base + ".vrkgdd"};
  // Appending a char adds one character, so the index files are named .vrkgi0 through .vrkgi4.
  for (char i = '0'; i <= '4'; ++i) f.push_back(Base + ".vrkgi" + i);
  return f;
}

bool DbExists(const std::string& Name) {
  const std::string base = DbBase(Name);
  // Only the entry and data files are tested; missing index files do not make the database count
  // as absent.
  return RegularFileExists(base + ".vrkgds") && RegularFileExists(base + ".vrkgdd");
}

void OpenExistingDb(TGeoDB& Db, const std::string& Name, TGeoDBAccess Access, double WaitSeconds) {
  if (Name.empty()) throw EUsage("empty database name");
  if (!DbExists(Name))
    throw EFailure("no database " + Name + " (" + DbBase(Name) + ".vrkgds and .vrkgdd must exist; 'vrkgeo db create' makes one)");
  Db.SetAccess(Access);
  Db.SetLockWait(WaitSeconds);
  Db.SetGDBName(DbBase(Name));
  // Salvage access skips the damage scan, so a damaged database still opens in that mode.
  if (Access == gdaSalvage) return;
  const std::vector<std::string> faults = Db.FindDamage(false, false, 1);
  if (!faults.empty())
    throw EFailure("database " + DbBase(Name) + " is damaged: " + faults[0] + " ('vrkgeo db check' lists every fault)");
}

// ---- CSV

void TCsvReader::SkipLine() {
  // Resumes just after the next line feed, or at the text's end when none follows, and numbers
  // that line as the one after the record's first.
  const std::size_t nl = FText.find('\n', FPos);
  FPos = nl == std::string_view::npos ? FText.size() : nl + 1;
  FLine = FRecordLine + 1;
}

bool TCsvReader::Next(std::vector<std::string>& Fields, std::string& Why) {
  for (;;) {
    if (FPos >= FText.size()) return false;
    Fields.clear();
    Why.clear();
    FRecordLine = FLine;
    const std::size_t start = FPos;
    bool blank = true;
    for (;;) {
      std::string f;
      if (FPos < FText.size() && FText[FPos] == '"') {
        blank = false;
        const int64_t lineBefore = FLine;
        ++FPos;
        bool closed = false;
        while (FPos < FText.size()) {
          const char c = FText[FPos++];
          if (c == '"') {
            if (FPos < FText.size() && FText[FPos] == '"') {
              f.push_back('"');
              ++FPos;
              continue;
            }
            closed = true;
            break;
          }
          if (c == '\n') ++FLine;
          f.push_back(c);
        }
        if (!closed) {
          // Read again from the line after the quote's: the rest of the text is
          // more likely records than the field's content.
          Why = "unterminated quoted field";
          FPos = start;
          FLine = lineBefore;
          SkipLine();
          return true;
        }
        // A CR right after the closing quote is dropped only when an LF follows it, so a CRLF ends
        // the record.
        if (FPos < FText.size() && FText[FPos] == '\r' && FPos + 1 < FText.size() && FText[FPos + 1] == '\n') ++FPos;
        // Anything other than a comma or LF after the closing quote is refused, even a blank, so
        // '"a" ,b' is malformed. Reading resumes after the next LF. Line feeds inside the quotes
        // were already counted, so FLine grows by one more.
        if (FPos < FText.size() && FText[FPos] != ',' && FText[FPos] != '\n') {
          Why = "text after a quoted field";
          const std::size_t nl = FText.find('\n', FPos);
          FPos = nl == std::string_view::npos ? FText.size() : nl + 1;
          ++FLine;
          return true;
        }
      } else {
        // find_first_of yields npos at the end, and min maps that to the text's size.
        const std::size_t end = std::min(FText.find_first_of(",\n", FPos), FText.size());
        f.assign(FText.substr(FPos, end - FPos));
        FPos = end;
        // A trailing CR is removed only when the field ends the line or the text. A CR before a
        // comma stays in the field, and the trim below does not remove it.
        if (!f.empty() && f.back() == '\r' && (FPos >= FText.size() || FText[FPos] == '\n')) f.pop_back();
        if (f.find_first_not_of(" \t") != std::string::npos) blank = false;
      }
      const auto a = f.find_first_not_of(" \t");
      // Quoted fields are trimmed as well, so '" a "' yields "a".
      f = a == std::string::npos ? std::string() : f.substr(a, f.find_last_not_of(" \t") - a + 1);
      Fields.push_back(std::move(f));
      if (FPos >= FText.size()) break;
      const char sep = FText[FPos++];
      if (sep == '\n') {
        ++FLine;
        break;
      }
      // A comma makes the record non-blank even when every field is empty: ",," yields three empty
      // fields.
      blank = false;  // a comma
    }
    // A record of empty or all-blank fields is skipped, and the outer loop reads the next one.
    if (!blank) return true;
  }
}

// ---- GeoJSON

namespace {

// This relies on the order of the kinds: those at or before gitRoute have outlines, towns
// excepted.
bool IsOutline(TgdbItem Kind) { return Kind <= gitRoute && Kind != gitTown; }

// Shortest text that reads back as the same single.
std::string FloatText(float V) {
  // to_chars without a precision writes the shortest form that reads back unchanged.
  char tmp[32];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp, V);
  return std::string(tmp, r.ptr);
}

// NaN fails both comparisons, so it counts as off the earth.
bool OnEarth(float Lat, float Long) { return std::fabs(Lat) <= 90 && std::fabs(Long) <= 180; }

void PutPosition(std::string& J, const TSCoords& P) {
  // GeoJSON positions put the longitude first.
  J += '[';
  J += FloatText(P.Long);
  J += ',';
  J += FloatText(P.Lat);
  J += ']';
}

// Twice the signed area of a ring in the longitude-latitude plane; positive when
// counterclockwise.
double RingArea(const TgdbPolygon& R) {
  double a = 0;
  // j starts at the last point and trails i, so the closing edge is summed too. For the square
  // (0,0),(1,0),(1,1),(0,1) in longitude and latitude the sum is 2.
  for (std::size_t i = 0, j = R.size() - 1; i < R.size(); j = i++)
    a += static_cast<double>(R[j].Long) * R[i].Lat - static_cast<double>(R[i].Long) * R[j].Lat;
  return a;
}

bool SamePoint(const TSCoords& A, const TSCoords& B) { return A.Lat == B.Lat && A.Long == B.Long; }

// The geometry of one item (RFC 7946): a town is a Point; a closed outline of at
// least three points a Polygon whose ring is closed and counterclockwise (the
// right-hand rule); other outlines LineStrings (a single point: Point); items
// without points (blobs, undefined kinds, empty outlines) have no geometry.
std::string Geometry(const TgdbData& D, TgdbPolygon Points) {
  std::string g;
  if (D.Kind == gitTown) {
    g = "{\"type\":\"Point\",\"coordinates\":";
    PutPosition(g, ExtractLocation(D));
    return g + "}";
  }
  // A repeated closing point is dropped so the ring holds each point once; Points is a copy, so
  // the caller's outline is untouched.
  if (Points.size() > 1 && D.Closed && SamePoint(Points.front(), Points.back())) Points.pop_back();
  if (Points.empty()) return "null";
  if (Points.size() == 1) {
    g = "{\"type\":\"Point\",\"coordinates\":";
    PutPosition(g, Points[0]);
    return g + "}";
  }
  // A closed outline whose points enclose no area, such as collinear ones, goes out as a
  // LineString.
  const bool polygon = D.Closed && Points.size() >= 3 && RingArea(Points) != 0;
  if (polygon) {
    // A clockwise ring is reversed to follow the right-hand rule, and its first point is appended
    // again to close it.
    if (RingArea(Points) < 0) std::reverse(Points.begin(), Points.end());
    Points.push_back(Points.front());
  }
  g = polygon ? "{\"type\":\"Polygon\",\"coordinates\":[[" : "{\"type\":\"LineString\",\"coordinates\":[";
  for (std::size_t i = 0; i < Points.size(); ++i) {
    if (i) g += ',';
    PutPosition(g, Points[i]);
  }
  return g + (polygon ? "]]}" : "]}");
}

}  // namespace

std::string GeoJsonFeature(TGeoDB& Db, int32_t Entry) {
  const TgdbData d = Db.GetSumdata(Entry);
  // refuse always throws, so any failed check below ends the feature with no output.
  const auto refuse = [&](const std::string& Why) {
    throw EFailure("entry file '" + Db.GetGDBName() + ".vrkgds': record " + std::to_string(Entry) + ": " + Why);
  };
  char num[64];
  const auto range = [&](const char* What, double V, double Lo, double Hi) {
    // The value is written with %g; the limits are written in the shortest float form.
    std::snprintf(num, sizeof num, "%g", V);
    return std::string(What) + " " + num + " is outside " + FloatText(static_cast<float>(Lo)) + ".." +
           FloatText(static_cast<float>(Hi));
  };
  // Only dates of the years 1..9999 have a calendar form.
  if (!(d.Date >= -693593.0 && d.Date < 2958466.0)) refuse(range("date", d.Date, -693593, 2958465));
  // The first two entries are latitude bounds checked against 90, the last two longitude bounds
  // checked against 180.
  const float bounds[4] = {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh};
  for (int i = 0; i < 4; ++i) {
    const double m = i < 2 ? 90 : 180;
    // Blobs and undefined items carry the caller's box, which goes out only as numbers.
    if (d.Kind <= gitRoute ? !(std::fabs(bounds[i]) <= m) : !std::isfinite(bounds[i]))
      refuse(range(i < 2 ? "latitude bound" : "longitude bound", bounds[i], -m, m));
  }
  TgdbPolygon points;
  // Only outline kinds read points. Each point is checked, and the message numbers points from 1.
  if (IsOutline(d.Kind)) {
    if (!Db.RetrievePolygon(Entry, points)) refuse("its outline does not lie inside the data file");
    for (std::size_t i = 0; i < points.size(); ++i)
      if (!OnEarth(points[i].Lat, points[i].Long))
        refuse("point " + std::to_string(i + 1) + ": " + range("latitude", points[i].Lat, -90, 90) + " or " +
               range("longitude", points[i].Long, -180, 180));
  }
  int y, mo, da, h, mi, s, ms;
  // Decoding follows the range check above, so each field fits the widths of the format below.
  DecodeDateTime(d.Date, y, mo, da, h, mi, s, ms);
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, da, h, mi, s);

  // A box whose low bound exceeds its high bound has no bbox.
  const bool hasBounds = d.LatLow <= d.LatHigh && d.LongLow <= d.LongHigh;
  std::string f = "{\"type\":\"Feature\",\"id\":" + std::to_string(d.ItemID);
  // bbox is left out for undefined kinds and for blobs whose box is a single point. Its order is
  // west, south, east, north.
  if (hasBounds && d.Kind != gitUndefined && (d.Kind != gitBLOB || d.LatLow != d.LatHigh || d.LongLow != d.LongHigh))
    f += ",\"bbox\":[" + FloatText(d.LongLow) + "," + FloatText(d.LatLow) + "," + FloatText(d.LongHigh) + "," +
         FloatText(d.LatHigh) + "]";
  f += ",\"geometry\":" + Geometry(d, std::move(points));
  f += ",\"properties\":{\"name\":" + JsonString(d.Name.str());
  // Kinds past gitUndefined take gitUndefined's name.
  f += ",\"kind\":" + JsonString(std::string(GDB_ITEMNAMES[std::min<std::size_t>(d.Kind, gitUndefined)]));
  f += ",\"entry\":" + std::to_string(Entry) + ",\"date\":\"" + date + "\"";
  if (IsOutline(d.Kind)) f += std::string(",\"closed\":") + (d.Closed ? "true" : "false");
  if (d.Kind == gitBLOB) f += ",\"bytes\":" + std::to_string(d.DataCount);
  f += ",\"userInt1\":" + std::to_string(d.UserInt1) + ",\"userInt2\":" + std::to_string(d.UserInt2) +
       ",\"userByte\":" + std::to_string(d.UserByte) + ",\"userFloat\":" +
       (std::isfinite(d.UserFloat) ? FloatText(d.UserFloat) : std::string("null")) + "}}";
  return f;
}

}  // namespace vrk::cli
