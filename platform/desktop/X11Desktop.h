// The real desktop: other programs' top-level windows through EWMH on X11,
// over a connection of its own. The window manager's lists and the clients'
// titles and states are kept from the events they raise, so a lookup or a
// walk costs no round trip to the server; rectangles are asked for each time.
// Windows come and go while we look at them: every reply is checked, and a
// window that vanished is simply not found (no rectangle, not minimized, no
// owner).
#pragma once

#include <memory>

#include "platform/desktop/Desktop.h"

namespace platform {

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
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;

 private:
  struct Connection;
  std::unique_ptr<Connection> X;
};

}  // namespace platform
