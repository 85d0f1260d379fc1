#include "tracking/Docking.h"

namespace docking {

namespace {

// Window titles come back through a buffer of 255 characters, terminator
// included, as the receiver program's window lookup always had them.
constexpr int kTitleLimit = 254;

}  // namespace

Placement Docking::Place(std::int32_t offsetTop, std::int32_t offsetLeft, bool scrolled, std::int32_t scrollOffset) {
  const platform::WindowId receiver = FDesktop.FindWindow(kReceiverTitle);
  const std::optional<QRect> rect = receiver ? FDesktop.WindowRect(receiver) : std::nullopt;
  if (!rect) {  // none, or gone between the lookup and the measuring
    FReceiverCorner = kHome;
    return {Placement::Home, kHome};
  }
  FReceiverCorner = {rect->left(), rect->top()};
  if (FDesktop.IsMinimized(receiver)) return {Placement::Minimized, FReceiverCorner};
  return {Placement::At, Docked(FReceiverCorner, offsetTop, offsetLeft, scrollOffset, scrolled)};
}

platform::WindowId Docking::FindReceiverWindow(const QString& title) {
  for (const platform::WindowInfo& window : FDesktop.TopLevelWindows())
    if (window.title.left(kTitleLimit) == title) return window.id;
  return 0;
}

void Docking::HandBack() {
  const platform::OwnerId foregroundOwner = FDesktop.WindowOwner(FDesktop.ForegroundWindow());
  const platform::WindowId receiver = FDesktop.FindWindow(kReceiverTitle);
  if (foregroundOwner != FDesktop.WindowOwner(receiver)) FDesktop.Activate(receiver);
}

}  // namespace docking
