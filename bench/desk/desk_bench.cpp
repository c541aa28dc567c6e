// The desktop application's speed on Qt's offscreen platform: from creating the main
// window to the first painted default map, and a reference point added with the map
// refitted to 50 points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include <vrkgeo.h>

#include "apps/desk/main_window.h"
#include "qt/pan_frames.h"

namespace {

using namespace vrk;

// Window made, default map loaded, window shown and the map's widget painted once;
// the window's destruction is outside the timing. Qt's libraries are loaded before.
void BM_DeskStartToFirstPaint(benchmark::State& State) {
  for (auto _ : State) {
    auto window = std::make_unique<desk::TDeskWindow>();
    bench::TPaintCounter painted;
    window->Host().installEventFilter(&painted);
    window->resize(1200, 800);
    window->OpenDefaultMap();
    window->show();
    while (painted.Count == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    State.PauseTiming();
    window->Host().removeEventFilter(&painted);
    window.reset();
    QCoreApplication::processEvents();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_DeskStartToFirstPaint)->Unit(benchmark::kMillisecond);

// 49 points of a 10 x 5 grid on the map, then the 50th added: one fit of the model
// (range(0): a TCalibModel) and the residuals of every point. Its removal is outside
// the timing.
void BM_DeskAddPointAndRefit(benchmark::State& State) {
  const auto model = static_cast<TCalibModel>(State.range(0));
  TGeoMap map(nullptr);
  map.SetSuppressPaint(true);
  map.CreateEmptyMapInMemory(50, 5, 45, 15, 1, 1, 1000, 500, false, nullptr);
  desk::TCalibrationSession session(map);
  session.SetModel(model);
  const auto add = [&](int I) {
    const int i = I % 10, j = I / 10;
    session.Add(50 + 100 * i, 50 + 100 * j, 50 - 1.0 * (50 + 100 * j) / 100, 5 + 1.0 * (50 + 100 * i) / 100, "grid");
  };
  for (int k = 0; k < 49; ++k) add(k);
  for (auto _ : State) {
    add(49);
    State.PauseTiming();
    if (!session.Fitted()) State.SkipWithError(session.Summary().c_str());
    session.Remove(49);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_DeskAddPointAndRefit)->Arg(cmEquiRect)->Arg(cmBiquadraticPn)->Arg(cmUTM)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("vrkgeo-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
