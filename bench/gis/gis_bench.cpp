// The GDAL-based import and export at the map control's largest size (2000 x 1500,
// its pixel limit): the export to GeoTIFF, the import of that GeoTIFF (deflate), and
// as yardstick GDAL's own gdal_translate writing the same raster as JPEG, in the same
// run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <vrkgeo.h>

#include "gis/gis.h"

namespace {

using namespace vrk;

const std::string Dir = "/tmp/vrkgeo-bench-gis-" + std::to_string(::getpid());

// A generated map of the size, with its graticule, so that the picture compresses
// as a map does rather than as a blank.
TGeoMap& Map() {
  static TGeoMap* map = [] {
    std::filesystem::create_directories(Dir);
    auto* m = new TGeoMap(nullptr);
    m->SetSuppressPaint(true);
    m->CreateEmptyMapInMemory(48, 7, 46, 11, 0.1, 0.1, 2000, 1500, true, nullptr);
    return m;
  }();
  return *map;
}

const std::string& GeoTiff() {
  static const std::string name = [] {
    ExportGeoRaster(Map(), Dir + "/map.tif");
    return Dir + "/map.tif";
  }();
  return name;
}

void BM_ExportGeoTiff(benchmark::State& State) {
  for (auto _ : State) ExportGeoRaster(Map(), Dir + "/out.tif");
}
BENCHMARK(BM_ExportGeoTiff)->Unit(benchmark::kMillisecond);

void BM_ImportGeoTiff(benchmark::State& State) {
  const std::string file = GeoTiff();
  for (auto _ : State) {
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    benchmark::DoNotOptimize(ImportGeoRaster(map, file));
  }
}
BENCHMARK(BM_ImportGeoTiff)->Unit(benchmark::kMillisecond);

void BM_GdalTranslateToJpeg(benchmark::State& State) {
  const std::string command = "gdal_translate -q -of JPEG " + GeoTiff() + " " + Dir + "/out.jpg";
  for (auto _ : State)
    if (std::system(command.c_str()) != 0) State.SkipWithError("gdal_translate failed");
}
BENCHMARK(BM_GdalTranslateToJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
