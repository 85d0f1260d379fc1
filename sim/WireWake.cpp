#include "sim/WireWake.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace sim {

namespace {
constexpr qint64 kNsPerSecond = 1'000'000'000;
}  // namespace

WireWake::WireWake(QObject* parent)
    : QObject(parent), FFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (FFd < 0) return;
  FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, &WireWake::OnReadable);
}

WireWake::~WireWake() {
  FNotifier.reset();
  if (FFd >= 0) ::close(FFd);
}

void WireWake::Start(qint64 afterNs) {
  // A zero time would disarm the timer: the soonest is a nanosecond.
  const qint64 ns = afterNs > 0 ? afterNs : 1;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  when.it_value.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  if (FFd < 0 || ::timerfd_settime(FFd, 0, &when, nullptr) != 0) emit Woke();  // no timer: as soon as asked
}

void WireWake::OnReadable() {
  std::uint64_t expirations = 0;
  if (::read(FFd, &expirations, sizeof expirations) != sizeof expirations) return;
  emit Woke();
}

}  // namespace sim
