// The Qt backend's clipboard on a virtual X server started for this program: another
// client (xclip) pastes the process clipboard's picture as PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/xvfb.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/qt/window_qt.h"

namespace vrk::test {
namespace {

// Started before Qt, which connects to it for the whole program.
TXvfb& Server() {
  static TXvfb server;
  return server;
}

bool OnDisplay() { return !Server().Binary.empty() && Server().Error.empty(); }

TEST(QtX11Clipboard, AnotherClientPastesThePictureAsPng) {
  if (!OnDisplay()) GTEST_SKIP() << "no virtual X server: " << Server().Error;
  if (FindInPath("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  // A picture of noise, so that any channel or row mix-up shows.
  TBitmap pic;
  pic.SetSize(40, 30);
  uint32_t state = 12345;
  for (int32_t y = 0; y < pic.GetHeight(); ++y) {
    uint8_t* row = pic.GetScanLine(y);
    for (int32_t i = 0; i < pic.GetWidth() * 3; ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(state >> 24);
    }
  }
  TCustomControl window(nullptr);
  TQtHost host(window);
  Clipboard().Assign(&pic);

  // Qt answers the paste from its event loop, which runs while xclip waits.
  QProcess paste;
  paste.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  QElapsedTimer waited;
  waited.start();
  while (paste.state() != QProcess::NotRunning && waited.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(paste.state(), QProcess::NotRunning) << "xclip did not finish";
  ASSERT_EQ(paste.exitCode(), 0) << paste.readAllStandardError().toStdString();
  const QImage got = QImage::fromData(paste.readAllStandardOutput(), "PNG");
  ASSERT_EQ(got.size(), QSize(40, 30));
  int differing = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint8_t* p = pic.GetScanLine(y) + x * 3;  // blue, green, red
      if (got.pixel(x, y) != qRgb(p[2], p[1], p[0])) ++differing;
    }
  EXPECT_EQ(differing, 0);
  Clipboard().Clear();
}

}  // namespace
}  // namespace vrk::test

int main(int argc, char** argv) {
  // Qt runs on the virtual server where there is one; elsewhere the test skips.
  if (vrk::test::OnDisplay()) {
    setenv("DISPLAY", vrk::test::Server().Display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
