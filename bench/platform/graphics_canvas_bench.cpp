// Canvas and block-copy speed on map-sized surfaces. Targets (one core, median):
// half-size averaging downscale of 2000 x 1500 24-bit into 15 bits <= 15 ms; the
// 250 x 200 -> 500 x 400 stretches <= 2 ms each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "platform/graphics.h"

using namespace vrk;

namespace {

// Smooth gradients with noise, so neither copies nor palettes get an easy ride.
void Fill(TBitmap& B, int W, int H, TPixelFormat F) {
  // Pixels are written as 3 bytes each while the bitmap is 24-bit; the format F is applied only
  // after filling, so a 15-bit source gets the converted pixels.
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  std::mt19937 rng(1);
  for (int y = 0; y < H; ++y) {
    uint8_t* p = B.GetScanLine(y);
    for (int x = 0; x < W; ++x, p += 3) {
      const uint32_t n = rng();
      p[0] = static_cast<uint8_t>(x * 255 / W + (n & 15));
      p[1] = static_cast<uint8_t>(y * 255 / H + ((n >> 4) & 15));
      // The cast keeps only the low 8 bits, so blue repeats along diagonals: x + y = 300 gives 44
      // plus noise.
      p[2] = static_cast<uint8_t>((x + y) + ((n >> 8) & 15));
    }
  }
  B.SetPixelFormat(F);
}

void Stretch(benchmark::State& State, int SrcW, int SrcH, int DstW, int DstH, int Mode) {
  TBitmap src, dst;
  Fill(src, SrcW, SrcH, pf24bit);
  dst.SetPixelFormat(pf15bit);
  dst.SetSize(DstW, DstH);
  // The stretch mode is set once on the destination canvas, so each iteration times only the
  // StretchBlt.
  SetStretchBltMode(*dst.GetCanvas(), Mode);
  for (auto _ : State) {
    StretchBlt(*dst.GetCanvas(), 0, 0, DstW, DstH, *src.GetCanvas(), 0, 0, SrcW, SrcH);
    benchmark::DoNotOptimize(dst.GetScanLine(0));
    benchmark::ClobberMemory();
  }
}

// 2000 x 1500 to 1000 x 750 halves both sides, so each destination pixel covers a 2 x 2 block of
// the source.
void BM_HalftoneHalf2000x1500To15Bit(benchmark::State& S) { Stretch(S, 2000, 1500, 1000, 750, HALFTONE); }
void BM_Halftone250x200To500x400(benchmark::State& S) { Stretch(S, 250, 200, 500, 400, HALFTONE); }
void BM_Nearest250x200To500x400(benchmark::State& S) { Stretch(S, 250, 200, 500, 400, COLORONCOLOR); }

void BM_Fill500x400_15Bit(benchmark::State& State) {
  TBitmap b;
  b.SetPixelFormat(pf15bit);
  b.SetSize(500, 400);
  TCanvas* c = b.GetCanvas();
  TColor color = 0;
  for (auto _ : State) {
    // The brush colour changes on every iteration, so each fill writes a new value rather than
    // repeating the last one.
    c->GetBrush()->SetColor(color += 0x010203);
    c->FillRect(Rect(0, 0, 500, 400));
    benchmark::ClobberMemory();
  }
}

void BM_Copy500x400_15Bit(benchmark::State& State) {
  TBitmap src, dst;
  Fill(src, 500, 400, pf15bit);
  dst.SetPixelFormat(pf15bit);
  dst.SetSize(500, 400);
  for (auto _ : State) {
    dst.GetCanvas()->CopyRect(Rect(0, 0, 500, 400), *src.GetCanvas(), Rect(0, 0, 500, 400));
    benchmark::ClobberMemory();
  }
}

void BM_20000ShortLines(benchmark::State& State) {
  TBitmap b;
  b.SetPixelFormat(pf15bit);
  b.SetSize(500, 400);
  TCanvas* c = b.GetCanvas();
  std::mt19937 rng(5);
  // Start points reach 10 pixels past each edge of the 500 x 400 surface, so some lines are partly
  // off it; each end lies within 12 pixels of its start on both axes.
  std::uniform_int_distribution<int> x(-10, 509), y(-10, 409), d(-12, 12);
  std::vector<TPoint> ends;
  // Endpoints are drawn once before timing, so the random generator costs nothing inside the loop;
  // each line is a consecutive pair in ends.
  for (int i = 0; i < 20000; ++i) {
    const int x0 = x(rng), y0 = y(rng);
    ends.push_back({x0, y0});
    ends.push_back({x0 + d(rng), y0 + d(rng)});
  }
  for (auto _ : State) {
    for (std::size_t i = 0; i < ends.size(); i += 2) {
      c->MoveTo(ends[i].X, ends[i].Y);
      c->LineTo(ends[i + 1].X, ends[i + 1].Y);
    }
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_HalftoneHalf2000x1500To15Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone250x200To500x400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest250x200To500x400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill500x400_15Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy500x400_15Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_20000ShortLines)->Unit(benchmark::kMillisecond);
