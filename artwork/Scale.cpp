#include "artwork/Scale.h"

#include <cmath>
#include <numbers>

#include "needle/NeedleMath.h"

namespace artwork {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The centre of the circle through three points.
QPointF Circumcentre(QPointF a, QPointF b, QPointF c) {
  const double d = 2.0 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
  const double aa = a.x() * a.x() + a.y() * a.y();
  const double bb = b.x() * b.x() + b.y() * b.y();
  const double cc = c.x() * c.x() + c.y() * c.y();
  return {(aa * (b.y() - c.y()) + bb * (c.y() - a.y()) + cc * (a.y() - b.y())) / d,
          (aa * (c.x() - b.x()) + bb * (a.x() - c.x()) + cc * (b.x() - a.x())) / d};
}

}  // namespace

QPointF ArcCentre() { return Circumcentre(kArcLeftEnd, kArcTop, kArcRightEnd); }

double ArcRadius() {
  const QPointF d = kArcTop - ArcCentre();
  return std::hypot(d.x(), d.y());
}

QPointF FromPivot(double degrees, double r) {
  const double a = degrees * kDegree;
  return {needle::kPivotX - std::cos(a) * r, needle::kPivotY - std::sin(a) * r};
}

double ArcDistance(double degrees) {
  // The pivot lies inside the circle, so the ray leaves it exactly once:
  // the larger root of |pivot + s * direction - centre| = radius.
  const QPointF direction = FromPivot(degrees, 1.0) - QPointF(needle::kPivotX, needle::kPivotY);
  const QPointF fromCentre = QPointF(needle::kPivotX, needle::kPivotY) - ArcCentre();
  const double b = fromCentre.x() * direction.x() + fromCentre.y() * direction.y();
  const double c = fromCentre.x() * fromCentre.x() + fromCentre.y() * fromCentre.y() - ArcRadius() * ArcRadius();
  return -b + std::sqrt(b * b - c);
}

}  // namespace artwork
