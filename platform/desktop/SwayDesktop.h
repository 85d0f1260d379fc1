// The desktop under sway: the windows are found, named and owned through the
// X11 desktop (XWayland), while sway's IPC, spoken over $SWAYSOCK, says where
// they stand, whether they are hidden in the scratchpad and which has the
// focus, focuses the receiver, and places our own window (sway centres a
// floating X11 window at each move it is asked for by X11). sway tells of no
// move of a floating window, so its tree is read again when the one read last
// is older than a tenth of a second.
#pragma once

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QObject>
#include <functional>
#include <map>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/OwnWindow.h"
#include "platform/desktop/SwayIpc.h"

namespace platform {

class SwayDesktop : public Desktop, public OwnWindow {
 public:
  // How long a tree read serves.
  static constexpr int kTreeAgeMs = 100;
  // How long one exchange with sway may take, all told.
  static constexpr int kExchangeMs = 1000;

  // x11 answers what sway's tree does not; clock gives milliseconds (a test's own).
  SwayDesktop(Desktop& x11, const QString& socket, std::function<qint64()> clock = {});

  WindowId FindWindow(const QString& title) override { return FX11.FindWindow(title); }
  std::vector<WindowInfo> TopLevelWindows() override { return FX11.TopLevelWindows(); }
  std::vector<WindowInfo> WindowsTitled(const QString& title) override { return FX11.WindowsTitled(title); }
  std::uint64_t Generation() override { return FX11.Generation(); }
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override { return FX11.WindowOwner(w); }
  void Activate(WindowId w) override;
  std::vector<QRect> Screens() override { return FX11.Screens(); }
  class OwnWindow* OwnWindowPlacement() override { return this; }
  QString Trouble() override { return FTrouble.isEmpty() ? Desktop::Trouble() : FTrouble; }

  bool Move(WindowId own, QPoint corner) override;
  std::optional<QPoint> Where(WindowId own) override;
  bool Hide(WindowId own) override;
  bool Show(WindowId own) override;
  bool Hidden(WindowId own) override;
  void FirstShown(WindowId own) override;

 private:
  const sway::Tree& CurrentTree();
  std::optional<QByteArray> Exchange(sway::MessageType type, const QByteArray& payload);
  bool Command(const QByteArray& command);
  void NoteTrouble(const QString& why);
  void GiveFocusBack(WindowId own, std::int64_t previous, int triesLeft);

  Desktop& FX11;
  QString FSocketPath;
  QLocalSocket FSocket;
  std::function<qint64()> FClock;
  QElapsedTimer FOwnClock;
  sway::Tree FTree;
  bool FTreeGood = false;           // FTree is sway's answer
  std::optional<qint64> FTreeRead;  // when FTree was read
  struct Asked {
    QPoint corner;
    qint64 at;
  };
  std::map<WindowId, Asked> FAsked;  // moves asked for and not yet seen done
  QString FTrouble;
  QObject FContext;  // carries the looks of the first show
};

}  // namespace platform
