// A dialog of another program over a receiver program's window, as Gqrx's
// remote control settings or wfview's exit question stand over theirs: a
// Qt dialog, titled as asked, transient for the window of the id given (of
// another client), mapped until the program is ended.
// Usage: nimbrel_peer_dialog WINDOW_ID TITLE
#include <QApplication>
#include <QDialog>
#include <QWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) return 2;
  bool number = false;
  const WId owner = QByteArray(argv[1]).toULongLong(&number, 0);
  if (!number) return 2;
  QDialog dialog;
  dialog.setWindowTitle(QString::fromLocal8Bit(argv[2]));
  dialog.resize(300, 150);
  dialog.winId();  // made now, so that the transient parent is set before the map
  dialog.windowHandle()->setTransientParent(QWindow::fromWinId(owner));
  dialog.show();
  return app.exec();
}
