// Level to needle angle and needle points, pure. The needle turns about the
// pivot (178, 170); angle 0 points left, pi/2 straight up.
#pragma once

#include <QPoint>
#include <QRect>

namespace needle {

constexpr int kPivotX = 178;
constexpr int kPivotY = 170;
constexpr int kOuterFrom = 25;  // outer stroke, pen width 3
constexpr int kInnerFrom = 20;  // inner stroke, pen width 2
constexpr int kTip = 145;
// How far a painted needle reaches beyond the box spanned by its stroke end
// points, in pixels: half the wider pen, its round cap, and the smoothed edge.
// A repaint of that box grown by this margin covers the whole needle.
constexpr int kStrokeMargin = 2;

double RestAngle();   // 0.22 pi
double UpperStop();   // 0.9 pi
// The clamped angle for a level, computed in extended precision.
double AngleForLevel(int level);
// The point at distance r along the needle, rounded half to even.
QPoint PointAt(double angle, int r);
// The rectangle holding every pixel of the needle drawn at the angle.
QRect Bounds(double angle);

}  // namespace needle
