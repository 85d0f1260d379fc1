/*
 * Holds an in-memory window list that a test fills and changes, and answers the desktop queries
 * from it. New windows go to the front, so searches meet the topmost first.
 */
#include "platform/desktop/SimDesktop.h"

namespace platform {

WindowId SimDesktop::Add(const QString& title, const QRect& rect, OwnerId owner) {
  const WindowId id = FNextId++;
  // With owner 0 the first window gets 0x1000 as id, owner and since alike; ids only grow, so
  // since follows the order of adding.
  Windows.prepend(Window{id, title, rect, false, owner ? owner : id, false, id});
  return id;
}

WindowId SimDesktop::AddDialog(const QString& title, const QRect& rect, OwnerId owner) {
  const WindowId id = Add(title, rect, owner);
  // Add has just put the new window at the front.
  Windows.front().dialog = true;
  return id;
}

void SimDesktop::Remove(WindowId w) {
  Windows.removeIf([w](const Window& win) { return win.id == w; });
  if (FForeground == w) FForeground = 0;
}

// The pointer leads into Windows and may dangle after the next Add or Remove.
SimDesktop::Window* SimDesktop::Get(WindowId w) {
  for (Window& win : Windows)
    if (win.id == w) return &win;
  return nullptr;
}

WindowId SimDesktop::FindWindow(const QString& title) {
  for (const Window& win : Windows)
    if (win.title.compare(title, Qt::CaseInsensitive) == 0) return win.id;
  return 0;
}

std::vector<WindowInfo> SimDesktop::TopLevelWindows() {
  std::vector<WindowInfo> out;
  for (const Window& win : Windows) out.push_back({win.id, win.title, win.dialog, win.since});
  return out;
}

std::optional<QRect> SimDesktop::WindowRect(WindowId w) {
  if (const Window* win = Get(w)) return win->rect;
  return std::nullopt;
}

bool SimDesktop::IsMinimized(WindowId w) {
  const Window* win = Get(w);
  return win && win->minimized;
}

WindowId SimDesktop::ForegroundWindow() { return FForeground; }

OwnerId SimDesktop::WindowOwner(WindowId w) {
  const Window* win = Get(w);
  return win ? win->owner : 0;
}

void SimDesktop::Activate(WindowId w) {
  // An unknown id neither counts as an activation nor takes the foreground.
  if (!Get(w)) return;
  ++Activations;
  FForeground = w;
}

}  // namespace platform
