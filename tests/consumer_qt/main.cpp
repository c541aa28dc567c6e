// A Qt program built against the installed package: a map control in a main window,
// whose picture on the screen must be the control's own.
#include <QApplication>
#include <QMainWindow>
#include <cstdio>

#include <platform/qt/window_qt.h>
#include <vrkgeo.h>

using namespace vrk;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TGeoMap map(nullptr);
  map.CreateEmptyMapInMemory(90, -180, -90, 180, 30, 30, 720, 360, true, nullptr);
  QMainWindow window;
  auto* host = new TQtHost(map);
  window.setCentralWidget(host);
  window.resize(400, 300);
  window.show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const QImage shown = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TBitmap own;
  map.ComposeTo(own);
  if (shown.width() != own.GetWidth() || shown.height() != own.GetHeight() || own.GetWidth() != host->width()) {
    std::fprintf(stderr, "consumer_qt: %d x %d shown, %d x %d composed\n", shown.width(), shown.height(),
                 own.GetWidth(), own.GetHeight());
    return 1;
  }
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const TColor c = own.GetCanvas()->GetPixel(x, y);
      if (shown.pixel(x, y) != qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) {
        std::fprintf(stderr, "consumer_qt: pixel %d, %d differs\n", x, y);
        return 1;
      }
    }
  return 0;
}
