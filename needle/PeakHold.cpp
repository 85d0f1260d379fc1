#include "needle/PeakHold.h"

#include <algorithm>

namespace needle {

namespace {
// What the held peak would read at time now, had the needle stayed low.
double Fallen(double peak, std::int64_t since, std::int64_t now) {
  const std::int64_t falling = now - since - PeakHold::kHoldMs;
  if (falling <= 0) return peak;
  return peak - PeakHold::kFallPerS * static_cast<double>(falling) / 1000.0;
}
}  // namespace

void PeakHold::Needle(double level, std::int64_t now) {
  // A needle above where the mark has come down to lifts the mark and starts its hold anew.
  if (level >= Fallen(FPeak, FSince, now)) {
    FPeak = level;
    FSince = now;
  }
  FNeedle = level;
}

double PeakHold::Level(std::int64_t now) const { return std::max(Fallen(FPeak, FSince, now), FNeedle); }

std::int64_t PeakHold::NextChange(std::int64_t now) const {
  if (!Above(now)) return -1;
  return std::max(now, FSince + kHoldMs);
}

void PeakHold::Reset(std::int64_t now) {
  FPeak = FNeedle;
  FSince = now;
}

}  // namespace needle
