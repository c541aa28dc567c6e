#include "platform/qt/window_qt.h"

#include <QBitmap>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/clipboard.h"

namespace vrk {

namespace {

// Posts itself one Qt event while the application's queue holds messages, and
// dispatches them when Qt's loop delivers it.
class TDispatcher : public QObject {
 public:
  void Post() {
    if (FPosted || !QCoreApplication::instance()) return;
    FPosted = true;
    QCoreApplication::postEvent(this, new QEvent(Type()));
  }

  bool event(QEvent* Event) override {
    if (Event->type() != Type()) return QObject::event(Event);
    FPosted = false;
    Application().DispatchMessages();
    // Messages posted while older ones waited found the queue non-empty: they are
    // still owed a dispatch.
    if (Application().GetPendingMessageCount() > 0) Post();
    return true;
  }

 private:
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  bool FPosted = false;
};

}  // namespace

class TQtBackend : public TWindowBackend {
 public:
  // The Qt backend installed on Application(), installed now when there is none.
  static TQtBackend& Installed() {
    if (Application().GetBackend() == nullptr) {
      auto fresh = std::make_unique<TQtBackend>();
      TQtBackend& qt = *fresh;
      Application().SetBackend(std::move(fresh));
      qt.ClipboardChanged(Clipboard());
      // Messages queued while headless are owed a dispatch too.
      if (Application().GetPendingMessageCount() > 0) qt.MessagePosted();
      return qt;
    }
    auto* qt = dynamic_cast<TQtBackend*>(Application().GetBackend());
    if (qt == nullptr) throw EInvalidOperation("Another window backend is installed");
    return *qt;
  }
  static TQtBackend* Current() { return dynamic_cast<TQtBackend*>(Application().GetBackend()); }

  void Add(TQtHost& Host) {
    if (Find(*Host.FControl)) throw EInvalidOperation("The control has a host already");
    FHosts.push_back(&Host);
  }
  void Remove(TQtHost& Host) { std::erase(FHosts, &Host); }

  // ---- TPlatformBackend
  void PumpEvents() override {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  void MessagePosted() override { FDispatcher.Post(); }

  // ---- TWindowBackend
  void Present(TControl& Window, const TRect& Dirty) override {
    if (TQtHost* h = Find(Window)) h->update(QRect(Dirty.Left, Dirty.Top, Dirty.Width(), Dirty.Height()));
  }
  void WindowChanged(TControl& Window) override {
    TQtHost* h = Find(Window);
    if (!h) return;
    // A host that is a window of its own takes the control's new size; inside another
    // widget the layout gives the size.
    const QSize size(Window.GetWidth(), Window.GetHeight());
    if (h->isWindow() && !size.isEmpty() && size != h->size()) h->resize(size);
    h->update();
  }
  void ReleaseWindow(TControl& Window) override {
    if (TQtHost* h = Find(Window)) {
      h->FControl = nullptr;
      h->update();
    }
  }
  void CursorChanged(TControl& Window, TCursor Cursor) override {
    if (TQtHost* h = Find(Window)) h->setCursor(CursorFor(Cursor));
  }
  // The system clipboard gets a copy of the picture (Qt offers it as PNG and its other
  // image formats); emptying the process clipboard empties the system's only while it
  // still holds this process's picture.
  void ClipboardChanged(const TClipboard& Clipboard) override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QClipboard* system = QGuiApplication::clipboard();
    if (const TBitmap* b = Clipboard.GetBitmap()) system->setImage(BitmapImage(*b).copy());
    else if (system->ownsClipboard()) system->clear();
  }

 private:
  TQtHost* Find(const TControl& Control) const {
    for (TQtHost* h : FHosts)
      if (h->FControl == &Control) return h;
    return nullptr;
  }

  std::vector<TQtHost*> FHosts;
  TDispatcher FDispatcher;
};

namespace {

TShiftState Shift(Qt::KeyboardModifiers M) {
  TShiftState s = 0;
  if (M & Qt::ShiftModifier) s |= ssShift;
  if (M & Qt::AltModifier) s |= ssAlt;
  if (M & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

bool MouseButton(Qt::MouseButton Button, TMouseButton& Out) {
  switch (Button) {
    case Qt::LeftButton: Out = mbLeft; return true;
    case Qt::RightButton: Out = mbRight; return true;
    case Qt::MiddleButton: Out = mbMiddle; return true;
    default: return false;
  }
}

int32_t KeyCode(const QKeyEvent& E) {
  switch (E.key()) {
    case Qt::Key_Backspace: return vkBackspace;
    case Qt::Key_Tab: return vkTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_PageUp: return vkPageUp;
    case Qt::Key_PageDown: return vkPageDown;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    default: break;
  }
  const int k = E.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k - Qt::Key_A + 'a';
  return k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde ? static_cast<int32_t>(k) : 0;
}

TRect Intersect(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool Contains(const TRect& Outer, const TRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

// Paints control C, whose top-left corner lies at (X, Y) of the widget, and its
// visible children inside Clip (widget pixels), as TControl::ComposeTo composes them:
// the top-level control's colour under everything, a control's surface over its
// parent, a control without one transparent. A control's own pixels are skipped
// where one child covers all of Clip.
void Compose(const TControl& C, int32_t X, int32_t Y, const TRect& Clip, QPainter& P) {
  std::vector<std::pair<const TControl*, TRect>> children;
  bool covered = false;
  for (int32_t i = 0; i < C.GetControlCount(); ++i) {
    const TControl* child = C.GetControl(i);
    if (!child->GetVisible()) continue;
    const TRect r{X + child->GetLeft(), Y + child->GetTop(), X + child->GetLeft() + child->GetWidth(),
                  Y + child->GetTop() + child->GetHeight()};
    const TRect clip = Intersect(Clip, r);
    if (Empty(clip)) continue;
    children.emplace_back(child, clip);
    // A later sibling is drawn above, so any child covering the clip hides the parent.
    covered = covered || Contains(r, Clip);
  }
  if (!covered) {
    const auto* custom = dynamic_cast<const TCustomControl*>(&C);
    const TBitmap* surface = custom ? &custom->GetSurface() : nullptr;
    const TRect area =
        surface ? Intersect(Clip, TRect{X, Y, X + surface->GetWidth(), Y + surface->GetHeight()}) : TRect{};
    if (C.GetParent() == nullptr && (Empty(area) || !Contains(area, Clip))) {
      const TColor c = C.GetColor();
      P.fillRect(ToQRect(Clip), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    if (!Empty(area))
      P.drawImage(QPoint(area.Left, area.Top), BitmapImage(*surface),
                  QRect(area.Left - X, area.Top - Y, area.Width(), area.Height()));
  }
  for (const auto& [child, clip] : children) Compose(*child, X + child->GetLeft(), Y + child->GetTop(), clip, P);
}

}  // namespace

QImage BitmapImage(const TBitmap& Bitmap) {
  const int w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  if (w == 0 || h == 0) return QImage();
  // 24 bits are blue, green, red in memory; 32 bits the value 0x00RRGGBB, whose
  // unused top byte RGB32 ignores.
  switch (Bitmap.GetPixelFormat()) {
    case pf24bit: return QImage(Bitmap.GetScanLine(0), w, h, Bitmap.GetRowStride(), QImage::Format_BGR888);
    case pf32bit: return QImage(Bitmap.GetScanLine(0), w, h, Bitmap.GetRowStride(), QImage::Format_RGB32);
    default: break;
  }
  TBitmap wide;
  wide.Assign(&Bitmap);
  wide.SetPixelFormat(pf24bit);
  return QImage(wide.GetScanLine(0), w, h, wide.GetRowStride(), QImage::Format_BGR888).copy();
}

QCursor CursorFor(TCursor Cursor) {
  if (const TCursorImage* img = Screen().GetCursors(Cursor)) {
    // Qt's monochrome cursors, as the window systems': bitmap 1 mask 1 black, bitmap 0
    // mask 1 white, bitmap 1 mask 0 inverted where the system can, both 0
    // transparent. Rows are whole bytes, the first pixel in the top bit.
    const int bytes = (img->Width + 7) / 8;
    std::vector<uchar> bits(static_cast<std::size_t>(bytes * img->Height)), mask(bits.size());
    for (int y = 0; y < img->Height; ++y)
      for (int x = 0; x < img->Width; ++x) {
        const TCursorPixel p = img->Pixels[static_cast<std::size_t>(y * img->Width + x)];
        const std::size_t byte = static_cast<std::size_t>(y * bytes + x / 8);
        const auto bit = static_cast<uchar>(0x80 >> (x % 8));
        if (p == cpBlack || p == cpInvert) bits[byte] |= bit;
        if (p == cpBlack || p == cpWhite) mask[byte] |= bit;
      }
    const QSize size(img->Width, img->Height);
    return QCursor(QBitmap::fromData(size, bits.data(), QImage::Format_Mono),
                   QBitmap::fromData(size, mask.data(), QImage::Format_Mono), img->HotSpot.X, img->HotSpot.Y);
  }
  switch (Cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crNo: return QCursor(Qt::ForbiddenCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

TQtHost::TQtHost(TControl& Control, QWidget* Parent) : QWidget(Parent), FControl(&Control) {
  if (Control.GetParent() != nullptr) throw EInvalidOperation("Only a control without a parent has a window");
  TQtBackend::Installed().Add(*this);
  if (Control.GetWidth() > 0 && Control.GetHeight() > 0) {
    FPreferred = QSize(Control.GetWidth(), Control.GetHeight());
    resize(FPreferred);
  }
  // Every pixel is painted from the control's surfaces; moves arrive without a button
  // held, as the window systems deliver them.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

TQtHost::~TQtHost() {
  if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
  if (TQtBackend* b = TQtBackend::Current()) b->Remove(*this);
}

QSize TQtHost::sizeHint() const { return FPreferred.isValid() ? FPreferred : QWidget::sizeHint(); }

void TQtHost::paintEvent(QPaintEvent* Event) {
  QPainter p(this);
  for (const QRect& r : Event->region()) {
    const TRect clip{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    if (FControl) Compose(*FControl, 0, 0, clip, p);
    else p.fillRect(r, palette().window());
  }
}

void TQtHost::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (FControl && (FControl->GetWidth() != width() || FControl->GetHeight() != height()))
    FControl->SetBounds(FControl->GetLeft(), FControl->GetTop(), width(), height());
}

void TQtHost::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The window holding the host may be another one each time it is shown.
  QWidget* w = window();
  if (w == FWatchedWindow) return;
  if (FWatchedWindow) FWatchedWindow->removeEventFilter(this);
  FWatchedWindow = w;
  w->installEventFilter(this);
}

bool TQtHost::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FWatchedWindow && Event->type() == QEvent::Close && FControl) {
    if (OnCloseRequest) OnCloseRequest(*FControl);
    else Application().Terminate();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TQtHost::Press(QMouseEvent* Event) {
  TMouseButton button;
  if (!FControl || !MouseButton(Event->button(), button)) return;
  FHeld |= Event->button();
  const QPoint p = Event->position().toPoint();
  SendMouseDown(*FControl, button, Shift(Event->modifiers()), p.x(), p.y(), static_cast<uint32_t>(Event->timestamp()));
}

void TQtHost::mousePressEvent(QMouseEvent* Event) { Press(Event); }

void TQtHost::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt may send a double click in place of the second press or after it; the
  // platform tells double presses from the presses' times and places itself.
  if (!(FHeld & Event->button())) Press(Event);
}

void TQtHost::mouseMoveEvent(QMouseEvent* Event) {
  if (!FControl) return;
  const QPoint p = Event->position().toPoint();
  SendMouseMove(*FControl, Shift(Event->modifiers()), p.x(), p.y(), static_cast<uint32_t>(Event->timestamp()));
}

void TQtHost::mouseReleaseEvent(QMouseEvent* Event) {
  TMouseButton button;
  if (!FControl || !MouseButton(Event->button(), button)) return;
  FHeld &= ~Event->button();
  const QPoint p = Event->position().toPoint();
  SendMouseUp(*FControl, button, Shift(Event->modifiers()), p.x(), p.y(), static_cast<uint32_t>(Event->timestamp()));
}

void TQtHost::wheelEvent(QWheelEvent* Event) {
  if (!FControl || !OnMouseWheel) {
    Event->ignore();
    return;
  }
  FWheelRest += Event->inverted() ? -Event->angleDelta().y() : Event->angleDelta().y();
  const int notches = FWheelRest / QWheelEvent::DefaultDeltasPerStep;
  FWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
  const QPoint p = Event->position().toPoint();
  if (notches != 0) OnMouseWheel(*FControl, notches, Shift(Event->modifiers()), p.x(), p.y());
}

void TQtHost::keyPressEvent(QKeyEvent* Event) {
  const int32_t key = KeyCode(*Event);
  if (!FControl || !OnKeyDown || key == 0) {
    QWidget::keyPressEvent(Event);
    return;
  }
  OnKeyDown(*FControl, key, Shift(Event->modifiers()));
}

bool TQtHost::focusNextPrevChild(bool Next) {
  // With a key handler the Tab key is the control's, as in a window of its own.
  return OnKeyDown ? false : QWidget::focusNextPrevChild(Next);
}

void TQtHost::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  Screen().UpdateCursor(nullptr);
}

}  // namespace vrk
