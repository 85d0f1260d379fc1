// An error box built here, independently, from the words a test expects: the
// system and fault tests compare the meter's own box with this one pixel by
// pixel, which shows that the meter said exactly this.
// Usage: nimbrel_reference_box TEXT
#include <QApplication>

#include "platform/app/DialogWindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  return platform::MakeErrorBox(QStringLiteral("Reference"), QString::fromLocal8Bit(argv[1]), nullptr)->exec() ==
                 QMessageBox::Ok
             ? 0
             : 1;
}
