// Throughput of the projection and datum functions over a spread of positions.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "geobasics/geobasics.h"

using namespace vrk;

namespace {

// Every point table has this many entries; the timed loops index it with i % PointCount, so 1024
// calls cycle through the whole table before the inputs repeat.
constexpr std::size_t PointCount = 1024;

// One input position: latitude and longitude as drawn by MakePoints and a height that only the
// Cartesian and Helmert benchmarks read.
struct Point {
  double Lat, Long, Height;
};

// Positions spread over the UTM area (or the polar caps), in a fixed pseudo-random order
// so that branches and zones vary from call to call.
std::array<Point, PointCount> MakePoints(double latFrom, double latTo, double longFrom,
                                         double longTo) {
  std::array<Point, PointCount> pts{};
  // Every table starts from this same seed, so all three draw the same sequence of fractions and
  // differ only in the ranges they scale them to; runs are repeatable.
  uint32_t state = 12345;
  auto next = [&state] {
    // The uint32_t arithmetic wraps modulo 2^32, a linear congruential step; (state >> 8) keeps
    // the top 24 bits and dividing by 2^24 maps them into [0, 1), so a state of 0x80000000 gives
    // 0.5.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  // Three draws per point, in the order latitude, longitude, height; heights fall in [0, 2000).
  for (Point& p : pts) {
    p.Lat = latFrom + (latTo - latFrom) * next();
    p.Long = longFrom + (longTo - longFrom) * next();
    p.Height = 2000.0 * next();
  }
  return pts;
}

const std::array<Point, PointCount>& UTMPoints() {
  // Built on the first call and kept for the program, so the table is made outside every timed
  // loop.
  static const auto pts = MakePoints(-80.0, 84.0, -180.0, 180.0);
  return pts;
}

const std::array<Point, PointCount>& PolarPoints() {
  // Only latitudes from 60 to 90, all northern, so every point lies in the northern polar cap.
  static const auto pts = MakePoints(60.0, 90.0, -180.0, 180.0);
  return pts;
}

const std::array<Point, PointCount>& GBPoints() {
  // A small box, 50 to 59 in latitude and -7 to 2 in longitude, used only by the Helmert
  // benchmark.
  static const auto pts = MakePoints(50.0, 59.0, -7.0, 2.0);
  return pts;
}

void BM_LatLongToUTM(benchmark::State& state) {
  const auto& pts = UTMPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % PointCount];
    int zone;
    double e, n;
    LatLongToUTM(p.Lat, p.Long, gelWGS84, zone, e, n);
    // DoNotOptimize keeps the compiler from dropping a call whose outputs are otherwise never
    // read.
    benchmark::DoNotOptimize(zone);
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(n);
  }
  // One conversion per iteration, so the report shows conversions per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatLongToUTM);

void BM_UTMToLatLong(benchmark::State& state) {
  struct Grid {
    double E, N;
    int Zone;
    bool South;
  };
  // The grid inputs are made by the forward conversion before the timed loop, so only UTMToLatLong
  // is measured and each input is a value LatLongToUTM produced.
  std::array<Grid, PointCount> grid{};
  const auto& pts = UTMPoints();
  for (std::size_t k = 0; k < PointCount; ++k) {
    LatLongToUTM(pts[k].Lat, pts[k].Long, gelWGS84, grid[k].Zone, grid[k].E, grid[k].N);
    // The hemisphere flag comes from the sign of the latitude; a latitude of exactly 0 counts as
    // north.
    grid[k].South = pts[k].Lat < 0;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Grid& g = grid[i++ % PointCount];
    double lat, lon;
    UTMToLatLong(g.E, g.N, g.Zone, g.South, gelWGS84, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UTMToLatLong);

void BM_LatLongToUPS(benchmark::State& state) {
  const auto& pts = PolarPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % PointCount];
    double x, y;
    LatLongToUPS(p.Lat, p.Long, gelWGS84, x, y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatLongToUPS);

void BM_UPSToLatLong(benchmark::State& state) {
  // As for UTM, the inputs are produced by LatLongToUPS outside the timing.
  std::array<std::array<double, 2>, PointCount> grid{};
  const auto& pts = PolarPoints();
  for (std::size_t k = 0; k < PointCount; ++k)
    LatLongToUPS(pts[k].Lat, pts[k].Long, gelWGS84, grid[k][0], grid[k][1]);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& g = grid[i++ % PointCount];
    double lat, lon;
    // The same flag, false, is passed for every point; all PolarPoints lie between 60 and 90.
    UPSToLatLong(g[0], g[1], false, gelWGS84, lat, lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UPSToLatLong);

void BM_GeoToCartesian(benchmark::State& state) {
  const auto& pts = UTMPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % PointCount];
    double x, y, z;
    GeoToCartesian(p.Lat, p.Long, p.Height, gelWGS84, x, y, z);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(z);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeoToCartesian);

void BM_CartesianToGeo(benchmark::State& state) {
  // Cartesian inputs come from GeoToCartesian on the same points, computed before timing starts.
  std::array<std::array<double, 3>, PointCount> xyz{};
  const auto& pts = UTMPoints();
  for (std::size_t k = 0; k < PointCount; ++k)
    GeoToCartesian(pts[k].Lat, pts[k].Long, pts[k].Height, gelWGS84, xyz[k][0], xyz[k][1],
                   xyz[k][2]);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& c = xyz[i++ % PointCount];
    double lat, lon, h;
    CartesianToGeo(c[0], c[1], c[2], gelWGS84, lat, lon, h);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CartesianToGeo);

void BM_HelmertTransform(benchmark::State& state) {
  const auto& pts = GBPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = pts[i++ % PointCount];
    double lat, lon, h;
    // The status goes to DoNotOptimize with the outputs so that no part of the call can be
    // dropped.
    const int status = HelmertTransform(183, p.Lat, p.Long, p.Height, 269, lat, lon, h);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HelmertTransform);

}  // namespace
