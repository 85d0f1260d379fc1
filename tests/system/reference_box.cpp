// The error box the meter must show when its settings file is missing, built
// here independently from the expected words: the system test compares the
// meter's box with this one pixel by pixel, which shows that the texts agree.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Reference"),
                  QStringLiteral("File ConfigSmeter.txt not found.\n\rPut the file in the folder of Nimbrel.exe"),
                  QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? 0 : 1;
}
