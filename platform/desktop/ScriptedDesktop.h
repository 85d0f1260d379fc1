// The desktop of a KDE Plasma or GNOME Wayland session, where the meter is a
// Wayland window: X11 sees neither the receiver's window (when it is a
// Wayland one) nor ours, and the compositor alone places ours. A script in
// the compositor (one the meter loads into KWin over the session bus, or the
// GNOME Shell extension the package installs) tells of every window (the
// meter answers from its last word, so no question waits on the compositor)
// and carries out what the meter asks: our frame, minimized or not, kept
// above, the receiver made active.
#pragma once

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QString>
#include <map>
#include <optional>

#include "platform/desktop/Desktop.h"
#include "platform/desktop/KWinReport.h"
#include "platform/desktop/OwnWindow.h"

namespace platform {

class ScriptedDesktop : public QObject, public Desktop, public OwnWindow {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.nimbrel.Docking")

 public:
  // The name the meter takes on the session bus, which the script calls.
  static constexpr const char* kService = "org.nimbrel.Meter";
  static constexpr const char* kPath = "/Docking";
  // How long the script may stay silent (it speaks once a second) before the
  // meter says so.
  static constexpr int kSilentMs = 3000;
  // A wait is answered, with nothing asked, after this long at most.
  static constexpr int kWaitMs = 10000;

  enum class Host { KWin, GnomeShell };
  // The compositor on the session bus that can run the script, if any.
  static std::optional<Host> Offered();
  // Takes the meter's name on the bus; for KWin, loads the script at
  // scriptPath. What failed is the desktop's trouble.
  ScriptedDesktop(Host host, const QString& scriptPath);
  ~ScriptedDesktop() override;
  // Where the KWin script is: installed beside the program, or in the build tree.
  static QString ScriptPath();

  WindowId FindWindow(const QString& title) override;
  std::vector<WindowInfo> TopLevelWindows() override;
  std::uint64_t Generation() override { return FGeneration; }
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;
  std::vector<QRect> Screens() override { return FReport.screens; }
  class OwnWindow* OwnWindowPlacement() override { return this; }
  QString Trouble() override;

  bool Move(WindowId own, QPoint corner) override;
  std::optional<QPoint> Where(WindowId own) override;
  bool Hide(WindowId own) override;
  bool Show(WindowId own) override;
  bool Hidden(WindowId own) override;
  void FirstShown(WindowId own) override;

  // Called by the script over the session bus.
 public Q_SLOTS:
  Q_SCRIPTABLE void Report(const QString& json);
  Q_SCRIPTABLE QString Wait(const QDBusMessage& message);

 private:
  void Load(const QString& scriptPath);
  bool TakeName();
  void NoteTrouble(const QString& why);
  void Ask(kwin::Request request);
  void AnswerWait();
  kwin::Window* Find(WindowId w);
  kwin::Window* Own();
  WindowId IdOf(const QString& key);

  Host FHost;
  kwin::Report FReport;
  std::map<QString, WindowId> FIds;  // KWin's names of windows, and ours
  std::uint64_t FGeneration = 0;
  std::vector<kwin::Request> FAsked;  // not yet given to the script
  std::optional<QDBusMessage> FWaiting;  // the script's wait, unanswered
  QString FLoadTrouble;
  QString FReportTrouble;
  QString FSaid;
  bool FLoaded = false;      // KWin has our script
  bool FRegistered = false;  // the bus has our name
  QElapsedTimer FSinceWord;  // since the script last spoke, or was loaded
  QString FLastOther;        // the last window active that is not ours
  std::optional<qint64> FFirstShown;  // when our window was first shown
  QElapsedTimer FClock;
  QTimer FWaitEnd;
};

}  // namespace platform
