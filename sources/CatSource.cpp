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
  FOwed = false;
  FQueriesSinceFrequency = 0;
  return FLink.Open(FTarget);
}

// On a real line a reply can take longer than a tick to come in whole (at
// 19200 baud a query and its reply are 8.4 ms on the wire). What the read
// turn found half done is taken in at the ask turn, and a query that turn
// had to hold back goes at the first turn by which the reply is whole: one
// query in flight, the next as soon as it may. On a pty the read turn has
// the whole reply, and the turns alternate as they always did.
LevelSource::Result CatSource::Ask() {
  Result asked{Outcome::Sent};
  if (FLink.ReplyComing()) {
    const serial::PollingLink::Drain drain = TakeIn();
    asked.levels = drain.levels;
    asked.frequencyHz = drain.frequencyHz;
  }
  FOwed = !SendQuery();
  return asked;
}

bool CatSource::SendQuery() {
  if (!FLink.SendMeterQuery()) return false;
  if (!FAskFrequency) return true;
  // Once a second: the query turns of half a second's ticks.
  if (FQueriesSinceFrequency == 0) FLink.SendFrequencyQuery();
  if (++FQueriesSinceFrequency >= std::max(1, TurnsPerSecond() / 2)) FQueriesSinceFrequency = 0;
  return true;
}

serial::PollingLink::Drain CatSource::TakeIn() {
  serial::PollingLink::Drain drain = FLink.ReadReply();
  if (drain.alive) Heard();
  drain.levels = OnTheFace(drain.levels);
  return drain;
}

LevelSource::Result CatSource::Take() {
  const serial::PollingLink::Drain drain = TakeIn();
  if (drain.gone) {
    FLink.Forget();
    FGone = true;
    FGoneTurns = 0;
    return {Outcome::Gone, {}, kPortGone};
  }
  // The query held back at the ask turn, counted there, goes once the reply is whole.
  if (FOwed && !FLink.ReplyOutstanding()) FOwed = !SendQuery();
  if (drain.levels.isEmpty() && drain.refused) return {Outcome::Refused, {}, kRefused};
  return {Outcome::Read, drain.levels, {}, drain.frequencyHz};
}

QList<int> CatSource::OnTheFace(const QList<int>& raw) const {
  QList<int> levels;
  levels.reserve(raw.size());
  for (const int level : raw) levels << FaceLevel(FCalibration.scale, level, FCalibration.offsetDb);
  return levels;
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
