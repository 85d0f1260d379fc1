#include "needle/NeedleMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace needle {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
}  // namespace

// The two stops are the doubles 0.22 x pi and 0.9 x pi, as stored.
double RestAngle() { return kRestPi * std::numbers::pi; }
double UpperStop() { return kUpperPi * std::numbers::pi; }

double AngleForLevel(double level) {
  const long double a =
      ((static_cast<long double>(level) - 19.5L - 1.5L) * static_cast<long double>(kSweepPi) /
           static_cast<long double>(kLevelSteps) +
       static_cast<long double>(kRestPi)) *
      kPi;
  double stored = static_cast<double>(a);
  if (static_cast<long double>(stored) < static_cast<long double>(RestAngle())) stored = RestAngle();
  if (stored > UpperStop()) stored = UpperStop();
  return stored;
}

double StopLevel() { return kRestLevel + (kUpperPi - kRestPi) * kLevelSteps / kSweepPi; }

double ShownLevel(double level) { return std::clamp(level, kRestLevel, StopLevel()); }

QPoint PointAt(double angle, int r) {
  // Single precision is enough: for every whole level the products stay at
  // least 0.0002 away from a half, far more than its error at these radii.
  // nearbyint rounds half to even in the default rounding mode.
  const float a = static_cast<float>(angle);
  const float dx = std::cos(a) * static_cast<float>(r);
  const float dy = std::sin(a) * static_cast<float>(r);
  return {kPivotX - static_cast<int>(std::nearbyint(dx)), kPivotY - static_cast<int>(std::nearbyint(dy))};
}

QRect Bounds(double angle) {
  // The strokes are straight, so their end points span them.
  return QRect(PointAt(angle, kInnerFrom), PointAt(angle, kTip))
      .normalized()
      .adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin, kStrokeMargin);
}

QLineF StrokeLine(double angle, int from, int to) {
  // A needle point names a pixel, whose middle lies half a pixel further on.
  const QPointF half(0.5, 0.5);
  return {QPointF(PointAt(angle, from)) + half, QPointF(PointAt(angle, to)) + half};
}

}  // namespace needle
