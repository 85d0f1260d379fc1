// A timer with the rules the meter's handlers are written against: a disabled
// timer keeps its interval; setting Enabled or Interval to the value it has
// changes nothing; a new value while enabled restarts the period; ticks are
// events of the one event loop.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

class TTimer {
 public:
  TTimer();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);
  int Interval() const { return FInterval; }
  void SetInterval(int ms);
  std::function<void()> OnTimer;

  // Tests: run one tick as the event loop would; the time to the next tick
  // (-1 when none is due).
  void Fire();
  int RemainingMs() const { return FTimer.remainingTime(); }

 private:
  void Restart();

  QTimer FTimer;
  bool FEnabled = false;
  int FInterval = 1000;
};

}  // namespace platform
