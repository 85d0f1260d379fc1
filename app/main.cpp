// Nimbrel: the program entry. It picks the real platform pieces (termios ports,
// the X11 desktop), creates the meter window and then the setup dialog, and
// runs the event loop.
#include <QApplication>
#include <cstdio>

#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/comm/PosixComm.h"
#include "platform/desktop/X11Desktop.h"
#include "setup/UnitSetup.h"

namespace {

// The receiver program runs on X11 (often under Wine); on a Wayland session
// the meter must run on XWayland beside it to see and follow its window.
bool PrepareDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // One window pixel is one screen pixel: the faces are drawn for 96 dpi.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") return true;
  QString why;
  if (platform::X11Desktop::DisplayReachable(&why)) return true;
  std::fprintf(stderr, "nimbrel: cannot show the meter: %s\n", qPrintable(why));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!PrepareDisplay()) return 1;
  QApplication qt(argc, argv);

  platform::TApplication application;
  application.Initialize();
  application.SetMainFormOnTaskBar(true);
  application.SetTitle(QStringLiteral("Nimbrel"));

  platform::PosixComm comm;
  platform::X11Desktop desktop;
  TFormSmeter formSmeter({application, comm, desktop});
  TFormSetup formSetup(formSmeter, &formSmeter);
  formSmeter.SetSetupForm(&formSetup);
  return application.Run([&] { formSmeter.ShowMainForm(); });
}
