#include "tracking/DockingMath.h"

namespace tracking {

namespace {

// Edges in 64 bits: a position near the limit plus a size stays exact.
struct Edges {
  std::int64_t left, top, right, bottom;  // right and bottom one past the last pixel
};

Edges EdgesOf(const Area& a) { return {a.left, a.top, std::int64_t{a.left} + a.width, std::int64_t{a.top} + a.height}; }

bool Contains(const Edges& outer, const Edges& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::int64_t Overlap(const Edges& a, const Edges& b) {
  const std::int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The least move along one axis that puts [start, start + size) within
// [low, high); the start at low when it cannot fit.
std::int64_t Within(std::int64_t start, std::int64_t size, std::int64_t low, std::int64_t high) {
  return std::max(low, std::min(start, high - size));
}

}  // namespace

Area ScreenOf(const Area& receiver, const std::vector<Area>& screens) {
  const Edges window = EdgesOf(receiver);
  Area best = screens.front();
  std::int64_t bestOverlap = 0;
  for (const Area& screen : screens)
    if (const std::int64_t overlap = Overlap(window, EdgesOf(screen)); overlap > bestOverlap) {
      best = screen;
      bestOverlap = overlap;
    }
  return best;
}

Position InReach(Position place, const MeterShape& meter, const std::vector<Area>& screens, const Area& receiver) {
  if (screens.empty()) return place;
  const std::int64_t stripTop = std::int64_t{place.top} + meter.stripTop;
  const Edges strip{place.left, stripTop, std::int64_t{place.left} + meter.width, stripTop + meter.stripHeight};
  for (const Area& screen : screens)
    if (Contains(EdgesOf(screen), strip)) return place;
  const Edges screen = EdgesOf(ScreenOf(receiver, screens));
  return {SaturatedSum(Within(place.left, meter.width, screen.left, screen.right)),
          SaturatedSum(Within(place.top, meter.height, screen.top, screen.bottom))};
}

}  // namespace tracking
