// A control tree shown as a top-level window through the Qt backend: the composed
// picture, mouse input to the control under the pointer, resizes both ways, closing,
// cursors and a control that goes away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "common/qt_presented.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/qt/window_qt.h"

namespace vrk::test {
namespace {

class QtWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Host.reset();
    Screen().UpdateCursor(nullptr);
    Application().ResetTerminated();
  }
  // Shows Window in a host of its own as a top-level window.
  void ShowWindow(TControl& Window) {
    Host = std::make_unique<TQtHost>(Window);
    Host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  }
  // Lets Qt's events and the application's messages run.
  static void Pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  void PushButton(bool Down, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
                  Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    if (Down) QTest::mousePress(Host.get(), Button, Modifiers, QPoint(X, Y));
    else QTest::mouseRelease(Host.get(), Button, Modifiers, QPoint(X, Y));
  }
  void PushMotion(int X, int Y) { QTest::mouseMove(Host.get(), QPoint(X, Y)); }
  std::unique_ptr<TQtHost> Host;
};

// A control that records the mouse messages it receives.
class TProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void MouseDown(TMouseButton B, TShiftState S, int32_t X, int32_t Y) override {
    Log += "down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y) + (S & ssShift ? " shift" : "") + ";";
  }
  void MouseMove(TShiftState S, int32_t X, int32_t Y) override {
    Log += "move " + std::to_string(X) + "," + std::to_string(Y) + (S & ssLeft ? " left" : "") + ";";
  }
  void MouseUp(TMouseButton B, TShiftState, int32_t X, int32_t Y) override {
    Log += "up " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y) + ";";
  }
  std::string Log;
};

TEST_F(QtWindowTest, PresentsTheComposedPicture) {
  TCustomControl root(nullptr);
  root.SetBounds(0, 0, 64, 48);
  root.SetColor(clRed);
  TCustomControl child(nullptr);
  child.SetBounds(10, 20, 8, 6);
  child.SetColor(clBlue);
  child.SetParent(&root);
  ShowWindow(root);
  Pump();
  TBitmap shown;
  ReadPresented(*Host, shown);
  ASSERT_EQ(shown.GetWidth(), 64);
  ASSERT_EQ(shown.GetHeight(), 48);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(63, 47), clRed);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(10, 20), clBlue);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(17, 25), clBlue);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(18, 25), clRed);

  // Drawing outside a paint reaches the screen at the next pass of the loop.
  root.GetCanvas()->GetBrush()->SetColor(clLime);
  root.GetCanvas()->FillRect(TRect{40, 0, 64, 10});
  Pump();
  ReadPresented(*Host, shown);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(50, 5), clLime);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(39, 5), clRed);
}

TEST_F(QtWindowTest, DeliversMouseInputToTheControlUnderThePointer) {
  TCustomControl root(nullptr);
  root.SetBounds(0, 0, 100, 80);
  TProbe probe(nullptr);
  probe.SetBounds(20, 10, 50, 40);
  probe.SetParent(&root);
  ShowWindow(root);
  // The modifier keys are those of the event.
  PushButton(true, 25, 15, Qt::LeftButton, Qt::ShiftModifier);
  Pump();
  PushMotion(90, 70);  // captured: still the probe's
  PushButton(false, 90, 70);
  PushButton(true, 25, 15, Qt::RightButton);
  PushButton(false, 25, 15, Qt::RightButton);
  Pump();
  EXPECT_EQ(probe.Log, "down 0 5,5 shift;move 70,60 left;up 0 70,60;down 1 5,5;up 1 5,5;");
}

TEST_F(QtWindowTest, FollowsResizeAndClose) {
  TCustomControl root(nullptr);
  root.SetBounds(0, 0, 64, 48);
  root.SetColor(clYellow);
  ShowWindow(root);
  Pump();
  Host->resize(90, 70);
  Pump();
  EXPECT_EQ(root.GetWidth(), 90);
  EXPECT_EQ(root.GetHeight(), 70);
  TBitmap shown;
  ReadPresented(*Host, shown);
  ASSERT_EQ(shown.GetWidth(), 90);
  EXPECT_EQ(shown.GetCanvas()->GetPixel(89, 69), clYellow);
  // Resizing the control resizes the window.
  root.SetBounds(0, 0, 40, 30);
  EXPECT_EQ(Host->width(), 40);
  EXPECT_EQ(Host->height(), 30);

  Host->close();
  Pump();
  EXPECT_TRUE(Application().GetTerminated());
}

TEST_F(QtWindowTest, CursorsAndReleasedWindows) {
  auto root = std::make_unique<TCustomControl>(nullptr);
  root->SetBounds(0, 0, 32, 32);
  root->SetCursor(crCross);
  ShowWindow(*root);
  Screen().SetCursors(5, TCursorImage::FromRows({"X.", "OX", "~."}, TPoint{0, 0}));
  PushMotion(3, 3);
  Pump();
  EXPECT_EQ(Screen().GetCursorShown(), crCross);
  root->SetCursor(5);
  PushMotion(4, 4);
  Pump();
  EXPECT_EQ(Screen().GetCursorShown(), 5);
  root.reset();
  EXPECT_EQ(Host->GetControl(), nullptr);
  // Events for a control that is gone are dropped.
  PushButton(true, 5, 5);
  Pump();
}

}  // namespace
}  // namespace vrk::test
