// A large scan in a 1200 x 800 map control: a 10,000 x 14,000 JPEG made by
// make_large_scan.sh (in /tmp, or where VRK_LARGE_SCAN names). Targets: open and first
// fitted paint at most 1.3 x the time the reference decoder (djpeg, BM_LargeScanDjpeg)
// takes for the file, peak memory at most 3.3 bytes per map pixel; a zoom step (x2 about
// the centre) under 50 ms and a pan frame (10 pixels) under 2 ms at any magnification.
// Run alone (--benchmark_filter=LargeScan): the peak memory counter is the process's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "geomap/geomap.h"

using namespace vrk;

namespace {

std::string ScanFile() {
  const char* env = std::getenv("VRK_LARGE_SCAN");
  return env != nullptr ? env : "/tmp/vrkgeo-large-scan.jpg";
}

bool ScanMissing(benchmark::State& State) {
  if (FileExists(ScanFile())) return false;
  State.SkipWithError(("no " + ScanFile() + ": run bench/geomap/make_large_scan.sh").c_str());
  return true;
}

std::unique_ptr<TGeoMap> OpenFitted() {
  auto map = std::make_unique<TGeoMap>(nullptr);
  map->SetBounds(0, 0, 1200, 800);
  map->SetMaxMapPixels(int64_t{1} << 31);
  const TGeoMap::TPaintBatch batch(*map);
  map->SetMapImgName(ScanFile());
  map->ZoomFitPage();
  return map;
}

// Processor time in ms: the calling thread's, or the process's.
double CpuMs(clockid_t Clock) {
  timespec t{};
  clock_gettime(Clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// On a busy machine the wall clock counts other work: each benchmark also reports its
// processor time a run, the decoder's for djpeg, and for the control that of the
// opening thread (the one the user waits for) beside the whole process's.
void BM_LargeScanDjpeg(benchmark::State& State) {
  if (ScanMissing(State)) return;
  const std::string command = "djpeg -outfile /dev/null '" + ScanFile() + "'";
  const double start = ChildrenCpuMs();
  for (auto _ : State) {
    if (std::system(command.c_str()) != 0) {
      State.SkipWithError("djpeg failed (package libjpeg-turbo-progs)");
      return;
    }
  }
  State.counters["cpu_ms"] = (ChildrenCpuMs() - start) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_LargeScanDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LargeScanOpenAndFit(benchmark::State& State) {
  if (ScanMissing(State)) return;
  int64_t pixels = 0;
  const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID), process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : State) {
    const std::unique_ptr<TGeoMap> map = OpenFitted();
    pixels = static_cast<int64_t>(map->GetMapWidth()) * map->GetMapHeight();
  }
  const auto runs = static_cast<double>(State.iterations());
  State.counters["thread_cpu_ms"] = (CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread) / runs;
  State.counters["process_cpu_ms"] = (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process) / runs;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  State.counters["peak_bytes_per_pixel"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(pixels);
}
BENCHMARK(BM_LargeScanOpenAndFit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One opened map for the steps below; its halvings are made by the first views.
TGeoMap& SharedMap() {
  static const std::unique_ptr<TGeoMap> map = OpenFitted();
  return *map;
}

// Magnification in thousandths; 0 is the fitted view.
double MagnificationOf(int64_t Arg, const TGeoMap& Map) {
  return Arg == 0 ? 800.0 / Map.GetMapHeight() : static_cast<double>(Arg) / 1000.0;
}

void BM_LargeScanZoomStep(benchmark::State& State) {
  if (ScanMissing(State)) return;
  TGeoMap& map = SharedMap();
  const double mag = MagnificationOf(State.range(0), map);
  map.SetView(TPoint{4000, 6000}, mag);
  bool in = true;
  for (auto _ : State) {
    map.ZoomAt(in ? 2.0 : 0.5, TPoint{600, 400});
    in = !in;
  }
}
BENCHMARK(BM_LargeScanZoomStep)->Arg(0)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The first steps into each level of a freshly opened map, from the fitted view in by
// x2 to 4: those make the halving tiles the views need. Reports the slowest step.
void BM_LargeScanFirstZoomSteps(benchmark::State& State) {
  if (ScanMissing(State)) return;
  double slowest = 0.0, slowestCpu = 0.0;
  for (auto _ : State) {
    State.PauseTiming();
    const std::unique_ptr<TGeoMap> map = OpenFitted();
    map->SetView(TPoint{4000, 6000}, map->GetMagnification());
    State.ResumeTiming();
    while (map->GetMagnification() < 4.0) {
      const auto start = std::chrono::steady_clock::now();
      const double startCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
      map->ZoomAt(2.0, TPoint{600, 400});
      slowestCpu = std::max(slowestCpu, CpuMs(CLOCK_PROCESS_CPUTIME_ID) - startCpu);
      slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  State.counters["slowest_step_ms"] = slowest;
  State.counters["slowest_step_cpu_ms"] = slowestCpu;
}
BENCHMARK(BM_LargeScanFirstZoomSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargeScanPanFrame(benchmark::State& State) {
  if (ScanMissing(State)) return;
  TGeoMap& map = SharedMap();
  const double mag = MagnificationOf(State.range(0), map);
  map.SetView(TPoint{4000, 6000}, mag);
  // Ten control pixels, back and forth, so the view stays where it was asked for.
  const int32_t d = static_cast<int32_t>(10 / mag + 0.5);
  int32_t step = 0;
  for (auto _ : State) map.SetTopLeft(TPoint{4000 + (step++ % 2 == 0 ? d : 0), 6000});
}
BENCHMARK(BM_LargeScanPanFrame)->Arg(0)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
