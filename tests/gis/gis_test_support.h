// Shared parts of the gis tests: the fixtures' folder and GDAL's positions of pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdio.h>
#include <string>

#include <vrkgeo.h>

namespace vrk {

inline const std::string Data = std::string(VRK_TEST_DATA_DIR) + "/gis/";

// gdaltransform's longitude and latitude of pixel (x, y), keyed by the pixel.
using TExpected = std::map<std::pair<int, int>, std::pair<double, double>>;

inline TExpected ParseExpected(std::istream& f) {
  TExpected e;
  int x, y;
  double lon, lat;
  while (f >> x >> y >> lon >> lat) e[{x, y}] = {lon, lat};
  return e;
}

inline TExpected ReadExpected(const std::string& Name) {
  std::ifstream f(Data + Name);
  const TExpected e = ParseExpected(f);
  EXPECT_FALSE(e.empty()) << Name;
  return e;
}

// The calibration's position error at each expected pixel, in pixels of the raster
// (through the local derivatives of GDAL's own positions), the largest of them.
inline double LargestPixelError(const TGeoMap& Map, const TExpected& E) {
  double worst = 0;
  for (const auto& [p, pos] : E) {
    const int nx = p.first == 40 ? -5 : 5, ny = p.second == 30 ? -5 : 5;
    const auto& px = E.at({p.first + nx, p.second});
    const auto& py = E.at({p.first, p.second + ny});
    const double lonX = (px.first - pos.first) / nx, latX = (px.second - pos.second) / nx;
    const double lonY = (py.first - pos.first) / ny, latY = (py.second - pos.second) / ny;
    double lat = 0, lon = 0;
    if (!Map.CalcLatLong(p.first, p.second, lat, lon)) return INFINITY;
    const double dlon = lon - pos.first, dlat = lat - pos.second;
    const double det = lonX * latY - lonY * latX;
    worst = std::max(worst, std::hypot((latY * dlon - lonY * dlat) / det, (lonX * dlat - latX * dlon) / det));
  }
  return worst;
}

// Standard output of a shell command; empty when it fails.
inline std::string CommandOutput(const std::string& Command) {
  std::string out;
  if (std::FILE* p = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (::pclose(p) != 0) out.clear();
  }
  return out;
}

// gdaltransform's WGS 84 positions of the pixels 0, 5, ..., 40 by 0, 5, ..., 30 of File.
inline TExpected GdalPositions(const std::string& File) {
  std::string pixels, both;
  for (int y = 0; y <= 30; y += 5)
    for (int x = 0; x <= 40; x += 5) pixels += std::to_string(x) + " " + std::to_string(y) + "\\n";
  const std::string out =
      CommandOutput("printf '" + pixels + "' | gdaltransform -output_xy -t_srs EPSG:4326 '" + File + "'");
  std::istringstream in(out);
  std::string line;
  for (int y = 0; y <= 30; y += 5)
    for (int x = 0; x <= 40; x += 5) {
      if (!std::getline(in, line)) return {};
      both += std::to_string(x) + " " + std::to_string(y) + " " + line + "\n";
    }
  std::istringstream b(both);
  return ParseExpected(b);
}

}  // namespace vrk
