#include "sources/NetworkSource.h"

#include <cstdlib>
#include <limits>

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

NetworkSource::NetworkSource(std::function<bool()> receiverMissing) : FReceiverMissing(std::move(receiverMissing)) {
  FSocket.setReadBufferSize(kReadBuffer);
}

NetworkSource::~NetworkSource() { FSocket.abort(); }

NetworkSource::Result NetworkSource::Start() {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}, {}};
  if (FTarget.where.kind == SourceKind::Cat || FTarget.where.host.isEmpty() || FTarget.where.port == 0)
    return {Outcome::OpenFailed, {}, QStringLiteral("no network source is set")};
  FActive = true;
  FUnanswered = 0;
  FPollPhase = 0;
  Connect();
  // As on the CAT link, the start counts a first query; it cannot go out
  // before the connection is made.
  Count();
  return {Outcome::Started, {}, {}};
}

NetworkSource::Result NetworkSource::Tick() {
  if (FReceiverMissing()) return {Outcome::ReceiverMissing, {}, {}};
  if (FTarget.reportSilence && std::abs(FUnanswered) > kMaxUnanswered) {
    FUnanswered = 0;
    return {Outcome::ReceiverSilent, {}, {}};
  }
  Result result = FPollPhase == 0 ? Send() : Read();
  FPollPhase = 1 - FPollPhase;
  if (FSocket.state() == QAbstractSocket::UnconnectedState) {
    // What a closed connection left behind was read first; it counts.
    if (result.levels.isEmpty()) result = {Outcome::Gone, {}, FReason.isEmpty() ? FSocket.errorString() : FReason};
    if (!FSinceAttempt.isValid() || FSinceAttempt.elapsed() >= kReconnectMs) Connect();
  }
  return result;
}

void NetworkSource::Stop() {
  FActive = false;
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
  FSinceAttempt.start();
  FSocket.connectToHost(FTarget.where.host, FTarget.where.port);
}

void NetworkSource::Count() {
  // Saturating, because with the silence report off nothing ever resets it
  // while the server is away.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
}

NetworkSource::Result NetworkSource::Send() {
  Count();
  // A reply that came after the last read tick has answered the query in
  // flight: the next goes out now, and the read tick takes both lines. Were
  // it held back, a server slower than one tick would cost every other query.
  const bool answered = FOwed == 1 && FSocket.canReadLine();
  if (FOwed > 0 && !answered) {
    if (FSinceQuery.elapsed() >= kReplyTimeoutMs) {
      FSocket.abort();
      FOwed = 0;
      FReason = QStringLiteral("no reply within %1 ms").arg(kReplyTimeoutMs);
    }
    return {Outcome::Sent, {}, {}};  // one query in flight at a time
  }
  if (FSocket.state() != QAbstractSocket::ConnectedState) return {Outcome::Sent, {}, {}};
  FSocket.write(Query());
  ++FOwed;
  FSinceQuery.start();
  return {Outcome::Sent, {}, {}};
}

NetworkSource::Result NetworkSource::Read() {
  QList<int> levels;
  int otherLines = 0;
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
    FLine.clear();
    if (!reading) {
      ++otherLines;
      continue;
    }
    FUnanswered = 0;  // a level: the receiver is there
    levels << LevelOf(*reading);
  }
  if (levels.isEmpty() && otherLines > 0) return {Outcome::Refused, {}, {}};
  return {Outcome::Read, levels, {}};
}

int NetworkSource::LevelOf(double reading) const {
  const double db =
      FTarget.where.kind == SourceKind::Gqrx ? DbOverS9FromDbfs(reading, FTarget.gqrxS9Dbfs) : reading;
  return LevelFromDbOverS9(db);
}

}  // namespace sources
