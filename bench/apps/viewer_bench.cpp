// A viewer frame on Qt's offscreen platform: from the Qt mouse event to the viewer's
// window painted.
#include <benchmark/benchmark.h>

#include <vrkgeo.h>

#include "apps/viewer.h"
#include "qt/qt_events.h"

namespace {

using namespace vrk;
using bench::Mouse;

// A 1200 x 800 window showing the default map zoomed out (magnification 0.65, below the
// cache limit of 2/3, so the scaled-map cache serves the frames) and wider than the
// window, so that it can pan sideways. Each frame pans by 10 pixels, alternating
// direction.
void BM_ViewerPanFrame(benchmark::State& State) {
  cli::TViewer viewer(1200, 800 + cli::TViewer::StatusHeight);
  viewer.OpenDefaultMap();
  TGeoMap& map = viewer.Map();
  map.SetMagnification(0.65);
  map.SetTopLeft(TPoint{50, 0});
  viewer.MainWindow().show();
  TQtHost& host = viewer.Host();
  bench::TPaintCounter paints;
  host.installEventFilter(&paints);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  Mouse(host, QEvent::MouseButtonPress, 600, 400);
  Mouse(host, QEvent::MouseMove, 600, 400);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (map.GetCacheMag() == 0) State.SkipWithError("the scaled-map cache is not in use");
  int x = 600;
  bool moved = false;
  for (auto _ : State) {
    x = x == 600 ? 610 : 600;
    bench::MoveAndPaint(host, paints, x, 400);
    moved = moved || map.GetTopLeft().X != 50;
  }
  if (!moved) State.SkipWithError("the view did not pan");
  Mouse(host, QEvent::MouseButtonRelease, x, 400);
}
BENCHMARK(BM_ViewerPanFrame)->Unit(benchmark::kMillisecond);

}  // namespace
