// Pan frames through Qt for the benchmarks: mouse events sent straight to the widget
// that shows a map, each frame timed until the widget has painted.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QObject>

#include <vrkgeo.h>

namespace vrk::bench {

class TPaintCounter : public QObject {
 public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

inline void Mouse(QWidget& Widget, QEvent::Type Type, int X, int Y) {
  const QPointF p(X, Y);
  QMouseEvent e(Type, p, Widget.mapToGlobal(p), Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Widget, &e);
}

// Widget, shown, holds Map at Widget's point (600, 400) and wider than the widget; Map
// is set zoomed out (magnification 0.65, below the cache limit of 2/3, so the
// scaled-map cache serves the frames) with its view at map pixel (50, 0). The left
// button goes down at (600, 400); each frame then pans by 10 pixels, alternating
// direction, and ends when Widget has painted.
inline void PanFrames(benchmark::State& State, QWidget& Widget, TGeoMap& Map) {
  Map.SetMagnification(0.65);
  Map.SetTopLeft(TPoint{50, 0});
  TPaintCounter paints;
  Widget.installEventFilter(&paints);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  Mouse(Widget, QEvent::MouseButtonPress, 600, 400);
  Mouse(Widget, QEvent::MouseMove, 600, 400);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (Map.GetCacheMag() == 0) State.SkipWithError("the scaled-map cache is not in use");
  int x = 600;
  bool moved = false;
  for (auto _ : State) {
    x = x == 600 ? 610 : 600;
    const int before = paints.Count;
    Mouse(Widget, QEvent::MouseMove, x, 400);
    for (int i = 0; i < 100 && paints.Count == before; ++i) QCoreApplication::processEvents();
    moved = moved || Map.GetTopLeft().X != 50;
  }
  if (!moved) State.SkipWithError("the view did not pan");
  Mouse(Widget, QEvent::MouseButtonRelease, x, 400);
  Widget.removeEventFilter(&paints);
}

}  // namespace vrk::bench
