// The arithmetic of docking, apart from any window: where the meter goes for a
// receiver window's corner, how that place is kept within reach on the
// screens, and how a slide walks in one-pixel steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tracking {

struct Position {
  std::int32_t left = 0;
  std::int32_t top = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Where the meter stands when there is no receiver window, scrolled or not.
inline constexpr Position kHome{194, 108};

// Positions stay within this distance of the origin, far beyond any screen.
// Qt's geometry adds a window's size (at most QWIDGETSIZE_MAX, the same
// figure) and its frame to a position, which must not overflow an int.
inline constexpr std::int32_t kPositionLimit = (1 << 24) - 1;

// Offsets come from a file a user edits: a sum beyond the limit stops there
// instead of overflowing.
constexpr std::int32_t SaturatedSum(std::int64_t sum) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -kPositionLimit, kPositionLimit));
}

// The meter's place on a receiver window whose outer corner is receiver.
constexpr Position Docked(Position receiver, std::int32_t offsetTop, std::int32_t offsetLeft,
                          std::int32_t scrollOffset, bool scrolled) {
  const std::int64_t top = std::int64_t{receiver.top} + offsetTop + (scrolled ? scrollOffset : 0);
  return {SaturatedSum(std::int64_t{receiver.left} + offsetLeft), SaturatedSum(top)};
}

// A rectangle of the desktop (a screen, the receiver's window), in the
// logical pixels of the window rectangles.
struct Area {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

// The meter window's size and the rows of its command bar, the strip of
// buttons a user must reach.
struct MeterShape {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stripTop = 0;
  std::int32_t stripHeight = 0;
};

// Windows parks a minimized window's corner at (-32000, -32000), and Wine
// does so inside its virtual desktop, which tells X nothing of the minimize.
// In logical pixels that is at most 8 times less (the drawing ratio is
// bounded at 8), shifted by the desktop's origin; X screens start at 0, so
// a corner this far out on both axes belongs to no window anyone can see.
inline constexpr std::int32_t kParkedBeyond = -2000;
constexpr bool AtWindowsMinimizedPlace(Position corner) {
  return corner.left <= kParkedBeyond && corner.top <= kParkedBeyond;
}

// The screen the receiver is most on: the largest overlap, the first screen
// (the primary) when it is on none. screens is not empty.
Area ScreenOf(const Area& receiver, const std::vector<Area>& screens);

// The docked place kept within reach: while the meter's button strip at
// place lies wholly on one of the screens, place stands; otherwise the meter
// moves the least distance that puts all of it on the receiver's screen (its
// top-left corner on it when the meter is the larger). No screens: place.
Position InReach(Position place, const MeterShape& meter, const std::vector<Area>& screens, const Area& receiver);

// A slide by a distance: so many steps, each moving the top by delta (-1, 0 or +1).
struct Slide {
  std::int64_t steps = 0;
  std::int32_t delta = 0;
  friend bool operator==(const Slide&, const Slide&) = default;
};

constexpr Slide SlideBy(std::int32_t distance) {
  if (distance < 0) return {-std::int64_t{distance}, -1};
  if (distance > 0) return {distance, 1};
  return {};
}

// The way back: as many steps, the other way.
constexpr Slide SlideBackFrom(std::int32_t distance) {
  const Slide out = SlideBy(distance);
  return {out.steps, -out.delta};
}

}  // namespace tracking
