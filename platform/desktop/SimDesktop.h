// A desktop a test arranges: a list of windows, topmost first.
#pragma once

#include "platform/desktop/Desktop.h"

namespace platform {

class SimDesktop : public Desktop {
 public:
  SimDesktop();
  ~SimDesktop() override;
  WindowId FindWindow(const QString& title) override;
  std::vector<WindowInfo> TopLevelWindows() override;
  std::optional<QRect> WindowRect(WindowId w) override;
  bool IsMinimized(WindowId w) override;
  WindowId ForegroundWindow() override;
  OwnerId WindowOwner(WindowId w) override;
  void Activate(WindowId w) override;
};

}  // namespace platform
