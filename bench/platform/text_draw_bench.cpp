// Drawing 2000 short captions on a 500 x 400 picture, as a map with many landmarks
// does: plain, on an opaque box, and turned.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace {

using namespace vrk;

// Everything but the drawing is set up before the timed loop: one 500 x 400 picture in the given
// pixel format, one font and brush, and a fixed list of 2000 captions, so each iteration times
// only the TextOut calls. Escapement goes to the font unchanged; the turned case passes 300.
void DrawCaptions(benchmark::State& state, TPixelFormat format, bool opaque, int32_t escapement) {
  TBitmap bmp;
  bmp.SetPixelFormat(format);
  bmp.SetSize(500, 400);
  TCanvas& c = *bmp.GetCanvas();
  c.GetFont()->SetName("MS Sans Serif");
  c.GetFont()->SetSize(8);
  c.GetFont()->SetEscapement(escapement);
  c.GetBrush()->SetColor(clYellow);
  // bsClear draws only the glyphs, while bsSolid also fills each caption's box with the yellow
  // brush colour.
  c.GetBrush()->SetStyle(opaque ? bsSolid : bsClear);
  struct Caption {
    int32_t X, Y;
    std::string Text;
  };
  std::vector<Caption> captions;
  uint32_t seed = 7;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // One generator step gives both coordinates: X = seed % 520 - 10 spans -10..509 and Y, from
    // the bits above bit 12, spans -10..409, so some captions start left of or above the picture
    // or near its far edges.
    captions.push_back({static_cast<int32_t>(seed % 520) - 10, static_cast<int32_t>((seed >> 12) % 420) - 10,
                        "Town " + std::to_string(i)});
  }
  for (auto _ : state) {
    for (const Caption& cap : captions) c.TextOut(cap.X, cap.Y, cap.Text);
    // Makes the canvas writes count as used, so the drawing is not dropped as dead stores.
    benchmark::ClobberMemory();
  }
  // Throughput counts captions: 2000 per iteration, the length of the list above.
  state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_Text2000Plain(benchmark::State& state) { DrawCaptions(state, pf24bit, false, 0); }
void BM_Text2000Opaque15(benchmark::State& state) { DrawCaptions(state, pf15bit, true, 0); }
void BM_Text2000Turned(benchmark::State& state) { DrawCaptions(state, pf24bit, false, 300); }
BENCHMARK(BM_Text2000Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text2000Opaque15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text2000Turned)->Unit(benchmark::kMillisecond);

}  // namespace
