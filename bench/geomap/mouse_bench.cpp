// Mouse gestures: one feedback move of the zoom box, the selection rectangle and the
// rubber line (remove and redraw) in a 500 x 400 control; recording a trace point with
// its live segment; DrawMouseTrace of 5000 handwriting-like points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geomap/geomapcontrol.h"
#include "geomap/internal/geomap_state.h"
#include "platform/graphics.h"

namespace {

using namespace vrk;

class TBenchMap : public TGeoMap {
 public:
  using TGeoMap::TGeoMap;
  void SetTraceCount(int32_t Count) { State().Trace.Count = Count; }
  // Count points of a wandering pen: segments of 5 to 20 pixels, strokes of ~60 points.
  void SeedHandwriting(int32_t Count) {
    double x = 250, y = 200, heading = 0;
    for (int32_t i = 0; i < Count; ++i) {
      heading += 0.9 * std::sin(i * 0.37) + 0.4;
      const double step = 5 + 15 * (0.5 + 0.5 * std::sin(i * 1.3));
      x = std::fmod(x + step * std::cos(heading) + 500, 500);
      y = std::fmod(y + step * std::sin(heading) + 400, 400);
      State().Trace.Points[static_cast<std::size_t>(i)] =
          TMTracePoint{std::round(x), std::round(y), static_cast<int16_t>(i % 60 == 59 ? 3 : 2), clWhite};
    }
    State().Trace.Count = Count;
  }
};

void SetUpMap(TBenchMap& Map) {
  TBitmap bmp;
  bmp.SetSize(2000, 1500);
  Map.SetMapBitMap(bmp);
  Map.Paint();
}

void FeedbackMove(benchmark::State& State, TMouseActMode Mode) {
  TBenchMap map(nullptr);
  SetUpMap(map);
  map.SetMouseAction(Mode);
  map.MouseDown(mbLeft, 0, 100, 80);
  if (Mode == maRubberLine) map.MouseUp(mbLeft, 0, 100, 80);
  int32_t i = 0;
  for (auto _ : State) {
    ++i;
    map.MouseMove(ssLeft, 300 + (i & 15), 250 + (i & 7));
  }
}
BENCHMARK_CAPTURE(FeedbackMove, ZoomBox, maZoomBox);
BENCHMARK_CAPTURE(FeedbackMove, SelectRect, maSelectRect);
BENCHMARK_CAPTURE(FeedbackMove, RubberLine, maRubberLine);

void TraceRecordPoint(benchmark::State& State) {
  TBenchMap map(nullptr);
  SetUpMap(map);
  map.SetMouseAction(maDrawTrace);
  int32_t i = 0;
  for (auto _ : State) {
    ++i;
    if ((i & 4095) == 0) map.SetTraceCount(0);
    map.MouseMove(ssLeft, 100 + (i & 255), 100 + ((i >> 3) & 127));
  }
}
BENCHMARK(TraceRecordPoint);

void DrawMouseTrace5000(benchmark::State& State) {
  TBenchMap map(nullptr);
  map.SeedHandwriting(TGeoMap::MaxMouseTracePoints);
  TBitmap picture;
  picture.SetPixelFormat(pf15bit);
  picture.SetSize(500, 400);
  for (auto _ : State) map.DrawMouseTrace(0, 0, picture);
}
BENCHMARK(DrawMouseTrace5000)->Unit(benchmark::kMicrosecond);

}  // namespace
