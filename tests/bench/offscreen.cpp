// The meter as the program puts it together (termios ports, the X11 desktop),
// on Qt's offscreen platform, with its link started right after the show: the
// benchmark's second line, where nothing is drawn on a screen.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/UnitSmeter.h"
#include "platform/app/Application.h"
#include "platform/comm/PosixComm.h"
#include "serial/ProductLinks.h"
#include "platform/desktop/X11Desktop.h"
#include "setup/UnitSetup.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  platform::TApplication application;
  application.Initialize();
  application.SetMainFormOnTaskBar(true);
  platform::PosixComm comm(QStringLiteral("/dev"), QStringLiteral("/sys"), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                           serial::ProductLinks());
  platform::X11Desktop desktop;
  TFormSmeter formSmeter({application, comm, desktop}, QDir::currentPath());
  TFormSetup formSetup(formSmeter, application, &formSmeter);
  formSmeter.SetSetupForm(&formSetup);
  return application.Run([&] {
    formSmeter.ShowMainForm();
    QTimer::singleShot(0, &formSmeter, [&] { formSmeter.KelButtonSynchClick(); });
  });
}
