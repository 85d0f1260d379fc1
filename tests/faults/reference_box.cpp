// An error box built here from the words a fault test expects, for the test
// to compare with the meter's own box pixel by pixel: equal pixels show that
// the meter said exactly this. Usage: nimbrel-fault-box TEXT
#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Reference"), QString::fromLocal8Bit(argv[1]),
                  QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? 0 : 1;
}
