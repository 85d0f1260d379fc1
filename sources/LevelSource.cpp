#include "sources/LevelSource.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <limits>

namespace sources {

Clock SteadyClock() {
  return [] {
    static const QElapsedTimer started = [] {
      QElapsedTimer timer;
      timer.start();
      return timer;
    }();
    return started.elapsed();
  };
}

LevelSource::Result LevelSource::Start() {
  if (ReceiverMissing()) return {Outcome::ReceiverMissing};
  QString reason;
  if (!Open(reason)) return {Outcome::OpenFailed, {}, reason};
  Begin();
  return {Outcome::Started};
}

void LevelSource::Begin() {
  FActive = true;
  FUnanswered = 0;
  FPollPhase = 0;
  // The phase stays 0, so the first tick asks again and the second reads
  // the replies to both.
  Count();
  Ask();
}

LevelSource::Result LevelSource::Tick() {
  if (ReceiverMissing()) {
    Paused();
    return {Outcome::ReceiverMissing};
  }
  if (std::optional<Result> away = WhileAway()) return *away;
  if (FReportSilence && std::abs(FUnanswered) > kMaxUnanswered) {
    FUnanswered = 0;
    return {Outcome::ReceiverSilent};
  }
  if (FPollPhase == 1) {
    FPollPhase = 0;
    return Take();
  }
  FPollPhase = 1;
  Count();
  // Gone since the tick looked: counted, not asked.
  if (ReceiverMissing()) return {Outcome::Sent};
  return Ask();
}

void LevelSource::Count() {
  // Saturating, because with the silence report off nothing ever resets it
  // on a silent line.
  if (FUnanswered < std::numeric_limits<std::int32_t>::max()) ++FUnanswered;
}

}  // namespace sources
