// The peak mark: the highest level the needle reached lately, held for a
// while (a second unless told otherwise), then falling at a steady rate (20 dB
// a second unless told otherwise) until it meets the needle again. The clock
// is handed in (milliseconds of any monotonic clock), so that the rule is a
// pure function of the times it is told.
#pragma once

#include <cstdint>

namespace needle {

class PeakHold {
 public:
  static constexpr std::int64_t kHoldMs = 1000;
  static constexpr double kLevelsPerDb = 1.5;
  static constexpr double kFallDbPerS = 20.0;

  // How long the mark holds and how fast it then falls.
  void SetTimes(std::int64_t holdMs, double fallDbPerS);
  // The needle stands at level at time now.
  void Needle(double level, std::int64_t now);
  // Where the mark stands at time now: never below the needle last told.
  double Level(std::int64_t now) const;
  // Whether the mark stands above the needle at time now (shown at all).
  bool Above(std::int64_t now) const { return Level(now) > FNeedle; }
  // The time the mark next moves by itself: the end of its hold while it
  // holds, now while it falls, -1 once it rides on the needle.
  std::int64_t NextChange(std::int64_t now) const;
  // Back onto the needle, as a double click on the face asks.
  void Reset(std::int64_t now);

 private:
  // What the held peak reads at time now, had the needle stayed low.
  double Fallen(std::int64_t now) const;

  std::int64_t FHoldMs = kHoldMs;
  double FFallPerS = kFallDbPerS * kLevelsPerDb;  // levels a second
  double FPeak = 0.0;
  std::int64_t FSince = 0;  // when the peak was reached
  double FNeedle = 0.0;
};

}  // namespace needle
