// PNG writing of a 2000 x 1500 scanned-map-like picture at the default compression,
// into memory and into a file. Target (one core, median): <= 600 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/png.h"
#include "platform/streams.h"

namespace {

using namespace vrk;

// Shaded areas, sensor noise and hard-edged lines, passed once through JPEG as a
// scanned map is.
const TBitmap& Scan() {
  static TBitmap scan;
  if (!scan.GetEmpty()) return scan;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2000, 1500);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < 1500; ++y) {
    uint8_t* p = b.GetScanLine(y);
    for (int32_t x = 0; x < 2000; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 29);
      const bool line = x % 128 == 0 || y % 96 == 0 || (x + 2 * y) % 301 < 2;
      p[0] = static_cast<uint8_t>(line ? 40 : 150 + (x >> 4) % 60 + noise);
      p[1] = static_cast<uint8_t>(line ? 40 : 170 + (y >> 3) % 50 + noise);
      p[2] = static_cast<uint8_t>(line ? 160 : 200 + noise);
    }
  }
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(85);
  jpeg.Assign(&b);
  scan.Assign(&jpeg);
  return scan;
}

void BM_PngToMemory(benchmark::State& state) {
  const TBitmap& b = Scan();
  int64_t size = 0;
  for (auto _ : state) {
    TMemoryStream m;
    SaveBitmapToPNG(b, m);
    size = m.GetSize();
  }
  state.SetLabel("2000x1500 scan, " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_PngToMemory)->Unit(benchmark::kMillisecond);

void BM_PngToFile(benchmark::State& state) {
  const TBitmap& b = Scan();
  const std::string file = "/tmp/vrkgeo-bench-" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) SaveBitmapToPNG(b, file);
  std::remove(file.c_str());
}
BENCHMARK(BM_PngToFile)->Unit(benchmark::kMillisecond);

}  // namespace
