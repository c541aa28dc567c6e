// Landmarks: the landmark pass over a crowded view and adding many landmarks.
// Targets (one core): the pass with 100,000 template landmarks in a 500 x 400 view
// and the display limit 20,000 within 10 ms; 100,000 AddLandMark calls into an empty
// map, painting suppressed and an allowing OnLandMarkAction, within 50 ms.
#include <benchmark/benchmark.h>

#include "geomap/geomap.h"
#include "geomap/internal/map_view.h"

namespace vrk {
namespace {

class TBenchMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;
  using TGeoMap::DrawLandmarkPass;
};

// A 500 x 400 map under an equirectangular calibration: lat = 50 - y / 100,
// long = 10 + x / 100.
void Calibrate(TGeoMap& Map) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(500, 400);
  Map.SetMapBitMap(bmp);
  Map.SetCalibModel(cmEquiRect);
  Map.AddCalibPoint(50.0, 10.0, 0, 0);
  Map.AddCalibPoint(46.0, 10.0, 0, 400);
  Map.AddCalibPoint(50.0, 15.0, 500, 0);
}

void BM_LandmarkPass(benchmark::State& State) {
  TBenchMap map(nullptr);
  Calibrate(map);
  map.SetSuppressPaint(true);
  // Template landmarks (lmCross, Size 7, no caption) spread over the whole view.
  for (int32_t i = 0; i < 100000; ++i)
    map.AddLandMark(50.0 - (2.0 + (i / 496) % 396) / 100.0, 10.0 + (2.0 + i % 496) / 100.0, 0.0);
  TBitmap picture;
  picture.SetPixelFormat(pf15bit);
  picture.SetSize(500, 400);
  TMapView view;
  view.Canvas = picture.GetCanvas();
  view.Width = 500;
  view.Height = 400;
  for (auto _ : State) map.DrawLandmarkPass(view);
}
BENCHMARK(BM_LandmarkPass)->Unit(benchmark::kMillisecond);

void BM_AddLandMark(benchmark::State& State) {
  TGeoMap map(nullptr);
  Calibrate(map);
  map.SetSuppressPaint(true);
  map.OnLandMarkAction = [](TObject*, bool& Allowed, TLandMarkAction, const TLandMark&) { Allowed = true; };
  for (auto _ : State) {
    for (int32_t i = 0; i < 100000; ++i) map.AddLandMark(48.0 + i * 1e-5, 12.0 - i * 1e-5, 0.0);
    State.PauseTiming();
    map.RemoveAllLandMarks();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_AddLandMark)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vrk
