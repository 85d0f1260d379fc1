// The peak mark: the highest level the needle reached lately, held for a
// second, then falling at 20 dB a second until it meets the needle again.
// The clock is handed in (milliseconds of any monotonic clock), so that the
// rule is a pure function of the times it is told.
#pragma once

#include <cstdint>

namespace needle {

class PeakHold {
 public:
  static constexpr std::int64_t kHoldMs = 1000;
  static constexpr double kFallPerS = 20.0 * 1.5;  // 20 dB a second, 1.5 levels a dB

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
  double FPeak = 0.0;
  std::int64_t FSince = 0;  // when the peak was reached
  double FNeedle = 0.0;
};

}  // namespace needle
