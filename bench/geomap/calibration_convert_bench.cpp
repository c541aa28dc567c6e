// Pixel-to-position and position-to-pixel conversions per model.
#include <benchmark/benchmark.h>

#include "calibration_bench_setup.h"

namespace vrk {
namespace {

// Calibrated builds one calibration per model. cmParabolicIp gets the 25 graticule lines of
// AddGratLines, which sets that model itself, and every other model gets the 200 grid points of
// AddGridPoints.
TMapCalibration Calibrated(TCalibModel Model) {
  TMapCalibration c;
  if (Model == cmParabolicIp) calbench::AddGratLines(c);
  else calbench::AddGridPoints(c, Model);
  return c;
}

// One conversion: latitude and longitude of one pixel.
void BM_PixelToGeo(benchmark::State& State) {
  const TMapCalibration c = Calibrated(static_cast<TCalibModel>(State.range(0)));
  int32_t i = 0;
  for (auto _ : State) {
    bool v1 = false, v2 = false;
    // x runs through 0..2047 on each step, while y moves up by one every 8 iterations; for
    // example, i = 20 gives x 20, y 2. Because the map is 2000 pixels wide, x values from 2000 to
    // 2047 lie past its right edge.
    const int32_t x = i & 2047, y = (i >> 3) & 1023;
    benchmark::DoNotOptimize(c.CalcLatitude(x, y, v1));
    benchmark::DoNotOptimize(c.CalcLongitude(x, y, v2));
    ++i;
  }
  // One item per iteration, so the items-per-second rate counts pixels converted.
  State.SetItemsProcessed(State.iterations());
}

// The same conversion in one call.
void BM_PixelToGeoCombined(benchmark::State& State) {
  const TMapCalibration c = Calibrated(static_cast<TCalibModel>(State.range(0)));
  int32_t i = 0;
  for (auto _ : State) {
    double lat = 0.0, lon = 0.0;
    const int32_t x = i & 2047, y = (i >> 3) & 1023;
    benchmark::DoNotOptimize(c.CalcLatLong(x, y, lat, lon));
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
    ++i;
  }
  State.SetItemsProcessed(State.iterations());
}

void BM_GeoToPixel(benchmark::State& State) {
  const TMapCalibration c = Calibrated(static_cast<TCalibModel>(State.range(0)));
  int32_t i = 0;
  for (auto _ : State) {
    int32_t x = 0, y = 0;
    // lat steps 0.003 per iteration over 1024 values (48.0 to 51.069), and lon steps 0.004 every
    // 16 iterations (8.5 to 12.592).
    const double lat = 48.0 + (i & 1023) * 0.003, lon = 8.5 + ((i >> 4) & 1023) * 0.004;
    benchmark::DoNotOptimize(c.CalcPixelCoords(lat, lon, x, y));
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    ++i;
  }
  State.SetItemsProcessed(State.iterations());
}

// Each listed model becomes one run, passing its enum value as range(0), which the benchmarks cast
// back to TCalibModel. ArgName labels the runs "model:N".
void Models(benchmark::internal::Benchmark* B) {
  for (TCalibModel m : {cmParabolicIp, cmBiquadraticPn, cmConicConformal, cmMillerCylindrical, cmEquiRect, cmUTM})
    B->Arg(m);
  B->ArgName("model");
}

BENCHMARK(BM_PixelToGeo)->Apply(Models);
BENCHMARK(BM_PixelToGeoCombined)->Apply(Models);
BENCHMARK(BM_GeoToPixel)->Apply(Models);

}  // namespace
}  // namespace vrk
