// --log: every frame that comes in, with what became of it, and every write
// that goes out, one time-stamped line each in hex, so that a user can see
// what a program asks of the stand-in and what it gets back.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

#include "sim/CivResponder.h"

namespace sim {

// "FE FE E0 E0 03 FD": bytes as the log and the window show them.
QString HexText(const QByteArray& bytes);
// "2026-12-21T01:02:03.456 in  FE FE E0 E0 03 FD" and a note, if any, after it.
QString LogLine(const QDateTime& at, bool incoming, const QByteArray& bytes, const QString& note);
// What a verdict is called in the log; nothing for a frame simply answered.
QString VerdictNote(Verdict verdict);

class TrafficLog {
 public:
  // path "-" is standard output; nothing and a one-line reason on failure. A
  // symbolic link, and a FIFO nobody reads, are refused. A write that fails
  // says so on standard error and ends the program's loop with status 1.
  static std::unique_ptr<TrafficLog> Open(const QString& path, QString* error);

  void In(const CivResponder::Heard& heard);
  void Out(const QByteArray& bytes, const QString& note = QString());

 private:
  void Write(const QString& line);

  QFile FFile;
  QString FPath;
  bool FFailed = false;
};

}  // namespace sim
