// PNG writing of a 2000 x 1500 scanned-map-like picture at the default compression,
// into memory and into a file. Target (one core, median): <= 600 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "map_picture.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/png.h"
#include "platform/streams.h"

namespace {

using namespace vrk;

// A scanned map: the map picture with three bits of noise, passed once through JPEG.
const TBitmap& Scan() {
  static TBitmap scan;
  if (scan.GetEmpty()) {
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(85);
    jpeg.Assign(bench::MapPicture(2000, 1500, 3).get());
    scan.Assign(&jpeg);
  }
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
