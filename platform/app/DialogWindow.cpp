#include "platform/app/DialogWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/app/Application.h"
#include "platform/app/FrameExtents.h"

namespace platform {

namespace {

constexpr char kMinimizedOnPurpose[] = "nimbrelMinimizedOnPurpose";

QWidget* OwnerOf(const QWidget* window) {
  return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// Undoes a minimize once the window manager has reported it.
class MinimizeGuard : public QObject {
 public:
  explicit MinimizeGuard(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::WindowStateChange && FWindow->isMinimized() &&
        !OnPurpose())
      // Queued: the state change is still being delivered.
      QTimer::singleShot(0, this, [this] { Restore(); });
    return QObject::eventFilter(watched, event);
  }

 private:
  bool OnPurpose() const {
    const QWidget* owner = OwnerOf(FWindow);
    return owner && owner->property(kMinimizedOnPurpose).toBool();
  }

  void Restore() {
    if (!FWindow || OnPurpose()) return;
    // The owner first, so that the dialog ends up above it.
    if (QWidget* owner = OwnerOf(FWindow))
      if (owner->isMinimized()) ShowWithoutActivating(owner);
    if (FWindow->isMinimized()) FWindow->showNormal();
  }

  QPointer<QWidget> FWindow;
};

// Clears the mark once the window is back from its minimize by any means (its
// task-bar button too), and then goes.
class PurposeEnd : public QObject {
 public:
  explicit PurposeEnd(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::WindowStateChange && !FWindow->isMinimized()) {
      FWindow->setProperty(kMinimizedOnPurpose, false);
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* FWindow;
};

// Centres the window's frame on the screen: at its show, with the frame the
// window manager will add not yet known, and once more when it is; after
// that, a move is someone else's (the user's) and stays. Positions are set for the
// client area, whose place needs no knowledge of the frame to be exact.
class ScreenCentring : public QObject {
 public:
  explicit ScreenCentring(QWidget* window) : QObject(window), FWindow(window) {
    window->installEventFilter(this);
    // The frame may come without any event to the window (the client area
    // stays where it is): look again now and then, for a while.
    FLookAgain.setInterval(kLookAgainMs);
    connect(&FLookAgain, &QTimer::timeout, this, [this] {
      if (++FLooks >= kLooks) FLookAgain.stop();
      Follow();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FWindow) return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::Show:
        FDone = false;
        FLooks = 0;
        Centre();
        // Once more after the window's own show handling, which may size it.
        QTimer::singleShot(0, this, [this] { Follow(); });
        FLookAgain.start();
        break;
      // Which of these comes first once the window manager has framed the
      // window depends on the window manager: the first paint does come.
      case QEvent::Resize:
        // The box's layout may still size it after it was centred with its
        // frame: centred again, unless someone has moved it since.
        if (FDone && FWindow->geometry().topLeft() == FPlaced) Centre();
        Follow();
        break;
      case QEvent::Move:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        Follow();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Follow() {
    if (!FWindow || FDone || !FWindow->isVisible()) return;
    // Until the window manager has framed the window nobody else can have
    // moved it (there is no frame to drag), and the window manager's own
    // configure events while it frames the window may report the client
    // offset by the frame: centre again, wherever it seems to be. Once the
    // frame is known the window is centred with it, and then left alone.
    FDone = !Frame().isNull();
    Centre();
    if (FDone) FLookAgain.stop();
  }

  // The window manager's frame around the window: its own word where it
  // gives one, else Qt's; empty while there is none yet.
  QMargins Frame() const {
    if (const std::optional<QMargins> frame = WindowManagerFrame(FWindow)) return *frame;
    const QRect client = FWindow->geometry();
    const QRect frame = FWindow->frameGeometry();
    const QMargins margins{client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom()};
    // While the window manager frames the window, Qt may report for a moment
    // a frame that does not hold the client area (1 x 1 at the origin on a
    // busy machine): that is no frame yet.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) return {};
    return margins;
  }

  void Centre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!FWindow || !screen) return;
    const QRect client = FWindow->geometry();
    const QRect frame = client.marginsAdded(Frame());
    const QPoint frameCorner = screen->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    FPlaced = frameCorner + (client.topLeft() - frame.topLeft());
    if (client.topLeft() != FPlaced) FWindow->setGeometry(QRect(FPlaced, client.size()));
  }

  static constexpr int kLookAgainMs = 50;
  // Ten seconds: a busy machine may take that long to map and frame a window.
  static constexpr int kLooks = 200;

  QPointer<QWidget> FWindow;
  QTimer FLookAgain;
  int FLooks = 0;
  QPoint FPlaced;
  bool FDone = false;
};

}  // namespace

Qt::WindowFlags DialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void KeepUnminimized(QWidget* window) { new MinimizeGuard(window); }

void SetMinimizedOnPurpose(QWidget* window, bool on) {
  const bool was = window->property(kMinimizedOnPurpose).toBool();
  window->setProperty(kMinimizedOnPurpose, on);
  if (on && !was) new PurposeEnd(window);
}

void CentreOnScreen(QWidget* window) { new ScreenCentring(window); }

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const QString& text, QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok, owner, DialogFlags());
  // The style may give standard buttons an icon; a box's OK carries none.
  for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
  KeepUnminimized(box.get());
  CentreOnScreen(box.get());
  return box;
}

}  // namespace platform
