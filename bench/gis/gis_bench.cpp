// The GDAL-based import and export at the map control's default largest size
// (2000 x 1500): the export to GeoTIFF, the import of that GeoTIFF (deflate), and as
// yardstick GDAL's own gdal_translate writing the same raster as JPEG, in the same
// run. The /10000 cases do the import and the yardstick on a 10,000 x 10,000 RGB
// GeoTIFF (deflate), the map enlarged by GDAL, with the pixel limit raised.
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

const std::string& LargeGeoTiff() {
  static const std::string name = [] {
    const std::string out = Dir + "/large.tif";
    const std::string command = "gdal_translate -q -outsize 10000 10000 -r bilinear -co COMPRESS=DEFLATE " +
                                GeoTiff() + " " + out;
    return std::system(command.c_str()) == 0 ? out : std::string();
  }();
  return name;
}

const std::string& Raster(const benchmark::State& State) {
  return State.range(0) == 10000 ? LargeGeoTiff() : GeoTiff();
}

void BM_ExportGeoTiff(benchmark::State& State) {
  for (auto _ : State) ExportGeoRaster(Map(), Dir + "/out.tif");
}
BENCHMARK(BM_ExportGeoTiff)->Unit(benchmark::kMillisecond);

void BM_ImportGeoTiff(benchmark::State& State) {
  const std::string file = Raster(State);
  if (file.empty()) return State.SkipWithError("gdal_translate could not make the raster");
  for (auto _ : State) {
    TGeoMap map(nullptr);
    map.SetSuppressPaint(true);
    map.SetMaxMapPixels(int64_t{State.range(0)} * State.range(0));
    benchmark::DoNotOptimize(ImportGeoRaster(map, file));
  }
}
BENCHMARK(BM_ImportGeoTiff)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GdalTranslateToJpeg(benchmark::State& State) {
  const std::string file = Raster(State);
  if (file.empty()) return State.SkipWithError("gdal_translate could not make the raster");
  const std::string command = "gdal_translate -q -of JPEG " + file + " " + Dir + "/out.jpg";
  for (auto _ : State)
    if (std::system(command.c_str()) != 0) State.SkipWithError("gdal_translate failed");
}
BENCHMARK(BM_GdalTranslateToJpeg)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
