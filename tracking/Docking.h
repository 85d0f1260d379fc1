// The docking to the receiver program's window: given the desktop, it says
// where the meter goes (home, minimized with the receiver, or at a place on
// the receiver's window), remembers the receiver's corner it last saw, tells
// whether the receiver's window is there, and hands the foreground back to
// it. The meter window applies what it says.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/desktop/Desktop.h"
#include "tracking/DockingMath.h"
#include "tracking/ReceiverTitle.h"

namespace tracking {

// The slide of the Scroll button: up by 126 pixels.
inline constexpr std::int32_t kScrollOffset = -126;

struct Placement {
  enum Kind { Home, Minimized, At } kind = Home;
  Position position = kHome;  // for Home and At
  friend bool operator==(const Placement&, const Placement&) = default;
};

class Docking {
 public:
  // With the meter's shape, a place on the receiver is kept within reach of
  // the screens (InReach); without it, it is where the offsets say.
  explicit Docking(platform::Desktop& desktop, std::optional<MeterShape> meter = std::nullopt)
      : FDesktop(desktop), FMeter(meter) {}

  // The receiver window's title for the placement and the hand-back (the
  // ReceiverTitle setting): matched as the desktop's find matches it, or, when
  // it holds '*', as a pattern, which takes a main window before a dialog and
  // the oldest of those that match.
  void SetReceiverTitle(const QString& title);
  const QString& ReceiverTitle() const { return FTitle; }

  // Where the meter goes for the receiver's window as it is now, at the
  // offsets from its outer corner, raised by the slide when scrolled. A
  // receiver parked at the Windows minimized place counts as minimized.
  Placement Place(std::int32_t offsetTop, std::int32_t offsetLeft, bool scrolled,
                  std::int32_t scrollOffset = kScrollOffset);
  // The receiver window's corner at the last placement: home when there was
  // no receiver window then, (20, 20) before the first placement.
  Position ReceiverCorner() const { return FReceiverCorner; }
  // The presence test: the first top-level window, from the topmost down,
  // whose title is exactly title (as a 254-character buffer holds it), or
  // the window that a title holding '*' takes as the placement does; 0 when
  // none. Stricter than the lookup of the placement.
  platform::WindowId FindReceiverWindow(const QString& title);
  // Makes the receiver's window the foreground, unless a window of its owner
  // has it already. meterTakesForeground: the meter's own window has the
  // foreground or has asked for it, whatever the desktop says yet.
  void HandBack(bool meterTakesForeground = false);

 private:
  platform::WindowId FindDockTarget();

  struct Presence {
    QString title;
    TitlePattern pattern;
    std::uint64_t generation = 0;
    platform::WindowId window = 0;
  };

  platform::Desktop& FDesktop;
  QString FTitle = kReceiverTitle;
  TitlePattern FPattern{kReceiverTitle};
  std::optional<MeterShape> FMeter;
  Position FReceiverCorner{20, 20};
  std::optional<Presence> FPresence;  // the presence test's last answer
};

}  // namespace tracking
