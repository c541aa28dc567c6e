// The atlas with a full table (200 maps, 64 x 64 BMP images, all holding the point
// (43, 4)): switching maps by zooming, the choice alone and the outline pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "geoatlas/geoatlas.h"
#include "geomap/calibration_file.h"
#include "platform/files.h"

namespace vrk {
namespace {

constexpr int32_t Side = 64;

class TFullAtlas {
 public:
  TFullAtlas() {
    std::random_device rd;
    FDir = std::filesystem::temp_directory_path() / ("vrkgeo-bench-" + std::to_string(rd()));
    std::filesystem::create_directory(FDir);
    TBitmap image;
    image.SetSize(Side, Side);
    for (int32_t i = 1; i <= TGeoAtlas::MaxMaps; ++i) {
      const std::string base = (FDir / ("map" + std::to_string(i))).string();
      // Extents shrink with the resolution around (43, 4); map 1 is the coarsest.
      const double half = 4.0 / i;
      TCalibData d{};
      d.MapName = "map" + std::to_string(i) + ".bmp";
      d.Resolution = 2000.0 / i;
      const double s = 43 - half * 0.7, w = 4 - half, n = 43 + half, e = 4 + half * 1.3;
      d.Corners = {TLatLong{n, w}, TLatLong{s, w}, TLatLong{s, e}, TLatLong{n, e}};
      d.NumCalPoints = 4;
      d.CalPoints[1] = {n, w, 0, 0};
      d.CalPoints[2] = {s, w, 0, Side};
      d.CalPoints[3] = {s, e, Side, Side};
      d.CalPoints[4] = {n, e, Side, 0};
      TTextFile f;
      f.Rewrite(base + ".xml");
      WriteRawCalDataToOpenXMLFile(f, true, "m", d, cmEquiRect);
      f.Close();
      image.SaveToFile(base + ".bmp");
      Atlas.RegisterMap(base + ".xml");
    }
  }
  ~TFullAtlas() {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

  TGeoAtlas Atlas{nullptr};

 private:
  std::filesystem::path FDir;
};

// One iteration is two switches: in from map 1 to map 2, and out again.
void BM_ZoomSwitchPair(benchmark::State& State) {
  TFullAtlas a;
  a.Atlas.SelectMap(1);
  for (auto _ : State) {
    benchmark::DoNotOptimize(a.Atlas.ZoomIn(43, 4, 2000));
    benchmark::DoNotOptimize(a.Atlas.ZoomOut(43, 4, 1000));
  }
  State.SetItemsProcessed(2 * State.iterations());
}
BENCHMARK(BM_ZoomSwitchPair)->Unit(benchmark::kMicrosecond);

// The choice over 200 maps holding the point, none of them finer enough.
void BM_ChoiceOnly(benchmark::State& State) {
  TFullAtlas a;
  for (auto _ : State) benchmark::DoNotOptimize(a.Atlas.ZoomIn(43, 4, 10.0));
}
BENCHMARK(BM_ChoiceOnly);

// The outline pass over 199 maps on the map control's picture, map 1 shown.
void BM_OutlinePass(benchmark::State& State) {
  TFullAtlas a;
  a.Atlas.SelectMap(1);
  TGeoMap& map = *a.Atlas.GetGeoMap();
  TBitmap& picture = const_cast<TBitmap&>(map.GetInternalMapImg());
  for (auto _ : State) map.OnDataRendered(&map, picture.GetCanvas());
}
BENCHMARK(BM_OutlinePass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
