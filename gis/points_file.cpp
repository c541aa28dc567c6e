/*
 * Reads and writes the control-point text that WithPointsFile lays over a raster, one line at a
 * time. Parsing keeps a #CRS line's text, skips other # lines, blank lines and the mapX header,
 * and keeps only the rows whose fifth number is non-zero; formatting writes the CRS line, the
 * header and every row with enable 1.
 */
#include "gis/internal/points_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "gis/giserror.h"

namespace vrk {

namespace {

std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

bool Number(std::string_view S, double& Value) {
  S = Trim(S);
  // std::from_chars takes no leading '+', so it is dropped first; the whole field must then be one
  // finite number, so "2x" and "inf" both fail.
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  const auto [end, ec] = std::from_chars(S.data(), S.data() + S.size(), Value);
  return ec == std::errc() && end == S.data() + S.size() && std::isfinite(Value);
}

}  // namespace

TPointsFile ParsePointsFile(const std::string& Text, const std::string& FileName) {
  TPointsFile out;
  std::size_t start = 0;
  for (int line = 1; start < Text.size(); ++line) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    const std::string_view row = Trim(std::string_view(Text).substr(start, end - start));
    start = end + 1;
    if (row.empty()) continue;
    if (row.front() == '#') {
      if (row.substr(0, 5) == "#CRS:") out.Crs = std::string(Trim(row.substr(5)));
      continue;
    }
    if (row.substr(0, 4) == "mapX") continue;
    double f[5];
    std::size_t from = 0;
    int n = 0;
    // A trailing empty field after a comma is still tried and fails; numbers past the fifth are
    // ignored. Example: "10,20,5" stops at n = 3 and raises.
    for (; n < 5 && from <= row.size(); ++n) {
      std::size_t comma = row.find(',', from);
      if (comma == std::string_view::npos) comma = row.size();
      if (!Number(row.substr(from, comma - from), f[n])) break;
      from = comma + 1;
    }
    if (n < 5)
      throw EVrkGisError(FileName + ": line " + std::to_string(line) +
                         ": expected mapX,mapY,pixelX,pixelY,enable as numbers");
    if (f[4] != 0) out.Rows.push_back({f[0], f[1], f[2], -f[3]});
  }
  return out;
}

std::string FormatPointsFile(const TPointsFile& File) {
  std::string out;
  if (!File.Crs.empty()) out += "#CRS: " + File.Crs + "\n";
  out += "mapX,mapY,pixelX,pixelY,enable\n";
  char buf[160];
  for (const TPointsRow& r : File.Rows) {
    std::snprintf(buf, sizeof buf, "%.10g,%.10g,%.10g,%.10g,1\n", r.MapX, r.MapY, r.Pixel, 0.0 - r.Line);
    out += buf;
  }
  return out;
}

}  // namespace vrk
