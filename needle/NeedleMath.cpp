#include "needle/NeedleMath.h"

#include <cfenv>
#include <cmath>
#include <numbers>

namespace needle {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kRestLevel = 19.5L + 1.5L;  // the level of the rest position
constexpr long double kSweep = 0.55L;             // in units of pi, over 171 level steps
constexpr long double kLevelSteps = 171.0L;
constexpr long double kRest = 0.22L;  // in units of pi
}  // namespace

// The two stops are the doubles 0.22 x pi and 0.9 x pi, as stored.
double RestAngle() { return 0.22 * std::numbers::pi; }
double UpperStop() { return 0.9 * std::numbers::pi; }

double AngleForLevel(int level) {
  const long double a = ((static_cast<long double>(level) - kRestLevel) * kSweep / kLevelSteps + kRest) * kPi;
  double stored = static_cast<double>(a);
  if (static_cast<long double>(stored) < static_cast<long double>(RestAngle())) stored = RestAngle();
  if (stored > UpperStop()) stored = UpperStop();
  return stored;
}

QPoint PointAt(double angle, int r) {
  // nearbyintl rounds half to even in the default rounding mode.
  const long double a = angle;
  const long double dx = std::cos(a) * static_cast<long double>(r);
  const long double dy = std::sin(a) * static_cast<long double>(r);
  return {kPivotX - static_cast<int>(std::nearbyint(dx)), kPivotY - static_cast<int>(std::nearbyint(dy))};
}

QRect Bounds(double angle) {
  // The strokes are straight, so their end points span them.
  return QRect(PointAt(angle, kInnerFrom), PointAt(angle, kTip))
      .normalized()
      .adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin, kStrokeMargin);
}

}  // namespace needle
