// nimbrel-failure-box: the box the desktop launcher shows when the meter ends
// with an error. A start from the menu has no terminal, so the meter's words
// on standard error would reach no one; this box shows them, read from its
// standard input (the last lines, a bounded amount), under a line that says
// the meter ended, with one OK button.
// Usage: nimbrel-failure-box STATUS < WORDS
#include <QApplication>
#include <QFile>
#include <QStringList>

#include "platform/app/DialogWindow.h"

namespace {

constexpr qint64 kMostBytes = 64 * 1024;
constexpr int kMostLines = 20;

QString Words() {
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLocal8Bit(in.read(kMostBytes)).trimmed().split(u'\n');
  if (lines.size() > kMostLines) lines = lines.mid(lines.size() - kMostLines);
  return lines.join(u'\n');
}

}  // namespace

int main(int argc, char* argv[]) {
  const QString words = Words();  // before the window, so that a writer never waits on us
  QApplication app(argc, argv);
  const QString status = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("?");
  const QString text = QStringLiteral("Nimbrel ended with an error (status %1):\n\n%2").arg(status, words);
  return platform::MakeErrorBox(QStringLiteral("Nimbrel"), text, nullptr)->exec() == QMessageBox::Ok ? 0 : 1;
}
