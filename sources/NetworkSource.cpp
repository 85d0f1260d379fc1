#include "sources/NetworkSource.h"

#include <algorithm>

namespace sources {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits], or [sign] . digits: what both servers print.
bool IsPlainDecimal(QByteArrayView text) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

}  // namespace

std::optional<double> ParseReading(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  if (!IsPlainDecimal(text)) return std::nullopt;
  bool ok = false;
  const double value = text.toByteArray().toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

QString WhatCame(QByteArrayView line) {
  const QByteArrayView text = line.trimmed();
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return QStringLiteral("binary bytes, not a level");
  if (text.isEmpty()) return QStringLiteral("an empty line, not a level");
  const QString shown = QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 40)));
  if (text.startsWith("RPRT")) return QStringLiteral("the error report \"%1\"").arg(shown);
  return QStringLiteral("\"%1\", not a level").arg(shown);
}

NetworkSource::NetworkSource(std::function<bool()> receiverMissing, Clock clock)
    : LevelSource(std::move(receiverMissing)), FClock(std::move(clock)) {
  FSocket.setReadBufferSize(kReadBuffer);
}

NetworkSource::~NetworkSource() { FSocket.abort(); }

QString NetworkSource::Name() const {
  const LevelSourceValue& where = FTarget.where;
  const QString host = where.host.contains(':') ? QStringLiteral("[%1]").arg(where.host) : where.host;
  return QStringLiteral("%1 at %2:%3")
      .arg(where.kind == SourceKind::Gqrx ? QStringLiteral("Gqrx") : QStringLiteral("rigctld"), host)
      .arg(where.port);
}

QString NetworkSource::SilenceText() const { return Name() + QStringLiteral(" does not answer"); }

QString NetworkSource::OpenFailedText(const QString& reason) const {
  return Name() + QStringLiteral(" cannot be asked: ") + reason;
}

bool NetworkSource::Open(QString& reason) {
  if (FTarget.where.kind == SourceKind::Cat || FTarget.where.host.isEmpty() || FTarget.where.port == 0) {
    reason = QStringLiteral("no network source is set");
    return false;
  }
  // As on the CAT link, the start counts a first query; it cannot go out
  // before the connection is made.
  Connect();
  return true;
}

void NetworkSource::Stop() {
  Halt();
  FSocket.abort();
  FLine.clear();
  FDiscarding = false;
  FOwed = 0;
}

void NetworkSource::Connect() {
  FSocket.abort();  // resets an errored socket and drops what it held
  FLine.clear();
  FDiscarding = false;
  FOwed = 0;
  FReason.clear();
  FAttemptAt = FClock();
  FSocket.connectToHost(FTarget.where.host, FTarget.where.port);
}

NetworkSource::Result NetworkSource::AfterTurn(Result result) {
  if (FSocket.state() != QAbstractSocket::UnconnectedState) return result;
  // What a closed connection left behind was read first; it counts.
  if (result.levels.isEmpty())
    result = {Outcome::Gone, {}, Name() + QStringLiteral(": ") + (FReason.isEmpty() ? FSocket.errorString() : FReason)};
  if (FClock() - FAttemptAt >= kReconnectMs) Connect();
  return result;
}

NetworkSource::Result NetworkSource::Ask() {
  // A reply that came after the last read tick has answered the query in
  // flight: the next goes out now, and the read tick takes both lines. Were
  // it held back, a server slower than one tick would cost every other query.
  const bool answered = FOwed == 1 && FSocket.canReadLine();
  if (FOwed > 0 && !answered) {
    if (FClock() - FQueryAt >= kReplyTimeoutMs) {
      FSocket.abort();
      FOwed = 0;
      FReason = QStringLiteral("no reply within %1 ms").arg(kReplyTimeoutMs);
    }
    return AfterTurn({Outcome::Sent});  // one query in flight at a time
  }
  if (FSocket.state() != QAbstractSocket::ConnectedState) return AfterTurn({Outcome::Sent});
  FSocket.write(Query());
  ++FOwed;
  FQueryAt = FClock();
  return AfterTurn({Outcome::Sent});
}

NetworkSource::Result NetworkSource::Take() {
  QList<int> levels;
  QString other;  // what the last line that was no level said
  const QByteArray bytes = FSocket.read(kDrainLimit);
  for (const char c : bytes) {
    if (c != '\n') {
      if (FDiscarding) continue;
      FLine.append(c);
      if (FLine.size() > kMaxLine) {
        FLine.clear();
        FDiscarding = true;
      }
      continue;
    }
    // A whole line is the answer to the oldest query, a level or not.
    if (FOwed > 0) --FOwed;
    const bool tooLong = FDiscarding;
    FDiscarding = false;
    const std::optional<double> reading = tooLong ? std::nullopt : ParseReading(FLine);
    if (!reading) other = tooLong ? QStringLiteral("a line too long to be a reply") : WhatCame(FLine);
    FLine.clear();
    if (!reading) continue;
    Heard();  // a level: the receiver is there
    levels << LevelOf(*reading);
  }
  if (levels.isEmpty() && !other.isEmpty())
    return AfterTurn({Outcome::Refused, {}, Name() + QStringLiteral(" answers ") + other});
  return AfterTurn({Outcome::Read, levels});
}

int NetworkSource::LevelOf(double reading) const {
  const double db =
      FTarget.where.kind == SourceKind::Gqrx ? DbOverS9FromDbfs(reading, FTarget.gqrxS9Dbfs) : reading;
  return LevelFromDbOverS9(db);
}

}  // namespace sources
