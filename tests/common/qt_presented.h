// The pixels a Qt widget paints, as a 24-bit bitmap, for the tests that compare the
// presented picture with the controls' own.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/graphics.h"

namespace vrk::test {

inline void ReadPresented(QWidget& Widget, TBitmap& Target) {
  const QImage shown = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(shown.width(), shown.height());
  for (int y = 0; y < shown.height(); ++y) {
    uint8_t* row = Target.GetScanLine(y);
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      row[3 * x] = static_cast<uint8_t>(qBlue(p));
      row[3 * x + 1] = static_cast<uint8_t>(qGreen(p));
      row[3 * x + 2] = static_cast<uint8_t>(qRed(p));
    }
  }
}

}  // namespace vrk::test
