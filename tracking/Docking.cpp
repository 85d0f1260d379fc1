#include "tracking/Docking.h"

namespace docking {

namespace {

// Window titles come back through a buffer of 255 characters, terminator
// included, as the receiver program's window lookup always had them.
constexpr int kTitleLimit = 254;

}  // namespace

Placement Docking::Place(std::int32_t offsetTop, std::int32_t offsetLeft, bool scrolled) {
  const platform::WindowId receiver = FDesktop.FindWindow(kReceiverTitle);
  const std::optional<QRect> rect = receiver ? FDesktop.WindowRect(receiver) : std::nullopt;
  if (!rect) {  // none, or gone between the lookup and the measuring
    FReceiverCorner = kHome;
    return {Placement::Home, kHome};
  }
  FReceiverCorner = {rect->left(), rect->top()};
  if (FDesktop.IsMinimized(receiver) || AtWindowsMinimizedPlace(FReceiverCorner))
    return {Placement::Minimized, FReceiverCorner};
  const Position docked = Docked(FReceiverCorner, offsetTop, offsetLeft, kScrollOffset, scrolled);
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
  const platform::WindowId receiver = FDesktop.FindWindow(kReceiverTitle);
  if (foregroundOwner != FDesktop.WindowOwner(receiver)) FDesktop.Activate(receiver);
}

}  // namespace docking
