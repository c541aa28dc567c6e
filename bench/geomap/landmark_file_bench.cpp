// Loading and saving a landmark file of 100,000 landmarks with every attribute, the
// file in the page cache. Targets: load <= 300 ms, save <= 200 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "geomap/geomapcontrol.h"

namespace vrk {
namespace {

// kLandMarks is both the number of landmarks written to the file and the count a load must yield
// for the run to pass.
constexpr int kLandMarks = 100000;

// The process id keeps concurrent benchmark processes on separate files, and What separates the
// load file from the save file.
std::string ScratchName(const char* What) {
  return "/tmp/vrkgeo-bench-" + std::to_string(::getpid()) + "-" + What + ".xml";
}

// A file as the writer makes it, each landmark with all 26 attributes.
const std::string& LandMarkFile() {
  // The static is initialised by the lambda, so the file is written only on the first call, and
  // later calls return the same name.
  static const std::string name = [] {
    const std::string n = ScratchName("load");
    std::ofstream f(n, std::ios::binary);
    f << "<?xml version=\"1.0\"?>\r\n\r\n<gmlandmarks sig=\"Tessaline\" vers=\"1.0\" id=\"bench\">\r\n";
    for (int i = 0; i < kLandMarks; ++i) {
      // lat cycles through 1000 values and lon steps once every 1000 landmarks, giving a 1000 x
      // 100 grid of positions.
      f << "<landmark lat=\"" << 47 + (i % 1000) * 0.00123 << "\" long=\"" << 8 + (i / 1000) * 0.01789
        << "\" alti=\"" << 400 + i % 3000 << ".25000\" class=\"" << i % 256 << "\" usertag=\"" << i
        << "\" colorfg=\"00FF0000\" colorbg=\"00FFFFFF\" size=\"7\" transp=\"FALSE\" dir=\"" << i % 360
        << "\" leng=\"10\" element=\"Cross\" id=\"LM" << i << "\" date=\"20240229100000\" captext=\"Landmark number "
        << i << "\" capsize=\"8\" capfnm=\"MS Sans Serif\" capfgcol=\"00000000\" capbgcol=\"00FFFFFF\" "
        << "captransp=\"TRUE\" capdir=\"0\" capdx=\"0\" capdy=\"8\" caphal=\"2\" capval=\"0\" capfst=\"0000\" />\r\n";
    }
    // f is closed when the lambda returns, so the file is complete before any caller gets its
    // name.
    f << "</gmlandmarks>\r\n";
    return n;
  }();
  return name;
}

void BM_LoadLandMarks(benchmark::State& State) {
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  const std::string& name = LandMarkFile();
  for (auto _ : State) {
    // A failed load, or any count other than kLandMarks, marks the run as errored.
    if (!map.LoadLandMarks(name, "bench") || map.GetNumLandMarks() != kLandMarks) State.SkipWithError("not read");
  }
  // Throughput is counted in landmarks, so the rate is landmarks per second.
  State.SetItemsProcessed(State.iterations() * kLandMarks);
}
BENCHMARK(BM_LoadLandMarks)->Unit(benchmark::kMillisecond);

void BM_SaveLandmarks(benchmark::State& State) {
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  // The landmarks to save come from the generated file, and this load's result is not checked.
  map.LoadLandMarks(LandMarkFile(), "bench");
  const std::string name = ScratchName("save");
  // Every iteration writes the same landmarks to the same path, and that file is removed once the
  // loop ends.
  for (auto _ : State) map.SaveLandmarks(name, "bench");
  std::remove(name.c_str());
  State.SetItemsProcessed(State.iterations() * kLandMarks);
}
BENCHMARK(BM_SaveLandmarks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vrk
