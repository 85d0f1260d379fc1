#include "sources/CatSource.h"

#include <algorithm>

namespace sources {

namespace {

const QString kPortGone =
    QStringLiteral("The CAT port is gone (its bridge ended): it is opened again once it is back");
const QString kRefused = QStringLiteral("The receiver refuses the meter query (FA)");

}  // namespace

CatSource::CatSource(serial::PollingLink& link, std::function<bool()> receiverMissing)
    : LevelSource(std::move(receiverMissing)), FLink(link) {}

// The port is left as it is: the window closes it on its close.
CatSource::~CatSource() = default;

bool CatSource::Open(QString&) {
  FGone = false;
  return FLink.Open(FTarget);
}

// On a real line the reply takes longer than a tick to come in whole (at
// 19200 baud a query and its reply are 8.4 ms on the wire): what the read
// turn found half done is taken in now, so that the next query goes out as
// soon as the reply is whole rather than a query turn later. On a pty the
// read turn has had the whole reply, and this turn only asks.
LevelSource::Result CatSource::Ask() {
  Result asked{Outcome::Sent};
  if (FLink.ReplyOutstanding()) {
    const serial::PollingLink::Drain drain = FLink.ReadReply();
    if (drain.alive) Heard();
    asked.levels = drain.levels;
  }
  FLink.SendMeterQuery();
  return asked;
}

LevelSource::Result CatSource::Take() {
  const serial::PollingLink::Drain drain = FLink.ReadReply();
  if (drain.gone) {
    FLink.Forget();
    FGone = true;
    FGoneTurns = 0;
    return {Outcome::Gone, {}, kPortGone};
  }
  if (drain.alive) Heard();
  if (drain.levels.isEmpty() && drain.refused) return {Outcome::Refused, {}, kRefused};
  return {Outcome::Read, drain.levels};
}

std::optional<LevelSource::Result> CatSource::WhileAway() {
  if (!FGone) return std::nullopt;
  if (++FGoneTurns < TurnsPerSecond()) return Result{Outcome::Gone, {}, kPortGone};
  FGoneTurns = 0;
  if (!FLink.Open(FTarget)) return Result{Outcome::Gone, {}, kPortGone};
  FGone = false;
  Begin();
  return Result{Outcome::Back};
}

int CatSource::TurnsPerSecond() const { return std::max(1, 1000 / std::max(1, FTarget.intervalMs)); }

void CatSource::Stop() {
  Halt();
  FGone = false;
  FLink.Close();
}

QString CatSource::SilenceText() const { return QStringLiteral("Perseus not reply on serial port ") + FTarget.port; }

QString CatSource::OpenFailedText(const QString&) const { return FLink.OpenFailedText(FTarget.port); }

}  // namespace sources
