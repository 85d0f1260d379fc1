#include "platform/app/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/app/BoxText.h"
#include "platform/app/DialogWindow.h"
#include "platform/app/KeptMapped.h"

namespace platform {

TApplication::TApplication() = default;

void TApplication::Initialize() {
  // Quitting is the program's own decision (Terminate), never a side effect
  // of the last visible window going away, such as a modal box closing.
  QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::SetTitle(const QString& title) {
  // Only the name: a display name would be appended to every window title.
  FTitle = title;
  QApplication::setApplicationName(title);
}

void TApplication::RegisterForm(QWidget* form) {
  if (!FMainForm) FMainForm = form;
}

int TApplication::Run(const std::function<void()>& show) {
  if (show) show();
  const int code = QApplication::exec();
  return code == 0 && FUnattendedError ? 1 : code;
}

void TApplication::Terminate(int exitCode) {
  FTerminated = true;
  // Queued, so that a request made before the loop runs ends it at its start.
  // exit, not quit: quit asks every window to close first, and a window's
  // close handler (which saves the settings) must run only when the window
  // itself is closed, never in a second instance that merely ends.
  // Bound to this object, so that a request of an application object that is
  // gone never ends a later loop.
  QMetaObject::invokeMethod(&FContext, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void TApplication::Minimize() {
  if (!FMainForm || FMainForm->isMinimized()) return;
  SetMinimizedOnPurpose(FMainForm, true);
  FMainForm->showMinimized();
}

bool TApplication::Minimized() const { return FMainForm && FMainForm->isMinimized(); }

void TApplication::Restore() {
  if (!FMainForm) return;
  SetMinimizedOnPurpose(FMainForm, false);
  if (FMainForm->isMinimized()) ShowWithoutActivating(FMainForm);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

static void LowerTopMosts(QList<QPointer<QWidget>>& lowered, const QWidget* keep) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // A hidden window is not in the top-most band; leave its flag alone so
    // that it shows on top when it is shown.
    if (w == keep || !w->isVisible() || !IsStayOnTop(w)) continue;
    SetStayOnTop(w, false);
    lowered.append(w);
  }
}

void TApplication::NormalizeTopMosts() {
  if (FTopMostLevel++ == 0) LowerTopMosts(FLowered, FMainForm);
}

void TApplication::NormalizeAllTopMosts() {
  if (FTopMostLevel++ == 0) LowerTopMosts(FLowered, nullptr);
}

void TApplication::RestoreTopMosts() {
  if (FTopMostLevel == 0) return;
  if (--FTopMostLevel > 0) return;
  for (const QPointer<QWidget>& w : FLowered)
    if (w) SetStayOnTop(w, true);
  FLowered.clear();
}

void TApplication::ErrorBox(const QString& text) {
  const QString shown = BoxText(text);
  if (FUnattended) {
    FUnattendedError = true;
    QString line = shown;
    line.replace(QRegularExpression(QStringLiteral("[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}]+")), QStringLiteral(" "));
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName().toLower()), qPrintable(line));
  }
  if (FRecorder) {
    FRecorder(shown);
    return;
  }
  // Once the end is requested a box closes by itself: nobody waits for it.
  if (FTerminated || FUnattended) return;
  QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : FMainForm.data();
  const std::unique_ptr<QMessageBox> box = MakeErrorBox(QStringLiteral("Error"), shown, parent);
  FShown.append({text, box.get()});
  box->exec();
  FShown.removeIf([&](const ShownBox& each) { return each.box == box.get() || !each.box; });
}

bool TApplication::ErrorBoxShowing(const QString& text) const {
  return std::any_of(FShown.begin(), FShown.end(), [&](const ShownBox& each) { return each.box && each.text == text; });
}

void TApplication::CloseErrorBox(const QString& text) {
  for (const ShownBox& each : FShown)
    if (each.box && each.text == text)
      if (auto* box = qobject_cast<QMessageBox*>(each.box.data())) box->done(QMessageBox::Ok);
}

void TApplication::SetUnattended() {
  FUnattended = true;
  // Boxes up now are answered as nobody can answer them, so that their loops end.
  for (const ShownBox& each : FShown)
    if (auto* box = qobject_cast<QMessageBox*>(each.box.data())) box->done(QMessageBox::Ok);
}

void TApplication::Sleep(int ms) {
  if (FSleeper)
    FSleeper(ms);
  else if (ms > 0)
    QThread::msleep(static_cast<unsigned long>(ms));
}

static void SetWindowFlag(QWidget* window, Qt::WindowType flag, bool on) {
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(flag, on);
  if (flags == window->windowFlags()) return;
  // overrideWindowFlags keeps the window as it is (setWindowFlags would hide
  // and re-create it); the native window is told separately.
  window->overrideWindowFlags(flags);
  if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
}

void SetStayOnTop(QWidget* window, bool on) { SetWindowFlag(window, Qt::WindowStaysOnTopHint, on); }

namespace {

constexpr char kFocusOnClick[] = "nimbrelFocusOnClick";

// Keeps the window's "give me no focus" hint (WM_HINTS) on except between a
// click on it and the moment the program loses the focus again. A window
// manager then never gives it the focus by itself: not when it maps the
// window, nor when the focused window (the receiver's) closes and it looks
// for another one, yet a click still makes it the active window.
class FocusOnClick : public QObject {
 public:
  FocusOnClick(QWidget* window, QWindow* handle) : QObject(window), FWindow(window) {
    handle->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) SetWindowFlag(FWindow, Qt::WindowDoesNotAcceptFocus, true);
    });
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        FWindow->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
      SetWindowFlag(FWindow, Qt::WindowDoesNotAcceptFocus, false);
      FWindow->activateWindow();
    }
    return false;
  }

 private:
  QWidget* FWindow;
};

}  // namespace

void ShowWithoutActivating(QWidget* window) {
  if (window->isVisible() && !window->isMinimized()) return;
  // Where the window manager keeps the minimized window mapped, the window is
  // withdrawn first: the show is then a new map that it takes as a request,
  // and the window's stay-on-top state and hints go with it as at the first.
  const bool withdrawn = window->isMinimized() && KeptMapped(window);
  if (withdrawn) window->hide();
  // Window managers give the focus to a window they map, also to one that comes
  // back from minimized; one that declines input (WM_HINTS) is mapped without it.
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  SetWindowFlag(window, Qt::WindowDoesNotAcceptFocus, true);
  window->showNormal();
  if (withdrawn && IsStayOnTop(window)) AskToStayAbove(window);
  QWindow* handle = window->windowHandle();
  if (handle && !window->property(kFocusOnClick).toBool()) {
    window->setProperty(kFocusOnClick, true);
    new FocusOnClick(window, handle);
  }
}

bool TakesFocusByClick(const QWidget* window) {
  return window->property(kFocusOnClick).toBool() && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

bool IsStayOnTop(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

}  // namespace platform
