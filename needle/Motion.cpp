/*
 * Moves a needle towards a target over a span of time, in closed form and with no state of its
 * own. The caller feeds each result into the next call and asks AtRest whether the needle has
 * arrived.
 */
#include "needle/Motion.h"

#include <cmath>

namespace needle {

namespace {

constexpr double kRestTolerance = 1.0 / 3.0;  // levels
constexpr double kSpeedTolerance = 2.0;      // levels per second

// Falling from 100 to 40 with a tau of 500 leaves about 62.1 after 500 ms.
Motion FirstOrder(Motion from, double target, double tauMs, double ms) {
  return {target + (from.Level - target) * std::exp(-ms / tauMs), 0.0};
}

// The damped oscillator x'' + 2 z w x' + w^2 (x - target) = 0, solved.
Motion Coil(Motion from, double target, double ms) {
  const double t = ms / 1000.0;
  const double w = kCoilNaturalPerS;
  const double z = kCoilDamping;
  const double wd = w * std::sqrt(1.0 - z * z);
  const double e0 = from.Level - target;
  const double a = e0;
  // Chosen so that at t = 0 the speed below comes out as from.Speed, which keeps the motion smooth
  // when the target changes midway.
  const double b = (from.Speed + z * w * e0) / wd;
  const double decay = std::exp(-z * w * t);
  const double c = std::cos(wd * t);
  const double s = std::sin(wd * t);
  const double error = decay * (a * c + b * s);
  const double speed = decay * ((b * wd - z * w * a) * c - (a * wd + z * w * b) * s);
  return {target + error, speed};
}

}  // namespace

Motion Advance(Ballistics kind, Motion from, double target, double ms) {
  // Comes before the time test, since the direct needle arrives even when ms is 0.
  if (kind == Ballistics::Direct) return {target, 0.0};
  if (ms <= 0.0) return from;
  switch (kind) {
    case Ballistics::QuasiPeak:
      return FirstOrder(from, target, target > from.Level ? kQuasiPeakRiseMs : kQuasiPeakFallMs, ms);
    case Ballistics::MovingCoil:
      return Coil(from, target, ms);
    case Ballistics::Direct:
      break;
  }
  return {target, 0.0};
}

bool AtRest(Motion motion, double target) {
  // Both tests are needed: a coil needle swinging through its target is close but still fast.
  return std::abs(motion.Level - target) < kRestTolerance && std::abs(motion.Speed) < kSpeedTolerance;
}

}  // namespace needle
