// How the needle travels to a new level, as pure functions of time. The
// position is a level (the face's unit: 1.5 levels per dB) held as a real
// number; a motion step takes the position and speed, the level aimed at and
// the time gone by, and gives the exact solution of the needle's equation for
// a target that stayed the same over that time, so that the result does not
// depend on how often it is asked.
#pragma once

#include <cstdint>

namespace needle {

enum class Ballistics : std::int32_t {
  Direct = 0,       // straight to each level, as the plain needle
  QuasiPeak = 1,    // an S-meter's: a rise in about 10 ms, a fall of 500 ms
  MovingCoil = 2,   // an instrument's: about 300 ms to a step, slightly damped
};

struct Motion {
  double Level = 0.0;
  double Speed = 0.0;  // levels per second; moving coil only
};

inline constexpr double kQuasiPeakRiseMs = 2.0;    // e^-5 left after 10 ms
inline constexpr double kQuasiPeakFallMs = 500.0;
inline constexpr double kCoilDamping = 0.82;       // overshoot e^(-pi z / sqrt(1 - z^2)) = 1.2 %
inline constexpr double kCoilNaturalPerS = 16.3;   // within 1.5 % of a step after 300 ms

// The level reached after ms milliseconds of heading for target.
Motion Advance(Ballistics kind, Motion from, double target, double ms);
// Whether the needle has come so close to its target, and so slowly, that
// it can stand on it: less than a third of a level (half a pixel at the tip).
bool AtRest(Motion motion, double target);

}  // namespace needle
