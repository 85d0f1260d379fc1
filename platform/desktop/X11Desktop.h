// The real desktop: other programs' top-level windows through EWMH on X11,
// over a connection of its own. The window manager's lists and the clients'
// titles and states are kept from the events they raise, and titles indexed,
// so a lookup costs no round trip to the server and no walk; rectangles are
// asked for each time.
// Windows come and go while we look at them: every reply is checked, and a
// window that vanished is simply not found (no rectangle, not minimized, no
// owner).
#pragma once

#include <memory>

#include "platform/desktop/Desktop.h"

namespace platform {

// Coordinates and sizes of other programs' windows stay within this distance
// of the origin, far beyond any screen: any client may announce any frame
// (_NET_FRAME_EXTENTS is a property like another), and the sums made of it
// must neither overflow nor carry the meter off to where Qt's own sums would.
inline constexpr int kCoordinateLimit = (1 << 24) - 1;

// A window's outer rectangle: its client area's origin on the screen and
// size, its border, and the frame around it (left, right, top, bottom, as many
// of them as were announced), summed in 64 bits and held within the limit.
QRect OuterRect(QPoint origin, QSize size, int border, std::vector<std::uint32_t> extents);

// The lookup's rule for titles: the whole title, letter case ignored.
bool TitleMatches(const QString& windowTitle, const QString& wanted);

class X11Desktop : public Desktop {
 public:
  X11Desktop();
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Whether an X display can be reached; why not, when it cannot.
  static bool DisplayReachable(QString* why);
  // False when the display could not be reached: every lookup then finds nothing.
  bool Connected() const;

  WindowId FindWindow(const QString& title) override;
  std::vector<WindowInfo> TopLevelWindows() override;
  std::vector<WindowInfo> WindowsTitled(const QString& title) override;
  std::uint64_t Generation() override;
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;
  // Qt's screens; none without a GUI application.
  std::vector<QRect> Screens() override;

 private:
  struct Connection;
  std::unique_ptr<Connection> X;
};

}  // namespace platform
