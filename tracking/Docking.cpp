#include "tracking/Docking.h"

namespace tracking {

namespace {

// Which of two windows a pattern takes: a main window before a dialog (a
// receiver program's own dialogs carry its name too), then the older; where
// the desktop cannot tell their age, the one above.
bool Preferred(const platform::WindowInfo& a, const platform::WindowInfo& b) {
  if (a.dialog != b.dialog) return !a.dialog;
  return a.since && b.since && a.since < b.since;
}

// Of windows, topmost first, the one taken among those whose title (as the
// buffer holds it) the pattern matches; 0 when none.
platform::WindowId FirstMatching(const std::vector<platform::WindowInfo>& windows, const TitlePattern& pattern) {
  const platform::WindowInfo* best = nullptr;
  for (const platform::WindowInfo& window : windows)
    if ((!best || Preferred(window, *best)) && pattern.Matches(window.title.left(kTitleLimit))) best = &window;
  return best ? best->id : 0;
}

}  // namespace

void Docking::SetReceiverTitle(const QString& title) {
  FTitle = title;
  FPattern = TitlePattern(title);
}

platform::WindowId Docking::FindDockTarget() {
  if (FPattern.IsPattern()) return FirstMatching(FDesktop.TopLevelWindows(), FPattern);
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
  const bool sameTitle = FPresence && FPresence->title == title;
  if (sameTitle && FPresence->generation == generation) return FPresence->window;
  // Made once for a title, not at every tick.
  const TitlePattern pattern = sameTitle ? FPresence->pattern : title == FTitle ? FPattern : TitlePattern(title);
  if (pattern.IsPattern()) {
    // A pattern has no index to ask: every window is looked at.
    const platform::WindowId found = FirstMatching(FDesktop.TopLevelWindows(), pattern);
    FPresence = Presence{title, pattern, generation, found};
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
  FPresence = Presence{title, pattern, generation, found};
  return found;
}

void Docking::HandBack(bool meterTakesForeground) {
  const platform::WindowId receiver = FindDockTarget();
  if (!meterTakesForeground &&
      FDesktop.WindowOwner(FDesktop.ForegroundWindow()) == FDesktop.WindowOwner(receiver))
    return;
  FDesktop.Activate(receiver);
}

}  // namespace tracking
