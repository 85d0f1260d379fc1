#include "platform/app/Timer.h"

namespace platform {

TTimer::TTimer() {
  FTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Fire(); });
}

void TTimer::SetEnabled(bool on) {
  if (on == FEnabled) return;
  FEnabled = on;
  Restart();
}

void TTimer::SetInterval(int ms) {
  if (ms == FInterval) return;
  FInterval = ms;
  Restart();
}

void TTimer::Restart() {
  // An interval of 0 or less never ticks, as with the original timers.
  if (FEnabled && FInterval > 0)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

void TTimer::Fire() {
  if (OnTimer) OnTimer();
}

}  // namespace platform
