#include "sim/TrafficLog.h"

#include <cstdio>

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
    log->FFile.setFileName(path);
    opened = log->FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
  }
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
  // Flushed at once, so that a log followed with tail -f is never behind.
  FFile.write(line.toLatin1());
  FFile.flush();
}

}  // namespace sim
