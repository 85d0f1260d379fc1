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

LevelSource::Result CatSource::Ask() {
  FLink.SendMeterQuery();
  return {Outcome::Sent};
}

LevelSource::Result CatSource::Take() {
  if (FLink.PortGone()) {
    FLink.Forget();
    FGone = true;
    FGoneTurns = 0;
    return {Outcome::Gone, {}, kPortGone};
  }
  const serial::PollingLink::Drain drain = FLink.ReadReply();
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
