// Qt input for the frame benchmarks: mouse events sent straight to a widget, and a
// count of its paint events to tell when a frame is on the widget.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QObject>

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

// Sends a move to (X, Y) and runs Qt's loop until Widget has painted.
inline void MoveAndPaint(QWidget& Widget, TPaintCounter& Paints, int X, int Y) {
  const int before = Paints.Count;
  Mouse(Widget, QEvent::MouseMove, X, Y);
  for (int i = 0; i < 100 && Paints.Count == before; ++i) QCoreApplication::processEvents();
}

}  // namespace vrk::bench
