#include "sources/NetworkSource.h"

#include <QHostAddress>
#include <algorithm>
#include <cmath>

namespace sources {

namespace {

// Gqrx's note when it serves one client at a time.
QString OneClientNote(const QString& name, const QString& version) {
  return QStringLiteral("%1 is Gqrx %2, which serves one remote client at a time and drops the older one at "
                        "each new connect: use one client, or Gqrx 2.17.7 or later")
      .arg(name, version);
}

}  // namespace

NetworkSource::NetworkSource(std::function<bool()> receiverMissing, Clock clock)
    : LevelSource(std::move(receiverMissing)), FClock(std::move(clock)) {}

NetworkSource::~NetworkSource() = default;

QString NetworkSource::Name() const {
  const LevelSourceValue& where = FTarget.where;
  const QString host = where.host.contains(':') ? QStringLiteral("[%1]").arg(where.host) : where.host;
  return QStringLiteral("%1 at %2:%3").arg(IsGqrx() ? QStringLiteral("Gqrx") : QStringLiteral("rigctld"), host).arg(where.port);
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
  FQuiet = 0;
  FNote.clear();
  // As on the CAT link, the start counts a first query; it cannot go out
  // before the connection is made.
  Connect();
  return true;
}

void NetworkSource::Stop() {
  Halt();
  FLookup.reset();  // abandoned, if it still runs
  FConnection.Close();
  FLine.clear();
  FLines.clear();
  FDiscarding = false;
  FOwed.clear();
}

void NetworkSource::Connect() {
  FConnection.Close();  // drops what it held
  FLine.clear();
  FLines.clear();
  FDiscarding = false;
  FOwed.clear();
  FReason.clear();
  FDown = FAccepted = FAnswered = FRepeated = false;
  FVersionAsked = FDspAsked = FDspStopped = false;
  FFrequencyAskedAt.reset();
  FAttemptAt = FClock();
  FAddresses.clear();
  FNextAddress = 0;
  if (!QHostAddress(FTarget.where.host).isNull()) {
    FAddresses << FTarget.where.host;
    ConnectNext();
  } else if (!FLookup) {  // one that still runs from an earlier try is waited for
    FLookup = std::make_unique<platform::HostLookup>(FTarget.where.host);
  }
}

bool NetworkSource::ConnectNext() {
  if (FNextAddress >= FAddresses.size()) return false;
  FConnection.Connect(FAddresses[FNextAddress++], FTarget.where.port);
  return true;
}

void NetworkSource::LookupDone() {
  FAddresses = FLookup->Addresses();
  FNextAddress = 0;
  if (FAddresses.isEmpty()) FReason = FLookup->Error();
  FLookup.reset();
  ConnectNext();
}

std::int64_t NetworkSource::NextTry() {
  if (FAccepted && !FAnswered) ++FQuiet;
  const std::int64_t now = FClock();
  if (FQuiet == 0) return std::max(FAttemptAt + kReconnectMs, now);
  const std::int64_t wait = std::min<std::int64_t>(std::int64_t(kReconnectMs) << std::min(FQuiet - 1, 5), kMaxReconnectMs);
  return now + wait;
}

NetworkSource::Result NetworkSource::AfterTurn(Result result) {
  if (FLookup) {
    if (!FLookup->Done()) {
      if (FClock() - FAttemptAt < kLookupMs) return result;
      return {Outcome::Gone, {},
              Name() + QStringLiteral(": looking up %1, the name server does not answer yet").arg(FTarget.where.host)};
    }
    LookupDone();
  }
  const platform::TcpLine::State state = FConnection.Poll();
  if (state == platform::TcpLine::State::Connected) FAccepted = true;
  if (state != platform::TcpLine::State::Closed) return result;
  // The host's next address at once, before the connection counts as gone.
  if (!FAccepted && FReason.isEmpty() && ConnectNext()) return result;
  if (!FDown) {
    FDown = true;
    FRetryAt = NextTry();
  }
  // What a closed connection left behind was read first; it counts.
  if (result.levels.isEmpty())
    result = {Outcome::Gone, {}, Name() + QStringLiteral(": ") + (FReason.isEmpty() ? FConnection.Error() : FReason)};
  if (FClock() >= FRetryAt) Connect();
  return result;
}

void NetworkSource::Send(Asked what) {
  FConnection.Write(what == Asked::Level     ? Query()
                    : what == Asked::Version ? VersionQuery()
                    : what == Asked::Dsp     ? DspQuery()
                                             : FrequencyQuery());
  FOwed << what;
}

NetworkSource::Result NetworkSource::Ask() {
  if (FConnection.Poll() == platform::TcpLine::State::Connected) FAccepted = true;
  // A reply that came after the last read tick has answered the question in
  // flight: the next goes out now, and the read tick takes both lines. Were
  // it held back, a server slower than one tick would cost every other query.
  Gather();
  const bool answered = !FOwed.isEmpty() && FLines.size() >= FOwed.size();
  if (!FOwed.isEmpty() && !answered) {
    const std::int64_t waited = FClock() - FQueryAt;
    if (!FAnswered && !FRepeated && waited >= kRepeatFirstMs) {
      FRepeated = true;
      Send(Asked::Level);
    } else if (waited >= kReplyTimeoutMs) {
      FConnection.Close();
      FOwed.clear();
      FReason = QStringLiteral("no reply within %1 s").arg(kReplyTimeoutMs / 1000);
    }
    return AfterTurn({Outcome::Sent});  // one question in flight at a time
  }
  if (FConnection.Now() != platform::TcpLine::State::Connected) return AfterTurn({Outcome::Sent});
  Send(Asked::Level);
  FQueryAt = FClock();
  return AfterTurn({Outcome::Sent});
}

void NetworkSource::AskAside() {
  if (!FAnswered || !FOwed.isEmpty() || FConnection.Now() != platform::TcpLine::State::Connected) return;
  if (IsGqrx() && !FVersionAsked) {
    FVersionAsked = true;
    Send(Asked::Version);
    return;
  }
  const std::int64_t now = FClock();
  if (IsGqrx() && (!FDspAsked || now - FDspAskedAt >= kDspAskMs)) {
    FDspAsked = true;
    FDspAskedAt = now;
    Send(Asked::Dsp);
    return;
  }
  if (FTarget.askFrequency && Due(FFrequencyAskedAt, kFrequencyAskMs)) {
    FFrequencyAskedAt = now;
    Send(Asked::Frequency);
  }
}

void NetworkSource::Answered(const QByteArray& line, QList<int>& levels, QString& other, bool& noReading) {
  // A whole line is the answer to the oldest question. The first of a
  // connection whose first query went out again answers both: had the
  // server dropped the first, the repeat's is the only answer to come.
  const Asked asked = FOwed.isEmpty() ? Asked::Level : FOwed.takeFirst();
  if (!FAnswered && FRepeated) FOwed.clear();
  FAnswered = true;
  FQuiet = 0;
  if (asked == Asked::Version) {
    const std::optional<Version> version = ParseGqrxVersion(line);
    if (!version || *version < kGqrxManyClients)
      FNote = OneClientNote(Name(), version ? QStringLiteral("%1.%2.%3").arg(version->major).arg(version->minor).arg(version->patch)
                                            : QStringLiteral("before 2.15 (it does not say its version)"));
    else
      FNote.clear();
    return;
  }
  if (asked == Asked::Dsp) {
    if (const std::optional<bool> running = ParseDspState(line)) FDspStopped = !*running;
    return;
  }
  if (asked == Asked::Frequency) {
    // A server that cannot say (an error report) leaves the frequency unknown.
    const std::optional<double> hz = ParseReading(line);
    if (hz && *hz >= 0 && *hz < 1e12) FFrequencyHz = std::llround(*hz);
    return;
  }
  const std::optional<double> reading = ParseReading(line);
  if (!reading) {
    other = WhatCame(line);
    return;
  }
  Heard();  // a reading: the receiver is there
  if (IsGqrx() && (FDspStopped || *reading <= kGqrxNoReadingDbfs)) {
    noReading = true;
    return;
  }
  levels << LevelOf(*reading);
}

void NetworkSource::Gather() {
  const QByteArray bytes = FConnection.Read(kDrainLimit);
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
    FLines << Line{FDiscarding ? QByteArray() : FLine, FDiscarding};
    FDiscarding = false;
    FLine.clear();
  }
}

NetworkSource::Result NetworkSource::Take() {
  QList<int> levels;
  QString other;  // what the last line that was no level said
  bool noReading = false;
  FFrequencyHz.reset();
  Gather();
  for (const Line& line : std::as_const(FLines)) {
    if (!line.tooLong) {
      Answered(line.text, levels, other, noReading);
      continue;
    }
    if (!FOwed.isEmpty()) FOwed.removeFirst();
    other = QStringLiteral("a line too long to be a reply");
  }
  FLines.clear();
  AskAside();
  if (!levels.isEmpty()) return AfterTurn({Outcome::Read, levels, {}, FFrequencyHz});
  if (noReading)
    return AfterTurn({Outcome::NoReading, {},
                      FDspStopped ? Name() + QStringLiteral(": its DSP is stopped, no reading")
                                  : Name() + QStringLiteral(": no reading yet (its DSP has not run)")});
  if (!other.isEmpty()) return AfterTurn({Outcome::Refused, {}, Name() + QStringLiteral(" answers ") + other});
  return AfterTurn({Outcome::Read, {}, {}, FFrequencyHz});
}

int NetworkSource::LevelOf(double reading) const {
  const double db = IsGqrx() ? DbOverS9FromDbfs(reading, FTarget.gqrxS9Dbfs) : reading;
  return LevelFromDbOverS9(db + FTarget.calibrationDb);
}

}  // namespace sources
