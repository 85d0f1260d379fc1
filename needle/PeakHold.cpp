#include "needle/PeakHold.h"

#include <algorithm>

namespace needle {

void PeakHold::SetTimes(std::int64_t holdMs, double fallDbPerS) {
  FHoldMs = holdMs;
  FFallPerS = fallDbPerS * kLevelsPerDb;
}

double PeakHold::Fallen(std::int64_t now) const {
  const std::int64_t falling = now - FSince - FHoldMs;
  if (falling <= 0) return FPeak;
  return FPeak - FFallPerS * static_cast<double>(falling) / 1000.0;
}

void PeakHold::Needle(double level, std::int64_t now) {
  // A needle above where the mark has come down to lifts the mark and starts its hold anew.
  if (level >= Fallen(now)) {
    FPeak = level;
    FSince = now;
  }
  FNeedle = level;
}

double PeakHold::Level(std::int64_t now) const { return std::max(Fallen(now), FNeedle); }

std::int64_t PeakHold::NextChange(std::int64_t now) const {
  if (!Above(now)) return -1;
  return std::max(now, FSince + FHoldMs);
}

void PeakHold::Reset(std::int64_t now) {
  FPeak = FNeedle;
  FSince = now;
}

}  // namespace needle
