// JPEG decoding and encoding of a 2048 x 1024 picture, and BMP reading of the same
// size. VRK_BENCH_JPEG names a JPEG file to decode instead of the built-in picture,
// so that the figure can be set beside other decoders' for the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/streams.h"

namespace {

using namespace vrk;

// Map-like content: smooth shading, fine noise and hard-edged lines.
std::unique_ptr<TBitmap> Picture() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(2048, 1024);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < 1024; ++y) {
    uint8_t* p = b->GetScanLine(y);
    for (int32_t x = 0; x < 2048; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28);
      const bool line = x % 128 == 0 || y % 96 == 0 || (x + 2 * y) % 301 < 2;
      p[0] = static_cast<uint8_t>(line ? 40 : 150 + (x >> 4) % 60 + noise);
      p[1] = static_cast<uint8_t>(line ? 40 : 170 + (y >> 3) % 50 + noise);
      p[2] = static_cast<uint8_t>(line ? 160 : 200 + noise);
    }
  }
  return b;
}

TJPEGImage& Source() {
  static TJPEGImage jpeg;
  if (jpeg.GetEmpty()) {
    if (const char* file = std::getenv("VRK_BENCH_JPEG")) {
      jpeg.LoadFromFile(file);
    } else {
      jpeg.SetCompressionQuality(90);
      jpeg.Assign(Picture().get());
    }
  }
  return jpeg;
}

void BM_JpegDecode(benchmark::State& state) {
  TJPEGImage& jpeg = Source();
  TBitmap bmp;
  for (auto _ : state) {
    bmp.Assign(&jpeg);
    benchmark::DoNotOptimize(bmp.GetScanLine(0));
  }
  state.SetLabel(std::to_string(jpeg.GetWidth()) + "x" + std::to_string(jpeg.GetHeight()) + ", " +
                 std::to_string(jpeg.GetData().size()) + " bytes");
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JpegEncode(benchmark::State& state) {
  const auto picture = Picture();
  TJPEGImage jpeg;
  for (auto _ : state) {
    jpeg.Assign(picture.get());
    benchmark::DoNotOptimize(jpeg.GetData().data());
  }
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

void BM_BmpLoad24(benchmark::State& state) {
  TMemoryStream file;
  Picture()->SaveToStream(file);
  TBitmap bmp;
  for (auto _ : state) {
    file.SetPosition(0);
    bmp.LoadFromStream(file);
    benchmark::DoNotOptimize(bmp.GetScanLine(0));
  }
}
BENCHMARK(BM_BmpLoad24)->Unit(benchmark::kMillisecond);

}  // namespace
