// Nimbrel: the program entry. It picks the real platform pieces (termios ports,
// the X11 desktop), creates the meter window, leaves the setup dialog to be
// made at its first showing (so that no font is loaded at start), and runs the
// event loop. SIGTERM, SIGHUP and SIGINT close the window as its
// Close button does. --help and --version answer before any of it: no
// display, no lock, no settings.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/app/QuitSignals.h"
#include "platform/app/RatioBound.h"
#include "platform/app/SingleInstance.h"
#include "platform/comm/PosixComm.h"
#include "platform/desktop/SessionDesktop.h"
#include "platform/desktop/X11Desktop.h"
#include "serial/ProductLinks.h"
#include "setup/UnitSetup.h"

namespace {

// Where Qt looks for its platform plugin of this file name (see qt.conf,
// QT_QPA_PLATFORM_PLUGIN_PATH); none when QT_PLUGIN_PATH leaves it open.
std::optional<QString> PlatformPlugin(const char* file) {
  if (!qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH")) return std::nullopt;
  const QString folder = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH")
                             ? QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")
                             : qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
  return folder + u'/' + QLatin1String(file);
}
bool PluginMissing(const char* file) {
  const std::optional<QString> plugin = PlatformPlugin(file);
  return plugin && !QFileInfo::exists(*plugin);
}

void Say(const QString& line) { std::fprintf(stderr, "nimbrel: %s\n", qPrintable(line)); }

// The receiver program runs on X11 (often under Wine); on a Wayland session
// the meter runs on XWayland beside it to see and follow its window. Where
// it cannot see the receiver's window or place its own, it says so (trouble,
// also shown in the lamp's tooltip) and runs on without docking; false when
// it cannot show at all. Qt itself would abort with a core dump for a missing
// plugin. As a Wayland window it docks only where the compositor helps
// (SessionDesktop): undocked is what it says where none does.
bool PrepareDisplay(QString* trouble, QString* undocked) {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  QString why;
  if (asked == "wayland" && PluginMissing("libqwayland-generic.so")) {
    const QString missing = QStringLiteral("the Qt platform plugin %1 is missing (Debian: qt6-wayland)")
                                .arg(*PlatformPlugin("libqwayland-generic.so"));
    if (PluginMissing("libqxcb.so") || !platform::X11Desktop::DisplayReachable(&why)) {
      Say(QStringLiteral("cannot show the meter: ") + missing);
      return false;
    }
    *trouble = missing + QStringLiteral(": the meter runs on the X server (XWayland) instead");
    Say(*trouble);
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else if (asked.startsWith("wayland")) {
    *undocked = QStringLiteral("a Wayland window of the meter's (QT_QPA_PLATFORM=%1) is placed by the compositor "
                               "alone: the meter does not dock; unset QT_QPA_PLATFORM to run it on XWayland")
                    .arg(QString::fromLocal8Bit(asked));
    return true;
  } else if (asked.isEmpty()) {
    if (waylandSession && !platform::X11Desktop::DisplayReachable(&why) && !PluginMissing("libqwayland-generic.so")) {
      *undocked = QStringLiteral("no X server (XWayland) to see the receiver's window on (%1): the meter runs "
                                 "without docking")
                      .arg(why);
      qputenv("QT_QPA_PLATFORM", "wayland");
      return true;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") return true;
  if (PluginMissing("libqxcb.so")) {
    Say(QStringLiteral("cannot show the meter: the Qt platform plugin %1 is missing (Debian: libqt6gui6)")
            .arg(*PlatformPlugin("libqxcb.so")));
    return false;
  }
  if (platform::X11Desktop::DisplayReachable(&why)) return true;
  Say(QStringLiteral("cannot show the meter: ") + why);
  return false;
}

// The meter while its close has not run; any end of the program the meter
// did not ask for closes it first, as a signal does. Qt's X11 plugin ends
// the program with exit() when the connection to the display breaks (the X
// server crashed, or a logout ended it first): without this the settings
// changed since the last save would be lost.
TFormSmeter* gUnclosedMeter = nullptr;
platform::TApplication* gApplication = nullptr;

void CloseAtUnplannedExit() {
  if (!gUnclosedMeter) return;
  TFormSmeter* meter = std::exchange(gUnclosedMeter, nullptr);
  gApplication->SetUnattended();
  meter->Close();
}

// The meter's only options; anything else on the command line is ignored, as
// the meter takes its settings from the file alone. True when one answered.
bool AnswerOption(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("nimbrel %s\n", NIMBREL_VERSION);
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "Usage: nimbrel [--help | --version]\n"
          "An analog S-meter for a receiver on its CI-V CAT port.\n"
          "Its settings are the file ConfigSmeter.txt in the folder it runs in\n"
          "(the template is share/nimbrel/ConfigSmeter.txt); see man nimbrel.\n");
      return true;
    }
  }
  return false;
}

// Without a session (no XDG_RUNTIME_DIR) Qt says so at every start, though
// the meter has its own places for that case (SingleInstance.h) and Qt's
// default serves it: the one line that would only alarm is left out.
QtMessageHandler gQtMessages = nullptr;
void QuietRuntimeWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  gQtMessages(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnswerOption(argc, argv)) return 0;
  QString displayTrouble, undocked;
  if (!PrepareDisplay(&displayTrouble, &undocked)) return 1;
  gQtMessages = qInstallMessageHandler(QuietRuntimeWarning);
  // The needle's frames are small: sent inside the X request they cost the
  // meter and the X server less than a shared-memory image, which Qt follows
  // with a round trip to the server before it draws the next (measured: about
  // a tenth of the meter's time per level, a third of the server's). For our
  // own connection only: a program started from the meter gets the
  // environment as it was.
  const bool ownImageChoice = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  if (ownImageChoice) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication qt(argc, argv);
  if (ownImageChoice) qunsetenv("QT_XCB_NO_MITSHM");
  platform::BoundDrawingRatio(argv);
  // From here on a logout, a service stop or a closed terminal waits for the loop.
  platform::QuitSignals quitSignals;

  platform::TApplication application;
  application.Initialize();
  application.SetMainFormOnTaskBar(true);
  application.SetTitle(QStringLiteral("Nimbrel"));

  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  platform::LinkNames links = serial::ProductLinks();
  // Where a bridge started in a session without the variable puts its ends.
  if (runtime.isEmpty())
    if (const std::optional<QString> own = platform::SingleInstance::RuntimeFallback()) links.folder = *own + u'/' + links.folder;
  platform::PosixComm comm(QStringLiteral("/dev"), QStringLiteral("/sys"), runtime, links);
  platform::SessionDesktop session;
  platform::Desktop& desktop = session.Chosen();
  if (!undocked.isEmpty() && !session.WaylandDocking()) {
    Say(undocked);
    displayTrouble = undocked;
  }
  desktop.SetTrouble(displayTrouble);
  TFormSmeter formSmeter({application, comm, desktop}, QDir::currentPath());
  std::unique_ptr<TFormSetup> formSetup;
  formSmeter.SetSetupFormMaker([&] {
    formSetup = std::make_unique<TFormSetup>(formSmeter, application, &formSmeter);
    return formSetup.get();
  });
  // The close of the Close button, with nobody there to answer a box; once
  // the end is requested (a second instance, or a close under way) there is
  // nothing more to do.
  QObject::connect(&quitSignals, &platform::QuitSignals::Received, &formSmeter, [&] {
    if (application.Terminated()) return;
    application.SetUnattended();
    formSmeter.Close();
  });
  gApplication = &application;
  gUnclosedMeter = &formSmeter;
  std::atexit(CloseAtUnplannedExit);
  const int status = application.Run([&] { formSmeter.ShowMainForm(); });
  gUnclosedMeter = nullptr;
  return status;
}
