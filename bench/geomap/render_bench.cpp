// Painting speed of a 500 x 400 map control over a 2000 x 1500 24-bit scanned-map-like
// picture. Targets (one core, median): a cached zoomed-out Paint while panning, from
// the call to the window surface, <= 0.1 ms (a memcpy of the 15-bit surface is the
// yardstick, BM_SurfaceMemcpy); the cache rebuild at 0.5 with averaging <= 10 ms; a
// Paint at magnification 2 (straight from the map) <= 2 ms averaging, <= 1 ms nearest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "geomap/geomap.h"
#include "geomap/internal/geomap_state.h"

using namespace vrk;

namespace {

// Paper tint, grain and a few strokes, so neither copies nor averages get an easy ride.
void MakeScannedMap(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* p = B.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x, p += 3) {
      const uint32_t n = rng();
      p[0] = static_cast<uint8_t>(170 + (x / 40) % 30 + (n & 15));
      p[1] = static_cast<uint8_t>(200 + (y / 30) % 25 + ((n >> 4) & 15));
      p[2] = static_cast<uint8_t>(215 + ((x + y) / 50) % 20 + ((n >> 8) & 15));
    }
  }
  TCanvas& c = *B.GetCanvas();
  for (int32_t i = 0; i < 60; ++i) {
    c.GetPen()->SetColor(i % 3 == 0 ? 0x2020C0 : i % 3 == 1 ? 0xC06020 : 0x303030);
    c.MoveTo(static_cast<int32_t>(rng() % W), static_cast<int32_t>(rng() % H));
    c.LineTo(static_cast<int32_t>(rng() % W), static_cast<int32_t>(rng() % H));
  }
}

class TBenchMap : public TGeoMap {
 public:
  explicit TBenchMap(bool AntiAlias) : TGeoMap(nullptr) {
    SetSuppressPaint(true);
    TBitmap bmp;
    MakeScannedMap(bmp, 2000, 1500);
    SetMapBitMap(bmp);
    SetAntiAlias(AntiAlias);
    SetSuppressPaint(false);
  }
  void RebuildCache() {
    State().Cache.Mag = 0.0;
    UpdateScaledMapCache(ControlView(nullptr));
  }
};

void BM_PaintCachedPan(benchmark::State& State) {
  TBenchMap map(true);
  map.SetMagnification(0.5);
  map.SetTopLeft(TPoint{400, 300});
  int32_t step = 0;
  const int64_t allocations = bench::AllocationCount();
  for (auto _ : State) {
    // SetTopLeft paints: a pan of a few pixels each time, the cache stays valid.
    map.SetTopLeft(TPoint{400 + step % 64, 300 + step % 48});
    ++step;
    benchmark::DoNotOptimize(map.GetSurface().GetScanLine(0));
  }
  const int64_t allocated = bench::AllocationCount() - allocations;
  State.counters["allocations"] = static_cast<double>(allocated);
  if (allocated != 0) State.SkipWithError("a repaint allocated");
  if (map.GetCacheRebuildCount() != 1) State.SkipWithError("the cache was rebuilt while panning");
}
BENCHMARK(BM_PaintCachedPan)->Unit(benchmark::kMicrosecond);

void BM_SurfaceMemcpy(benchmark::State& State) {
  std::vector<uint8_t> a(500 * 400 * 2, 1), b(a.size());
  for (auto _ : State) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SurfaceMemcpy)->Unit(benchmark::kMicrosecond);

void BM_CacheRebuildHalfAveraging(benchmark::State& State) {
  TBenchMap map(true);
  map.SetMagnification(0.5);
  for (auto _ : State) map.RebuildCache();
}
BENCHMARK(BM_CacheRebuildHalfAveraging)->Unit(benchmark::kMillisecond);

void BM_PaintMag2(benchmark::State& State) {
  TBenchMap map(State.range(0) != 0);
  map.SetMagnification(2.0);
  map.SetTopLeft(TPoint{700, 500});
  for (auto _ : State) {
    map.Paint();
    benchmark::DoNotOptimize(map.GetSurface().GetScanLine(0));
  }
}
BENCHMARK(BM_PaintMag2)->ArgName("averaging")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
