// Speed of the optional map layers on a 500 x 400 control over a 2000 x 1500 map
// calibrated equirectangularly (60 N - 0.01 y, 0.01 x E). Targets (one core, median):
// the landmark pass over 100,000 landmarks (display limit 20,000) with captions
// without overlap at most 1.5 times the pass without; a cached pan frame with a
// 1,000,000-point track under 2 ms (BM_PanFrame/0 is the same frame without the
// track, /1 with a logged trip, /2 with a random walk); grid labels and scale bar together under 0.3 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "geomap/geomap.h"
#include "geomap/internal/geomap_state.h"
#include "geomap/internal/map_view.h"

using namespace vrk;

namespace {

class TLayerBenchMap : public TGeoMap {
 public:
  TLayerBenchMap() : TGeoMap(nullptr) {
    SetSuppressPaint(true);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(2000, 1500);
    bmp.GetCanvas()->GetBrush()->SetColor(0xC0E0F0);
    bmp.GetCanvas()->FillRect(Rect(0, 0, 2000, 1500));
    SetMapBitMap(bmp);
    SetCalibModel(cmEquiRect);
    AddCalibPoint(60.0 - 1.0, 1.0, 100, 100);
    AddCalibPoint(60.0 - 2.0, 15.0, 1500, 200);
    AddCalibPoint(60.0 - 12.0, 6.0, 600, 1200);
    SetSuppressPaint(false);
  }
  TMapView View() { return ControlView(State().Painting.Picture.GetCanvas()); }
  void LandmarkPass() { DrawLandmarkPass(View()); }
  void LabelsAndScaleBar() {
    const TMapView v = View();
    DrawGridLabelLayer(v);
    DrawScaleBarLayer(v);
  }
};

void BM_LandmarkPass(benchmark::State& State) {
  TLayerBenchMap map;
  map.SetSuppressPaint(true);
  std::mt19937 rng(11);
  TLandMark t = map.GetLandMarkTemplate();
  t.Element = lmCircle;
  t.Size = 3;
  t.Caption.Size = 8;
  t.Caption.Dx = 5;
  for (int32_t i = 0; i < 100000; ++i) {
    t.Caption.Text = "Place " + std::to_string(i);
    map.SetLandMarkTemplate(t);
    // Over the view at magnification 1 from (0, 0): 5 degrees by 4.
    map.AddLandMark(60.0 - 0.01 * (rng() % 400), 0.01 * (rng() % 500), 0);
  }
  map.SetView({0, 0}, 1.0);
  map.SetDeclutterCaptions(State.range(0) != 0);
  for (auto _ : State) map.LandmarkPass();
}
BENCHMARK(BM_LandmarkPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PanFrame(benchmark::State& State) {
  TLayerBenchMap map;
  map.SetMagnification(0.5);
  map.SetTopLeft({400, 300});
  if (State.range(0) != 0) {
    // A logged trip: a million fixes about 50 m apart, the heading wandering, turned
    // back at the edges of 47..58 N, 2..18 E (Arg 1); or a random walk of a million
    // steps of up to 0.01 degrees, which fills its area (Arg 2).
    std::mt19937 rng(5);
    TMapTrack track;
    double lat = 52.0, lon = 10.0, heading = 0.0;
    track.Points.reserve(1000000);
    for (int32_t i = 0; i < 1000000; ++i) {
      const double r1 = (static_cast<double>(rng() % 2001) - 1000.0) / 1000.0;
      const double r2 = (static_cast<double>(rng() % 2001) - 1000.0) / 1000.0;
      if (State.range(0) == 1) {
        heading += 0.05 * r1;
        lat += 0.0005 * std::cos(heading);
        lon += 0.0005 * std::sin(heading);
        if (lat < 47.0 || lat > 58.0 || lon < 2.0 || lon > 18.0) heading += 3.14159;
      } else {
        lat += 0.01 * r1;
        lon += 0.01 * r2;
      }
      lat = std::min(59.0, std::max(46.0, lat));
      lon = std::min(19.0, std::max(1.0, lon));
      track.Points.push_back({lat, lon});
    }
    map.GetTracks().Add(std::move(track));
  }
  int32_t step = 0;
  for (auto _ : State) {
    map.SetTopLeft(TPoint{400 + step % 64, 300 + step % 48});
    ++step;
    benchmark::DoNotOptimize(map.GetSurface().GetScanLine(0));
  }
  if (map.GetCacheRebuildCount() != 1) State.SkipWithError("the cache was rebuilt while panning");
}
BENCHMARK(BM_PanFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_GridLabelsAndScaleBar(benchmark::State& State) {
  TLayerBenchMap map;
  map.SetMagnification(0.5);
  map.SetTopLeft({400, 300});
  map.SetGratLineDist(1.0);
  map.SetShowGrat(sgLines);
  map.SetGridLabels(true);
  map.SetScaleBar(true);
  for (auto _ : State) map.LabelsAndScaleBar();
}
BENCHMARK(BM_GridLabelsAndScaleBar)->Unit(benchmark::kMicrosecond);

}  // namespace
