#include "sim/TrafficLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

QString LogLine(const QDateTime& at, bool incoming, const QByteArray& bytes, const QString& note) {
  QString line =
      at.toString(Qt::ISODateWithMs) + (incoming ? QStringLiteral(" in  ") : QStringLiteral(" out ")) + HexText(bytes);
  if (!note.isEmpty()) line += QStringLiteral("  (%1)").arg(note);
  return line + QLatin1Char('\n');
}

QString VerdictNote(Verdict verdict) {
  switch (verdict) {
    case Verdict::Answered:
      return QString();
    case Verdict::Obeyed:
      return QStringLiteral("done");
    case Verdict::Refused:
      return QStringLiteral("refused");
    case Verdict::NotForUs:
      return QStringLiteral("not for us");
    case Verdict::OwnEcho:
      return QStringLiteral("our own echo");
    case Verdict::TooShort:
      return QStringLiteral("too short");
  }
  return QString();
}

std::unique_ptr<TrafficLog> TrafficLog::Open(const QString& path, QString* error) {
  auto log = std::make_unique<TrafficLog>();
  bool opened = false;
  if (path == QLatin1String("-")) {
    opened = log->FFile.open(stdout, QIODevice::WriteOnly | QIODevice::Text);
  } else {
    // Never through a link: run as root in a shared folder, a link planted
    // there would have us truncate whatever it points at. Non-blocking, so
    // that a FIFO nobody reads is refused instead of waiting for ever.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int why = errno;
      *error = QStringLiteral("cannot write the log %1: %2")
                   .arg(path, why == ELOOP ? QStringLiteral("it is a symbolic link")
                              : why == ENXIO ? QStringLiteral("it is a FIFO that nobody reads")
                                             : QString::fromLocal8Bit(std::strerror(why)));
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened = log->FFile.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle);
    if (!opened) ::close(fd);
  }
  log->FPath = path;
  if (opened) return log;
  *error = QStringLiteral("cannot write the log %1: %2").arg(path, log->FFile.errorString());
  return nullptr;
}

void TrafficLog::In(const CivResponder::Heard& heard) {
  Write(LogLine(QDateTime::currentDateTime(), true, heard.frame, VerdictNote(heard.verdict)));
}

void TrafficLog::Out(const QByteArray& bytes, const QString& note) {
  Write(LogLine(QDateTime::currentDateTime(), false, bytes, note));
}

void TrafficLog::Write(const QString& line) {
  if (FFailed) return;
  // Flushed at once, so that a log followed with tail -f is never behind.
  const QByteArray bytes = line.toLatin1();
  if (FFile.write(bytes) == bytes.size() && FFile.flush()) return;
  // A log that silently loses lines would mislead whoever reads it: stop.
  FFailed = true;
  std::fprintf(stderr, "nimbrel-sim: cannot write the log %s: %s\n", qPrintable(FPath),
               qPrintable(FFile.errorString()));
  QCoreApplication::exit(1);
}

}  // namespace sim
