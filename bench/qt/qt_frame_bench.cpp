// The Qt backend's frames on Qt's offscreen platform: a pan frame from the Qt mouse
// event to the widget's pixels painted, and the painting of a whole picture from a
// QImage over the surface's pixels beside one from a converted copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include <vrkgeo.h>

#include "platform/qt/window_qt.h"
#include "qt/qt_events.h"

namespace {

using namespace vrk;
using bench::Mouse;

// A 1200 x 800 host showing a generated 2048 x 1024 map zoomed out (magnification
// 0.65, below the cache limit of 2/3, so the scaled-map cache serves the frames) and
// wider than the window, so that it can pan sideways. Each frame pans by 10 pixels,
// alternating direction, and ends when the widget has painted.
void BM_QtPanFrame(benchmark::State& State) {
  TGeoMap map(nullptr);
  map.CreateEmptyMapInMemory(90, -180, -90, 180, 30, 30, 2048, 1024, true, nullptr);
  {
    TQtHost host(map);
    host.resize(1200, 800);
    host.show();
    map.SetMagnification(0.65);
    map.SetTopLeft(TPoint{50, 0});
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
}
BENCHMARK(BM_QtPanFrame)->Unit(benchmark::kMillisecond);

// A 1200 x 800 picture painted onto an RGB32 image as the host paints its backing
// store: Arg 0 a 24-bit surface, shown through a QImage over its pixels; Arg 1 a
// 16-bit one, for which no QImage format matches, converted first.
void BM_QtPaintPicture(benchmark::State& State) {
  TBitmap surface;
  surface.SetSize(1200, 800);
  surface.GetCanvas()->GetBrush()->SetColor(RGBColor(40, 90, 160));
  surface.GetCanvas()->FillRect(TRect{0, 0, 1200, 800});
  if (State.range(0) == 1) surface.SetPixelFormat(pf15bit);
  QImage target(1200, 800, QImage::Format_RGB32);
  for (auto _ : State) {
    QPainter p(&target);
    p.drawImage(QPoint(0, 0), BitmapImage(surface));
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_QtPaintPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
