// The application object the meter window is built around: title, main
// window, run and terminate, minimize and restore, pending events, the counted
// lowering of stay-on-top windows around modal boxes, the error box and sleep.
// Tests record error boxes and inject the sleep instead of blocking.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {

class TApplication {
 public:
  TApplication();

  void Initialize();
  void SetMainFormOnTaskBar(bool on) { FMainFormOnTaskBar = on; }
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetTitle(const QString& title);
  QString Title() const { return FTitle; }
  // The first form registered becomes the main form.
  void RegisterForm(QWidget* form);
  QWidget* MainForm() const { return FMainForm; }

  // Shows the main form through show, then dispatches events until a quit
  // request. Returns the event loop's exit code.
  int Run(const std::function<void()>& show);
  // Posts a quit request and returns at once; the loop ends with exitCode.
  void Terminate(int exitCode = 0);
  bool Terminated() const { return FTerminated; }

  void Minimize();
  void Restore();
  bool Minimized() const;
  void ProcessMessages();

  // Counted pair: the outermost Normalize takes the application's stay-on-top
  // windows out of the top-most band, the matching Restore puts them back.
  void NormalizeTopMosts();
  void NormalizeAllTopMosts();
  void RestoreTopMosts();
  int TopMostLevel() const { return FTopMostLevel; }

  // A modal box with an error icon, the text (over-long lines elided, see
  // BoxText.h) and one OK button.
  void ErrorBox(const QString& text);
  // Whether a box of this text is up now, and closing it (as its OK would):
  // a box for a cause that has gone away closes itself.
  bool ErrorBoxShowing(const QString& text) const;
  void CloseErrorBox(const QString& text);
  // From now on nobody is there to answer a box (the program is ending on a
  // signal or without its display): a box's text goes to standard error as
  // one line instead, and the loop then ends with status 1 when it would end with 0.
  void SetUnattended();
  bool Unattended() const { return FUnattended; }
  // Tests: record the boxes' texts, as shown, instead of showing them.
  void RecordErrorBoxes(std::function<void(const QString&)> recorder) { FRecorder = std::move(recorder); }

  void Sleep(int ms);
  void SetSleeper(std::function<void(int)> sleeper) { FSleeper = std::move(sleeper); }

 private:
  QObject FContext;  // carries the queued end of the loop
  bool FMainFormOnTaskBar = false;
  QString FTitle;
  QPointer<QWidget> FMainForm;
  bool FTerminated = false;
  int FTopMostLevel = 0;
  QList<QPointer<QWidget>> FLowered;
  std::function<void(const QString&)> FRecorder;
  struct ShownBox {
    QString text;
    QPointer<QWidget> box;
  };
  QList<ShownBox> FShown;  // the boxes up now, the innermost last
  bool FUnattended = false;
  bool FUnattendedError = false;
  std::function<void(int)> FSleeper;
};

// Turns a window's stay-on-top state on or off without re-creating or
// re-showing it.
void SetStayOnTop(QWidget* window, bool on);
bool IsStayOnTop(const QWidget* window);

// Shows a hidden window, or restores a minimized one, without taking the
// keyboard focus from the window that has it.
void ShowWithoutActivating(QWidget* window);
// Whether a window shown so has been clicked and has not lost the focus since:
// it has the focus, or has asked the window manager for it, which may not
// have said so yet (a press and release at the same instant run the click's
// handler before it has).
bool TakesFocusByClick(const QWidget* window);

}  // namespace platform
