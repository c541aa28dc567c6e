// The graticule layer and the calibration readers: the layer alone on a 500 x 400
// view at magnification 1, and the last of five sections of 200 calibration points
// read from a memory stream.
#include <benchmark/benchmark.h>

#include <string>

#include "geomap/calibration_file.h"
#include "geomap/geomapcontrol.h"
#include "geomap/internal/map_view.h"
#include "platform/graphics.h"
#include "platform/streams.h"

namespace vrk {
namespace {

class TBenchMap : public TGeoMap {
 public:
  TBenchMap() : TGeoMap(nullptr) {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    image.SetSize(2000, 1500);
    SetMapBitMap(image);
    FCanvas.SetPixelFormat(pf24bit);
    FCanvas.SetSize(500, 400);
    FView.Canvas = FCanvas.GetCanvas();
    FView.Width = 500;
    FView.Height = 400;
  }
  void DrawLayer() { DrawGraticuleLayer(FView); }

 private:
  TBitmap FCanvas;
  TMapView FView;
};

// 20 points of a gently curved 5 x 5 degree map; spacing 0.5 degrees gives about
// 10 parallels and 10 meridians.
void BM_GraticuleBiquadratic(benchmark::State& State) {
  TBenchMap map;
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmBiquadraticPn);
  for (int32_t i = 0; i < 20; ++i) {
    const int32_t x = 50 + (i % 5) * 470, y = 40 + (i / 5) * 460;
    map.AddCalibPoint(52.0 - 0.0033 * y + 1e-7 * (x - 1000) * (x - 1000), 8.0 + 0.0026 * x + 4e-7 * (x - 1000) * y,
                      x, y);
  }
  map.SetGratLineDist(0.5);
  map.SetShowGrat(sgPointsAndLines);
  for (auto _ : State) map.DrawLayer();
}
BENCHMARK(BM_GraticuleBiquadratic)->Unit(benchmark::kMicrosecond);

// 10 m per pixel: 15 x 20 km, a grid of 800 m gives about 20 lines each way.
void BM_GraticuleUTMGrid(benchmark::State& State) {
  TBenchMap map;
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmUTM);
  map.SetUTMZone(32);
  for (int32_t i = 0; i < 20; ++i) {
    const int32_t x = 50 + (i % 5) * 470, y = 40 + (i / 5) * 460;
    map.AddCalibPoint(5300000.0 - 10.0 * y, 500000.0 + 10.0 * x, 32, hemiNorth, x, y);
  }
  map.SetUTMGridDist(800);
  map.SetShowGrat(sgPointsAndUTMGrid);
  for (auto _ : State) map.DrawLayer();
}
BENCHMARK(BM_GraticuleUTMGrid)->Unit(benchmark::kMicrosecond);

// Five sections of 200 cmEquiRect points without a map name, the wanted one last.
void FiveSections(TMemoryStream& S) {
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  map.SetCalibModel(cmEquiRect);
  for (int32_t i = 0; i < MaxCalPoints; ++i) {
    const int32_t x = 10 * (i % 20), y = 10 * (i / 20);
    map.AddCalibPoint(48.0 - 0.001 * y, 8.0 + 0.0013 * x, x, y);
  }
  for (int k = 1; k <= 5; ++k) map.SaveCalDataAsXML(S, "s" + std::to_string(k));
}

void BM_ParseCalibDataLastSection(benchmark::State& State) {
  TMemoryStream s;
  FiveSections(s);
  TCalibData data{};
  TCalibModel model = cmUndefined;
  for (auto _ : State) {
    s.SetPosition(0);
    benchmark::DoNotOptimize(ParseCalibData(&s, "s5", data, model));
  }
  if (data.NumCalPoints != MaxCalPoints) State.SkipWithError("section not read");
}
BENCHMARK(BM_ParseCalibDataLastSection)->Unit(benchmark::kMicrosecond);

void BM_LoadCalDataLastSection(benchmark::State& State) {
  TMemoryStream s;
  FiveSections(s);
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  for (auto _ : State) {
    s.SetPosition(0);
    benchmark::DoNotOptimize(map.LoadCalDataFromXML(&s, "s5"));
  }
  if (map.GetCalibData().NumCalPoints != MaxCalPoints) State.SkipWithError("section not read");
}
BENCHMARK(BM_LoadCalDataLastSection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vrk
