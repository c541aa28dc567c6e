// A window backend on Qt 6 Widgets: TQtHost shows one top-level control tree (a form
// of controls, or any single control) as a QWidget inside a Qt program.
//
// It lives in its own library (vrkgeo_qt) so that the package's library needs no
// window system. The first host installs the Qt backend on Application(); from then
// on Qt's event loop drives the application:
// - messages posted to Application() are dispatched from Qt's loop (a Qt event is
//   posted when the application's queue gets its first message), nothing polls;
// - Application().ProcessMessages() processes Qt's pending events, so a loop waiting
//   in it inside the package keeps the windows alive;
// - a host's picture is the control's surface shown through a QImage over its pixels,
//   repainted only where the control presented a change.
// - the process clipboard's picture (the one held when the backend starts, and each
//   one put there later) goes to the system clipboard through QClipboard.
// QT_QPA_PLATFORM=offscreen runs without a display.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/controls.h"
#include "platform/forms.h"

namespace vrk {

class TQtHost : public QWidget {
  Q_OBJECT

 public:
  // Hosts top-level Control: it takes the widget's size and follows its resizes, and
  // gets the widget's mouse input through SendMouseDown/Move/Up. The host does not own
  // Control; destroyed first, Control leaves the host blank. Raises EInvalidOperation
  // for a control with a parent or one hosted already, and when a window backend
  // other than Qt's is installed.
  explicit TQtHost(TControl& Control, QWidget* Parent = nullptr);
  ~TQtHost() override;
  TQtHost(const TQtHost&) = delete;
  TQtHost& operator=(const TQtHost&) = delete;

  // The hosted control; nullptr once it is destroyed or given a parent.
  TControl* GetControl() const { return FControl; }

  // Input without a control handler: the wheel (Delta in notches, positive away from
  // the user; X, Y in Window's pixels) and keys (see vkBackspace ... in forms.h).
  // Unassigned, the events go on to the parent widget.
  std::function<void(TControl& Window, int32_t Delta, TShiftState Shift, int32_t X, int32_t Y)> OnMouseWheel;
  std::function<void(TControl& Window, int32_t Key, TShiftState Shift)> OnKeyDown;
  // The window holding the host is closing; unassigned: Application().Terminate(), so
  // that a loop waiting in ProcessMessages (a blocking mouse request) ends.
  std::function<void(TControl& Window)> OnCloseRequest;

  // The control's size when it was given to the host.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool focusNextPrevChild(bool Next) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TQtBackend;
  void Press(QMouseEvent* Event);

  TControl* FControl;
  QSize FPreferred;
  // Buttons pressed on this widget and not yet released: a double click's event
  // after its own press is not a second press.
  Qt::MouseButtons FHeld;
  // Wheel turn short of a whole notch, in eighths of a degree.
  int FWheelRest = 0;
  QPointer<QWidget> FWatchedWindow;
};

// The picture of Bitmap for Qt: an image over the bitmap's own pixels where a QImage
// format lays pixels out as the bitmap does (24 and 32 bits), else a converted copy.
// The image over the pixels is valid while the bitmap keeps its size and format.
QImage BitmapImage(const TBitmap& Bitmap);

// The Qt cursor of platform cursor Cursor: the image registered in Screen() under its
// number, else the window system's standard shape.
QCursor CursorFor(TCursor Cursor);

}  // namespace vrk
