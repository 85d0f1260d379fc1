#include "platform/desktop/X11Desktop.h"

namespace platform {

X11Desktop::X11Desktop() = default;
bool X11Desktop::DisplayReachable(QString*) { return true; }
X11Desktop::~X11Desktop() = default;
WindowId X11Desktop::FindWindow(const QString&) { return 0; }
std::vector<WindowInfo> X11Desktop::TopLevelWindows() { return {}; }
std::optional<QRect> X11Desktop::WindowRect(WindowId) { return std::nullopt; }
bool X11Desktop::IsMinimized(WindowId) { return false; }
WindowId X11Desktop::ForegroundWindow() { return 0; }
OwnerId X11Desktop::WindowOwner(WindowId) { return 0; }
void X11Desktop::Activate(WindowId) {}

}  // namespace platform
