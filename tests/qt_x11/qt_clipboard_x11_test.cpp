// The Qt backend's clipboard on a virtual X server started for this program: other
// clients (xclip) list what it offers, paste the process clipboard's picture as PNG
// and BMP, and take the clipboard over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/xvfb.h"
#include "platform/application.h"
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

// A picture of noise, so that any channel or row mix-up shows and PNG cannot squeeze it.
void MakeNoise(TBitmap& B, int32_t W, int32_t H) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  uint32_t state = 12345;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = B.GetScanLine(y);
    for (int32_t i = 0; i < W * 3; ++i) {
      state = state * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(state >> 24);
    }
  }
}

// The pixels of Got that differ from Want's.
int Differing(const QImage& Got, const TBitmap& Want) {
  int differing = 0;
  for (int32_t y = 0; y < Want.GetHeight(); ++y)
    for (int32_t x = 0; x < Want.GetWidth(); ++x) {
      const uint8_t* p = Want.GetScanLine(y) + x * 3;  // blue, green, red
      if (Got.pixel(x, y) != qRgb(p[2], p[1], p[0])) ++differing;
    }
  return differing;
}

struct TClientRun {
  int ExitCode = -1;
  QByteArray Output;
};

// Runs xclip on the clipboard with Args while Qt's loop runs, so that this program
// answers its requests.
TClientRun Xclip(const QStringList& Args) {
  QProcess client;
  client.start("xclip", QStringList{"-selection", "clipboard"} + Args);
  QElapsedTimer waited;
  waited.start();
  while (client.state() != QProcess::NotRunning && waited.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(client.state(), QProcess::NotRunning) << "xclip did not finish";
  return TClientRun{client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1, client.readAllStandardOutput()};
}

// What the clipboard offers, as xclip lists its targets.
QList<QByteArray> Targets() { return Xclip({"-t", "TARGETS", "-o"}).Output.split('\n'); }

class QtX11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnDisplay()) GTEST_SKIP() << "no virtual X server: " << Server().Error;
    if (FindInPath("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  }
  void TearDown() override { Clipboard().Clear(); }
  TCustomControl Window{nullptr};
};

TEST_F(QtX11ClipboardTest, AnotherClientPastesThePictureAsPng) {
  TBitmap pic;
  MakeNoise(pic, 40, 30);
  TQtHost host(Window);
  Clipboard().Assign(&pic);
  const TClientRun paste = Xclip({"-t", "image/png", "-o"});
  ASSERT_EQ(paste.ExitCode, 0);
  const QImage got = QImage::fromData(paste.Output, "PNG");
  ASSERT_EQ(got.size(), QSize(40, 30));
  EXPECT_EQ(Differing(got, pic), 0);
}

// A small picture and one of over a megabyte, as PNG and BMP.
TEST_F(QtX11ClipboardTest, ServesThePictureAsPngAndBmpSmallAndLarge) {
  TQtHost host(Window);
  TBitmap pic;
  MakeNoise(pic, 200, 150);
  Clipboard().Assign(&pic);
  const QList<QByteArray> targets = Targets();
  for (const char* t : {"TARGETS", "MULTIPLE", "image/png", "image/bmp"}) EXPECT_TRUE(targets.contains(t)) << t;

  for (const QSize size : {QSize(200, 150), QSize(700, 600)}) {
    MakeNoise(pic, size.width(), size.height());
    Clipboard().Assign(&pic);
    for (const char* format : {"png", "bmp"}) {
      SCOPED_TRACE(std::string(format) + " of " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      const TClientRun paste = Xclip({"-t", QString("image/") + format, "-o"});
      ASSERT_EQ(paste.ExitCode, 0);
      const QImage got = QImage::fromData(paste.Output, format);
      ASSERT_EQ(got.size(), size);
      EXPECT_EQ(Differing(got, pic), 0);
    }
  }
}

TEST_F(QtX11ClipboardTest, RefusesWhatItDoesNotOffer) {
  TQtHost host(Window);
  TBitmap pic;
  MakeNoise(pic, 8, 8);
  Clipboard().Assign(&pic);
  EXPECT_FALSE(Targets().contains("UTF8_STRING"));
  // Asked for text, the client gets nothing.
  EXPECT_TRUE(Xclip({"-t", "UTF8_STRING", "-o"}).Output.isEmpty());
}

TEST_F(QtX11ClipboardTest, FollowsTheOwnershipOfTheSelection) {
  auto host = std::make_unique<TQtHost>(Window);
  TBitmap pic;
  MakeNoise(pic, 8, 8);
  Clipboard().Assign(&pic);
  EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());

  // Another program takes the clipboard: this one lets go and offers nothing more.
  QProcess other;
  other.start("xclip", {"-selection", "clipboard", "-quiet", "-i"});
  other.write("text of another program");
  other.closeWriteChannel();
  QElapsedTimer waited;
  waited.start();
  while (QGuiApplication::clipboard()->ownsClipboard() && waited.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_FALSE(Targets().contains("image/png"));

  // A new picture takes it back; clearing the process clipboard gives it up.
  Clipboard().Assign(&pic);
  EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_TRUE(Targets().contains("image/png"));
  Clipboard().Clear();
  EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_FALSE(Targets().contains("image/png"));
  other.kill();
  other.waitForFinished();

  // A picture held when the backend starts is offered at once.
  host.reset();
  Application().SetBackend(nullptr);
  Clipboard().Assign(&pic);
  host = std::make_unique<TQtHost>(Window);
  EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_TRUE(Targets().contains("image/png"));
}

}  // namespace
}  // namespace vrk::test

int main(int argc, char** argv) {
  // Qt runs on the virtual server where there is one; elsewhere the tests skip.
  if (vrk::test::OnDisplay()) {
    setenv("DISPLAY", vrk::test::Server().Display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  vrk::Application().SetBackend(nullptr);
  return failed;
}
