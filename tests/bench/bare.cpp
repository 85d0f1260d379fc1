// The start-up and memory anchor: a bare Qt window of the meter's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(353, 196);
  window.show();
  return QApplication::exec();
}
