#include "platform/desktop/SimDesktop.h"

namespace platform {

SimDesktop::SimDesktop() = default;
SimDesktop::~SimDesktop() = default;
WindowId SimDesktop::FindWindow(const QString&) { return 0; }
std::vector<WindowInfo> SimDesktop::TopLevelWindows() { return {}; }
std::optional<QRect> SimDesktop::WindowRect(WindowId) { return std::nullopt; }
bool SimDesktop::IsMinimized(WindowId) { return false; }
WindowId SimDesktop::ForegroundWindow() { return 0; }
OwnerId SimDesktop::WindowOwner(WindowId) { return 0; }
void SimDesktop::Activate(WindowId) {}

}  // namespace platform
