// JPEG decoding and encoding of a 2048 x 1024 picture, and BMP reading of the same
// size. VRK_BENCH_JPEG names a JPEG file to decode instead of the built-in picture,
// so that the figure can be set beside other decoders' for the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "map_picture.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/streams.h"

namespace {

using namespace vrk;

std::unique_ptr<TBitmap> Picture() { return bench::MapPicture(2048, 1024); }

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
