// Generated maps and output. Targets (one core, median): CreateEmptyMapInMemory
// 2000 x 1500 with grid, repaint included, <= 20 ms; CreateAndLoadEmptyMap of the
// same into a temporary folder <= 40 ms; CopyToClipboard of a 500 x 400 control
// <= 1 ms; CopyEntireMapToClipboard of a 2000 x 1500 map with graticule <= 15 ms;
// the view fitted on an A4 page at 300 dpi (rendering only) <= 50 ms; PrintIt of
// that page to PDF <= 1.5 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "geomap/geomap.h"
#include "platform/clipboard.h"
#include "platform/printers.h"

using namespace vrk;

namespace {

std::string TempFolder() {
  const auto dir = std::filesystem::temp_directory_path() / "vrkgeo-output-bench";
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// A generated 2000 x 1500 map with its graticule shown.
void MakeMap(TGeoMap& Map) {
  Map.CreateEmptyMapInMemory(40, 7, 45, 12, 0.5, 0.5, 2000, 1500, true, nullptr);
  Map.SetShowGrat(sgPointsAndLines);
}

// Drops the pages, so that only the rendering is timed.
struct TDropPages : TPrinterBackend {
  void BeginDoc(const std::string&, int32_t) override {}
  void AddPage(const TBitmap&) override {}
  void EndDoc() override {}
  void Abort() noexcept override {}
};

void BM_CreateEmptyMapInMemory(benchmark::State& State) {
  TGeoMap map(nullptr);
  for (auto _ : State) map.CreateEmptyMapInMemory(40, 7, 45, 12, 0.5, 0.5, 2000, 1500, true, nullptr);
}
BENCHMARK(BM_CreateEmptyMapInMemory)->Unit(benchmark::kMillisecond);

void BM_CreateAndLoadEmptyMap(benchmark::State& State) {
  TGeoMap map(nullptr);
  const std::string name = TempFolder() + "gen.bmp";
  for (auto _ : State) map.CreateAndLoadEmptyMap(name, 40, 7, 45, 12, 0.5, 0.5, 2000, 1500, nullptr);
}
BENCHMARK(BM_CreateAndLoadEmptyMap)->Unit(benchmark::kMillisecond);

void BM_CopyToClipboard(benchmark::State& State) {
  TGeoMap map(nullptr);
  MakeMap(map);
  map.Paint();
  for (auto _ : State) map.CopyToClipboard();
}
BENCHMARK(BM_CopyToClipboard)->Unit(benchmark::kMillisecond);

void BM_CopyEntireMapToClipboard(benchmark::State& State) {
  TGeoMap map(nullptr);
  MakeMap(map);
  for (auto _ : State) map.CopyEntireMapToClipboard();
}
BENCHMARK(BM_CopyEntireMapToClipboard)->Unit(benchmark::kMillisecond);

void BM_ViewFittedOnA4(benchmark::State& State) {
  TGeoMap map(nullptr);
  MakeMap(map);
  TPrinter& printer = Printer();
  printer.SetBackend(std::make_unique<TDropPages>());
  printer.BeginDoc();
  const TRect page = Rect(0, 0, printer.GetPageWidth(), printer.GetPageHeight());
  for (auto _ : State) map.CopyToOpenPrinter(page, 0, 3, 0x000000);
  printer.EndDoc();
}
BENCHMARK(BM_ViewFittedOnA4)->Unit(benchmark::kMillisecond);

void BM_PrintItToPdf(benchmark::State& State) {
  TGeoMap map(nullptr);
  MakeMap(map);
  Printer().SetBackend(std::make_unique<TPdfPrinterBackend>(TempFolder() + "print.pdf"));
  for (auto _ : State) map.PrintIt(1);
}
BENCHMARK(BM_PrintItToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
