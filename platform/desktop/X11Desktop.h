// The real desktop: other programs' top-level windows through EWMH on X11.
#pragma once

#include "platform/desktop/Desktop.h"

namespace platform {

class X11Desktop : public Desktop {
 public:
  X11Desktop();
  // Whether an X display can be reached; why not, when it cannot.
  static bool DisplayReachable(QString* why);
  ~X11Desktop() override;
  WindowId FindWindow(const QString& title) override;
  std::vector<WindowInfo> TopLevelWindows() override;
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;
};

}  // namespace platform
