// The Qt backend's frames on Qt's offscreen platform: a pan frame from the Qt mouse
// event to the widget's pixels painted, and the painting of a whole picture from a
// QImage over the surface's pixels beside one from a converted copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>

#include <vrkgeo.h>

#include "platform/qt/window_qt.h"
#include "qt/pan_frames.h"

namespace {

using namespace vrk;

// A 1200 x 800 host showing a generated 2048 x 1024 map: pan frames from the Qt mouse
// event to the widget's pixels painted.
void BM_QtPanFrame(benchmark::State& State) {
  TGeoMap map(nullptr);
  map.CreateEmptyMapInMemory(90, -180, -90, 180, 30, 30, 2048, 1024, true, nullptr);
  TQtHost host(map);
  host.resize(1200, 800);
  host.show();
  bench::PanFrames(State, host, map);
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
