// The printed scale of the meter face, as seen from the needle's pivot. The
// needle lies over a mark at the mark's angle, so the marks are kept as one
// table of angles; each tick is placed where the ray from the pivot at that
// angle meets the scale's arc. The arc is flat: a circle through its left
// end, its top and its right end, centred far below the pivot.
#pragma once

#include <QPointF>
#include <array>

namespace artwork {

struct ScaleMark {
  double Degrees;     // needle angle over the mark
  const char* Label;  // empty: a tick without a label
  bool Red;           // in the red part, over S9
  int TickLength;     // px, outwards from the arc
};

// The two ends coincide with the needle's rest (0.22 pi) and with 0.77 pi.
inline constexpr std::array<ScaleMark, 16> kScaleMarks{{
    {39.6, "0", false, 17},   {44.7, "1", false, 13},   {50.0, "2", false, 13},  {55.1, "3", false, 13},
    {60.3, "4", false, 13},   {65.4, "5", false, 13},   {70.5, "6", false, 13},  {75.6, "7", false, 13},
    {80.6, "8", false, 13},   {85.9, "9", false, 13},   {94.6, "", true, 10},    {102.9, "+20", true, 14},
    {111.9, "", true, 10},    {120.8, "+40", true, 14}, {129.6, "", true, 10},   {138.6, "+60", true, 17},
}};

// Three points the arc passes through, in window pixels.
inline constexpr QPointF kArcLeftEnd{67.0, 83.0};
inline constexpr QPointF kArcTop{175.0, 58.0};
inline constexpr QPointF kArcRightEnd{281.0, 84.0};
// Where the black part of the arc gives way to the thicker red part.
inline constexpr double kArcRedFromX = 186.0;

QPointF ArcCentre();
double ArcRadius();
// The point at distance r from the pivot along the needle angle (degrees).
QPointF FromPivot(double degrees, double r);
// The distance from the pivot to the arc along the needle angle (degrees).
double ArcDistance(double degrees);

}  // namespace artwork
