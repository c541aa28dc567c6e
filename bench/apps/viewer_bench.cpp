// A viewer frame on Qt's offscreen platform: from the Qt mouse event to the viewer's
// window painted.
#include <benchmark/benchmark.h>

#include <vrkgeo.h>

#include "apps/viewer.h"
#include "qt/pan_frames.h"

namespace {

using namespace vrk;

// The viewer's 1200 x 800 map (and its status line) showing the default map: pan
// frames from the Qt mouse event to the window painted, the status line following
// the pointer.
void BM_ViewerPanFrame(benchmark::State& State) {
  cli::TViewer viewer(1200, 800 + cli::TViewer::StatusHeight);
  viewer.OpenDefaultMap();
  viewer.MainWindow().show();
  bench::PanFrames(State, viewer.Host(), viewer.Map());
}
BENCHMARK(BM_ViewerPanFrame)->Unit(benchmark::kMillisecond);

}  // namespace
