// The fits with 200 calibration points (25 lines for the graticule), and the conic
// apex search.
#include <benchmark/benchmark.h>

#include "calibration_bench_setup.h"

namespace vrk {
namespace {

// The points are added once, before timing. Each iteration refits the same data, and cmUTM falls
// to the default branch, so its run times CalcEquiRectCalibration.
void BM_Fit(benchmark::State& State) {
  const auto model = static_cast<TCalibModel>(State.range(0));
  TMapCalibration c;
  if (model == cmParabolicIp) calbench::AddGratLines(c);
  else calbench::AddGridPoints(c, model);
  for (auto _ : State) {
    switch (model) {
      case cmParabolicIp:
        benchmark::DoNotOptimize(c.RecalcGratMat());
        break;
      case cmBiquadraticPn:
        c.CalcBiquadraticCalibration();
        break;
      case cmConicConformal:
        c.CalcConicCalibration();
        break;
      case cmMillerCylindrical:
        c.CalcMillerCylCalibration();
        break;
      default:
        c.CalcEquiRectCalibration();
        break;
    }
    // The fit calls return nothing to DoNotOptimize, so ClobberMemory makes their stored results
    // count as written.
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Fit)
    ->ArgName("model")
    ->Arg(cmParabolicIp)
    ->Arg(cmBiquadraticPn)
    ->Arg(cmMillerCylindrical)
    ->Arg(cmEquiRect)
    ->Arg(cmUTM)
    ->Unit(benchmark::kMicrosecond);
// cmConicConformal is left out of the registration above and is registered only here, under its
// own name and in milliseconds.
BENCHMARK(BM_Fit)->Name("BM_ConicSearch")->ArgName("model")->Arg(cmConicConformal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vrk
