#include "tracking/Docking.h"

#include "sources/ReceiverTitle.h"

namespace tracking {

namespace {

// Window titles come back through a buffer of 255 characters, terminator
// included, as the receiver program's window lookup always had them.
constexpr int kTitleLimit = 254;

bool IsPattern(const QString& title) { return title.contains(u'*'); }

// The first of windows, topmost first, whose title (as the buffer holds it)
// the pattern matches; 0 when none.
platform::WindowId FirstMatching(const std::vector<platform::WindowInfo>& windows, const QString& pattern) {
  for (const platform::WindowInfo& window : windows)
    if (sources::TitleMatches(pattern, window.title.left(kTitleLimit))) return window.id;
  return 0;
}

}  // namespace

platform::WindowId Docking::FindDockTarget() {
  if (IsPattern(FTitle)) return FirstMatching(FDesktop.TopLevelWindows(), FTitle);
  return FDesktop.FindWindow(FTitle);
}

Placement Docking::Place(std::int32_t offsetTop, std::int32_t offsetLeft, bool scrolled, std::int32_t scrollOffset) {
  const platform::WindowId receiver = FindDockTarget();
  const std::optional<QRect> rect = receiver ? FDesktop.WindowRect(receiver) : std::nullopt;
  if (!rect) {  // none, or gone between the lookup and the measuring
    FReceiverCorner = kHome;
    return {Placement::Home, kHome};
  }
  FReceiverCorner = {rect->left(), rect->top()};
  if (FDesktop.IsMinimized(receiver) || AtWindowsMinimizedPlace(FReceiverCorner))
    return {Placement::Minimized, FReceiverCorner};
  const Position docked = Docked(FReceiverCorner, offsetTop, offsetLeft, scrollOffset, scrolled);
  if (!FMeter) return {Placement::At, docked};
  std::vector<Area> screens;
  for (const QRect& screen : FDesktop.Screens())
    screens.push_back({screen.left(), screen.top(), screen.width(), screen.height()});
  const Area window{rect->left(), rect->top(), rect->width(), rect->height()};
  return {Placement::At, InReach(docked, *FMeter, screens, window)};
}

platform::WindowId Docking::FindReceiverWindow(const QString& title) {
  // Asked twice in a poll tick and again at the next: while the desktop has
  // taken in nothing new, the answer stands.
  const std::uint64_t generation = FDesktop.Generation();
  if (FPresence && FPresence->title == title && FPresence->generation == generation) return FPresence->window;
  if (IsPattern(title)) {
    // A pattern has no index to ask: every window is looked at.
    const platform::WindowId found = FirstMatching(FDesktop.TopLevelWindows(), title);
    FPresence = Presence{title, generation, found};
    return found;
  }
  // A title the buffer cannot cut short is matched whole, which the index
  // answers; a longer one needs the walk.
  const std::vector<platform::WindowInfo> candidates =
      title.size() < kTitleLimit ? FDesktop.WindowsTitled(title) : FDesktop.TopLevelWindows();
  platform::WindowId found = 0;
  for (const platform::WindowInfo& window : candidates)
    if (window.title.left(kTitleLimit) == title) {
      found = window.id;
      break;
    }
  FPresence = Presence{title, generation, found};
  return found;
}

void Docking::HandBack() {
  const platform::OwnerId foregroundOwner = FDesktop.WindowOwner(FDesktop.ForegroundWindow());
  const platform::WindowId receiver = FindDockTarget();
  if (foregroundOwner != FDesktop.WindowOwner(receiver)) FDesktop.Activate(receiver);
}

}  // namespace tracking
