// The needle's geometry and its one level rule, pure. The needle turns about
// the pivot (178, 170); angle 0 points left, pi/2 straight up, and the angle
// grows with the level from the rest at 0.22 pi to the upper stop at 0.9 pi.
#pragma once

#include <QPoint>
#include <QLineF>
#include <QRect>

namespace needle {

constexpr int kPivotX = 178;
constexpr int kPivotY = 170;
constexpr int kOuterFrom = 25;  // outer stroke, 3 px wide
constexpr int kInnerFrom = 20;  // inner stroke, 2 px wide
constexpr int kTip = 145;
constexpr double kOuterWidth = 3.0;
constexpr double kInnerWidth = 2.0;
// How far a painted needle reaches beyond the box spanned by its stroke end
// points, in pixels: half the wider stroke, its round end, and the smoothed
// edge. A repaint of that box grown by this margin covers the whole needle.
constexpr int kStrokeMargin = 2;

// The level rule's constants: the level of the rest position, the sweep in
// units of pi over so many level steps, and the two stops in units of pi.
constexpr double kRestLevel = 19.5 + 1.5;
constexpr double kSweepPi = 0.55;
constexpr double kLevelSteps = 171.0;
constexpr double kRestPi = 0.22;
constexpr double kUpperPi = 0.9;

double RestAngle();  // the double 0.22 x pi
double UpperStop();  // the double 0.9 x pi
// The clamped angle for a level, computed in extended precision; a level the
// needle's motion has reached between two whole levels is taken as it is.
double AngleForLevel(double level);
// The levels the needle can show: below the rest level it lies on its rest,
// above the upper stop on the stop.
double ShownLevel(double level);
// The level at the upper stop.
double StopLevel();
// The point at distance r along the needle, rounded half to even.
QPoint PointAt(double angle, int r);
// The rectangle holding every pixel of the needle drawn at the angle.
QRect Bounds(double angle);
// The needle's stroke between its points at radii from and to, laid through
// the pixels' middles.
QLineF StrokeLine(double angle, int from, int to);

}  // namespace needle
