#include "platform/app/DialogWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

// Undoes a minimize once the window manager has reported it.
class MinimizeGuard : public QObject {
 public:
  explicit MinimizeGuard(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::WindowStateChange && FWindow->isMinimized())
      // Queued: the state change is still being delivered.
      QTimer::singleShot(0, this, [this] { Restore(); });
    return QObject::eventFilter(watched, event);
  }

 private:
  void Restore() {
    if (!FWindow) return;
    // The owner first, so that the dialog ends up above it.
    if (QWidget* owner = FWindow->parentWidget() ? FWindow->parentWidget()->window() : nullptr)
      if (owner->isMinimized()) owner->showNormal();
    if (FWindow->isMinimized()) FWindow->showNormal();
  }

  QPointer<QWidget> FWindow;
};

// Centres the window's frame on the screen: at its show, with the frame the
// window manager will add not yet known, and again once it is.
class ScreenCentring : public QObject {
 public:
  explicit ScreenCentring(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FWindow) return QObject::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::Show:
        FFramed = false;
        Centre();
        // Once more after the window's own show handling, which may size it.
        QTimer::singleShot(0, this, [this] { Centre(); });
        break;
      // Which of these comes first once the window manager has framed the
      // window depends on the window manager: the first paint does come.
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        if (FFramed || !FWindow->isVisible()) break;
        FFramed = FWindow->frameGeometry().size() != FWindow->size();
        Centre();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Centre() {
    if (!FWindow) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = FWindow->frameGeometry();
    const QPoint corner = screen->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    if (frame.topLeft() != corner) FWindow->move(corner);
  }

  QPointer<QWidget> FWindow;
  bool FFramed = false;
};

}  // namespace

Qt::WindowFlags DialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void KeepUnminimized(QWidget* window) { new MinimizeGuard(window); }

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
