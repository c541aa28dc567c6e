// vrkgeo tiles beside GDAL's tiler on the same map: a 4096 x 2048 picture from 40 N 0 E
// to 51.25 N 22.5 E, which is 4096 tile pixels wide at zoom 8, its highest default
// zoom; both tile zooms 4-8 (the tool's default range) into a fresh folder, from the
// tool's calibrated map and from the GeoTIFF the map was imported from.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include <vrkgeo.h>

namespace {

namespace fs = std::filesystem;

// A wave picture georeferenced by GDAL and imported by the tool; empty on failure.
const std::string& TilesMapDir() {
  static const std::string dir = [] {
    const fs::path d = fs::temp_directory_path() / ("vrkgeo-bench-tiles-" + std::to_string(getpid()));
    fs::create_directories(d);
    vrk::TBitmap b;
    b.SetPixelFormat(vrk::pf24bit);
    b.SetSize(4096, 2048);
    for (int32_t y = 0; y < 2048; ++y) {
      uint8_t* row = b.GetScanLine(y);
      for (int32_t x = 0; x < 4096; ++x) {
        row[3 * x] = static_cast<uint8_t>(128 + 100 * std::sin(2 * std::numbers::pi * x / 37));
        row[3 * x + 1] = static_cast<uint8_t>(128 + 100 * std::sin(2 * std::numbers::pi * y / 29));
        row[3 * x + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      }
    }
    b.SaveToFile((d / "map.bmp").string());
    const std::string s = d.string();
    const std::string make = "gdal_translate -q -a_srs EPSG:4326 -a_ullr 0 51.25 22.5 40 " + s + "/map.bmp " + s +
                             "/map.tif && " VRK_TOOL " import " + s + "/map.tif -o " + s + "/map --format bmp >/dev/null";
    return std::system(make.c_str()) == 0 ? s : std::string();
  }();
  return dir;
}

void RunTimed(benchmark::State& State, const std::string& Command, const std::string& Out) {
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove_all(Out);
    State.ResumeTiming();
    if (std::system(Command.c_str()) != 0) State.SkipWithError(("failed: " + Command).c_str());
  }
  fs::remove_all(Out);
}

void BM_TilesTool(benchmark::State& State) {
  const std::string& d = TilesMapDir();
  if (d.empty()) return State.SkipWithError("could not make the map");
  RunTimed(State,
           VRK_TOOL " tiles " + d + "/map.xml -o " + d + "/vrk --zoom 4-8 --threads " +
               std::to_string(State.range(0)) + " >/dev/null",
           d + "/vrk");
}
BENCHMARK(BM_TilesTool)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gdal2Tiles(benchmark::State& State) {
  const std::string& d = TilesMapDir();
  if (d.empty()) return State.SkipWithError("could not make the map");
  RunTimed(State,
           "gdal2tiles.py -q --xyz -w none -z 4-8 --processes=" + std::to_string(State.range(0)) + " " + d +
               "/map.tif " + d + "/gdal >/dev/null",
           d + "/gdal");
}
BENCHMARK(BM_Gdal2Tiles)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread at zoom 8, where the map is 4096 tile pixels wide: 16 columns (128..143)
// by 12 rows (85..96), each showing some of the map.
void BM_TilesOneThreadZoom8(benchmark::State& State) {
  const std::string& d = TilesMapDir();
  if (d.empty()) return State.SkipWithError("could not make the map");
  RunTimed(State, VRK_TOOL " tiles " + d + "/map.xml -o " + d + "/z8 --zoom 8 --threads 1 >/dev/null", d + "/z8");
  State.counters["tiles/s"] = benchmark::Counter(16.0 * 12 * State.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TilesOneThreadZoom8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
